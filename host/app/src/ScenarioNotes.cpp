#include "ScenarioNotes.h"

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

std::string ScenarioNotes::Hint(std::string_view a_word, const Names& a_known)
{
    const std::vector<std::string_view> known(a_known.begin(), a_known.end());
    const std::string hint = hostreceiver::DidYouMean(a_word, known);
    return hint.empty() ? std::string() : "; " + hint;
}

void ScenarioNotes::NoteMenu(std::string_view a_command, const std::string& a_menu)
{
    std::string note;
    {
        const kestrova::MutexLock guard(m_lock);
        if (m_menus.contains(a_menu)) {
            return;
        }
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
    m_variables[a_menu].insert(a_path);
    const auto line = m_lines.find(std::this_thread::get_id());
    m_setAt[{a_menu, a_path}] = line == m_lines.end() ? 0 : line->second;
}

std::string ScenarioNotes::WhereSet(const std::string& a_menu, const std::string& a_path)
{
    const kestrova::MutexLock guard(m_lock);
    const auto found = m_setAt.find({a_menu, a_path});
    if (found == m_setAt.end() || found->second == 0) {
        return {};
    }
    return m_scenarioName + ":" + std::to_string(found->second);
}

void ScenarioNotes::NoteUnset(const std::string& a_menu, const std::string& a_path)
{
    std::string note;
    {
        const kestrova::MutexLock guard(m_lock);
        auto& variables = m_variables[a_menu];
        m_setAt.erase({a_menu, a_path});
        if (variables.erase(a_path) == 0) {
            note = WhereHere() + ": note: unset: " + a_menu + " has no variable " + a_path + Hint(a_path, variables);
        }
    }
    if (!note.empty()) {
        m_output.Once(note);
    }
}

std::string ScenarioNotes::NearestVariable(const std::string& a_menu, const std::string& a_path)
{
    const kestrova::MutexLock guard(m_lock);
    const auto menu = m_variables.find(a_menu);
    return menu == m_variables.end() ? std::string() : Hint(a_path, menu->second);
}

void ScenarioNotes::NoteRequest(std::string_view a_line)
{
    const hostgame::CommandLine command = hostgame::ParseCommandLine(a_line);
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
    m_output.Once(Where() + ": note: console: " + std::string(hostreceiver::kRequestCommand) + " reads " +
                  std::string(words[0]) + " or " + std::string(words[1]) + " (any case, the whole word), not \"" +
                  std::string(command.parameter) + "\"" + (hint.empty() ? "" : "; " + hint));
}

}  // namespace hostapp
