// What EPUB Accessibility 1.1 and WCAG 2.2 ask of a package, as far as its
// files tell without rendering them: the accessibility metadata, the markup
// of every XHTML and SVG document, and the claims the metadata makes about
// them. Runs over the documents the content checks parsed.
#pragma once

#include "model/documents.h"
#include "base/report.h"

namespace pagrin {

void checkAccessibility(const Publication& pub, Report& report);

} // namespace pagrin
