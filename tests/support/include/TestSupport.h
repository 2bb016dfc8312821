#pragma once
// What the settings and star map tests share: captured log lines and the settings file in the
// test process's own game folder (see GameFolderMain.cpp). Needs no operating system.

#include <filesystem>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestFiles.h"

namespace kestrova::testing {

// The settings file the plug-in reads, below the test process's working folder.
std::filesystem::path SettingsFilePath();

// Logs captured; the settings file removed before and after.
class ReadoutTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    LogCapture m_log;
};

}  // namespace kestrova::testing
