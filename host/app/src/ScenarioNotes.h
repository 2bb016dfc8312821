#pragma once
// What the scenario said so far, for the notes on its slips and the lines its errors name: the
// menus it named and the variables it set on each, and the line each thread runs. Needs no
// operating system.

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "Output.h"
#include "diag/Mutex.h"

namespace hostapp {

// Any thread. Its lock is let go of before a note is written (Output::Once).
class ScenarioNotes {
public:
    explicit ScenarioNotes(Output& a_output) : m_output(a_output) {}

    // The scenario's name as its errors and notes show it ("s.txt", "stdin").
    void SetScenarioName(std::string a_name) KESTROVA_EXCLUDES(m_lock);

    // The calling thread runs a command of line a_line from now on.
    void SetLine(std::size_t a_line) KESTROVA_EXCLUDES(m_lock);
    // The line the calling thread runs; 0 before its first.
    [[nodiscard]] std::size_t Line() KESTROVA_EXCLUDES(m_lock);

    // "NAME:LINE" of the command running on the calling thread.
    [[nodiscard]] std::string Where() KESTROVA_EXCLUDES(m_lock);

    // A menu named by a_command: a new name close to a known one is most likely a typo, and gets
    // a note ("show: GalaxyStarMapMenus is a new menu; did you mean GalaxyStarMapMenu?").
    void NoteMenu(std::string_view a_command, const std::string& a_menu) KESTROVA_EXCLUDES(m_lock);

    // The scenario set a_path on a_menu, at the calling thread's line.
    void NoteVariable(const std::string& a_menu, const std::string& a_path) KESTROVA_EXCLUDES(m_lock);

    // "NAME:LINE" of the line that last set a_path on a_menu; empty when none did (or it was unset).
    [[nodiscard]] std::string WhereSet(const std::string& a_menu, const std::string& a_path) KESTROVA_EXCLUDES(m_lock);

    // The scenario removes a_path from a_menu: one it never set gets a note with the nearest it
    // set.
    void NoteUnset(const std::string& a_menu, const std::string& a_path) KESTROVA_EXCLUDES(m_lock);

    // A plug-in read a_path of a_menu, which the menu lacks. When the scenario set a path near it
    // that Kestrova never reads, that var line is the slip: a note there offers a_path, the path
    // read (NoteSlip). Otherwise one "game: MENU has no variable PATH (a plug-in read it)" line,
    // with "; did you mean P?" when a path Kestrova reads that the scenario set is near (the
    // read is then the slip).
    void NoteMissingRead(const std::string& a_menu, const std::string& a_path) KESTROVA_EXCLUDES(m_lock);

    // The console line a_line is about to run: a KestrovaRequestCallback word Kestrova does not
    // take (it lower-cases the word and compares it whole) gets a slip note with the two it takes
    // and the nearest one.
    void NoteRequest(std::string_view a_line) KESTROVA_EXCLUDES(m_lock);

    // "NAME:LINE: note: a_text" for a scenario line that reached nothing of Kestrova's (a_line:
    // that line; 0: the calling thread's), shown once; counted for --strict.
    void NoteSlip(const std::string& a_text, std::size_t a_line = 0) KESTROVA_EXCLUDES(m_lock);

    // The scenario lines noted as slips so far, each counted once.
    [[nodiscard]] std::size_t Slips() KESTROVA_EXCLUDES(m_lock);

private:
    using Names = std::set<std::string, std::less<>>;

    // "; did you mean ...?" with the nearest of a_known, or empty.
    static std::string Hint(std::string_view a_word, std::span<const std::string_view> a_known);
    static std::string Hint(std::string_view a_word, const Names& a_known);
    [[nodiscard]] std::string WhereHere() KESTROVA_REQUIRES(m_lock);

    Output& m_output;
    kestrova::Mutex m_lock;
    std::string m_scenarioName KESTROVA_GUARDED_BY(m_lock) = "stdin";
    std::map<std::thread::id, std::size_t> m_lines KESTROVA_GUARDED_BY(m_lock);
    // The menus the scenario named (and the game's own), and the variables it set on each.
    Names m_menus KESTROVA_GUARDED_BY(m_lock){"GalaxyStarMapMenu", "MainMenu", "PauseMenu"};
    // The lines that set a variable: the first (what a typo's note names) and the last (what a
    // reading's note names).
    struct SetLines {
        std::size_t first = 0;
        std::size_t last = 0;
    };
    // menu -> path -> the lines that set it
    std::map<std::string, std::map<std::string, SetLines, std::less<>>, std::less<>> m_variables
        KESTROVA_GUARDED_BY(m_lock);
    std::set<std::string, std::less<>> m_slips KESTROVA_GUARDED_BY(m_lock);  // the notes' texts
};

}  // namespace hostapp
