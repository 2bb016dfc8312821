#include "Console.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <cstring>
#include <string>

#include "Door.h"
#include "Recording.h"
#include "ServiceAddress.h"
#include "StringPool.h"
#include "game/Services.h"
#include "hostgame/ConsoleSyntax.h"

namespace hostgame::detail {
namespace {

// The objects the console functions work on: only their addresses matter.
struct ConsoleObjectRecord {
    std::uint64_t gameMembers[4];
};
ConsoleObjectRecord g_consoleObject{};
ConsoleObjectRecord g_consoleOutputObject{};

// The globals the plug-in reads through the address library. The console global is rewritten
// while plug-ins read it (ReplaceConsoleObject): it is only ever stored and loaded whole.
void* g_consoleGlobal = &g_consoleObject;
void* g_consoleOutputGlobal = &g_consoleOutputObject;

// Console objects that took the first one's place. Never freed: a plug-in may still hold an old
// one, which is then no longer the console.
std::deque<ConsoleObjectRecord> g_replacementConsoles;

// Numbers of the command table: 0x1000 up to the closing record 0x1245, "SetSubgraphToDebug"
// in between (the plug-in scans while the number is below 0x1245).
constexpr std::uint32_t kFirstCommandNumber = 0x1000;
constexpr std::uint32_t kClosingCommandNumber = 0x1245;
constexpr std::uint32_t kSetSubgraphToDebugNumber = 0x1190;
constexpr std::size_t kCommandCount = kClosingCommandNumber - kFirstCommandNumber + 1;
RE::Script::SCRIPT_FUNCTION g_commandTable[kCommandCount]{};

RE::Script::SCRIPT_PARAMETER g_gameCommandParameter{"text", 0, 1};

// The game's own command handler: records what it received.
bool GameCommandHandler(const RE::Script::SCRIPT_PARAMETER*, const RE::Script::ParsedParameters* a_parsed,
                        void*, void*, void*, void*, double*, std::uint32_t*) noexcept
{
    return Door("a command handler of the game's own called", false, [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        ConsoleState& console = a_inside.Console();
        const auto thread = std::this_thread::get_id();
        const ConsoleState::Running* mine = nullptr;
        for (const ConsoleState::Running& running : console.running) {
            if (running.thread == thread) {
                mine = &running;
            }
        }
        if (!mine || !a_parsed) {
            return false;
        }
        if (a_inside.Records().on) {
            console.commandRuns.push_back({mine->command->functionName, std::string(a_parsed->text, a_parsed->textLength)});
        }
        return true;
    });
}

// Command names live as long as the process: the plug-in may keep pointers to them.
const char* CommandName(std::uint32_t a_number)
{
    if (a_number == kSetSubgraphToDebugNumber) {
        return "SetSubgraphToDebug";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "HostCommand%04X", static_cast<unsigned>(a_number));
    return PoolText(buffer);
}

bool IsReplacement(const void* a_console) noexcept
{
    for (const ConsoleObjectRecord& replacement : g_replacementConsoles) {
        if (&replacement == a_console) {
            return true;
        }
    }
    return false;
}

const RE::Script::SCRIPT_FUNCTION* LookUpCommand(std::string_view a_name) noexcept
{
    for (const RE::Script::SCRIPT_FUNCTION& record : g_commandTable) {
        const bool byName = record.functionName && EqualsIgnoringCase(record.functionName, a_name);
        const bool byShortName = record.shortName && record.shortName[0] != '\0' &&
                                 EqualsIgnoringCase(record.shortName, a_name);
        if (byName || byShortName) {
            return &record;
        }
    }
    return nullptr;
}

// Counts a line the game will not run, keeping what it said of the first.
void CountRefusal(Inside& a_inside, const std::string& a_text) KESTROVA_REQUIRES(a_inside)
{
    ConsoleRefusals& refusals = a_inside.Console().refusals;
    if (refusals.count++ == 0) {
        refusals.first = a_text;
    }
}

// The console's own complaint about a line it will not run, printed as the console prints it;
// a_command: the name it does not know, if that is why.
void RefuseLine(Inside& a_inside, std::string a_text, std::string_view a_command = {}) KESTROVA_REQUIRES(a_inside)
{
    CountRefusal(a_inside, a_text);
    Record record{Record::Kind::kConsolePrint, std::move(a_text)};
    record.refused = true;
    record.refusedCommand = std::string(a_command);
    a_inside.Records().Emit(std::move(record));
}

// A misuse of the console function itself: a complaint, and the line is refused all the same.
void RefuseCall(Inside& a_inside, const std::string& a_text) KESTROVA_REQUIRES(a_inside)
{
    CountRefusal(a_inside, a_text);
    a_inside.Complain(a_text);
}

void RunCgf(Inside& a_inside, std::string_view a_line, std::size_t a_afterName, bool a_typed) KESTROVA_REQUIRES(a_inside)
{
    const CgfCall call = ParseCgfArguments(a_line.substr(a_afterName));
    if (!call.error.empty()) {
        RefuseLine(a_inside, call.error);
        return;
    }
    std::string text = std::string(call.script) + "." + std::string(call.function);
    if (!call.arguments.empty()) {
        text += " ";
        text += call.arguments;
    }
    PapyrusCall made{std::string(call.script), std::string(call.function), std::string(call.arguments), a_typed};
    a_inside.Records().Emit(Record::Kind::kPapyrusCall, std::move(text), std::move(made));
}

void PrintToConsoleService(void* a_output, const char* a_format, std::va_list a_args) noexcept
{
    Door("PrintToConsole called", [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        if (a_output != &g_consoleOutputObject) {
            a_inside.Complain("PrintToConsole: " + Hex(a_output) + " is not the console output object");
            return;
        }
        if (!a_format) {
            a_inside.Complain("PrintToConsole: null format");
            return;
        }
        std::va_list measure;
        va_copy(measure, a_args);
        const int length = std::vsnprintf(nullptr, 0, a_format, measure);
        va_end(measure);
        if (length < 0) {
            a_inside.Complain("PrintToConsole: the format \"" + std::string(a_format) + "\" is malformed");
            return;
        }
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), a_format, a_args);
        text.resize(static_cast<std::size_t>(length));
        a_inside.Records().Emit(Record::Kind::kConsolePrint, std::move(text));
    });
}

}  // namespace

void ResetCommandTable(const WorldOptions& a_options)
{
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        RE::Script::SCRIPT_FUNCTION& record = g_commandTable[i];
        record = RE::Script::SCRIPT_FUNCTION{};
        const auto number = static_cast<std::uint32_t>(kFirstCommandNumber + i);
        const bool removed = a_options.noSetSubgraphToDebug && number == kSetSubgraphToDebugNumber;
        record.functionName = removed ? PoolText("HostCommandRemoved") : CommandName(number);
        record.shortName = "";
        record.output = number;
        record.helpString = "";
        record.paramCount = 1;
        record.params = &g_gameCommandParameter;
        record.executeFunction = &GameCommandHandler;
    }
}

std::span<RE::Script::SCRIPT_FUNCTION> CommandTable() noexcept { return g_commandTable; }

std::size_t CountTakenOverCommands() noexcept
{
    std::size_t count = 0;
    for (const RE::Script::SCRIPT_FUNCTION& record : g_commandTable) {
        if (record.executeFunction != &GameCommandHandler) {
            ++count;
        }
    }
    return count;
}

void* ConsoleObject() noexcept { return std::atomic_ref<void*>(g_consoleGlobal).load(); }

// The list of replacements is the world's to change: a_inside holds its lock.
void* ReplaceConsoleObject([[maybe_unused]] Inside& a_inside)
{
    void* replacement = &g_replacementConsoles.emplace_back();
    std::atomic_ref<void*>(g_consoleGlobal).store(replacement);
    return replacement;
}

void ResetConsoleObject() noexcept { std::atomic_ref<void*>(g_consoleGlobal).store(&g_consoleObject); }

void ExecuteConsoleCommandService(void* a_console, const char* a_line) noexcept
{
    Door("ExecuteConsoleCommand called", [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        if (a_console != ConsoleObject()) {
            RefuseCall(a_inside, "ExecuteConsoleCommand: " + Hex(a_console) + " is not the console object" +
                                     (a_console == &g_consoleObject || IsReplacement(a_console)
                                          ? " (it was, before the game replaced it)"
                                          : ""));
            return;
        }
        if (!a_line) {
            RefuseCall(a_inside, "ExecuteConsoleCommand: null line");
            return;
        }
        RunConsoleLine(a_inside, a_line, false);
    });
}

void RunConsoleLine(Inside& a_inside, const char* a_line, bool a_typed) KESTROVA_REQUIRES(a_inside)
{
    Recorder& records = a_inside.Records();
    records.Emit(Record::Kind::kConsoleLine, a_line);
    const CommandLine line = ParseCommandLine(a_line);
    if (line.name.empty()) {
        return;
    }
    if (EqualsIgnoringCase(line.name, "CGF")) {
        RunCgf(a_inside, a_line, static_cast<std::size_t>(line.name.data() - a_line) + line.name.size(), a_typed);
        return;
    }
    const RE::Script::SCRIPT_FUNCTION* command = LookUpCommand(line.name);
    if (!command) {
        RefuseLine(a_inside, "Script command \"" + std::string(line.name) + "\" not found.", line.name);
        return;
    }
    if (!line.error.empty()) {
        RefuseLine(a_inside, std::string(line.name) + ": " + line.error);
        return;
    }
    // The record may be rewritten by a plug-in while the handler runs: call what it holds now.
    const auto handler = command->executeFunction;
    const auto* parameters = command->params;
    if (!handler) {
        a_inside.Complain("the command table entry \"" + std::string(line.name) + "\" has no handler");
        return;
    }
    RE::Script::ParsedParameters parsed{};
    parsed.textLength = static_cast<std::uint8_t>(line.parameter.size());
    std::memcpy(parsed.text, line.parameter.data(), line.parameter.size());
    double result = 0.0;
    std::uint32_t opcodeOffset = 0;
    const auto thread = std::this_thread::get_id();
    a_inside.Console().running.push_back({thread, command});
    a_inside.CallPlugin(PluginCall::kCommandHandler, line.name, [&] {
        handler(parameters, &parsed, nullptr, nullptr, nullptr, nullptr, &result, &opcodeOffset);
    });
    auto& running = a_inside.Console().running;
    for (auto entry = running.rbegin(); entry != running.rend(); ++entry) {
        if (entry->thread == thread) {
            running.erase(std::next(entry).base());
            break;
        }
    }
}

void AppendConsoleServices(std::vector<ServiceAddress>& a_services)
{
    a_services.push_back({game::ids::ExecuteConsoleCommand, "ExecuteConsoleCommand",
                          AddressOf(&ExecuteConsoleCommandService)});
    a_services.push_back({game::ids::ConsoleObject, "ConsoleObject", AddressOf(&g_consoleGlobal)});
    a_services.push_back({game::ids::ConsoleCommandTable, "ConsoleCommandTable", AddressOf(&g_commandTable[0])});
    a_services.push_back({game::ids::PrintToConsole, "PrintToConsole", AddressOf(&PrintToConsoleService)});
    a_services.push_back({game::ids::ConsoleOutputObject, "ConsoleOutputObject", AddressOf(&g_consoleOutputGlobal)});
}

}  // namespace hostgame::detail
