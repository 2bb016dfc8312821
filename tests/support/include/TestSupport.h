#pragma once
// What the settings and star map tests share: captured log lines and the settings file in the
// test process's own game folder (see GameFolderMain.cpp). Needs no operating system.

#include <filesystem>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestFiles.h"

namespace readout_test {

using kestrova::testing::Error;
using kestrova::testing::Info;
using kestrova::testing::LogCapture;
using kestrova::testing::LogLine;
using kestrova::testing::ReadFile;
using kestrova::testing::WriteFile;

// The settings file the plug-in reads, below the test process's working folder.
std::filesystem::path SettingsFilePath();

// Logs captured; the settings file removed before and after.
class ReadoutTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    LogCapture log_;
};

}  // namespace readout_test
