#pragma once

#include <string>

// Days since 30 December 1899 to "hh:mm:ss": whole seconds (the fraction dropped after
// rounding to the millisecond, so 60 s read back from a day count is not 59), hours
// wrapping to 00 after 24.
std::string FormatElapsed(double startDays, double nowDays);
