// The interpreter's rooms that need no operating system: the output and its quiet per thread, the
// game threads, the scenario's notes and the record printer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "GameThreads.h"
#include "Output.h"
#include "RecordPrinter.h"
#include "RunTogether.h"
#include "ScenarioNotes.h"
#include "SettingsReport.h"
#include "diag/Mutex.h"

namespace {

// What the rooms wrote, stream by stream. Guarded: the rooms write from several threads.
kestrova::Mutex g_writtenLock;
std::vector<std::string> g_out KESTROVA_GUARDED_BY(g_writtenLock);
std::vector<std::string> g_err KESTROVA_GUARDED_BY(g_writtenLock);

void ToOut(const std::string& a_line)
{
    const kestrova::MutexLock guard(g_writtenLock);
    g_out.push_back(a_line);
}

void ToErr(const std::string& a_line)
{
    const kestrova::MutexLock guard(g_writtenLock);
    g_err.push_back(a_line);
}

std::vector<std::string> Taken(std::vector<std::string>& a_lines) KESTROVA_REQUIRES(g_writtenLock)
{
    std::vector<std::string> lines;
    lines.swap(a_lines);
    return lines;
}

std::vector<std::string> TakeOut()
{
    const kestrova::MutexLock guard(g_writtenLock);
    return Taken(g_out);
}

std::vector<std::string> TakeErr()
{
    const kestrova::MutexLock guard(g_writtenLock);
    return Taken(g_err);
}

class RoomsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TakeOut();
        TakeErr();
    }

    hostapp::Output output{&ToOut, &ToErr};
};

// Quiet is the repeating thread's alone. A line shown once is shown the first time it comes,
// quiet or loud, on whichever thread; its later copies, from any thread, are counted and reported
// at the end, with the lines that came once left out.
TEST_F(RoomsTest, QuietIsPerThreadAndEachLineShownOnceIsCounted)
{
    output.SetQuiet(+1);
    EXPECT_TRUE(output.Quiet());
    std::thread loud([&] {
        EXPECT_FALSE(output.Quiet());
        output.Once("b");
        output.Once("b");
    });
    loud.join();
    for (int i = 0; i < 3; ++i) {
        output.Once("a");
    }
    output.SetQuiet(+1);  // a repeat inside a repeat stays quiet until both end
    output.SetQuiet(-1);
    EXPECT_TRUE(output.Quiet());
    output.SetQuiet(-1);
    EXPECT_FALSE(output.Quiet());
    output.Once("c");
    output.Once("b");
    kestrova::testing::RunTogether(4, [&](int) {
        for (int i = 0; i < 250; ++i) {
            output.Once("d");
        }
    });
    EXPECT_EQ(TakeErr(), (std::vector<std::string>{"b", "a", "c", "d"}));
    output.ReportRepeats();
    EXPECT_EQ(TakeErr(), (std::vector<std::string>{"host: note repeated 3 times: a", "host: note repeated 3 times: b",
                                                   "host: note repeated 1000 times: d"}));
}

// The settings of the last reload only, whole among other threads' lines; a reload's tail whose
// first line is not in the log is no reload.
TEST(SettingsReport, TakesTheLastReloadFromTheLog)
{
    const std::string script = "[I] Kestrova   -->   ReloadSettings: loaded sScriptName -> ";
    const std::string cancel = "[I] Kestrova   -->   ReloadSettings: loaded bOnCancel -> ";
    struct Case {
        std::string log;
        std::vector<std::string> settings;
    };
    const Case cases[] = {
        {"", {}},
        {"[I] HandleOnPostDataLoad: start\r\n", {}},
        {cancel + "true\r\n", {}},
        {script + "A\r\n" + cancel + "false\r\n", {"sScriptName=A", "bOnCancel=false"}},
        {script + "A\r\n" + cancel + "false\r\n" + script + "B C\r\n[I] other thread\r\n" + cancel + "true",
         {"sScriptName=B C", "bOnCancel=true"}},
        {script + "\n", {"sScriptName="}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostapp::LastSettingsReload(c.log), c.settings) << c.log;
    }
}

// Each game thread keeps its identity: every job posted to it runs on the one thread of its name,
// the maker is "main", and a thread that is none of the game's has no name.
TEST_F(RoomsTest, EachGameThreadKeepsItsIdentityAcrossJobs)
{
    hostapp::GameThreads threads;
    EXPECT_EQ(threads.CurrentName(), "main");
    struct Seen {
        std::string name;
        std::thread::id id;
    };
    std::vector<Seen> seen(4);
    hostapp::Gate done(4);
    const char* names[] = {"script1", "interface", "script1", "interface"};
    for (int i = 0; i < 4; ++i) {
        threads.Thread(names[i]).Post([&, i] {
            seen[i] = {threads.CurrentName(), std::this_thread::get_id()};
            done.Arrive();
        });
    }
    done.Wait();
    EXPECT_EQ(seen[0].name, "script1");
    EXPECT_EQ(seen[1].name, "interface");
    EXPECT_EQ(seen[0].id, seen[2].id);
    EXPECT_EQ(seen[1].id, seen[3].id);
    EXPECT_NE(seen[0].id, seen[1].id);
    EXPECT_NE(seen[0].id, std::this_thread::get_id());
    std::string stranger = "unset";
    std::thread([&] { stranger = threads.CurrentName(); }).join();
    EXPECT_EQ(stranger, "");
}

// The notes name the line of the thread that made them, with the nearest name the scenario used;
// a name used before, or a path that was set, gets none.
TEST_F(RoomsTest, NotesNameTheirThreadsLineAndTheNearestNameUsed)
{
    hostapp::ScenarioNotes notes(output);
    notes.SetScenarioName("s.txt");
    notes.SetLine(3);
    std::thread other([&] {
        notes.SetLine(7);
        notes.NoteMenu("show", "PauseMenus");
    });
    other.join();
    notes.NoteMenu("show", "GalaxyStarMapMenus");
    notes.NoteMenu("hide", "GalaxyStarMapMenus");  // known now
    notes.NoteMenu("show", "Inventory");           // near no known menu
    notes.NoteVariable("M", "root1.amount");
    notes.NoteUnset("M", "root1.amuont");
    notes.NoteUnset("M", "root1.amount");
    EXPECT_EQ(notes.Where(), "s.txt:3");
    notes.NoteMissingRead("N", "root1.amount");  // a menu the scenario set nothing on
    EXPECT_EQ(TakeErr(), (std::vector<std::string>{
                             "s.txt:7: note: show: PauseMenus is a new menu; did you mean PauseMenu?",
                             "s.txt:3: note: show: GalaxyStarMapMenus is a new menu; did you mean GalaxyStarMapMenu?",
                             "s.txt:3: note: unset: M has no variable root1.amuont; did you mean root1.amount?",
                             "game: N has no variable root1.amount (a plug-in read it)"}));
    EXPECT_EQ(notes.Slips(), 0u);
}

// A Papyrus call that does not fit the receiver script is counted also while quiet, and printed
// with the line of the thread it happened on when loud; the counts of calls made on several
// threads at once all arrive.
TEST_F(RoomsTest, CallsThatDoNotFitTheReceiverAreCountedEvenWhileQuiet)
{
    hostapp::ScenarioNotes notes(output);
    notes.SetScenarioName("s.txt");
    const auto parsed =
        hostreceiver::ParseReceiverScript("ScriptName R\nFunction OnCancel(Float a, Float b) Global\nEndFunction\n");
    ASSERT_TRUE(parsed.script) << parsed.error;
    hostapp::RecordPrinter printer(output, notes, hostreceiver::ReceiverCheck(*parsed.script, "R.psc", {}));
    const auto call = [](const char* a_function) {
        hostgame::Record record{hostgame::Record::Kind::kPapyrusCall, std::string("R.") + a_function + " 1 2"};
        record.call = {"R", a_function, "1 2"};
        return record;
    };
    notes.SetLine(5);
    printer.Print(call("OnCancel"));
    printer.Print(call("OnCancle"));
    output.SetQuiet(+1);
    printer.Print(call("OnCancle"));
    output.SetQuiet(-1);
    EXPECT_EQ(TakeOut(), (std::vector<std::string>{"papyrus: R.OnCancel 1 2", "papyrus: R.OnCancle 1 2"}));
    // The error names the scenario's line and the script's (the ScriptName line: the function is
    // missing), on standard error.
    const std::vector<std::string> err = TakeErr();
    ASSERT_EQ(err.size(), 1u);
    EXPECT_EQ(err[0].rfind("papyrus: error: s.txt:5: R.psc:1: R.OnCancle ", 0), 0u) << err[0];
    EXPECT_EQ(printer.ReceiverFailures(), 2u);

    kestrova::testing::RunTogether(4, [&](int) {
        for (int i = 0; i < 100; ++i) {
            printer.Print(call("OnCancle"));
        }
    });
    EXPECT_EQ(printer.ReceiverFailures(), 402u);
}

}  // namespace
