// What a page does not render, as far as its own files tell: the hidden
// attribute, and display: none from the book's style sheets, its <style>
// elements and its style attributes. Only the selectors load/ kept are
// matched; the cascade beyond "the last display of a rule wins" is not
// followed, so a later rule that shows the element again is not seen.
#include "checks/accessibility/accessibility_parts.h"

#include "base/text.h"

namespace pagrin {

namespace {

// An op of 0 tests presence only, so it accepts whatever value the attribute has. The other
// operators are stored as their first character, without the equals sign.
bool valueMatches(const CssAttrTest& test, std::string value) {
    std::string want = test.value;
    // Both sides are lowered, since lowering one alone would make a selector written in capitals
    // fail. Only the ASCII letters are folded.
    if (test.anyCase) {
        value = asciiLower(value);
        want = asciiLower(want);
    }
    switch (test.op) {
    case 0:
        return true;
    case '=':
        return value == want;
    case '~':
        return hasToken(value, want);
    case '|':
        // The hyphen belongs to the prefix: "en" matches "en" and "en-US" but not "english".
        return value == want || value.rfind(want + "-", 0) == 0;
    case '^':
        // An empty string is found at the start of every string, so without the guard an empty
        // operand would match each value; in CSS it matches none. The same guard serves '$' and
        // '*'.
        return !want.empty() && value.rfind(want, 0) == 0;
    case '$':
        // The size test must come before the subtraction, which is unsigned: a value shorter than
        // the operand would wrap to a huge position and compare would throw.
        return !want.empty() && value.size() >= want.size() &&
               value.compare(value.size() - want.size(), want.size(), want) == 0;
    default: // '*'
        return !want.empty() && value.find(want) != std::string::npos;
    }
}

bool attributeMatches(const CssAttrTest& test, xmlNodePtr n) {
    // With any namespace allowed, one element can carry several attributes of the same local name,
    // so a value that fails does not end the search.
    if (test.ns == "*") {
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            if (reinterpret_cast<const char*>(a->name) == test.name) {
                xmlChar* raw = xmlNodeListGetString(n->doc, a->children, 1);
                std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
                // libxml2 hands over a string that the caller owns, so it is copied and freed
                // before the test can return.
                xmlFree(raw);
                if (valueMatches(test, value)) {
                    return true;
                }
            }
        }
        return false;
    }
    auto value = test.ns.empty() ? attr(n, test.name.c_str())
                                 : attrNs(n, test.ns.c_str(), test.name.c_str());
    return value && valueMatches(test, *value);
}

bool compoundMatches(const CssCompound& c, xmlNodePtr n) {
    if (!c.type.empty() && c.type != reinterpret_cast<const char*>(n->name)) {
        return false;
    }
    // An empty c.ns asks for an element in no namespace; only "*" leaves the namespace open.
    if (c.ns != "*" &&
        c.ns != (n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : "")) {
        return false;
    }
    for (const std::string& id : c.ids) {
        if (attr(n, "id").value_or("") != id) {
            return false;
        }
    }
    for (const std::string& name : c.classes) {
        if (!hasToken(attr(n, "class").value_or(""), name)) {
            return false;
        }
    }
    for (const CssAttrTest& test : c.attrs) {
        if (!attributeMatches(test, n)) {
            return false;
        }
    }
    return true;
}

xmlNodePtr parentElement(xmlNodePtr n) {
    // The parent of the root element is the document node, so the type test is what ends a climb.
    return n->parent && n->parent->type == XML_ELEMENT_NODE ? n->parent : nullptr;
}

xmlNodePtr previousElement(xmlNodePtr n) {
    // Text and comments lie between sibling elements in the tree and are skipped, as CSS
    // combinators count elements only.
    for (xmlNodePtr p = n->prev; p; p = p->prev) {
        if (p->type == XML_ELEMENT_NODE) {
            return p;
        }
    }
    return nullptr;
}

// Whether compounds 0..k match with compound k on n, from the right.
bool matchesFrom(const CssSelector& s, size_t k, xmlNodePtr n) {
    if (!compoundMatches(s[k], n)) {
        return false;
    }
    if (k == 0) {
        return true;
    }
    // The combinator of compound k says how it relates to compound k - 1 on its left.
    switch (s[k].combinator) {
    case '>':
        return parentElement(n) && matchesFrom(s, k - 1, parentElement(n));
    case '+':
        return previousElement(n) && matchesFrom(s, k - 1, previousElement(n));
    case '~':
        for (xmlNodePtr p = previousElement(n); p; p = previousElement(p)) {
            if (matchesFrom(s, k - 1, p)) {
                return true;
            }
        }
        return false;
    default: // descendant
        // Trying only the nearest match would miss some. For "section > div p" with a p in two
        // nested divs, the inner div fails because its parent is a div, and the outer one
        // succeeds.
        for (xmlNodePtr p = parentElement(n); p; p = parentElement(p)) {
            if (matchesFrom(s, k - 1, p)) {
                return true;
            }
        }
        return false;
    }
}

// The style sheets a page applies: its links (not the alternate ones), the
// instructions, and what they and its <style> elements import.
void addSheets(const Publication& pub, const std::vector<DocRef>& refs, std::set<size_t>& seen,
               std::vector<const CssSelector*>& out) {
    for (const DocRef& ref : refs) {
        if (ref.use != RefUse::Stylesheet || ref.target < 0 ||
            (ref.node && ref.node->type == XML_ELEMENT_NODE &&
             hasToken(asciiLower(attr(ref.node, "rel").value_or("")), "alternate"))) {
            continue;
        }
        auto sheet = pub.styleSheets.find(static_cast<size_t>(ref.target));
        // The sheet is marked as seen before its own imports are followed, so sheets that import
        // each other end the recursion.
        if (sheet == pub.styleSheets.end() || !seen.insert(sheet->first).second) {
            continue;
        }
        for (const CssSelector& selector : sheet->second.hides) {
            // The pointers lead into pub.styleSheets, which must not change while the list is in
            // use.
            out.push_back(&selector);
        }
        addSheets(pub, sheet->second.refs, seen, out);
    }
}

} // namespace

bool matchesSelector(const CssSelector& selector, xmlNodePtr n) {
    // The empty test guards size() - 1, which would wrap around for a selector without compounds.
    return !selector.empty() && matchesFrom(selector, selector.size() - 1, n);
}

HiddenContent::HiddenContent(const Publication& pub, const ParsedDoc& doc) {
    std::vector<const CssSelector*> selectors;
    std::set<size_t> seen;
    addSheets(pub, doc.refs, seen, selectors);
    for (const CssText& text : doc.css) {
        // Here the node is known already, so it becomes a root without matching a selector.
        if (text.hidesElement) {
            roots_.insert(text.node);
        }
        for (const CssSelector& selector : text.hides) {
            selectors.push_back(&selector);
        }
    }
    if (selectors.empty()) {
        return;
    }
    forEachElement(doc.doc.root(), [&](xmlNodePtr n) {
        for (const CssSelector* selector : selectors) {
            if (matchesSelector(*selector, n)) {
                roots_.insert(n);
                // This leaves the lambda for the current element only; one matching selector is
                // enough.
                return;
            }
        }
    });
}

bool HiddenContent::hidden(xmlNodePtr n) const {
    // Only the topmost hidden elements need to be in roots_, because the climb through the
    // ancestors covers all that is inside them.
    for (; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
        // The hidden attribute counts on XHTML elements and on those without a namespace, not on
        // SVG ones. Its value is not looked at.
        if (roots_.count(n) || ((!n->ns || nsOf(n) == kXhtmlNs) && attr(n, "hidden"))) {
            return true;
        }
    }
    return false;
}

} // namespace pagrin
