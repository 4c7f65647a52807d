#pragma once

#include <string>

namespace tavix {

// n in decimal, prefixed with "0", cut to its last two characters: 5 -> "05",
// 12 -> "12", 1990 -> "90". Negatives follow the same rule, sign included:
// -5 -> "-5", while -12 -> "12" loses it. Dates and times are never negative.
std::string TwoDigitField(int n);

}  // namespace tavix
