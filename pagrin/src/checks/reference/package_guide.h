// The 2.0 guide: references from the package to its key pages.
#pragma once

#include "base/report.h"
#include "model/package.h"

namespace pagrin {

// Every guide reference names an XHTML item of the manifest and, in 3.0, uses
// no scheme the package document may not hold. `guide` is nullptr when none.
void checkGuide(const Package& pkg, xmlNodePtr guide, Report& report);

} // namespace pagrin
