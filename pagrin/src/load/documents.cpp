/*
 * Finds what the XML documents of a book refer to, and holds small lookups for paths, ids and
 * parsed trees. The way in for references is referencesOf: it takes the style sheet instructions
 * beside the root, then walks the elements and hands each to addRows and to the CSS scan. addRows
 * passes over elements that mayReference rules out, lets addSpecial treat the ones that need a
 * closer look, and then matches the table kRows, where the order of the rows decides. The
 * references hold nodes of the tree, so the tree must outlive them.
 */
#include "model/documents.h"
#include "base/text.h"
#include "load/css.h"

#include <cctype>
#include <cstring>

namespace pagrin {

// A folder of "." is left out, so the path is shown bare; with the package at "in/book.opf" the
// item "a.xhtml" is shown as "in/a.xhtml".
std::string shownPath(const Package& pkg, const std::string& relPath) {
    std::string dir = dirName(pkg.argPath);
    return dir == "." ? relPath : dir + "/" + relPath;
}

// Fragments with "(" or "=" are pointer schemes or media fragments, such as "svgView(0,0,9,9)" or
// "t=10", and must not be looked up as ids. An empty fragment passes as an element fragment too.
bool isElementFragment(const std::string& fragment) {
    return fragment.find('(') == std::string::npos && fragment.find('=') == std::string::npos;
}

bool followsReferences(const std::string& mediaType) {
    return mediaType == "application/xhtml+xml" || mediaType == "image/svg+xml" ||
           mediaType == "text/x-oeb1-document";
}

// Tries the documents first and the pictures second. The result points into the publication's own
// table, so it must not be kept longer than that entry; null means that the item was not parsed
// into either table.
const ParsedDoc* documentOf(const Publication& pub, size_t index) {
    for (const ParsedDocs* docs : {&pub.docs, &pub.pictures}) {
        if (auto it = docs->find(index); it != docs->end()) {
            return &it->second;
        }
    }
    return nullptr;
}

// Visits id, xml:id and the name of an XHTML <a>, and passes true for the first two and false for
// the name. An <a> with both id and name is visited twice, and blank values are passed on as "",
// so the visitor has to deal with both.
void forEachId(xmlNodePtr root,
               const std::function<void(xmlNodePtr, const std::string&, bool)>& visit) {
    forEachElement(root, [&](xmlNodePtr n) {
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            std::string name = reinterpret_cast<const char*>(a->name);
            bool isId = (name == "id" && !a->ns) ||
                        (name == "id" && a->ns && a->ns->href &&
                         std::string(reinterpret_cast<const char*>(a->ns->href)) == kXmlNs);
            bool isAnchorName =
                name == "name" && !a->ns && localName(n) == "a" && nsOf(n) == kXhtmlNs;
            if (!isId && !isAnchorName) {
                continue;
            }
            // libxml2 hands over a string the caller must free, and it may be null for an
            // attribute without content; xmlFree accepts null.
            xmlChar* raw = xmlNodeListGetString(n->doc, a->children, 1);
            std::string value = raw ? trimmed(reinterpret_cast<const char*>(raw)) : "";
            xmlFree(raw);
            visit(n, value, isId);
        }
    });
}

// One pass with a single index. For "a.png 1x, b.png 2x" it takes "a.png" up to the blank, skips "
// 1x" to the comma, and the next round drops the comma and blank before it takes "b.png".
std::vector<std::string> srcsetUrls(const std::string& srcset) {
    std::vector<std::string> out;
    size_t k = 0;
    while (k < srcset.size()) {
        // The cast is needed because std::isspace is undefined for negative values, which bytes of
        // UTF-8 text can be where char is signed.
        while (k < srcset.size() &&
               (std::isspace(static_cast<unsigned char>(srcset[k])) || srcset[k] == ',')) {
            ++k;
        }
        size_t start = k;
        while (k < srcset.size() && !std::isspace(static_cast<unsigned char>(srcset[k]))) {
            ++k;
        }
        std::string url = srcset.substr(start, k - start);
        // A data: URL holds commas; other candidates end at the descriptor's comma.
        while (!url.empty() && url.back() == ',' && url.rfind("data:", 0) != 0) {
            url.pop_back();
        }
        if (!url.empty()) {
            out.push_back(url);
        }
        while (k < srcset.size() && srcset[k] != ',') {
            ++k;
        }
    }
    return out;
}

namespace {

// What an attribute of an element references. `parent` narrows a row to
// elements inside that parent ("" for any); SVG rows with element "*" hold
// for every SVG element with an href.
struct RefRow {
    const char* ns;
    const char* element;
    const char* parent;
    // Also the key under which addRows remembers that an attribute is taken.
    const char* attribute;
    RefUse use;
    bool list; // a srcset: several URLs with descriptors
};

// Narrow rows must stand before wide ones. The src of an <img> in a <picture> meets the PictureImg
// row first, so the plain Image row no longer applies to it; in the same way the named SVG rows
// must precede "*", or a link would count as an image.
const RefRow kRows[] = {
    {kXhtmlNs, "a", "", "href", RefUse::Hyperlink, false},
    {kXhtmlNs, "area", "", "href", RefUse::Hyperlink, false},
    {kXhtmlNs, "img", "picture", "src", RefUse::PictureImg, false},
    {kXhtmlNs, "img", "picture", "srcset", RefUse::PictureImg, true},
    {kXhtmlNs, "img", "", "src", RefUse::Image, false},
    {kXhtmlNs, "img", "", "srcset", RefUse::Image, true},
    {kXhtmlNs, "source", "picture", "srcset", RefUse::PictureSrc, true},
    {kXhtmlNs, "source", "", "src", RefUse::Media, false},
    {kXhtmlNs, "audio", "", "src", RefUse::Media, false},
    {kXhtmlNs, "video", "", "src", RefUse::Media, false},
    {kXhtmlNs, "video", "", "poster", RefUse::Image, false},
    {kXhtmlNs, "track", "", "src", RefUse::Loaded, false},
    {kXhtmlNs, "script", "", "src", RefUse::Loaded, false},
    {kXhtmlNs, "embed", "", "src", RefUse::Embedded, false},
    {kXhtmlNs, "iframe", "", "src", RefUse::Embedded, false},
    {kXhtmlNs, "object", "", "data", RefUse::Object, false},
    {kMathNs, "math", "", "altimg", RefUse::Image, false},
    {kSvgNs, "a", "", "href", RefUse::Hyperlink, false},
    {kSvgNs, "font-face-uri", "", "href", RefUse::Font, false},
    {kSvgNs, "script", "", "href", RefUse::Loaded, false},
    {kSvgNs, "*", "", "href", RefUse::Image, false},
    {kNcxNs, "content", "", "src", RefUse::NavEntry, false},
    {kSmilNs, "text", "", "src", RefUse::Narrated, false},
    {kSmilNs, "audio", "", "src", RefUse::Narration, false},
};

// The NCX and the overlays answer for their references under their own status.
RefContext contextOf(const std::string& ns) {
    return ns == kNcxNs    ? RefContext::Ncx
           : ns == kSmilNs ? RefContext::Overlay
                           : RefContext::Attribute;
}

// The elements addSpecial reads.
const std::pair<const char*, const char*> kSpecialElements[] = {
    {kSmilNs, "body"}, {kSmilNs, "seq"}, {kXhtmlNs, "input"}, {kXhtmlNs, "link"}};

// Whether a row or addSpecial may take the element, from the parser's own
// strings: most elements of a book reference nothing, and are passed over
// before any string is made of them.
bool mayReference(xmlNodePtr n) {
    const char* ns = n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : "";
    const char* name = n->name ? reinterpret_cast<const char*>(n->name) : "";
    if (std::strcmp(ns, kSvgNs) == 0) {
        return true; // any SVG element may have an href
    }
    auto named = [&](const char* rowNs, const char* element) {
        return std::strcmp(name, element) == 0 && std::strcmp(ns, rowNs) == 0;
    };
    // The parent is not tested here, so a yes only means that a closer look is worthwhile; addRows
    // may still find nothing.
    for (const RefRow& row : kRows) {
        if (named(row.ns, row.element)) {
            return true;
        }
    }
    // An element that addSpecial learns to read must be entered in kSpecialElements as well,
    // unless kRows has it or it is SVG; otherwise it is turned away here before addSpecial sees
    // it.
    for (const auto& [rowNs, element] : kSpecialElements) {
        if (named(rowNs, element)) {
            return true;
        }
    }
    return false;
}

// Rows that need more than element and attribute: an input is an image only
// as type=image, a link is loaded only as a style sheet; an overlay's body
// and seq name their text in the OPS namespace.
void addSpecial(xmlNodePtr n, const std::string& ns, const std::string& name,
                std::vector<DocRef>& out) {
    // An absent attribute adds nothing, but one that is present and blank adds a reference with an
    // empty URL, so that later checks can tell the two apart.
    auto add = [&](const char* attribute, RefUse use, const std::optional<std::string>& v) {
        if (v) {
            out.push_back({n, trimmed(*v), use, trimmed(attr(n, "type").value_or("")), false, false,
                           "<" + name + " " + attribute + ">"});
            out.back().context = contextOf(ns);
            out.back().line = lineOf(n);
        }
    };
    if (ns == kSmilNs && (name == "body" || name == "seq")) {
        add("epub:textref", RefUse::Narrated, attrNs(n, kOpsNs, "textref"));
    } else if (ns != kXhtmlNs) {
        return;
    } else if (name == "input" && asciiLower(trimmed(attr(n, "type").value_or(""))) == "image") {
        add("src", RefUse::Image, attr(n, "src"));
    } else if (name == "link") {
        // The value of rel is a list of tokens in any case, so "Alternate StyleSheet" counts as a
        // style sheet. Other links are recorded as Exempt instead of being dropped.
        bool sheet = hasToken(asciiLower(attr(n, "rel").value_or("")), "stylesheet");
        add("href", sheet ? RefUse::Stylesheet : RefUse::Exempt, attr(n, "href"));
    }
}

// Fallback content: anything inside an object but its parameters and blanks.
bool hasOwnFallback(xmlNodePtr object) {
    for (xmlNodePtr c = object->children; c; c = c->next) {
        if ((c->type == XML_ELEMENT_NODE && localName(c) != "param") ||
            (c->type == XML_TEXT_NODE && !trimmed(textOf(c)).empty())) {
            return true;
        }
    }
    return false;
}

// Appends the references of one element. The cheap test on the parser's strings comes first
// because the names below are built as new strings.
void addRows(xmlNodePtr n, std::vector<DocRef>& out) {
    if (!mayReference(n)) {
        return;
    }
    std::string ns = nsOf(n);
    std::string name = localName(n);
    // The parent of the root is the document node, not an element, so its type is tested before
    // its name is read.
    std::string parent =
        n->parent && n->parent->type == XML_ELEMENT_NODE ? localName(n->parent) : "";
    addSpecial(n, ns, name, out);
    std::set<std::string> done; // the first matching row of an attribute wins
    for (const RefRow& row : kRows) {
        bool anySvg = ns == kSvgNs && std::string(row.element) == "*";
        if (ns != row.ns || (!anySvg && name != row.element) ||
            (*row.parent && parent != row.parent) || done.count(row.attribute)) {
            continue;
        }
        std::optional<std::string> value = attr(n, row.attribute);
        // SVG 1.1 writes the reference as xlink:href, which a lookup of the plain attribute does
        // not find. Every SVG row is about href, so the replacement fits whichever row is at hand.
        if (ns == kSvgNs) {
            auto xlink = attrNs(n, kXlinkNs, "href");
            value = xlink ? xlink : value;
        }
        if (!value) {
            continue;
        }
        // Marked only once a value was found. An SVG <a> with an href is taken by its own row as a
        // hyperlink, and the "*" row then skips it.
        done.insert(row.attribute);
        DocRef ref{n,
                   "",
                   row.use,
                   trimmed(attr(n, "type").value_or("")),
                   false,
                   false,
                   "<" + name + " " + row.attribute + ">"};
        // Fallback content is looked for only in an <object>; for other uses the flag stays false.
        ref.ownFallback = row.use == RefUse::Object && hasOwnFallback(n);
        // An SVG <use> draws an element picked out by its id, hence the demand for a fragment.
        ref.needsFragment = ns == kSvgNs && name == "use";
        ref.context = contextOf(ns);
        ref.line = lineOf(n);
        // The reference is filled in once and copied for each URL, so the candidates of a srcset
        // differ in nothing but the URL.
        for (const std::string& url :
             row.list ? srcsetUrls(*value) : std::vector<std::string>{trimmed(*value)}) {
            ref.url = url;
            out.push_back(ref);
        }
    }
}

// <?xml-stylesheet href="..." type="..."?>: pseudo-attributes in the
// instruction's text.
std::optional<std::string> pseudoAttribute(const std::string& text, const std::string& name) {
    // Goes through the occurrences of the name until one is followed by "=" and a quoted value. In
    // type="text/css" href="a.css" the name is found at 16, the quotes stand at 21 and 27, and the
    // five characters from 22 are returned.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        size_t k = at + name.size();
        // The name must open the text or follow a blank, or "href" would be found inside a longer
        // name such as "data-href".
        bool starts = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]));
        while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) {
            ++k;
        }
        if (!starts || k >= text.size() || text[k] != '=') {
            continue;
        }
        ++k;
        while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) {
            ++k;
        }
        if (k < text.size() && (text[k] == '"' || text[k] == '\'')) {
            size_t end = text.find(text[k], k + 1);
            // Without a closing quote the search goes on with the next occurrence, and ends in
            // nullopt if there is none.
            if (end != std::string::npos) {
                return text.substr(k + 1, end - k - 1);
            }
        }
    }
    return std::nullopt;
}

// Processing instructions of this kind are siblings of the root, which the walk over elements does
// not reach, so the children of the document node are gone through here. For such a node libxml2
// keeps the target in name and the rest in content.
void addStylesheetInstructions(xmlNodePtr root, std::vector<DocRef>& out) {
    for (xmlNodePtr n = root->doc ? root->doc->children : nullptr; n; n = n->next) {
        if (n->type != XML_PI_NODE || !n->name ||
            std::string(reinterpret_cast<const char*>(n->name)) != "xml-stylesheet") {
            continue;
        }
        std::string text = n->content ? reinterpret_cast<const char*>(n->content) : "";
        if (auto href = pseudoAttribute(text, "href")) {
            out.push_back({n, trimmed(*href), RefUse::Stylesheet,
                           trimmed(pseudoAttribute(text, "type").value_or("")), false, false,
                           "<?xml-stylesheet href?>"});
            out.back().context = RefContext::Instruction;
            out.back().line = lineOf(n);
        }
    }
}

} // namespace

// Style sheet instructions come first in the result, then the references element by element.
// Without a root the result is empty and css stays as it was.
std::vector<DocRef> referencesOf(xmlNodePtr root, std::vector<CssText>& css) {
    std::vector<DocRef> out;
    if (!root) {
        return out;
    }
    addStylesheetInstructions(root, out);
    forEachElement(root, [&](xmlNodePtr n) {
        addRows(n, out);
        scanCssOf(n, out, css);
    });
    return out;
}

} // namespace pagrin
