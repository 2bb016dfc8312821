// The settings record under reloads racing its readers, through a profile stand-in in memory:
// needs no operating system, so it runs natively under ThreadSanitizer too. Each reloading thread
// reads a file of its own (one with every switch on, one with every switch off, each with its own
// script name), so every reload publishes one whole file.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "settings/Settings.h"
#include "settings/detail/ProfileSystem.h"

namespace kestrova {
namespace {

using testing::LogCapture;

constexpr const char* kAlphaScript = "AlphaReceiverScript";
constexpr const char* kBetaScript = "BetaReceiverScript";
constexpr int kReloadsPerThread = 200;

// Which file the calling thread's reloads read: true for the one with every switch on.
thread_local bool t_alphaFile = true;

bool Exists(const char*) { return true; }

void GetString(const char* a_section, const char*, const char*, char* a_buffer, std::uint32_t a_size,
               const char*)
{
    const char* value = std::strcmp(a_section, "Papyrus") == 0 ? (t_alphaFile ? kAlphaScript : kBetaScript)
                                                               : (t_alphaFile ? "1" : "0");
    std::strncpy(a_buffer, value, a_size - 1);
    a_buffer[a_size - 1] = '\0';
}

void WriteString(const char*, const char*, const char*, const char*) {}

constexpr detail::ProfileSystem kTwoFiles{&Exists, &GetString, &WriteString};

const std::string kLinePrefix = "Kestrova   -->   ReloadSettings: loaded ";

TEST(ReloadRaceTest, ReadersSeeWholeValuesAndEachReloadLogsItsFourteenLinesTogether)
{
    LogCapture log;
    std::atomic<bool> reloading{true};
    std::atomic<int> torn{0};

    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (reloading.load()) {
                const std::string name = PluginSettings.sScriptName.Get();
                if (name != kAlphaScript && name != kBetaScript && name != kDefaultScriptName) {
                    torn.fetch_add(1);
                }
                for (const SwitchSetting& setting : kSwitchSettings) {
                    static_cast<void>((PluginSettings.*setting.field).load());
                }
            }
        });
    }
    std::vector<std::thread> reloaders;
    for (const bool alpha : {true, false}) {
        reloaders.emplace_back([alpha] {
            t_alphaFile = alpha;
            for (int i = 0; i < kReloadsPerThread; ++i) {
                detail::ReloadSettings(kTwoFiles);
            }
        });
    }
    for (std::thread& thread : reloaders) {
        thread.join();
    }
    reloading.store(false);
    for (std::thread& thread : readers) {
        thread.join();
    }

    EXPECT_EQ(torn.load(), 0);
    // Two reloads never interleave: each one's fourteen lines stand together, naming one file.
    const std::vector<std::string> texts = log.Texts();
    const std::size_t perReload = 1 + std::size(kSwitchSettings);
    ASSERT_EQ(texts.size(), 2 * kReloadsPerThread * perReload);
    for (std::size_t first = 0; first < texts.size(); first += perReload) {
        const bool alpha = texts[first] == kLinePrefix + "sScriptName -> " + kAlphaScript;
        EXPECT_TRUE(alpha || texts[first] == kLinePrefix + "sScriptName -> " + kBetaScript) << texts[first];
        for (std::size_t i = 0; i < std::size(kSwitchSettings); ++i) {
            EXPECT_EQ(texts[first + 1 + i], kLinePrefix + std::string(kSwitchSettings[i].key) + " -> " +
                                                (alpha ? "true" : "false"))
                << "reload starting at line " << first;
        }
    }
    // The last reload's file is what the record holds.
    const bool lastAlpha = texts[texts.size() - perReload] == kLinePrefix + "sScriptName -> " + kAlphaScript;
    EXPECT_EQ(PluginSettings.sScriptName.Get(), lastAlpha ? kAlphaScript : kBetaScript);
    EXPECT_EQ(PluginSettings.bOnCancel.load(), lastAlpha);
}

}  // namespace
}  // namespace kestrova
