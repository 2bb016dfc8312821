/*
 * Feeds scenario lines to the interpreter and turns what happens into an exit code, either from a
 * list parsed beforehand or from a stream read as it arrives. Both ways go through RunLine, which
 * runs one line, prints its error and hands back a code only when the run should end. The stream
 * way passes raw text to a ScenarioReader first, which answers with a failure, a line ready to
 * run, or neither while more text is needed.
 */
#include "ScenarioRun.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "Output.h"

namespace hostapp {
namespace {

using hostbase::ExitCode;

// Runs one ready line; what the run ends with, if it ends there.
std::optional<ExitCode> RunLine(const ScenarioLine& a_line, const std::string& a_name, Interpreter& a_interpreter,
                                const hostgame::World& a_world)
{
    // The counter belongs to the world and is not reset here, so only a change across this one
    // call ties a broken call to this line.
    const std::uint64_t brokenBefore = a_world.BrokenCalls();
    const Outcome failure = a_interpreter.Run(a_line);
    if (a_world.BrokenCalls() != brokenBefore) {
        // The plug-in and the game disagree on a class layout: what follows would be garbage.
        Err(a_name + ":" + std::to_string(a_line.number) +
            ": error: a plug-in called a game object through a vtable slot it does not have");
        return ExitCode::kBrokenCall;
    }
    if (failure) {
        // A failure may carry its own line number; 0 means it has none, and the number of the line
        // being run is told instead.
        Err(a_name + ":" + std::to_string(failure->line ? failure->line : a_line.number) + ": error: " +
            failure->text);
        return failure->exitCode;
    }
    return std::nullopt;
}

}  // namespace

ExitCode RunScenario(const std::vector<ScenarioLine>& a_lines, const std::string& a_name, Interpreter& a_interpreter,
                     const hostgame::World& a_world)
{
    for (const ScenarioLine& line : a_lines) {
        if (const auto ended = RunLine(line, a_name, a_interpreter, a_world)) {
            return *ended;
        }
        // Asked only after the line's result, so a line that both fails and asks to quit still
        // ends with its failure's code.
        if (a_interpreter.QuitRequested()) {
            break;
        }
    }
    return ExitCode::kDone;
}

ExitCode RunInput(std::istream& a_input, const std::string& a_name, Interpreter& a_interpreter,
                  const hostgame::World& a_world, bool a_interactive)
{
    ScenarioReader reader;
    std::string text;
    while (true) {
        if (a_interactive) {
            std::fputs(reader.InBlock() ? "together> " : "starfield> ", stdout);
            std::fflush(stdout);
        }
        // getline drops the newline but keeps a carriage return, hence the second spelling of
        // exit. Inside an open block the word goes to the reader like other text.
        if (!std::getline(a_input, text) || EndsInput(text) ||
            (a_interactive && !reader.InBlock() && (text == "exit" || text == "exit\r"))) {
            break;
        }
        ScenarioReader::Step step = reader.Feed(text);
        std::optional<ExitCode> ended;
        if (step.failure) {
            Err(a_name + ":" + std::to_string(step.failure->line) + ": error: " + step.failure->text);
            ended = ExitCode::kBadScenario;
        } else if (step.ready) {
            ended = RunLine(*step.ready, a_name, a_interpreter, a_world);
        }
        // At a prompt the code is dropped, a broken call's included, and the loop goes on.
        if (ended && !a_interactive) {
            return *ended;
        }
        if (a_interpreter.QuitRequested()) {
            break;
        }
    }
    // Reached after a quit line too, so a block still open is told however the loop ended.
    if (const auto open = reader.Finish()) {
        Err(a_name + ":" + std::to_string(open->line) + ": error: " + open->text);
        if (!a_interactive) {
            return ExitCode::kBadScenario;
        }
    }
    return ExitCode::kDone;
}

}  // namespace hostapp
