// The markup of the documents against WCAG 2.2 and the EPUB structure the
// accessibility rules ask for. One walk per document, over the trees the
// content checks parsed.
#include "checks/accessibility/accessibility_parts.h"
#include "base/text.h"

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

// One XHTML or SVG document.
class DocumentPass {
public:
    DocumentPass(std::string file, bool navigation, A11yFindings& findings, A11yFacts& facts)
        : file_(std::move(file)), navigation_(navigation), findings_(findings), facts_(facts) {}

    void checkPage(xmlNodePtr html);
    void checkSvgDocument(xmlNodePtr svg, bool inSpine);
    long tocLine() const { return tocLine_; }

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
    void checkTable(xmlNodePtr n);
    void checkLink(xmlNodePtr n);
    void checkEpubType(xmlNodePtr n);
    void notePagebreak(xmlNodePtr n);
    void noteNav(xmlNodePtr n);
    void noteControl(xmlNodePtr n);
    void checkControls();

    std::string file_;
    bool navigation_;
    A11yFindings& findings_;
    A11yFacts& facts_;
    int lastHeading_ = 0;
    long tocLine_ = 0;
    std::vector<xmlNodePtr> controls_;
    std::set<std::string> labelled_; // ids named by <label for>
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

void DocumentPass::checkSvgDocument(xmlNodePtr svg, bool inSpine) {
    xmlNodePtr title = childNamed(svg, "title");
    if (inSpine && (!title || trimmed(textOf(title)).empty())) {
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
    if (name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0') {
        checkHeading(n, name[1] - '0');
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
    if (lastHeading_ > 0 && level > lastHeading_ + 1) {
        add(rules::AccessibilityHeadingOrder, n,
            "<h" + std::to_string(level) + "> follows <h" + std::to_string(lastHeading_) +
                ">: a heading level is skipped");
    }
    lastHeading_ = level;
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

void DocumentPass::checkLink(xmlNodePtr n) {
    if (hasSpokenContent(n) || authorNamed(n)) {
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
        if (!roleless && role != kTypeRoles.end() && !hasRole(n, role->second.c_str())) {
            add(rules::AccessibilityEpubTypeRole, n,
                "epub:type=\"" + word + "\" without its role: add role=\"" + role->second + "\"");
        }
    }
}

// A page-break marker's number is its name, which doc-pagebreak takes from
// the author only, not from its content.
void DocumentPass::notePagebreak(xmlNodePtr n) {
    if (!facts_.pagebreaks) {
        facts_.pagebreaks = true;
        facts_.firstPagebreak = file_ + "(" + std::to_string(lineOf(n)) + ")";
    }
    if (!authorNamed(n)) {
        add(rules::AccessibilityPagebreakLabel, n,
            "a page-break marker has no label: give it aria-label (or title) with the page "
            "number");
    }
}

void DocumentPass::noteNav(xmlNodePtr n) {
    std::string type = attrNs(n, kOpsNs, "type").value_or("");
    facts_.pageList = facts_.pageList || hasToken(type, "page-list");
    facts_.landmarks = facts_.landmarks || hasToken(type, "landmarks");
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
}

} // namespace

void checkA11yContent(const Package& pkg, const ParsedDocs& docs, A11yFindings& findings,
                      A11yFacts& facts) {
    std::set<size_t> spine(pkg.spine.begin(), pkg.spine.end());
    NavPlace nav;
    NcxFacts ncx;
    for (const auto& [index, parsed] : docs) {
        xmlNodePtr root = parsed.doc.root();
        if (!root) {
            continue;
        }
        const Item& item = pkg.items[index];
        std::string file = shownPath(pkg, item.path);
        bool navigation = static_cast<long>(index) == pkg.navItem;
        DocumentPass pass(file, navigation, findings, facts);
        if (named(root, "html") && isHtml(root)) {
            pass.checkPage(root);
            if (navigation) {
                nav = {file, pass.tocLine() ? pass.tocLine() : lineOf(root), true};
            }
        } else if (named(root, "svg") && inNs(root, kSvgNs)) {
            pass.checkSvgDocument(root, spine.count(index) != 0);
        } else if (named(root, "ncx") && item.id == pkg.tocId) {
            ncx = ncxFacts(root, file);
        }
    }
    checkNavigation(pkg, nav, ncx, findings, facts);
}

} // namespace pagrin
