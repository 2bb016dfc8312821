// The fuel payload of every forwarded star map event.

#include <string>
#include <utility>

#include "starmap/FuelReadout.h"
#include "starmap/MenuTracking.h"
#include "starmap/MovieVariable.h"

namespace kestrova {
namespace {

std::string ReadFuelField(const char* a_path)
{
    std::string text = GetAS3VariableAsString(kStarMapMenuName, a_path);
    return text.empty() ? std::string("-1") : ExtractFloatFromString(std::move(text));
}

}  // namespace

std::string GetFuelMeterString()
{
    // The data field is read first (its log lines come first); the payload puts the amount first.
    const std::string data = ReadFuelField(kFuelDataPath);
    const std::string amount = ReadFuelField(kFuelAmountPath);
    return amount + " " + data;
}

}  // namespace kestrova
