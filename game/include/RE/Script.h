#pragma once
// The game's console command table.

#include <cstddef>
#include <cstdint>

#include "RE/Abi.h"

namespace RE::Script {

// One parameter definition of a command (16 bytes).
struct SCRIPT_PARAMETER {
    const char* paramName;     // 0
    std::uint32_t paramType;   // 8: 0 = a text
    std::uint32_t optional;    // 12: 1 = may be left out
};
static_assert(sizeof(SCRIPT_PARAMETER) == 16);
static_assert(offsetof(SCRIPT_PARAMETER, paramType) == 8);
static_assert(offsetof(SCRIPT_PARAMETER, optional) == 12);

// The parameters of one command line as the game parsed them, handed to the command's handler.
// The first text parameter's length is the byte at offset 6 (0 to 255; 0 when it was left out);
// its bytes follow from offset 8, without a terminating NUL.
struct ParsedParameters {
    std::uint8_t header[6];
    std::uint8_t textLength;
    std::uint8_t reserved;
    char text[255];
};
static_assert(sizeof(ParsedParameters) == 263);
static_assert(offsetof(ParsedParameters, textLength) == 6);
static_assert(offsetof(ParsedParameters, text) == 8);

// A command's handler. The game passes the command's parameter table, the parsed parameters and
// its own context; the result is the one-byte success flag of the command.
using ExecuteHandler = bool (*)(const SCRIPT_PARAMETER* a_parameters,
                                const ParsedParameters* a_parsed,
                                void* a_thisObject,
                                void* a_containingObject,
                                void* a_script,
                                void* a_scriptLocals,
                                double* a_result,
                                std::uint32_t* a_opcodeOffset);

// One record of the console command table (88 bytes). Records lie back to back.
struct SCRIPT_FUNCTION {
    const char* functionName;           //  0: the command's name
    const char* shortName;              //  8
    std::uint32_t output;               // 16: the record's number
    std::uint32_t pad14;                // 20
    const char* helpString;             // 24
    std::uint8_t referenceFunction;     // 32: a flag
    std::uint8_t pad21;                 // 33
    std::uint16_t paramCount;           // 34
    std::uint32_t pad24;                // 36
    SCRIPT_PARAMETER* params;           // 40
    ExecuteHandler executeFunction;     // 48
    std::uint8_t gameData[32];          // 56..87: the game's own
};
static_assert(sizeof(SCRIPT_FUNCTION) == 88);
static_assert(offsetof(SCRIPT_FUNCTION, output) == 16);
static_assert(offsetof(SCRIPT_FUNCTION, helpString) == 24);
static_assert(offsetof(SCRIPT_FUNCTION, referenceFunction) == 32);
static_assert(offsetof(SCRIPT_FUNCTION, paramCount) == 34);
static_assert(offsetof(SCRIPT_FUNCTION, params) == 40);
static_assert(offsetof(SCRIPT_FUNCTION, executeFunction) == 48);
static_assert(offsetof(SCRIPT_FUNCTION, gameData) == 56);

}  // namespace RE::Script
