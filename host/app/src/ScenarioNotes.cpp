/*
 * Remembers what the scenario has done so far and words the notes about its likely mistakes.
 * SetLine ties each thread to a scenario line, and later calls on that thread use it to say where
 * they happened. NoteVariable fills the table that WhereSet, NoteUnset and NoteMissingRead
 * consult, so it has to run when a variable is set, before any of them can find it. Mistakes that
 * count go through NoteSlip, whose set of texts gives the number Slips returns; other notes are
 * only printed.
 */
#include "ScenarioNotes.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "hostgame/ConsoleSyntax.h"
#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverReference.h"

namespace hostapp {

void ScenarioNotes::SetScenarioName(std::string a_name)
{
    const kestrova::MutexLock guard(m_lock);
    m_scenarioName = std::move(a_name);
}

void ScenarioNotes::SetLine(std::size_t a_line)
{
    const kestrova::MutexLock guard(m_lock);
    m_lines[std::this_thread::get_id()] = a_line;
}

std::size_t ScenarioNotes::Line()
{
    const kestrova::MutexLock guard(m_lock);
    const auto found = m_lines.find(std::this_thread::get_id());
    return found == m_lines.end() ? 0 : found->second;
}

std::string ScenarioNotes::Where()
{
    const kestrova::MutexLock guard(m_lock);
    return WhereHere();
}

std::string ScenarioNotes::WhereHere()
{
    const auto found = m_lines.find(std::this_thread::get_id());
    return m_scenarioName + ":" + std::to_string(found == m_lines.end() ? 0 : found->second);
}

std::string ScenarioNotes::Hint(std::string_view a_word, std::span<const std::string_view> a_known)
{
    const std::string hint = hostreceiver::DidYouMean(a_word, a_known);
    return hint.empty() ? std::string() : "; " + hint;
}

std::string ScenarioNotes::Hint(std::string_view a_word, const Names& a_known)
{
    // The views point into the set's strings, so the set must not change until the hint is made.
    const std::vector<std::string_view> known(a_known.begin(), a_known.end());
    return Hint(a_word, std::span<const std::string_view>(known));
}

void ScenarioNotes::NoteMenu(std::string_view a_command, const std::string& a_menu)
{
    std::string note;
    {
        const kestrova::MutexLock guard(m_lock);
        if (m_menus.contains(a_menu)) {
            return;
        }
        // The hint is made before the insert; afterwards the new name would be among the known
        // ones itself. The name is inserted with or without a hint, so a second mention stays
        // silent.
        const std::string hint = Hint(a_menu, m_menus);
        if (!hint.empty()) {
            note = WhereHere() + ": note: " + std::string(a_command) + ": " + a_menu + " is a new menu" + hint;
        }
        m_menus.insert(a_menu);
    }
    if (!note.empty()) {
        m_output.Once(note);
    }
}

void ScenarioNotes::NoteVariable(const std::string& a_menu, const std::string& a_path)
{
    const kestrova::MutexLock guard(m_lock);
    const auto found = m_lines.find(std::this_thread::get_id());
    const std::size_t line = found == m_lines.end() ? 0 : found->second;
    m_variables[a_menu].try_emplace(a_path, SetLines{line, line}).first->second.last = line;
}

std::string ScenarioNotes::WhereSet(const std::string& a_menu, const std::string& a_path)
{
    const kestrova::MutexLock guard(m_lock);
    const auto menu = m_variables.find(a_menu);
    if (menu == m_variables.end()) {
        return {};
    }
    const auto found = menu->second.find(a_path);
    // A last of 0 means the setting thread had no line yet, so there is no place to name.
    if (found == menu->second.end() || found->second.last == 0) {
        return {};
    }
    return m_scenarioName + ":" + std::to_string(found->second.last);
}

void ScenarioNotes::NoteUnset(const std::string& a_menu, const std::string& a_path)
{
    std::string note;
    {
        const kestrova::MutexLock guard(m_lock);
        auto& variables = m_variables[a_menu];
        // The erase does the bookkeeping as well as the test: after it, WhereSet no longer finds
        // the path. The hint is built under the lock because the views in set point at the map's
        // keys.
        if (variables.erase(a_path) == 0) {
            std::vector<std::string_view> set;
            for (const auto& [path, line] : variables) {
                set.push_back(path);
            }
            note = WhereHere() + ": note: unset: " + a_menu + " has no variable " + a_path +
                   Hint(a_path, std::span<const std::string_view>(set));
        }
    }
    if (!note.empty()) {
        m_output.Once(note);
    }
}

void ScenarioNotes::NoteMissingRead(const std::string& a_menu, const std::string& a_path)
{
    constexpr std::string_view kKestrovaReads[] = {hostreceiver::kFuelAmount.path, hostreceiver::kFuelData.path};
    const auto kestrovaReads = [&](std::string_view a_variable) {
        return std::find(std::begin(kKestrovaReads), std::end(kKestrovaReads), a_variable) != std::end(kKestrovaReads);
    };
    std::string slip;
    std::size_t slipLine = 0;
    std::string hint;
    {
        const kestrova::MutexLock guard(m_lock);
        std::vector<std::string_view> typos;  // set there, never read by Kestrova
        std::vector<std::string_view> meant;  // set there, read by Kestrova
        const auto menu = m_variables.find(a_menu);
        if (menu != m_variables.end()) {
            for (const auto& [path, lines] : menu->second) {
                (kestrovaReads(path) ? meant : typos).push_back(path);
            }
        }
        // Typos are tried first, and a match rules out the other note. For an unknown menu the
        // list is empty, so a match also means that menu is a valid iterator.
        if (const auto typo = hostreceiver::NearestName(a_path, typos)) {
            slipLine = menu->second.find(*typo)->second.first;
            slip = "var: Kestrova never reads " + a_menu + " " + std::string(*typo) + ", and a plug-in read " +
                   a_path + " there, which the menu lacks; did you mean " + a_path + "?";
        } else {
            hint = Hint(a_path, std::span<const std::string_view>(meant));
        }
    }
    if (!slip.empty()) {
        // Called outside the block above because NoteSlip takes the lock itself. This path counts
        // as a slip, while the game line below is only printed.
        NoteSlip(slip, slipLine);
        return;
    }
    m_output.Once("game: " + a_menu + " has no variable " + a_path + " (a plug-in read it)" + hint);
}

void ScenarioNotes::NoteSlip(const std::string& a_text, std::size_t a_line)
{
    std::string note;
    {
        const kestrova::MutexLock guard(m_lock);
        const auto found = m_lines.find(std::this_thread::get_id());
        const std::size_t line = a_line ? a_line : found == m_lines.end() ? 0 : found->second;
        note = m_scenarioName + ":" + std::to_string(line) + ": note: " + a_text;
        m_slips.insert(note);
    }
    m_output.Once(note);
}

std::size_t ScenarioNotes::Slips()
{
    const kestrova::MutexLock guard(m_lock);
    return m_slips.size();
}

void ScenarioNotes::NoteRequest(std::string_view a_line)
{
    const hostgame::CommandLine command = hostgame::ParseCommandLine(a_line);
    // Other commands, and lines that do not parse as a command, are left alone here.
    if (!hostgame::EqualsIgnoringCase(command.name, hostreceiver::kRequestCommand) || !command.error.empty()) {
        return;
    }
    const std::vector<std::string_view> words{hostreceiver::kFuelAmount.requestWord,
                                              hostreceiver::kFuelData.requestWord};
    for (const std::string_view word : words) {
        if (hostgame::EqualsIgnoringCase(command.parameter, word)) {
            return;
        }
    }
    const std::string hint = hostreceiver::DidYouMean(command.parameter, words);
    // No line is passed, so the note names the calling thread's line; SetLine must have run for
    // this command first.
    NoteSlip("console: " + std::string(hostreceiver::kRequestCommand) + " reads " + std::string(words[0]) + " or " +
             std::string(words[1]) + " (any case, the whole word), not \"" + std::string(command.parameter) + "\"" +
             (hint.empty() ? "" : "; " + hint));
}

}  // namespace hostapp
