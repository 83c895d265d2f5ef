// The 2.0 guide: references from the package to its key pages.
#pragma once

#include "model/documents.h"

namespace pagrin {

// Every guide reference names an XHTML item of the manifest and, in 3.0, uses
// no scheme the package document may not hold; read from the package's
// references.
void checkGuide(const Publication& pub, Report& report);

} // namespace pagrin
