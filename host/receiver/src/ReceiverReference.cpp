/*
 * Holds the table of calls Kestrova makes on its receiver script, prints it, and compares a parsed
 * script with it. CheckAgainstReference takes each call in table order: a function the script
 * declares goes to Misfit, which gives the reason it does not fit, and one it lacks is looked up
 * among the results of Misspellings before it counts as missing. The results point into the table,
 * which lives as long as the program, so they may outlast the script they were made from only
 * where they hold no pointer to a declaration.
 */
#include "hostreceiver/ReceiverReference.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "hostreceiver/NearestName.h"

namespace hostreceiver {
namespace {

// An event passes the fuel meter's amount reading, then its data reading; the request passes the
// one reading asked for.
constexpr ReferenceParameter kEventParameters[] = {{"Float", "afFuelConsumption"}, {"Float", "afMaxFuelRange"}};
constexpr ReferenceParameter kRequestParameters[] = {{"Float", "afValue"}};

// The order of the rows matters: ReferenceText prints in it, Misspellings lets earlier rows claim
// a declaration first, and missing functions are reported in it. The empty iniKey of the last row
// is what marks the request for the code that asks whether a call is due.
constexpr ReferenceCall kReference[] = {
    {"StarMapMenu_LandingInputInProgress", "OnLandingInputInProgress", kEventParameters, "bLandingInputInProgress",
     "1"},
    {"StarMapMenu_MarkerGroupContainerVisibilityChanged", "OnMarkerGroupContainerVisibilityChanged", kEventParameters,
     "bMarkerGroupContainerVisibilityChanged", "1"},
    {"StarMapMenu_MarkerGroupEntryClicked", "OnMarkerGroupEntryClicked", kEventParameters, "bMarkerGroupEntryClicked",
     "1"},
    {"StarMapMenu_MarkerGroupEntryHoverChanged", "OnMarkerGroupEntryHoverChanged", kEventParameters,
     "bMarkerGroupEntryHoverChanged", "1"},
    {"StarMapMenu_ShowRealCursor", "OnShowRealCursor", kEventParameters, "bShowRealCursor", "1"},
    {"StarMapMenu_QuickSelectChange", "OnQuickSelectChange", kEventParameters, "bQuickSelectChange", "1"},
    {"StarMapMenu_OnHintButtonClicked", "OnHintButtonClicked", kEventParameters, "bOnHintButtonClicked", "1"},
    {"StarMapMenu_Galaxy_FocusSystem", "OnGalaxyFocusSystem", kEventParameters, "bGalaxyFocusSystem", "1"},
    {"StarMapMenu_OnCancel", "OnCancel", kEventParameters, "bOnCancel", "1"},
    {"StarMapMenu_OnClearRoute", "OnClearRoute", kEventParameters, "bOnClearRoute", "1"},
    {"StarMapMenu_OnOutpostEntrySelected", "OnOutpostEntrySelected", kEventParameters, "bOnOutpostEntrySelected", "1"},
    {"StarMapMenu_ExecuteRoute", "OnExecuteRoute", kEventParameters, "bExecuteRoute", "1"},
    {"KestrovaRequestCallback fuelconsumption/maxfuelrange", "OnRequestedCallback", kRequestParameters, "", ""},
};

// One entry of --list-events: its name on a line of its own, two blanks in, then each detail six
// blanks in, so that no line is wider than the longest path or signature.
std::string Entry(std::string_view a_name, std::initializer_list<std::string> a_details)
{
    std::string text = "  " + std::string(a_name) + "\n";
    for (const std::string& detail : a_details) {
        text += "      " + detail + "\n";
    }
    return text;
}

// Written as Papyrus source, so that the message shows a declaration that would fit.
std::string Declaration(const ReferenceCall& a_call) { return "Function " + Signature(a_call) + " Global"; }

// A default value Papyrus takes for a parameter of a_type.
std::string_view DefaultFor(std::string_view a_type)
{
    if (a_type.ends_with("[]")) {
        return "None";
    }
    // Type names are compared without regard to case, so "Int" and "int" both give 0. The views
    // returned refer to string literals and stay valid after the list is gone.
    for (const auto& [type, value] : {std::pair<std::string_view, std::string_view>{"float", "0.0"},
                                      {"int", "0"}, {"bool", "false"}, {"string", "\"\""}}) {
        if (SameName(a_type, type)) {
            return value;
        }
    }
    return "None";  // an object or a struct
}

// How to make the parameters past the a_passed Kestrova passes optional: each without a default
// gets one ("Float afExtra = 0.0"); empty when they all have one.
std::string DefaultsFix(const DeclaredFunction& a_declared, std::size_t a_passed)
{
    std::string fixes;
    std::size_t count = 0;
    // Starts past the arguments Kestrova passes, as those parameters get their values from the
    // call. For OnCancel(Float a, Float b, Int c) with 2 passed, only c is looked at and the fix
    // reads "Int c = 0".
    for (std::size_t i = a_passed; i < a_declared.parameters.size(); ++i) {
        const DeclaredParameter& parameter = a_declared.parameters[i];
        if (!parameter.hasDefault) {
            // A parameter declared without a name is given one here, since the suggested text
            // needs it to be a whole declaration.
            fixes += (fixes.empty() ? "" : ", ") + parameter.type + " " +
                     (parameter.name.empty() ? "a_extra" : parameter.name) + " = " +
                     std::string(DefaultFor(parameter.type));
            ++count;
        }
    }
    if (fixes.empty()) {
        return {};
    }
    return count == 1 ? "; give the extra parameter a default value (" + fixes + ")"
                      : "; give the extra parameters default values (" + fixes + ")";
}

// Why a found declaration does not fit a_call, or empty.
std::string Misfit(const DeclaredFunction& a_declared, const ReferenceCall& a_call)
{
    const std::string fix = "; Kestrova calls " + Declaration(a_call);
    // The checks run from the broadest to the narrowest and stop at the first that fails, so a
    // function that is not Global is told of that alone, even if its parameters are wrong too.
    if (!a_declared.global) {
        return a_declared.name + " is not declared Global, so CGF cannot call it" + fix;
    }
    const std::size_t passed = a_call.parameters.size();
    // The number passed must lie between the required count and the full count. With 2 passed,
    // three parameters of which the last has a default fit (2 required); three without defaults do
    // not, nor does a single one.
    if (a_declared.requiredCount > passed || a_declared.parameters.size() < passed) {
        return a_declared.name + " takes " + std::to_string(a_declared.parameters.size()) + " parameter" +
               (a_declared.parameters.size() == 1 ? "" : "s") +
               (a_declared.requiredCount != a_declared.parameters.size()
                    ? " (" + std::to_string(a_declared.requiredCount) + " without a default)"
                    : "") +
               ", Kestrova passes " + std::to_string(passed) +
               (a_declared.parameters.size() > passed ? DefaultsFix(a_declared, passed) : std::string()) + fix;
    }
    std::string misfits;
    // The count check above guarantees at least this many declared parameters, so the index stays
    // in range. The types of further ones are not compared, since no argument reaches them.
    for (std::size_t i = 0; i < passed; ++i) {
        const DeclaredParameter& parameter = a_declared.parameters[i];
        const ReferenceParameter& expected = a_call.parameters[i];
        if (!SameName(parameter.type, expected.type)) {
            // Every wrong type is collected, not just the first: "parameter 1 a is Int, not Float,
            // parameter 2 b is String, not Float".
            misfits += (misfits.empty() ? "" : ", ") + std::string("parameter ") + std::to_string(i + 1) +
                       (parameter.name.empty() ? "" : " " + parameter.name) + " is " + parameter.type + ", not " +
                       std::string(expected.type);
        }
    }
    return misfits.empty() ? std::string() : a_declared.name + ": " + misfits + fix;
}

}  // namespace

std::span<const ReferenceCall> ReceiverReference() noexcept { return kReference; }

std::string Signature(const ReferenceCall& a_call)
{
    std::string text = std::string(a_call.function) + "(";
    for (const ReferenceParameter& parameter : a_call.parameters) {
        // Comparing addresses finds the first parameter, which takes no comma; this works only
        // because the loop variable is a reference into the span.
        text += (&parameter == a_call.parameters.data() ? "" : ", ") + std::string(parameter.type) + " " +
                std::string(parameter.name);
    }
    return text + ")";
}

std::string ReferenceText()
{
    std::string text = "Kestrova calls these Global functions of its receiver script (sScriptName) through CGF:\n";
    for (const ReferenceCall& call : kReference) {
        text += Entry(call.trigger, {Signature(call), call.iniKey.empty() ? std::string("no INI key")
                                                                          : "INI key " + std::string(call.iniKey) +
                                                                                ", default " +
                                                                                std::string(call.iniDefault)});
    }
    text += "the fuel meter's movie variables on " + std::string(kStarMapMenu) +
            " (events pass the amount, then the data):\n";
    for (const FuelMeterField& field : {kFuelAmount, kFuelData}) {
        text += Entry(std::string(field.field) + " (" + std::string(kRequestCommand) + " " +
                          std::string(field.requestWord) + ")",
                      {std::string(field.path)});
    }
    return text;
}

std::vector<Misspelling> Misspellings(const ReceiverScript& a_script)
{
    // Declarations no reference function has: where a misspelt one may be.
    std::vector<std::string_view> others;
    for (const DeclaredFunction& declared : a_script.functions) {
        // Leaves out each name that is a reference function, so a correct OnCancel is never taken
        // for a slip of another function the script lacks.
        const bool known = std::any_of(kReference, std::end(kReference), [&](const ReferenceCall& a_call) {
            return SameName(a_call.function, declared.name);
        });
        if (!known) {
            others.push_back(declared.name);
        }
    }
    std::vector<Misspelling> misspellings;
    for (const ReferenceCall& call : kReference) {
        if (a_script.Find(call.function)) {
            continue;
        }
        // The roles are turned round here: the reference function is the word and the script's
        // declarations are the known names, so the limit comes from the length of the function's
        // name. OnCancel allows 2 edits, and a declared OnCancle is 1 away.
        if (const auto meant = NearestName(call.function, others)) {
            // The entry points into a_script and into the table, so the script must outlive the
            // result.
            misspellings.push_back({a_script.Find(*meant), &call});
            // meant holds its own view, so erasing from others does not disturb it. A later row
            // can no longer take this declaration and is then matched with another or reported
            // missing.
            std::erase(others, *meant);  // one misspelling stands for one function
        }
    }
    return misspellings;
}

std::vector<ScriptMismatch> CheckAgainstReference(const ReceiverScript& a_script)
{
    const std::vector<Misspelling> misspellings = Misspellings(a_script);
    std::vector<ScriptMismatch> mismatches;
    for (const ReferenceCall& call : kReference) {
        if (const DeclaredFunction* declared = a_script.Find(call.function)) {
            // An empty reason means that the declaration fits and nothing is recorded; a call adds
            // at most one mismatch.
            if (std::string misfit = Misfit(*declared, call); !misfit.empty()) {
                mismatches.push_back({declared->line, std::move(misfit), &call});
            }
            continue;
        }
        const std::string called = "Kestrova calls " + Declaration(call) + " on " + std::string(call.trigger);
        // Comparing addresses is enough, as meant points to an element of the same table this loop
        // walks.
        const auto misspelt = std::find_if(misspellings.begin(), misspellings.end(),
                                           [&](const Misspelling& a_misspelling) { return a_misspelling.meant == &call; });
        if (misspelt != misspellings.end()) {
            mismatches.push_back({misspelt->declared->line,
                                  misspelt->declared->name + " is not a function Kestrova calls; did you mean " +
                                      std::string(call.function) + "? " + called,
                                  &call});
        } else {
            // Only this case sets missing, which lets ReceiverCheck gather such functions into one
            // note. The mismatch has no declaration to point at, so it takes the ScriptName line.
            mismatches.push_back(
                {a_script.scriptNameLine, "the script lacks " + std::string(call.function) + ": " + called, &call, true});
        }
    }
    std::stable_sort(mismatches.begin(), mismatches.end(),
                     [](const ScriptMismatch& a_a, const ScriptMismatch& a_b) { return a_a.line < a_b.line; });
    return mismatches;
}

}  // namespace hostreceiver
