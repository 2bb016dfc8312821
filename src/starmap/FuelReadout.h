#pragma once
// The fuel meter's two readings as number texts.

#include <string>

namespace kestrova {

inline constexpr const char* kFuelAmountPath =
    "root1.Menu_mc.JumpData_mc.FuelMeter_mc.MeterAmount_mc.amount_tf.text";
inline constexpr const char* kFuelDataPath =
    "root1.Menu_mc.JumpData_mc.FuelMeter_mc.Data_mc.text_tf.text";

// A display text turned into "%f" of its leading 32-bit float, "stof_exception" (logged) when no
// number can be read or it is out of range, the empty text for the empty text. Never throws.
std::string ExtractFloatFromString(std::string a_srcString) noexcept;

// The fuel payload: the amount reading, one blank, the data reading; "-1" for a field that gave
// no text. The data field is read first. Never empty.
std::string GetFuelMeterString();

}  // namespace kestrova
