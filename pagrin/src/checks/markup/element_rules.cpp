/*
 * Checks one element at a time against rules that depend on its attributes, its ancestors or
 * children, or the ids and prefixes of its document. The constructor reads the facts that hold for
 * the whole document from the root; the walk then hands enter the path down to the current
 * element. Language, epub:type and pronunciation are checked whatever the vocabulary, and a switch
 * then picks the checks for HTML, SVG, MathML or EPUB elements. Findings go to the caller's Report
 * under the file's shown path. The set of prefixes already reported grows from call to call, so an
 * object belongs to the walk of a single document.
 */
#include "checks/markup/element_rules.h"

#include "base/paths.h"
#include "base/registry.h"
#include "base/text.h"
#include "checks/markup/markup.h"

#include <algorithm>
#include <optional>

namespace pagrin {

namespace {

constexpr const char* kSsmlNs = "http://www.w3.org/2001/10/synthesis";
constexpr const char* kEventsNs = "http://www.w3.org/2001/xml-events";

// The encodings of an annotation-xml for each kind of markup it may hold
// (MathML 3 5.1.3, 6.5; HTML 13.2.6.5 for the XHTML ones; EPUB 3.3 6.1.4.1
// for Content MathML, which also asks name="contentequiv").
const std::vector<std::string> kHtmlEncodings = {"application/xhtml+xml", "text/html"};
const std::vector<std::string> kSvgEncodings = {"SVG1.1", "image/svg+xml"};
const std::vector<std::string> kContentEncodings = {"MathML-Content",
                                                    "application/mathml-content+xml"};
const std::vector<std::string> kPresentationEncodings = {"MathML-Presentation",
                                                         "application/mathml-presentation+xml"};

// Reads the first two entries without asking for the size, so a list passed here must hold at
// least two. A third entry would be accepted by checkAnnotation but left out of its message.
std::string either(const std::vector<std::string>& values) {
    return values[0] + " or " + values[1];
}

} // namespace

// Keeps references to the parsed document and the report, so both must outlive this object. The
// index of the math-content category is looked up once here, since checkMathElement and
// checkAnnotation both compare against it.
ElementRules::ElementRules(const Package& pkg, const Item& item, const ParsedDoc& parsed,
                           Report& report)
    : parsed_(parsed), file_(shownPath(pkg, item.path)), report_(report),
      mathContent_(markupSchema().category("math-content")) {
    xmlNodePtr root = parsed_.doc.root();
    svgDocument_ = isElement(root, kSvgNs, "svg");
    // Words that end in a colon are taken as the declared names: "a: uri1 b: uri2" puts a and b in
    // the set. A lone ":" is skipped because it would leave an empty name, and a missing attribute
    // yields no words.
    for (const std::string& word : spaceSeparated(attrNs(root, kOpsNs, "prefix").value_or(""))) {
        if (word.size() > 1 && word.back() == ':') {
            prefixes_.insert(word.substr(0, word.size() - 1));
        }
    }
}

void ElementRules::add(const Rule& rule, xmlNodePtr n, std::string message) {
    report_.add(rule, file_, lineOf(n), std::move(message));
}

// Tests one bit of the mask: category 3 asks whether (categories >> 3) & 1 is set. A negative
// index answers false before the shift, which would be undefined for it.
bool ElementRules::in(const MarkupElement& e, int category) const {
    return category >= 0 && ((e.categories >> category) & 1U) != 0;
}

// The path must not be empty, because its last entry is read at once as the current element.
void ElementRules::enter(const std::vector<const MarkupElement*>& path) {
    const MarkupElement& e = *path.back();
    checkLanguage(e.node);
    checkEpubType(e.node);
    checkSsml(path);
    switch (e.vocabulary) {
    case Vocabulary::Html:
        checkHtmlElement(e);
        break;
    case Vocabulary::Svg:
        checkSvgElement(path);
        break;
    case Vocabulary::MathMl:
        checkMathElement(path);
        break;
    case Vocabulary::Epub:
        // A trigger passes both checks: it is reported as deprecated, and its attributes are
        // examined as well.
        checkDeprecatedElement(file_, e.node, report_);
        checkTrigger(e);
        break;
    // These have no checks of their own here. They are listed instead of covered by a default
    // label so that a compiler can warn when Vocabulary gains a value this switch does not handle.
    case Vocabulary::Smil:
    case Vocabulary::Ncx:
    case Vocabulary::Foreign:
        break;
    }
}

// EPUB 3.3 6.2.3 and HTML 4.8.16: in SVG embedded in XHTML a foreignObject
// holds flow content, never a body of its own.
void ElementRules::checkSvgElement(const Path& path) {
    const MarkupElement& e = *path.back();
    // When the root itself is svg the picture stands alone, and the rule for SVG embedded in XHTML
    // does not apply.
    if (e.name != "foreignObject" || svgDocument_) {
        return;
    }
    for (xmlNodePtr c : childElements(e.node)) {
        if (isElement(c, kXhtmlNs, "body")) {
            add(rules::MarkupSvgForeignObject, c,
                "<body> inside an SVG foreignObject embedded in XHTML: there it holds flow "
                "content without a body of its own");
        }
    }
}

// Content MathML stands only inside an annotation-xml, itself checked against
// its encoding, or inside other Content MathML.
void ElementRules::checkMathElement(const Path& path) {
    const MarkupElement& e = *path.back();
    if (e.name == "annotation-xml") {
        checkAnnotation(e);
        return;
    }
    // A path of one entry is the root, which has no parent to judge by.
    if (!in(e, mathContent_) || path.size() < 2) {
        return;
    }
    const MarkupElement& parent = *path[path.size() - 2];
    // A parent that is itself Content MathML is accepted wherever it stands, so a misplaced tree
    // is reported once, at its outermost content element, and not again for the content elements
    // nested in it.
    bool inAnnotation = parent.vocabulary == Vocabulary::MathMl &&
                        (parent.name == "annotation-xml" || in(parent, mathContent_));
    if (!inAnnotation) {
        add(rules::MarkupMathmlContent, e.node,
            "<" + e.name +
                "> is Content MathML, which stands only inside an annotation-xml "
                "(encoding=\"MathML-Content\", name=\"contentequiv\") of a semantics element");
    }
}

void ElementRules::checkAnnotation(const MarkupElement& e) {
    std::optional<std::string> encoding = attr(e.node, "encoding");
    // False when the encoding attribute is absent. Surrounding space is ignored but case counts,
    // so "text/HTML" does not match "text/html".
    auto listed = [&](const std::vector<std::string>& values) {
        return encoding &&
               std::find(values.begin(), values.end(), trimmed(*encoding)) != values.end();
    };
    bool contentequiv = trimmed(attr(e.node, "name").value_or("")) == "contentequiv";
    for (xmlNodePtr c : childElements(e.node)) {
        std::string ns = nsOf(c);
        // Stays null for children outside MathML and for MathML names the schema does not know.
        // Neither content nor presentation rules then apply to them.
        const ElementRow* row =
            ns == kMathNs ? markupSchema().element(Vocabulary::MathMl, localName(c)) : nullptr;
        bool content = row && std::any_of(row->categories.begin(), row->categories.end(),
                                          [&](const auto& c) { return c.first == mathContent_; });
        const char* kind = nullptr;
        const std::vector<std::string>* needed = nullptr;
        // At most one branch fires for a child. An XHTML or SVG child with a fitting encoding
        // fails its own test and falls through, but the later branches need a MathML row and
        // cannot match it.
        if (ns == kXhtmlNs && !listed(kHtmlEncodings)) {
            kind = "XHTML";
            needed = &kHtmlEncodings;
        } else if (ns == kSvgNs && !listed(kSvgEncodings)) {
            kind = "SVG";
            needed = &kSvgEncodings;
        } else if (content && (!listed(kContentEncodings) || !contentequiv)) {
            kind = "Content MathML";
            // Presentation markup is the one kind accepted without an encoding attribute; for the
            // others a missing encoding counts as a wrong one.
            needed = &kContentEncodings;
        } else if (row && !content && encoding && !listed(kPresentationEncodings)) {
            kind = "presentation MathML";
            needed = &kPresentationEncodings;
        }
        if (!kind) {
            continue;
        }
        std::string message = "<annotation-xml";
        message += encoding ? " encoding=\"" + *encoding + "\"" : std::string();
        message += "> holds ";
        message += kind;
        message += " (<" + localName(c) + ">): its encoding must be " + either(*needed);
        // Compares the address of the list, not its contents. Content MathML alone also depends on
        // the name attribute, so the message states both demands whichever of them failed.
        message += needed == &kContentEncodings ? " and its name contentequiv" : "";
        add(rules::MarkupMathmlAnnotation, c, std::move(message));
    }
}

// EPUB Content Documents 3.0.1 2.7.1: a trigger names the event it waits
// for and the element that observes it.
void ElementRules::checkTrigger(const MarkupElement& e) {
    if (e.name != "trigger") {
        return;
    }
    for (const char* name : {"event", "observer"}) {
        std::optional<std::string> value = attrNs(e.node, kEventsNs, name);
        if (!value) {
            // Both attributes are tested in the events namespace, so a plain event or observer
            // attribute does not count. Each missing one gets its own report.
            add(rules::MarkupEpubTrigger, e.node,
                std::string("<epub:trigger> needs the attribute ev:") + name);
        } else if (std::string(name) == "observer" && !parsed_.ids.count(trimmed(*value))) {
            // The value is trimmed for the lookup but quoted as written. The event name itself is
            // not compared with anything.
            add(rules::MarkupEpubTrigger, e.node,
                "ev:observer=\"" + *value +
                    "\" names no element of this document: it names the id of the element "
                    "that observes the event");
        }
    }
}

// EPUB Content Documents 3.0.1 2.5.2: a pronunciation covers its element's
// text, so none is given again inside it.
void ElementRules::checkSsml(const Path& path) {
    if (!attrNs(path.back()->node, kSsmlNs, "ph")) {
        return;
    }
    // Runs from the root and stops before the last entry, which is the element itself. The first
    // hit is therefore the outermost ancestor with a pronunciation, and returning there keeps it
    // to one report per element.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (attrNs(path[i]->node, kSsmlNs, "ph")) {
            add(rules::MarkupSsml, path.back()->node,
                "ssml:ph on <" + path.back()->name + ">, inside <" + path[i]->name +
                    "> that already gives the pronunciation (ssml:ph on line " +
                    std::to_string(lineOf(path[i]->node)) + ")");
            return;
        }
    }
}

void ElementRules::checkHtmlElement(const MarkupElement& e) {
    // HTML asks for a title; the validators of EPUB only warn without one.
    if (e.name == "head") {
        auto children = childElements(e.node);
        if (std::none_of(children.begin(), children.end(),
                         [](xmlNodePtr c) { return isElement(c, kXhtmlNs, "title"); })) {
            add(rules::MarkupTitleMissing, e.node, "<head> holds no <title>; give the page one");
        }
    }
    // A title of nothing but white space counts as empty.
    if (e.name == "title" && trimmed(textOf(e.node)).empty()) {
        add(rules::MarkupTitleEmpty, e.node, "<title> is empty; give the document a title");
    }
    if (e.name == "link" && hasToken(asciiLower(attr(e.node, "rel").value_or("")), "stylesheet") &&
        attr(e.node, "href").value_or("").find('#') != std::string::npos) {
        // The dereference of href is sound because a '#' was just found in its value, so the
        // attribute exists.
        add(rules::MarkupStylesheetFragment, e.node,
            "a style sheet link names a whole file; \"" + *attr(e.node, "href") +
                "\" has a fragment");
    }
    // An alternative style sheet is offered by its name (HTML 4.6.7.14).
    std::string rel = asciiLower(attr(e.node, "rel").value_or(""));
    // Both words must be present as whole tokens, in any order or case. A blank title is treated
    // like a missing one.
    if (e.name == "link" && hasToken(rel, "stylesheet") && hasToken(rel, "alternate") &&
        trimmed(attr(e.node, "title").value_or("")).empty()) {
        add(rules::MarkupAlternateStylesheetTitle, e.node,
            "<link rel=\"" + rel + "\"> has no title, by which a reader would choose it");
    }
}

void ElementRules::checkLanguage(xmlNodePtr n) {
    auto lang = attr(n, "lang");
    auto xmlLang = attrNs(n, kXmlNs, "lang");
    // Compared only when both are given, without regard to case or outer space: "en-GB" agrees
    // with "EN-gb", but "en" does not agree with "en-GB".
    if (lang && xmlLang && asciiLower(trimmed(*lang)) != asciiLower(trimmed(*xmlLang))) {
        add(rules::MarkupLang, n,
            "lang=\"" + *lang + "\" and xml:lang=\"" + *xmlLang + "\" must name the same language");
    }
}

void ElementRules::checkEpubType(xmlNodePtr n) {
    auto type = attrNs(n, kOpsNs, "type");
    if (!type) {
        return;
    }
    for (const std::string& word : spaceSeparated(*type)) {
        size_t colon = word.find(':');
        std::string prefix = colon == std::string::npos ? "" : word.substr(0, colon);
        // The insert stands last so that only prefixes neither declared nor reserved enter the
        // set. It succeeds the first time alone, so a prefix used on fifty elements is reported
        // once, at its first use. A word without a colon has an empty prefix and is passed over.
        if (!prefix.empty() && !prefixes_.count(prefix) && !isReservedPrefix(prefix) &&
            reportedPrefixes_.insert(prefix).second) {
            std::string msg = "epub:type \"" + word;
            msg += "\" uses the prefix \"" + prefix;
            msg += "\", which the document's epub:prefix does not declare";
            add(rules::MarkupEpubTypePrefix, n, std::move(msg));
        }
    }
}

} // namespace pagrin
