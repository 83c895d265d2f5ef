// The markup of the documents against WCAG 2.2 and the EPUB structure the
// accessibility rules ask for. One walk per document, over the trees the
// content checks parsed.
#include "checks/accessibility/accessibility_parts.h"
#include "base/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace pagrin {

namespace {

// epub:type values and the DPUB-ARIA (or ARIA) role that carries the same
// meaning to assistive technologies.
const std::map<std::string, std::string> kTypeRoles = {{"abstract", "doc-abstract"},
                                                       {"acknowledgments", "doc-acknowledgments"},
                                                       {"afterword", "doc-afterword"},
                                                       {"appendix", "doc-appendix"},
                                                       {"backlink", "doc-backlink"},
                                                       {"biblioentry", "doc-biblioentry"},
                                                       {"bibliography", "doc-bibliography"},
                                                       {"biblioref", "doc-biblioref"},
                                                       {"chapter", "doc-chapter"},
                                                       {"colophon", "doc-colophon"},
                                                       {"conclusion", "doc-conclusion"},
                                                       {"cover", "doc-cover"},
                                                       {"credit", "doc-credit"},
                                                       {"credits", "doc-credits"},
                                                       {"dedication", "doc-dedication"},
                                                       {"endnote", "doc-endnote"},
                                                       {"endnotes", "doc-endnotes"},
                                                       {"epigraph", "doc-epigraph"},
                                                       {"epilogue", "doc-epilogue"},
                                                       {"errata", "doc-errata"},
                                                       {"example", "doc-example"},
                                                       {"footnote", "doc-footnote"},
                                                       {"foreword", "doc-foreword"},
                                                       {"glossary", "doc-glossary"},
                                                       {"glossdef", "definition"},
                                                       {"glossref", "doc-glossref"},
                                                       {"glossterm", "term"},
                                                       {"index", "doc-index"},
                                                       {"introduction", "doc-introduction"},
                                                       {"noteref", "doc-noteref"},
                                                       {"notice", "doc-notice"},
                                                       {"page-list", "doc-pagelist"},
                                                       {"pagebreak", "doc-pagebreak"},
                                                       {"part", "doc-part"},
                                                       {"preface", "doc-preface"},
                                                       {"prologue", "doc-prologue"},
                                                       {"pullquote", "doc-pullquote"},
                                                       {"qna", "doc-qna"},
                                                       {"subtitle", "doc-subtitle"},
                                                       {"tip", "doc-tip"},
                                                       {"toc", "doc-toc"}};

// The roles of the table above that ARIA in HTML lets an element take, for
// the elements that restrict them; any other element may take any role. A
// link keeps its link role, so the epub:type of a landmarks entry or a cover
// link names what it leads to and asks for no role.
const std::map<std::string, std::set<std::string>> kAllowedRoles = {
    {"a", {"doc-backlink", "doc-biblioref", "doc-glossref", "doc-noteref"}},
    {"area", {}},
    {"article", {}},
    {"aside",
     {"doc-dedication", "doc-example", "doc-footnote", "doc-glossary", "doc-pullquote", "doc-tip"}},
    {"body", {}},
    {"button", {}},
    {"dd", {}},
    {"dl", {}},
    {"dt", {}},
    {"footer", {"doc-footnote"}},
    {"form", {}},
    {"h1", {"doc-subtitle"}},
    {"h2", {"doc-subtitle"}},
    {"h3", {"doc-subtitle"}},
    {"h4", {"doc-subtitle"}},
    {"h5", {"doc-subtitle"}},
    {"h6", {"doc-subtitle"}},
    {"head", {}},
    {"header", {}},
    {"hr", {"doc-pagebreak"}},
    {"html", {}},
    {"img", {"doc-cover"}},
    {"input", {}},
    {"li", {"doc-biblioentry", "doc-endnote"}},
    {"main", {}},
    {"nav", {"doc-index", "doc-pagelist", "doc-toc"}},
    {"ol", {}},
    {"section", {"doc-abstract",     "doc-acknowledgments", "doc-afterword",  "doc-appendix",
                 "doc-bibliography", "doc-chapter",         "doc-colophon",   "doc-conclusion",
                 "doc-credit",       "doc-credits",         "doc-dedication", "doc-endnotes",
                 "doc-epigraph",     "doc-epilogue",        "doc-errata",     "doc-example",
                 "doc-foreword",     "doc-glossary",        "doc-index",      "doc-introduction",
                 "doc-notice",       "doc-pagelist",        "doc-part",       "doc-preface",
                 "doc-prologue",     "doc-pullquote",       "doc-qna",        "doc-toc"}},
    {"select", {}},
    {"textarea", {}},
    {"ul", {}}};

// Roles an element has without saying so (HTML-AAM) that the table maps to.
const std::map<std::string, std::string> kImplicitRoles = {
    {"dfn", "term"}, {"dd", "definition"}, {"dt", "term"}};

// The landmark roles of ARIA 1.2. The DPUB-ARIA roles of sections
// (doc-chapter, ...) are not landmarks: a book may hold many of each.
const std::set<std::string> kLandmarkRoles = {"banner", "complementary", "contentinfo", "form",
                                              "main",   "navigation",    "region",      "search"};

bool named(xmlNodePtr n, const char* name) {
    return std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}
bool inNs(xmlNodePtr n, const char* ns) {
    return n->ns && n->ns->href && std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0;
}
// Open eBook 1.x pages may be in no namespace.
bool isHtml(xmlNodePtr n) {
    return !n->ns || inNs(n, kXhtmlNs);
}
bool nonEmpty(xmlNodePtr n, const char* name) {
    auto value = attr(n, name);
    return value && !trimmed(*value).empty();
}
bool hasRole(xmlNodePtr n, const char* role) {
    return hasToken(attr(n, "role").value_or(""), role);
}
// A name given by the author, which every element may take.
bool authorNamed(xmlNodePtr n) {
    return nonEmpty(n, "aria-label") || nonEmpty(n, "aria-labelledby") || nonEmpty(n, "title");
}

// Text a reader would speak for the element's content: visible text, or the
// alternative of an image or SVG inside it.
bool hasSpokenContent(xmlNodePtr node) {
    for (xmlNodePtr n = node->children; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            for (const xmlChar* c = n->content; c && *c; ++c) {
                if (!std::strchr(" \t\r\n", *c)) {
                    return true;
                }
            }
        } else if (n->type == XML_ELEMENT_NODE) {
            if ((named(n, "img") && nonEmpty(n, "alt")) || authorNamed(n) || hasSpokenContent(n)) {
                return true;
            }
        }
    }
    return false;
}

const char* nameOf(xmlNodePtr n) {
    return reinterpret_cast<const char*>(n->name);
}

// Whether ARIA in HTML lets the element take the role; an element that
// already has it implicitly needs none.
bool mayTakeRole(xmlNodePtr n, const std::string& role) {
    auto implicit = kImplicitRoles.find(nameOf(n));
    if (implicit != kImplicitRoles.end() && implicit->second == role) {
        return false;
    }
    if (named(n, "a") && !attr(n, "href")) {
        return true; // a placeholder link is generic
    }
    if (named(n, "img") && attr(n, "alt") && trimmed(*attr(n, "alt")).empty()) {
        return false; // decoration
    }
    auto allowed = kAllowedRoles.find(nameOf(n));
    return allowed == kAllowedRoles.end() || allowed->second.count(role) != 0;
}

bool isPagebreak(xmlNodePtr n) {
    return hasRole(n, "doc-pagebreak") ||
           hasToken(attrNs(n, kOpsNs, "type").value_or(""), "pagebreak");
}

// The zoom a meta viewport's content stops: "user-scalable=no" or a
// maximum-scale below 2 (200%, what WCAG asks text to reach); "" when none.
std::string zoomStop(const std::string& content) {
    size_t start = 0;
    while (start < content.size()) {
        size_t end = std::min(content.find_first_of(",;", start), content.size());
        std::string item = content.substr(start, end - start);
        start = end + 1;
        size_t eq = item.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = asciiLower(trimmed(item.substr(0, eq)));
        std::string value = asciiLower(trimmed(item.substr(eq + 1)));
        double number = 0;
        auto [end_, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        bool numeric = error == std::errc() && end_ == value.data() + value.size();
        if (key == "user-scalable" && (value == "no" || (numeric && std::fabs(number) < 1))) {
            return "user-scalable=" + value;
        }
        if (key == "maximum-scale" && numeric && number < 2) {
            return "maximum-scale=" + value;
        }
    }
    return "";
}

xmlNodePtr childNamed(xmlNodePtr parent, const char* name) {
    for (xmlNodePtr n = parent ? parent->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && named(n, name)) {
            return n;
        }
    }
    return nullptr;
}

// The rows of a table itself, not of the tables nested in its cells.
std::vector<xmlNodePtr> rowsOf(xmlNodePtr table) {
    std::vector<xmlNodePtr> rows;
    for (xmlNodePtr n : childElements(table)) {
        if (named(n, "tr")) {
            rows.push_back(n);
        } else if (named(n, "thead") || named(n, "tbody") || named(n, "tfoot")) {
            for (xmlNodePtr r : childElements(n)) {
                if (named(r, "tr")) {
                    rows.push_back(r);
                }
            }
        }
    }
    return rows;
}

} // namespace

namespace {

// Where the book's navigation is, for findings about what it lacks.
struct NavPlace {
    std::string file;
    long line = 0;
    bool found = false;
};

// Where a document stands in the book.
struct DocPlace {
    std::string file;
    bool navigation = false;
    bool inSpine = false;
};

// One XHTML or SVG document.
class DocumentPass {
public:
    DocumentPass(DocPlace place, const HiddenContent& hidden, A11yFindings& findings,
                 A11yFacts& facts)
        : file_(std::move(place.file)), navigation_(place.navigation), inSpine_(place.inSpine),
          hidden_(hidden), findings_(findings), facts_(facts) {}

    void checkPage(xmlNodePtr html);
    void checkSvgDocument(xmlNodePtr svg);
    long tocLine() const { return tocLine_; }
    // The links of the page-list nav, whose targets are judged once every
    // document is parsed.
    const std::set<xmlNodePtr>& pageListLinks() const { return pageListLinks_; }

private:
    void add(const Rule& rule, xmlNodePtr n, const std::string& message) {
        findings_.add(rule, file_, lineOf(n), message);
    }
    void visit(xmlNodePtr n);
    void visitHtml(xmlNodePtr n);
    void checkLang(xmlNodePtr n);
    void checkImage(xmlNodePtr n);
    void checkSvg(xmlNodePtr n);
    void checkHeading(xmlNodePtr n, int level);
    void checkHeadingName(xmlNodePtr n);
    void checkHeaderCell(xmlNodePtr n);
    void checkTable(xmlNodePtr n);
    void checkLink(xmlNodePtr n);
    void checkViewport(xmlNodePtr n);
    void noteLandmark(xmlNodePtr n);
    std::string accessibleName(xmlNodePtr n);
    bool shownByReadingSystems(xmlNodePtr n) const;
    void checkEpubType(xmlNodePtr n);
    void notePagebreak(xmlNodePtr n);
    void noteNav(xmlNodePtr n);
    void noteControl(xmlNodePtr n);
    void checkControls();

    std::string file_;
    bool navigation_;
    bool inSpine_;
    const HiddenContent& hidden_;
    A11yFindings& findings_;
    A11yFacts& facts_;
    int lastHeading_ = 0;
    long tocLine_ = 0;
    std::vector<xmlNodePtr> controls_;
    std::set<std::string> labelled_; // ids named by <label for>
    std::set<xmlNodePtr> pageListLinks_;
    std::set<std::string> landmarks_;       // role and name of those seen
    std::map<std::string, xmlNodePtr> ids_; // filled when a name refers to ids
    bool idsRead_ = false;
};

void DocumentPass::checkPage(xmlNodePtr html) {
    if (trimmed(attr(html, "lang").value_or("")).empty() &&
        trimmed(attrNs(html, kXmlNs, "lang").value_or("")).empty()) {
        add(rules::AccessibilityHtmlLang, html,
            "<html> does not give the document's language (xml:lang=\"en\" lang=\"en\")");
    }
    xmlNodePtr head = childNamed(html, "head");
    xmlNodePtr title = childNamed(head, "title");
    if (!title || trimmed(textOf(title)).empty()) {
        add(rules::AccessibilityDocumentTitle,
            title  ? title
            : head ? head
                   : html,
            "the document has no <title> with text");
    }
    forEachElement(html, [this](xmlNodePtr n) { visit(n); });
    checkControls();
    if (navigation_ && tocLine_ == 0) {
        add(rules::AccessibilityToc, html, "the navigation document has no toc nav");
    }
}

void DocumentPass::checkSvgDocument(xmlNodePtr svg) {
    xmlNodePtr title = childNamed(svg, "title");
    if (inSpine_ && (!title || trimmed(textOf(title)).empty())) {
        add(rules::AccessibilityDocumentTitle, svg, "the SVG document has no <title> with text");
    }
    forEachElement(svg, [this](xmlNodePtr n) { visit(n); });
    checkControls();
}

void DocumentPass::visit(xmlNodePtr n) {
    checkLang(n);
    if (inNs(n, kSvgNs)) {
        if (named(n, "svg")) {
            checkSvg(n);
        }
    } else if (inNs(n, kMathNs)) {
        facts_.math = true;
    } else if (isHtml(n)) {
        checkEpubType(n);
        visitHtml(n);
    }
}

void DocumentPass::visitHtml(xmlNodePtr n) {
    const char* name = reinterpret_cast<const char*>(n->name);
    noteLandmark(n);
    if (name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0') {
        checkHeading(n, name[1] - '0');
    } else if (hasRole(n, "heading")) {
        checkHeadingName(n);
    } else if (named(n, "th")) {
        checkHeaderCell(n);
    } else if (named(n, "meta")) {
        checkViewport(n);
    } else if (named(n, "img") || named(n, "area") ||
               (named(n, "input") && attr(n, "type").value_or("") == "image")) {
        checkImage(n);
    } else if (named(n, "input") || named(n, "select") || named(n, "textarea")) {
        noteControl(n);
    } else if (named(n, "label")) {
        labelled_.insert(trimmed(attr(n, "for").value_or("")));
    } else if (named(n, "table")) {
        checkTable(n);
    } else if (named(n, "nav") && navigation_) {
        noteNav(n);
    } else if (named(n, "a") && attr(n, "href")) {
        checkLink(n);
    }
}

void DocumentPass::checkLang(xmlNodePtr n) {
    if (!n->properties) {
        return;
    }
    for (bool xml : {false, true}) {
        auto value = xml ? attrNs(n, kXmlNs, "lang") : attr(n, "lang");
        std::string tag = trimmed(value.value_or(""));
        if (!tag.empty() && !isWellFormedLanguageTag(tag)) {
            add(rules::AccessibilityLangValid, n,
                std::string(xml ? "xml:lang" : "lang") + "=\"" + tag +
                    "\" is not a well-formed language tag (BCP 47: \"en\", \"fr-CA\", "
                    "\"zh-Hant\")");
        }
    }
}

// alt="" marks an img as decoration; an image that is a button or a link
// area needs words.
void DocumentPass::checkImage(xmlNodePtr n) {
    bool img = named(n, "img");
    bool area = named(n, "area");
    if (area && !attr(n, "href")) {
        return; // an area without href is no link and shows nothing
    }
    facts_.images = true;
    if (img && (attr(n, "alt") || hasRole(n, "presentation") || hasRole(n, "none"))) {
        return;
    }
    if (nonEmpty(n, "alt") || authorNamed(n)) {
        return;
    }
    const char* where = area ? "href" : "src";
    add(rules::AccessibilityImageAlt, n,
        "<" + std::string(reinterpret_cast<const char*>(n->name)) + " " + where + "=\"" +
            attr(n, where).value_or("") + "\"> has no text alternative: give alt" +
            (img ? " (alt=\"\" when it is decoration)" : ""));
}

void DocumentPass::checkSvg(xmlNodePtr n) {
    if (!hasRole(n, "img") && !hasRole(n, "graphics-document") && !hasRole(n, "graphics-symbol")) {
        return;
    }
    facts_.images = true;
    xmlNodePtr title = childNamed(n, "title");
    if (authorNamed(n) || (title && !trimmed(textOf(title)).empty())) {
        return;
    }
    add(rules::AccessibilitySvgTitle, n,
        "<svg role=\"" + attr(n, "role").value_or("") +
            "\"> has no text alternative: give it a <title> or aria-label");
}

void DocumentPass::checkHeading(xmlNodePtr n, int level) {
    facts_.headings = true;
    checkHeadingName(n);
    if (lastHeading_ > 0 && level > lastHeading_ + 1) {
        add(rules::AccessibilityHeadingOrder, n,
            "<h" + std::to_string(level) + "> follows <h" + std::to_string(lastHeading_) +
                ">: a heading level is skipped");
    }
    lastHeading_ = level;
}

void DocumentPass::checkHeadingName(xmlNodePtr n) {
    if (!hasSpokenContent(n) && !authorNamed(n) && !hidden_.hidden(n)) {
        add(rules::AccessibilityHeadingEmpty, n,
            "<" + std::string(nameOf(n)) + "> is empty: a heading needs text to be read out");
    }
}

void DocumentPass::checkHeaderCell(xmlNodePtr n) {
    if (!hasSpokenContent(n) && !authorNamed(n) && !hasRole(n, "presentation") &&
        !hasRole(n, "none") && !hidden_.hidden(n)) {
        add(rules::AccessibilityTableHeaderEmpty, n,
            "<th> is empty: a header cell needs text that says what its column or row holds");
    }
}

void DocumentPass::checkViewport(xmlNodePtr n) {
    if (asciiLower(trimmed(attr(n, "name").value_or(""))) != "viewport") {
        return;
    }
    std::string stop = zoomStop(attr(n, "content").value_or(""));
    if (!stop.empty()) {
        add(rules::AccessibilityViewportZoom, n,
            "<meta name=\"viewport\"> says " + stop +
                ": readers cannot zoom the text to 200%; leave zooming to them");
    }
}

// The landmark role of an element: its own role, or the one HTML gives it.
std::string landmarkRole(xmlNodePtr n, bool hasName) {
    if (auto role = attr(n, "role"); role && !spaceSeparated(*role).empty()) {
        std::string first = spaceSeparated(*role).front();
        bool needsName = first == "region" || first == "form";
        return kLandmarkRoles.count(first) && (hasName || !needsName) ? first : "";
    }
    // header and footer belong to the page, aside to it or to a named
    // section, unless they stand in a sectioning element.
    bool scoped = false;
    for (xmlNodePtr p = n->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent) {
        scoped = scoped || named(p, "article") || named(p, "aside") || named(p, "nav") ||
                 named(p, "section") || (named(p, "main") && !named(n, "aside"));
    }
    const char* name = nameOf(n);
    std::map<std::string, std::string> implicit = {
        {"nav", "navigation"},
        {"main", "main"},
        {"search", "search"},
        {"aside", scoped && !hasName ? "" : "complementary"},
        {"header", scoped ? "" : "banner"},
        {"footer", scoped ? "" : "contentinfo"},
        {"section", hasName ? "region" : ""},
        {"form", hasName ? "form" : ""}};
    auto found = implicit.find(name);
    return found == implicit.end() ? "" : found->second;
}

// The name an author gives an element: the text of what aria-labelledby
// names, aria-label or title.
std::string DocumentPass::accessibleName(xmlNodePtr n) {
    std::string name;
    if (auto ids = attr(n, "aria-labelledby")) {
        if (!idsRead_) {
            idsRead_ = true;
            forEachId(xmlDocGetRootElement(n->doc),
                      [&](xmlNodePtr el, const std::string& id, bool isId) {
                          if (isId) {
                              ids_.emplace(id, el);
                          }
                      });
        }
        for (const std::string& id : spaceSeparated(*ids)) {
            if (auto el = ids_.find(id); el != ids_.end()) {
                name += " " + textOf(el->second);
            }
        }
    }
    for (const char* attribute : {"aria-label", "title"}) {
        if (trimmed(name).empty()) {
            name = attr(n, attribute).value_or("");
        }
    }
    return asciiLower(trimmed(name));
}

// Two landmarks of one role are told apart by their names only.
void DocumentPass::noteLandmark(xmlNodePtr n) {
    bool candidate = attr(n, "role") || named(n, "nav") || named(n, "main") || named(n, "aside") ||
                     named(n, "header") || named(n, "footer") || named(n, "section") ||
                     named(n, "form") || named(n, "search");
    if (!candidate) {
        return;
    }
    std::string name = authorNamed(n) ? accessibleName(n) : "";
    std::string role = landmarkRole(n, !name.empty());
    if (role.empty() || hidden_.hidden(n)) {
        return;
    }
    std::string collapsed;
    for (const std::string& word : spaceSeparated(name)) {
        collapsed += (collapsed.empty() ? "" : " ") + word;
    }
    if (!landmarks_.insert(role + "\n" + collapsed).second) {
        add(rules::AccessibilityLandmarkUnique, n,
            "another " + role + " landmark " +
                (collapsed.empty() ? "without a name" : "named \"" + collapsed + "\"") +
                " in this page: give each a name of its own (aria-label)");
    }
}

// Small tables are read in full and in order; from three rows and three
// columns on, a reader needs headers to know what a cell means.
void DocumentPass::checkTable(xmlNodePtr n) {
    if (hasRole(n, "presentation") || hasRole(n, "none")) {
        return;
    }
    std::vector<xmlNodePtr> rows = rowsOf(n);
    size_t columns = 0;
    for (xmlNodePtr row : rows) {
        size_t cells = 0;
        for (xmlNodePtr cell : childElements(row)) {
            if (!named(cell, "td") && !named(cell, "th")) {
                continue;
            }
            ++cells;
            if (named(cell, "th") || attr(cell, "scope") || attr(cell, "headers") ||
                hasRole(cell, "columnheader") || hasRole(cell, "rowheader")) {
                return;
            }
        }
        columns = std::max(columns, cells);
    }
    if (rows.size() >= 3 && columns >= 3) {
        add(rules::AccessibilityTableHeaders, n,
            "a table of " + std::to_string(rows.size()) + " rows and " + std::to_string(columns) +
                " columns has no header cells (th, or scope/headers on its cells)");
    }
}

// A reading system shows the toc, page-list and landmarks of the navigation
// document in its own lists, whatever the page hides.
bool DocumentPass::shownByReadingSystems(xmlNodePtr n) const {
    for (xmlNodePtr p = n->parent; navigation_ && p && p->type == XML_ELEMENT_NODE; p = p->parent) {
        std::string type = attrNs(p, kOpsNs, "type").value_or("");
        if (named(p, "nav") &&
            (hasToken(type, "toc") || hasToken(type, "page-list") || hasToken(type, "landmarks"))) {
            return true;
        }
    }
    return false;
}

void DocumentPass::checkLink(xmlNodePtr n) {
    if (hasSpokenContent(n) || authorNamed(n) || (hidden_.hidden(n) && !shownByReadingSystems(n))) {
        return;
    }
    add(rules::AccessibilityLinkName, n,
        "<a href=\"" + attr(n, "href").value_or("") +
            "\"> has no text: a reader cannot tell where it leads");
}

// The root and body take no role, so their epub:type stays alone.
void DocumentPass::checkEpubType(xmlNodePtr n) {
    if (hasRole(n, "doc-pagebreak")) {
        notePagebreak(n);
    }
    auto type = attrNs(n, kOpsNs, "type");
    if (!type) {
        return;
    }
    bool roleless = named(n, "html") || named(n, "body") || named(n, "head");
    for (const std::string& word : spaceSeparated(*type)) {
        if (word == "pagebreak" && !hasRole(n, "doc-pagebreak")) {
            notePagebreak(n);
        }
        auto role = kTypeRoles.find(word);
        if (!roleless && role != kTypeRoles.end() && !hasRole(n, role->second.c_str()) &&
            mayTakeRole(n, role->second)) {
            add(rules::AccessibilityEpubTypeRole, n,
                "epub:type=\"" + word + "\" without its role: add role=\"" + role->second + "\"");
        }
    }
}

// A page-break marker's number is its name, which doc-pagebreak takes from
// the author only, not from its content; marked by epub:type alone, its
// visible text names the page, as DAISY's accessibility checker accepts.
void DocumentPass::notePagebreak(xmlNodePtr n) {
    if (!facts_.pagebreaks) {
        facts_.pagebreaks = true;
        facts_.firstPagebreak = file_ + "(" + std::to_string(lineOf(n)) + ")";
    }
    if (authorNamed(n)) {
        return;
    }
    if (!hasSpokenContent(n)) {
        add(rules::AccessibilityPagebreakLabel, n,
            "a page-break marker has no label: give it aria-label (or title) with the page "
            "number");
    } else if (hasRole(n, "doc-pagebreak")) {
        add(rules::AccessibilityPagebreakLabel, n,
            "role=\"doc-pagebreak\" takes its name from aria-label or title, not from its text: "
            "give it aria-label (or title) with the page number");
    }
}

void DocumentPass::noteNav(xmlNodePtr n) {
    std::string type = attrNs(n, kOpsNs, "type").value_or("");
    facts_.pageList = facts_.pageList || hasToken(type, "page-list");
    facts_.landmarks = facts_.landmarks || hasToken(type, "landmarks");
    if (hasToken(type, "page-list")) {
        forEachElement(n, [&](xmlNodePtr a) {
            if (named(a, "a") && isHtml(a) && attr(a, "href")) {
                pageListLinks_.insert(a);
            }
        });
    }
    if (!hasToken(type, "toc")) {
        return;
    }
    tocLine_ = lineOf(n);
    bool entries = false;
    forEachElement(
        n, [&](xmlNodePtr a) { entries = entries || (named(a, "a") && nonEmpty(a, "href")); });
    if (entries) {
        facts_.tocEntries = true;
    } else {
        add(rules::AccessibilityToc, n, "the toc nav links to nothing");
    }
}

void DocumentPass::noteControl(xmlNodePtr n) {
    std::string type = trimmed(attr(n, "type").value_or(""));
    for (const char* unlabelled : {"hidden", "submit", "reset", "button"}) {
        if (named(n, "input") && type == unlabelled) {
            return; // hidden, or named by its value
        }
    }
    controls_.push_back(n);
}

bool insideLabel(xmlNodePtr n) {
    for (xmlNodePtr p = n->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent) {
        if (named(p, "label") && isHtml(p)) {
            return true;
        }
    }
    return false;
}

// Labels may follow their controls, so controls wait for the end of the page.
void DocumentPass::checkControls() {
    for (xmlNodePtr n : controls_) {
        std::string id = trimmed(attr(n, "id").value_or(""));
        if (authorNamed(n) || nonEmpty(n, "placeholder") || (!id.empty() && labelled_.count(id)) ||
            insideLabel(n)) {
            continue;
        }
        add(rules::AccessibilityFormLabel, n,
            "<" + std::string(reinterpret_cast<const char*>(n->name)) +
                "> has no label: give a <label for=\"id\">, aria-label or title");
    }
}

// The NCX counts only where the book has no navigation document.
struct NcxFacts {
    NavPlace place;
    bool pageList = false;
    bool entries = false;
};

NcxFacts ncxFacts(xmlNodePtr ncx, const std::string& file) {
    NcxFacts out;
    out.place = {file, lineOf(ncx), true};
    forEachElement(ncx, [&](xmlNodePtr n) {
        if (named(n, "navMap")) {
            out.place.line = lineOf(n);
        }
        out.pageList = out.pageList || named(n, "pageTarget");
        out.entries = out.entries || named(n, "navPoint");
    });
    return out;
}

} // namespace

namespace {

// What the book's navigation lacks: a table of contents (in the NCX), page
// navigation for its page-break markers, landmarks.
void checkNavigation(const Package& pkg, const NavPlace& nav, const NcxFacts& ncx,
                     A11yFindings& findings, A11yFacts& facts) {
    NavPlace place = nav;
    if (!nav.found && pkg.navItem < 0) {
        place = ncx.place.found ? ncx.place : NavPlace{pkg.argPath, pkg.spineLine, false};
        facts.pageList = ncx.pageList;
        facts.tocEntries = ncx.entries;
        // Without either, the book has a navigation error (or an NCX
        // generated from its legacy form).
        if (ncx.place.found && !ncx.entries) {
            findings.add(rules::AccessibilityToc, place.file, place.line,
                         "the NCX's navMap has no entries");
        }
    } else if (nav.found && !facts.landmarks) {
        findings.add(
            rules::AccessibilityLandmarks, place.file, place.line,
            "the navigation document has no landmarks nav (<nav epub:type=\"landmarks\">)");
    }
    // A navigation document or NCX that did not parse has its own error;
    // what it lacks cannot be told.
    facts.navigationRead = nav.found || (pkg.navItem < 0 && ncx.place.found);
    if (facts.navigationRead && facts.pagebreaks && !facts.pageList) {
        findings.add(rules::AccessibilityPageList, place.file, place.line,
                     "the content marks page breaks (first at " + facts.firstPagebreak +
                         ") but the book has no page-list nav to reach them");
    }
    if (facts.navigationRead && facts.pageList && pkg.sources == 0 &&
        metaValues(pkg, "a11y:pageBreakSource").empty()) {
        findings.add(rules::AccessibilityPageSource, pkg.argPath, pkg.metadataLine,
                     "the book has page navigation but does not say which edition its pages "
                     "come from: give dc:source (or a11y:pageBreakSource)");
    }
}

} // namespace

namespace {

// The elements of a parsed document by id, read once when first asked.
class IdIndex {
public:
    xmlNodePtr find(const ParsedDoc& doc, const std::string& id) {
        auto [at, added] = docs_.try_emplace(&doc);
        if (added) {
            auto& ids = at->second;
            forEachId(doc.doc.root(), [&](xmlNodePtr el, const std::string& value, bool isId) {
                if (isId) {
                    ids.emplace(value, el);
                }
            });
        }
        auto found = at->second.find(id);
        return found == at->second.end() ? nullptr : found->second;
    }

private:
    std::map<const ParsedDoc*, std::map<std::string, xmlNodePtr>> docs_;
};

// Each page-list entry leads to a page-break marker. A link that leads
// nowhere, outside the book or to an id that is missing is left to the
// reference checks.
void checkPageListTargets(const Publication& pub, const ParsedDoc& nav, const std::string& file,
                          const std::set<xmlNodePtr>& links, A11yFindings& findings) {
    IdIndex ids;
    for (const DocRef& ref : nav.refs) {
        if (!links.count(ref.node) || ref.target < 0 || ref.resolved.kind != RefKind::Local) {
            continue;
        }
        auto target = pub.docs.find(static_cast<size_t>(ref.target));
        if (target == pub.docs.end() || !target->second.doc.root()) {
            continue;
        }
        std::string message = "the page-list entry \"" + ref.url + "\" leads to ";
        if (ref.resolved.fragment.empty()) {
            findings.add(rules::AccessibilityPageListTarget, file, ref.line,
                         message + "the start of a document, not to a page-break marker");
        } else if (xmlNodePtr el = ids.find(target->second, ref.resolved.fragment)) {
            if (!isPagebreak(el)) {
                findings.add(rules::AccessibilityPageListTarget, file, ref.line,
                             message + "<" + std::string(nameOf(el)) +
                                 ">, which is no page-break marker (epub:type=\"pagebreak\" "
                                 "or role=\"doc-pagebreak\")");
            }
        }
    }
}

} // namespace

void checkA11yContent(const Publication& pub, A11yFindings& findings, A11yFacts& facts) {
    const Package& pkg = pub.pkg;
    std::set<size_t> spine(pkg.spine.begin(), pkg.spine.end());
    NavPlace nav;
    NcxFacts ncx;
    for (const auto& [index, parsed] : pub.docs) {
        xmlNodePtr root = parsed.doc.root();
        if (!root) {
            continue;
        }
        const Item& item = pkg.items[index];
        std::string file = shownPath(pkg, item.path);
        bool navigation = static_cast<long>(index) == pkg.navItem;
        bool page = named(root, "html") && isHtml(root);
        bool svg = named(root, "svg") && inNs(root, kSvgNs);
        if (page || svg) {
            HiddenContent hidden(pub, parsed);
            DocumentPass pass({file, navigation, spine.count(index) != 0}, hidden, findings, facts);
            if (svg) {
                pass.checkSvgDocument(root);
                continue;
            }
            pass.checkPage(root);
            if (navigation) {
                nav = {file, pass.tocLine() ? pass.tocLine() : lineOf(root), true};
                checkPageListTargets(pub, parsed, file, pass.pageListLinks(), findings);
            }
        } else if (named(root, "ncx") && item.id == pkg.tocId) {
            ncx = ncxFacts(root, file);
        }
    }
    checkNavigation(pkg, nav, ncx, findings, facts);
}

} // namespace pagrin
