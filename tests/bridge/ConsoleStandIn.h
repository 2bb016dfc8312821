#pragma once
// The game's console services standing in for the game's: a test overrides the services it
// stages, and any other one the code asks for fails the test (and gives null). Needs no game and
// no operating system.

#include <gtest/gtest.h>

#include "game/Services.h"

namespace kestrova::testing {

class ConsoleStandIn : public game::ConsoleServices {
public:
    void** ConsoleObjectAddress() override { return Unstaged<void**>("the console object's global"); }
    game::signatures::ExecuteConsoleCommand ConsoleExecuteFunction() override
    {
        return Unstaged<game::signatures::ExecuteConsoleCommand>("ExecuteConsoleCommand");
    }
    RE::Script::SCRIPT_FUNCTION* ConsoleCommandTableAddress() override
    {
        return Unstaged<RE::Script::SCRIPT_FUNCTION*>("the console command table");
    }
    void** ConsoleOutputObjectAddress() override { return Unstaged<void**>("the console output's global"); }
    game::signatures::PrintToConsole ConsolePrintFunction() override
    {
        return Unstaged<game::signatures::PrintToConsole>("PrintToConsole");
    }

private:
    template <class Service>
    static Service Unstaged(const char* a_service)
    {
        ADD_FAILURE() << "the code asked for " << a_service << ", which this test does not stage";
        return nullptr;
    }
};

}  // namespace kestrova::testing
