// Pagrin.ini: the optional settings a publisher keeps beside the program.
#pragma once

#include "base/report.h"

#include <string>

namespace pagrin {

struct Settings {
    bool accessibilityErrors = false; // AccessibilityFailures=Error
};

// Reads `folder`/Pagrin.ini, following a symbolic link to it (private worker
// folders link the tool folder's files). No file means the defaults. Returns
// false, with one usage-settings problem per fault, when the file cannot be
// read or holds anything but known keys, comments, blank lines and a
// [Pagrin] section header.
bool readSettings(const std::string& folder, Settings& settings, Report& report);

// The same for the text of the file, named `shownName` in problems.
bool parseSettings(const std::string& text, const std::string& shownName, Settings& settings,
                   Report& report);

} // namespace pagrin
