/*
 * Drives a real spdlog logger through the debugger sink into a recording output whose attachment
 * the test switches before each entry. Each case pairs the attachment states with the messages
 * expected to arrive, and the recorded lines are then matched whole, prefix and line end included.
 */
#include "diag/DebuggerSink.h"

#include <memory>
#include <ostream>
#include <regex>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "DiagTestSupport.h"
#include "diag/LineFormat.h"

namespace {

using kestrova::testing::RecordedDebugger;

// Debugger attachment at each of three entries, and which entries must reach the debugger output.
struct AttachCase {
    const char* name;
    // One element per logged entry; its index is also the number in the message, so {false, true,
    // false} lets only "entry 1" through.
    std::vector<bool> attachedAtEntry;
    std::vector<std::string> written;
};

// Found by gtest through the argument's namespace, so failures show the case's name.
void PrintTo(const AttachCase& a_case, std::ostream* a_out)
{
    *a_out << a_case.name;
}

class DebuggerSinkTest : public testing::TestWithParam<AttachCase> {};

TEST_P(DebuggerSinkTest, WritesAnEntryOnlyWhileADebuggerIsAttached)
{
    RecordedDebugger debugger(false);
    auto sink = std::make_shared<diag::DebuggerSink>(debugger);
    spdlog::logger logger("sink-test", sink);
    logger.set_formatter(diag::MakeLineFormatter());

    const auto& attached = GetParam().attachedAtEntry;
    for (std::size_t i = 0; i < attached.size(); ++i) {
        debugger.SetAttached(attached[i]);
        logger.info("entry {}", i);
    }

    // The sink must ask once for each entry, attached or not; an answer kept from an earlier entry
    // would miss a debugger that comes or goes.
    EXPECT_EQ(debugger.Questions(), static_cast<int>(attached.size()));
    const auto lines = debugger.Lines();
    // Stops here on a wrong count, since the loop indexes both lists together.
    ASSERT_EQ(lines.size(), GetParam().written.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The whole formatted entry, ended where the entry ends.
        const std::regex entry(R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[[ \d]{5,}\] \[I\] )" +
                               GetParam().written[i] + "\r\n");
        EXPECT_TRUE(std::regex_match(lines[i], entry)) << lines[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Attachment, DebuggerSinkTest,
    testing::Values(AttachCase{"NeverAttached", {false, false, false}, {}},
                    AttachCase{"AlwaysAttached", {true, true, true}, {"entry 0", "entry 1", "entry 2"}},
                    AttachCase{"AttachesAndLeaves", {false, true, false}, {"entry 1"}}),
    [](const auto& a_info) { return std::string(a_info.param.name); });

}  // namespace
