#pragma once
// What Kestrova calls on its receiver script, written down on the host's side: the host's own
// record of the plug-in's calls (it reads nothing of the plug-in's sources), so that checking a
// script against it also checks the plug-in. Needs no operating system.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hostreceiver/ReceiverScript.h"

namespace hostreceiver {

// One parameter of a receiver function: its Papyrus type and the name the example script gives it.
struct ReferenceParameter {
    std::string_view type;
    std::string_view name;
};

// One reason Kestrova calls its receiver script, and the call: a star map event, or the fuel
// request command with the words it takes.
struct ReferenceCall {
    std::string_view trigger;   // the event type without its namespace, or the request command
    std::string_view function;  // the Global function CGF calls
    std::span<const ReferenceParameter> parameters;  // in the order of the call's arguments
    std::string_view iniKey;      // the [Events] key that switches the event; empty for the request
    std::string_view iniDefault;  // that key's default; empty for the request
};

// The twelve star map events in the order Kestrova registers their sinks, then the request. Each
// function appears once.
std::span<const ReferenceCall> ReceiverReference() noexcept;

// "OnCancel(Float afFuelConsumption, Float afMaxFuelRange)".
std::string Signature(const ReferenceCall& a_call);

// One field of the star map's fuel meter: a movie variable of kStarMapMenu.
struct FuelMeterField {
    std::string_view field;        // "amount" or "data"
    std::string_view requestWord;  // the KestrovaRequestCallback word that reads it alone
    std::string_view path;         // the movie variable's path
};

inline constexpr std::string_view kStarMapMenu = "GalaxyStarMapMenu";
// The console command that reads one field of the fuel meter, named by its request word.
inline constexpr std::string_view kRequestCommand = "KestrovaRequestCallback";
// Every event passes the amount reading first, then the data reading.
inline constexpr FuelMeterField kFuelAmount{"amount", "fuelconsumption",
                                            "root1.Menu_mc.JumpData_mc.FuelMeter_mc.MeterAmount_mc.amount_tf.text"};
inline constexpr FuelMeterField kFuelData{"data", "maxfuelrange",
                                          "root1.Menu_mc.JumpData_mc.FuelMeter_mc.Data_mc.text_tf.text"};

// What --list-events prints, no line wider than 100 columns: under a heading, one entry per call
// (its trigger two blanks in, then six blanks in its receiver function and "INI key KEY, default
// D" or "no INI key"), then under another the two fuel meter fields (the field and its request
// word, then its path).
std::string ReferenceText();

// One way a receiver script does not fit what Kestrova calls.
struct ScriptMismatch {
    std::size_t line = 0;  // the declaration it concerns; the ScriptName line for a missing one
    std::string text;      // what is wrong and what Kestrova calls instead
    const ReferenceCall* call = nullptr;  // the call it concerns: never null from CheckAgainstReference
    bool missing = false;                 // the script lacks the function and misspells it nowhere
};

// A declaration whose name misspells a function Kestrova calls that the script lacks.
struct Misspelling {
    const DeclaredFunction* declared = nullptr;  // points into the script
    const ReferenceCall* meant = nullptr;
};

// Each function Kestrova calls that a_script lacks but a declaration misspells (the nearest
// declaration no reference function has; one declaration stands for one function), in reference
// order.
std::vector<Misspelling> Misspellings(const ReceiverScript& a_script);

// Checks a_script whole against the reference: every function Kestrova can call that the script
// lacks, declares without Global, or declares with other parameters. A function fits when it is
// Global and its parameters are, one for each argument, Float (any case), with any further ones
// given a default value (as a call with fewer arguments fills them: the error for one without
// gives it, "Float afExtra = 0.0"). A missing function whose name
// a declaration misspells is reported at that declaration ("did you mean ...?"). In line order,
// the missing ones without a near declaration first (at the ScriptName line), in reference order.
std::vector<ScriptMismatch> CheckAgainstReference(const ReceiverScript& a_script);

}  // namespace hostreceiver
