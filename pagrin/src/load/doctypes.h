// Document type declarations of the XML files in an EPUB 3 book: readers
// never fetch a DTD, so only the few well-known ones are allowed. Read from
// the prologs the loader recorded as the parser saw them.
#pragma once

#include "model/package.h"

namespace pagrin {

void checkDoctypes(const Package& pkg, Report& report);

} // namespace pagrin
