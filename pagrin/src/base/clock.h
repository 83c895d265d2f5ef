// Timing values as media overlays and their package metadata write them.
#pragma once

#include <optional>
#include <string>

namespace pagrin {

// Seconds in a clock value ("0:01:02.5", "01:02", "2.5s", "120ms", "3min");
// nothing when the text is not one.
std::optional<double> parseClockValue(const std::string& text);

} // namespace pagrin
