// The parsed XML documents of a package, shared by the content checks.
#pragma once

#include "package.h"

#include <map>
#include <set>
#include <string>

namespace pagrin {

struct ParsedDoc {
    XmlDoc doc;
    std::set<std::string> ids; // id, xml:id and <a name> values
};

// By manifest index; only items that parsed as well-formed XML.
using ParsedDocs = std::map<size_t, ParsedDoc>;

// A package file as the user knows it: relative to where the package was named.
std::string shownPath(const Package& pkg, const std::string& relPath);

// Whether this is a fragment that names an element, not a media or scheme
// position ("t=10", "xpointer(...)", "epubcfi(...)").
bool isElementFragment(const std::string& fragment);

} // namespace pagrin
