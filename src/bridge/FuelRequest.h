#pragma once
// The console command KestrovaRequestCallback, which takes over "SetSubgraphToDebug".

#include <cstdint>
#include <string>

#include "RE/Script.h"

namespace kestrova {

// The parameter table written into the taken-over entry: one optional text parameter.
extern RE::Script::SCRIPT_PARAMETER KestrovaRequestCallbackParams[1];

// The first record of the game's console command table (resolved once), or null (logged).
RE::Script::SCRIPT_FUNCTION* GetFirstConsoleCommand();

// Takes over the "SetSubgraphToDebug" entry. True when taken; false (logged, and printed in the
// console when the entry is missing) otherwise. Called once at post-data-load.
bool Install_Command_KestrovaPapyrusCallback();

// a_address relative to Starfield.exe ("Starfield.exe + 0x2AF"), the bare upper-case hexadecimal
// address when the module is not found, the empty text for 0.
std::string GetAddressAsHex(std::uint64_t a_address);

// The handler the game calls; reads the parameter text from a_parsed (never past its buffer).
bool Execute_KestrovaRequestCallback(const RE::Script::SCRIPT_PARAMETER* a_parameters,
                                     const RE::Script::ParsedParameters* a_parsed,
                                     void* a_thisObject, void* a_containingObject, void* a_script,
                                     void* a_scriptLocals, double* a_result,
                                     std::uint32_t* a_opcodeOffset) noexcept;

// Answers one request word through OnRequestedCallback. False when the word is shorter than 2.
bool KestrovaRequestedCallback(std::string a_parameter);

}  // namespace kestrova
