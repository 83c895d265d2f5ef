// What a 3.0 package says beyond its manifest and spine, read for the
// checks: the files its links name, and what the content checks look up
// about reading order, layout, media overlays and refinements.
#pragma once

#include "base/report.h"
#include "model/package.h"

namespace pagrin {

// A link of the metadata to a file of the book that the manifest does not
// list: the file must at least exist.
void findLinkedFiles(const Package& pkg, Report& report);

// Records the package's global meta properties, the durations that refine
// items, the elements refines names in other documents, the media overlays
// of the items and the spine's non-linear and pre-paginated pages. A value
// the package checks reject stands for nothing here.
void recordPackage3(Package& pkg);

} // namespace pagrin
