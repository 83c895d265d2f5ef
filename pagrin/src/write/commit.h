// Puts a run's outcome on the disk: the book, when there is one, and the two
// logs.
#pragma once

#include "base/report.h"
#include "write/writer.h"

#include <string>

namespace pagrin {

// One outcome, whatever fails: either the new book and a success status log
// are both in place, or the old book (or none) and a failure are. Returns the
// exit code, which agrees with the status log in place; doubts about
// durability after that point go to stderr.
int commitRun(const std::string& toolFolder, Report& report, BookWriter* book);

} // namespace pagrin
