// The rules of HTML, EPUB, microdata and ARIA that tie an element to its
// attributes, its ancestors or the rest of its document, where a row of the
// markup tables cannot say them. The walk of content_model.cpp calls them on
// every element, in document order.
#pragma once

#include "model/documents.h"
#include "model/schema/markup_schema.h"

#include <set>
#include <string>
#include <vector>

namespace pagrin {

// An element as the walk meets it.
struct MarkupElement {
    xmlNodePtr node = nullptr;
    Vocabulary vocabulary = Vocabulary::Foreign;
    std::string name;
};

class ElementRules {
public:
    ElementRules(const Package& pkg, const Item& item, const ParsedDoc& parsed, Report& report);

    // `path`: the root, the element's ancestors, then the element.
    void enter(const std::vector<const MarkupElement*>& path);

private:
    void add(const Rule& rule, xmlNodePtr n, std::string message);
    void checkLanguage(xmlNodePtr n);
    void checkEpubType(xmlNodePtr n);
    void checkHtmlElement(const MarkupElement& e);

    const ParsedDoc& parsed_;
    std::string file_;
    Report& report_;
    std::set<std::string> prefixes_; // declared by the root's epub:prefix
    std::set<std::string> reportedPrefixes_;
};

} // namespace pagrin
