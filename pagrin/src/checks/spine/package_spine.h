// Spine rules: which items the reading order may list, and how.
#pragma once

#include "model/documents.h"

namespace pagrin {

// Every itemref names a manifest item once, and that item can be shown as a
// page; the spine lists at least one.
void checkSpine(const Publication& pub, Report& report);

// The 2.0 page-map attribute names an item, and is an extension.
void checkPageMap(const Publication& pub, Report& report);

} // namespace pagrin
