// Style sheets read the way CSS Syntax Level 3 tokenizes and parses them,
// just far enough to find what a book must not contain and what it links to.
// Every CSS text is scanned once, while loading; the checks read the result.
#pragma once

#include "model/documents.h"

#include <string>
#include <vector>

namespace pagrin {

// A style sheet item's bytes; its encoding is judged too.
StyleSheet scanCssFile(const std::string& bytes);

// The CSS an element holds: the text of an XHTML or SVG <style>, then each
// style attribute. Adds a CssText to `css` for each, and its references to
// `refs`.
void scanCssOf(xmlNodePtr element, std::vector<DocRef>& refs, std::vector<CssText>& css);

} // namespace pagrin
