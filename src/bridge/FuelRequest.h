#pragma once
// The console command KestrovaRequestCallback, which takes over "SetSubgraphToDebug".

#include <cstdint>
#include <string>

#include "RE/Script.h"

namespace kestrova {

// Takes over the "SetSubgraphToDebug" entry. True when taken; false (logged, and printed in the
// console when the entry is missing) otherwise. Called once at post-data-load.
bool Install_Command_KestrovaPapyrusCallback();

// The handler the game calls; reads the parameter text from a_parsed (never past its buffer).
bool Execute_KestrovaRequestCallback(const RE::Script::SCRIPT_PARAMETER* a_parameters,
                                     const RE::Script::ParsedParameters* a_parsed,
                                     void* a_thisObject, void* a_containingObject, void* a_script,
                                     void* a_scriptLocals, double* a_result,
                                     std::uint32_t* a_opcodeOffset) noexcept;

// Answers one request word through OnRequestedCallback. False when the word is shorter than 2.
bool KestrovaRequestedCallback(std::string a_parameter);

}  // namespace kestrova
