#pragma once
// Numbers as the C library's "%f" writes them, shared by the value reader and the fuel readout.

#include <string>

namespace kestrova::detail {

// a_value in fixed notation with six decimals ("%f"); any magnitude fits.
std::string FormatFixed(double a_value);

}  // namespace kestrova::detail
