#pragma once
// The scenario's lines run one by one through the interpreter: a scenario file parsed whole, or
// standard input read a line at a time. Both run on the thread that made the interpreter (the
// game's main thread) and tell each failure once on standard error, as "NAME:LINE: error: TEXT".

#include <istream>
#include <string>
#include <vector>

#include "Interpreter.h"
#include "hostapp/Commands.h"
#include "hostbase/ExitCode.h"
#include "hostgame/World.h"

namespace hostapp {

// Runs a_lines in order and stops at the first failing line, with its exit code, or after a quit
// line. a_name is the scenario's name as its errors show it; a_world is the interpreter's world,
// watched for calls through vtable slots its objects lack (which end the run: kBrokenCall).
hostbase::ExitCode RunScenario(const std::vector<ScenarioLine>& a_lines, const std::string& a_name,
                               Interpreter& a_interpreter, const hostgame::World& a_world);

// Reads a_input a line at a time and runs each as it comes (a together block once its end has
// come), up to the end of the input, a line that ends it or a quit line. With a_interactive the
// prompt is printed before each line, "exit" ends the run, and a failing line is told while the
// prompt goes on (kDone); without it the first failure ends the run with its exit code, a block
// left open included (kBadScenario).
hostbase::ExitCode RunInput(std::istream& a_input, const std::string& a_name, Interpreter& a_interpreter,
                            const hostgame::World& a_world, bool a_interactive);

}  // namespace hostapp
