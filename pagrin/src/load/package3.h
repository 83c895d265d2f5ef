// Package document rules of EPUB 3: metadata properties and their
// vocabularies, refinements, linked records, spine properties and the layout
// and overlay metadata the content checks need later.
#pragma once

#include "model/package.h"

namespace pagrin {

// Checks the 3.0 details of the package whose root element is `root` and
// records in `pkg` what the later checks need (linear, fixed layout, media
// overlays, global metadata).
void checkPackage3(Package& pkg, xmlNodePtr root, Report& report);

// Prefixes every 3.0 package may use without declaring them.
bool isReservedPrefix(const std::string& prefix);

} // namespace pagrin
