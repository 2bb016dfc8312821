// The settings record under reloads racing its readers, through profile stand-ins in memory:
// needs no operating system, so it runs natively under ThreadSanitizer too. In the first test each
// reloading thread reads a file of its own, so every reload publishes one whole file; in the
// second two reloads read one file that changes between their reads, in a staged order; in the
// last ones a file is replaced between any two reads of one reload, or changes at every read.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "Signal.h"
#include "settings/Settings.h"
#include "settings/detail/ProfileSystem.h"

namespace kestrova {
namespace {

using testing::Info;
using testing::LogCapture;
using testing::LogLine;
using testing::Warn;
using testing::Signal;

constexpr const char* kAlphaScript = "AlphaReceiverScript";
constexpr const char* kBetaScript = "BetaReceiverScript";
constexpr int kReloadsPerThread = 200;

// What the reloads read through: no file is ever written, and a value is copied out as the
// profile function does, cut to the buffer and zero-terminated.
class ReadOnlyFile : public detail::ProfileSystem {
public:
    void WriteString(const char*, const char*, const char*, const char*) noexcept override {}

protected:
    static void CopyOut(const char* a_value, char* a_buffer, std::uint32_t a_size) noexcept
    {
        std::strncpy(a_buffer, a_value, a_size - 1);
        a_buffer[a_size - 1] = '\0';
    }
};

// One of two files, for good: the alpha file names kAlphaScript with every switch on, the other
// kBetaScript with every switch off. Each reloading thread reads a file of its own.
class FixedFile final : public ReadOnlyFile {
public:
    explicit FixedFile(bool a_alpha) noexcept : m_alpha(a_alpha) {}

    bool PathExists(const char*) noexcept override { return true; }

    void GetString(const char* a_section, const char*, const char*, char* a_buffer, std::uint32_t a_size,
                   const char*) noexcept override
    {
        CopyOut(std::strcmp(a_section, "Papyrus") == 0 ? (m_alpha ? kAlphaScript : kBetaScript) : (m_alpha ? "1" : "0"),
                a_buffer, a_size);
    }

private:
    const bool m_alpha;
};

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
            FixedFile file(alpha);
            for (int i = 0; i < kReloadsPerThread; ++i) {
                detail::ReloadSettings(file);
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

// --- two reloads of one file that changes between their reads ---------------------------------
//
// The first reload reads the file, twice over so that its readings agree; the file changes inside
// its last read; the second reload starts and reads the new one. The stand-in holds the first
// reload inside that last read until the second has published (or, when the second cannot get in
// because the first holds the reload lock, for kGrace). A reload that publishes outside the lock
// then writes the older file over the newer one.

// The one file's two contents: the script name, and the switches alternating on and off, the
// second content with every switch the other way.
constexpr const char* kScriptOf[] = {"One", "Two"};

bool SwitchOf(int a_content, std::size_t a_index)
{
    return (a_index % 2 == 0) == (a_content == 0);
}

// The value of a_section's a_key in the given content.
std::string ValueOf(int a_content, const char* a_section, const char* a_key)
{
    if (std::strcmp(a_section, "Papyrus") == 0) {
        return kScriptOf[a_content];
    }
    for (std::size_t i = 0; i < std::size(kSwitchSettings); ++i) {
        if (kSwitchSettings[i].key == a_key) {
            return SwitchOf(a_content, i) ? "1" : "0";
        }
    }
    return {};
}

// How long the first reload waits, inside its last read, for the second to publish. Under the
// reload lock the second never can, and every round waits this long; its length decides only
// whether a fault shows, never whether a correct reload passes.
constexpr std::chrono::milliseconds kGrace{250};

// One round's staging, shared by the two reloads' files.
struct Round {
    std::atomic<int> content{0};  // what the file holds now
    Signal firstReading;          // the first reload made its first call
    Signal firstReadAll;          // the first reload is in its last read, and the file has changed
    Signal secondStarted;         // the second reload is being called
    Signal secondPublished;       // the second reload has returned
    std::atomic<const char*> stall{nullptr};  // the staging wait that ran out, if any

    void Stalled(const char* a_what) { stall.store(a_what); }
};

// The one file as one of the two reloads reads it: both see the round's content, and each plays
// its part in the staging.
class ChangingFile final : public ReadOnlyFile {
public:
    enum class Role { kFirst, kSecond };

    ChangingFile(Round& a_round, Role a_role) noexcept : m_round(a_round), m_role(a_role) {}

    bool PathExists(const char*) noexcept override
    {
        if (m_role == Role::kFirst) {
            m_round.firstReading.Raise();
        }
        return true;
    }

    void GetString(const char* a_section, const char* a_key, const char*, char* a_buffer, std::uint32_t a_size,
                   const char*) noexcept override
    {
        // Once a wait has run out the round has failed: the later reads go on without waiting.
        if (m_role == Role::kSecond && m_round.stall.load() == nullptr && !m_round.firstReadAll.Wait()) {
            m_round.Stalled("the first reload never reached its last read");
        }
        const int content = m_round.content.load();
        const std::string value = ValueOf(content, a_section, a_key);
        if (m_role == Role::kFirst && std::rbegin(kSwitchSettings)->key == a_key && ++m_lastKeyReads == 2) {
            // The first reload's second reading has read everything but this value, which it gets
            // from the old file: the two readings agree, and the first reload publishes the old file.
            m_round.content.store(1 - content);
            m_round.firstReadAll.Raise();
            if (!m_round.secondStarted.Wait()) {
                m_round.Stalled("the second reload never started");
            }
            static_cast<void>(m_round.secondPublished.WaitFor(kGrace));
        }
        CopyOut(value.c_str(), a_buffer, a_size);
    }

private:
    Round& m_round;
    const Role m_role;
    int m_lastKeyReads = 0;
};

// Which content the record holds as a whole: 0 or 1, or -1 when its script name and switches do
// not all come from one of them.
int RecordContent()
{
    const std::string script = PluginSettings.sScriptName.Get();
    for (int content = 0; content < 2; ++content) {
        if (script != kScriptOf[content]) {
            continue;
        }
        for (std::size_t i = 0; i < std::size(kSwitchSettings); ++i) {
            if ((PluginSettings.*kSwitchSettings[i].field).load() != SwitchOf(content, i)) {
                return -1;
            }
        }
        return content;
    }
    return -1;
}

TEST(ReloadRaceTest, AReloadOfAnOlderFileNeverPublishesOverANewerOne)
{
    LogCapture log;
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE("round " + std::to_string(start));
        Round round;
        round.content.store(start % 2);
        ChangingFile firstFile(round, ChangingFile::Role::kFirst);
        ChangingFile secondFile(round, ChangingFile::Role::kSecond);

        std::thread first([&firstFile] { detail::ReloadSettings(firstFile); });
        std::thread second([&round, &secondFile] {
            // The first reload is under way (holding the reload lock, if it takes it first).
            if (!round.firstReading.Wait()) {
                round.Stalled("the first reload never started");
            }
            round.secondStarted.Raise();
            detail::ReloadSettings(secondFile);
            round.secondPublished.Raise();
        });
        first.join();
        second.join();

        ASSERT_EQ(round.stall.load(), nullptr) << round.stall.load();
        const int newer = 1 - start % 2;
        const int held = RecordContent();
        EXPECT_NE(held, -1) << "the record mixes the two files: " << PluginSettings.sScriptName.Get();
        EXPECT_EQ(held, newer) << "the record holds " << PluginSettings.sScriptName.Get()
                               << " after the last reload read " << kScriptOf[newer];
        // The last reload's lines name what the record holds.
        const std::vector<std::string> texts = log.Texts();
        ASSERT_EQ(texts.size(), 2 * (1 + std::size(kSwitchSettings)));
        EXPECT_EQ(texts[1 + std::size(kSwitchSettings)], kLinePrefix + "sScriptName -> " + kScriptOf[newer]);
        log.Clear();
    }
}


// --- a file replaced while one reload reads it ---------------------------------------------------

// Every call a reload makes to read the file: an existence test and a read for each of its keys.
constexpr int kCallsPerReading = 2 * (1 + static_cast<int>(std::size(kSwitchSettings)));

// The one file, replaced by the other content once a_replaceAfter calls have been made (every key
// differs between the two, so a reading that straddles the replacement mixes them).
class ReplacedFile final : public ReadOnlyFile {
public:
    explicit ReplacedFile(int a_replaceAfter) noexcept : m_replaceAfter(a_replaceAfter) {}

    bool PathExists(const char*) noexcept override
    {
        ++m_calls;
        return true;
    }

    void GetString(const char* a_section, const char* a_key, const char*, char* a_buffer, std::uint32_t a_size,
                   const char*) noexcept override
    {
        const int content = m_calls++ < m_replaceAfter ? 0 : 1;
        CopyOut(ValueOf(content, a_section, a_key).c_str(), a_buffer, a_size);
    }

private:
    const int m_replaceAfter;
    int m_calls = 0;
};

TEST(ReloadRaceTest, AFileReplacedBetweenAnyTwoReadsGivesTheOldFileOrTheNewOneWhole)
{
    LogCapture log;
    // After each call of the first reading, and of the second.
    for (int replaceAfter = 1; replaceAfter < 2 * kCallsPerReading; ++replaceAfter) {
        SCOPED_TRACE("replaced after call " + std::to_string(replaceAfter));
        ReplacedFile file(replaceAfter);
        log.Clear();

        detail::ReloadSettings(file);

        const int held = RecordContent();
        ASSERT_NE(held, -1) << "the record mixes the two files: " << PluginSettings.sScriptName.Get();
        // No warning, and the lines name what the record holds.
        const std::vector<std::string> texts = log.Texts();
        ASSERT_EQ(texts.size(), 1 + std::size(kSwitchSettings));
        EXPECT_EQ(texts[0], kLinePrefix + "sScriptName -> " + kScriptOf[held]);
        for (std::size_t i = 0; i < std::size(kSwitchSettings); ++i) {
            EXPECT_EQ(texts[1 + i], kLinePrefix + std::string(kSwitchSettings[i].key) + " -> " +
                                        (SwitchOf(held, i) ? "true" : "false"));
        }
    }
}

// A file that changes at every read: no two readings agree. The reload gives up after its last
// reading, publishes that one whole and says so once, naming the file.
class EverChangingFile final : public ReadOnlyFile {
public:
    bool PathExists(const char*) noexcept override { return true; }

    void GetString(const char* a_section, const char* a_key, const char*, char* a_buffer, std::uint32_t a_size,
                   const char*) noexcept override
    {
        ++m_reads;
        const std::string value = std::strcmp(a_section, "Papyrus") == 0 ? "Script" + std::to_string(m_reads)
                                                                         : (m_reads % 3 == 0 ? "0" : "1");
        m_last[a_key] = value;
        CopyOut(value.c_str(), a_buffer, a_size);
    }

    // The value of a_key at its last read.
    [[nodiscard]] const std::string& Last(std::string_view a_key) const { return m_last.at(std::string(a_key)); }

private:
    int m_reads = 0;
    std::map<std::string, std::string> m_last;
};

TEST(ReloadRaceTest, AFileChangingAtEveryReadGivesAWarningAndTheLastReadingWhole)
{
    LogCapture log;
    EverChangingFile file;

    detail::ReloadSettings(file);

    EXPECT_EQ(PluginSettings.sScriptName.Get(), file.Last("sScriptName"));
    std::vector<LogLine> expected{
        Warn("Kestrova   -->   ReloadSettings: warning: .\\Data\\SFSE\\Plugins\\Kestrova.ini changed during each of 4 "
             "readings; loaded the last one"),
        Info(kLinePrefix + "sScriptName -> " + file.Last("sScriptName"))};
    for (const SwitchSetting& setting : kSwitchSettings) {
        const bool on = file.Last(setting.key) != "0";
        EXPECT_EQ((PluginSettings.*setting.field).load(), on) << setting.key;
        expected.push_back(Info(kLinePrefix + std::string(setting.key) + " -> " + (on ? "true" : "false")));
    }
    EXPECT_EQ(log.Lines(), expected);
}

}  // namespace
}  // namespace kestrova
