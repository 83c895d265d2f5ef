// The metadata every package needs, whatever its version.
#pragma once

#include "model/documents.h"

namespace pagrin {

// Checks for a title, an identifier and a language that are not empty, for the
// unique-identifier naming a dc:identifier and, in 3.0, for one
// dcterms:modified.
void checkMetadata(const Publication& pub, Report& report);

} // namespace pagrin
