// Checks that need the files' contents: well-formedness, links between the
// files, and the tables of contents.
#pragma once

#include "model/package.h"

namespace pagrin {

void checkContent(const Package& pkg, Report& report);

} // namespace pagrin
