// Reading the package document into the model, and reading its items again
// later, beneath the package folder.
#pragma once

#include "base/report.h"
#include "model/package.h"

#include <map>

namespace pagrin {

// The elements of a package document that the loader reads: the root and
// the first <metadata>, <manifest>, <spine> and <guide> of the package's
// namespace (null when there is none). The loader and the rewriting of an
// Open eBook 1.x package take these same ones.
struct PackageParts {
    xmlNodePtr root = nullptr;
    xmlNodePtr metadata = nullptr;
    xmlNodePtr manifest = nullptr;
    xmlNodePtr spine = nullptr;
    xmlNodePtr guide = nullptr;
};

// The references the package's metadata, manifest and guide write, from the
// package's reference table, in document order.
std::vector<PackageRef> packageReferencesOf(const PackageParts& parts);

// Documents the loader had to parse already, by manifest index: the pages of
// an Open eBook 1.x spine, for the titles of the generated NCX. The content
// stage takes these trees over instead of parsing the pages again.
using EarlyParsed = std::map<size_t, XmlDoc>;

// Reads up to `maxBytes` of a usable item: from `data` when whole, otherwise
// from the file opened beneath the package folder, which must still be the
// one loaded. For checks that need more than `head` of a file that is only
// packed (a corrupt image, a font).
bool readItem(const Package& pkg, const Item& item, size_t maxBytes, std::string& bytes,
              std::string& why);

// The package document's tree, kept from loading until an Open eBook 1.x
// package is rewritten, which waits for the package checks.
struct PackageTree {
    XmlDoc doc;
    PackageParts parts;
};

// Reads the package into the model for the checks; opens every local
// manifest item beneath the package folder, keeping its head and, for the
// items that are parsed, its bytes. Reports what cannot be read. Returns
// false when the package is too broken to look any further.
bool loadPackage(Package& pkg, Report& report, PackageTree& tree);

} // namespace pagrin
