// Manifest rules: what each item must say and name, and where its fallbacks
// lead. The loader calls the item checks as it reads each item, so that the
// problems of one item stay together.
#pragma once

#include "base/paths.h"
#include "base/report.h"
#include "model/package.h"

namespace pagrin {

// id, href and media-type present; the id an XML name not used by an item read
// before. `label` names the item in messages.
void checkItemAttributes(const Package& pkg, const Item& item, const std::string& label,
                         Report& report);

// Whether the item's href, resolved to `ref`, names a file rather than a
// place in one; says why not.
bool checkItemNamesFile(const Package& pkg, const Item& item, const Ref& ref,
                        const std::string& label, Report& report);

// Whether the file of the item (its path) is neither the package itself nor
// the file of an item read before; says why not.
bool checkItemListedOnce(const Package& pkg, const Item& item, const std::string& label,
                         Report& report);

// text/html is no media type of the book; what becomes of it depends on the
// package's version. Called before the loader modernizes the type.
void checkItemHtmlType(const Package& pkg, const Item& item, const std::string& label,
                       Report& report);

// After every item is read: the package has a manifest (`manifest`, nullptr
// when none) that lists items.
void checkManifestListsItems(const Package& pkg, xmlNodePtr manifest, Report& report);

// Every fallback names an item, and no fallback chain loops.
void checkFallbacks(const Package& pkg, Report& report);

} // namespace pagrin
