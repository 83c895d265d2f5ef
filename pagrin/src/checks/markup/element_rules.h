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
    const ElementRow* row = nullptr; // null: unknown, obsolete or foreign
    uint64_t categories = 0;         // bit n: category n of the schema
};

class ElementRules {
public:
    ElementRules(const Package& pkg, const Item& item, const ParsedDoc& parsed, Report& report);

    // `path`: the root, the element's ancestors, then the element.
    void enter(const std::vector<const MarkupElement*>& path);

private:
    using Path = std::vector<const MarkupElement*>;

    void add(const Rule& rule, xmlNodePtr n, std::string message);
    bool in(const MarkupElement& e, int category) const;
    void checkLanguage(xmlNodePtr n);
    void checkEpubType(xmlNodePtr n);
    void checkSsml(const Path& path);
    void checkHtmlElement(const MarkupElement& e);
    void checkSvgElement(const Path& path);
    void checkMathElement(const Path& path);
    void checkAnnotation(const MarkupElement& e);
    void checkTrigger(const MarkupElement& e);

    const ParsedDoc& parsed_;
    std::string file_;
    Report& report_;
    std::set<std::string> prefixes_; // declared by the root's epub:prefix
    std::set<std::string> reportedPrefixes_;
    bool svgDocument_ = false; // the root is svg, not html
    int mathContent_;
};

} // namespace pagrin
