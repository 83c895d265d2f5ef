// Spine rules: which items the reading order may list, and how.
#pragma once

#include "base/report.h"
#include "model/package.h"

namespace pagrin {

// Every itemref names a manifest item once, and that item can be shown as a
// page; the spine lists at least one. `spine` is nullptr when there is none.
void checkSpine(const Package& pkg, xmlNodePtr spine, Report& report);

// The 2.0 page-map attribute names an item, and is an extension.
void checkPageMap(const Package& pkg, xmlNodePtr spine, Report& report);

} // namespace pagrin
