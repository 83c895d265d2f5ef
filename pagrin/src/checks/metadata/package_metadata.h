// The metadata every package needs, whatever its version.
#pragma once

#include "base/report.h"
#include "model/package.h"

namespace pagrin {

// Checks for a title, an identifier and a language that are not empty, for the
// unique-identifier naming a dc:identifier and, in 3.0, for one
// dcterms:modified. `metadata` is the package's <metadata>, nullptr when none.
void checkMetadata(const Package& pkg, xmlNodePtr root, xmlNodePtr metadata, Report& report);

} // namespace pagrin
