#include "checks/markup/markup.h"
#include "load/doctypes.h"
#include "model/package.h"
#include "base/registry.h"
#include "base/text.h"

#include <algorithm>
#include <map>
#include <set>

namespace pagrin {

namespace {

// Every HTML element, with the attributes it takes besides the global ones.
const std::map<std::string, std::string> kElements = {
    {"a", "href target download ping rel hreflang type referrerpolicy media"},
    {"abbr", ""},
    {"address", ""},
    {"area", "alt coords shape href target download ping rel referrerpolicy hreflang type media"},
    {"article", ""},
    {"aside", ""},
    {"audio", "src crossorigin preload autoplay loop muted controls mediagroup"},
    {"b", ""},
    {"base", "href target"},
    {"bdi", ""},
    {"bdo", ""},
    {"blockquote", "cite"},
    {"body", ""},
    {"br", ""},
    {"button", "disabled form formaction formenctype formmethod formnovalidate formtarget name "
               "popovertarget popovertargetaction type value"},
    {"canvas", "width height"},
    {"caption", ""},
    {"cite", ""},
    {"code", ""},
    {"col", "span"},
    {"colgroup", "span"},
    {"data", "value"},
    {"datalist", ""},
    {"dd", ""},
    {"del", "cite datetime"},
    {"details", "open name"},
    {"dfn", ""},
    {"dialog", "open"},
    {"div", ""},
    {"dl", ""},
    {"dt", ""},
    {"em", ""},
    {"embed", "*"},
    {"fieldset", "disabled form name"},
    {"figcaption", ""},
    {"figure", ""},
    {"footer", ""},
    {"form", "accept-charset action autocomplete enctype method name novalidate target rel"},
    {"h1", ""},
    {"h2", ""},
    {"h3", ""},
    {"h4", ""},
    {"h5", ""},
    {"h6", ""},
    {"head", ""},
    {"header", ""},
    {"hgroup", ""},
    {"hr", ""},
    {"html", "manifest version"},
    {"i", ""},
    {"iframe", "src srcdoc name sandbox allow allowfullscreen width height referrerpolicy "
               "loading"},
    {"img", "alt src srcset sizes crossorigin usemap ismap width height referrerpolicy decoding "
            "loading fetchpriority"},
    {"input", "accept alt autocomplete checked dirname disabled form formaction formenctype "
              "formmethod formnovalidate formtarget height list max maxlength min minlength "
              "multiple name pattern placeholder popovertarget popovertargetaction readonly "
              "required size src step type value width"},
    {"ins", "cite datetime"},
    {"kbd", ""},
    {"label", "for form"},
    {"legend", ""},
    {"li", "value"},
    {"link", "href crossorigin rel media integrity hreflang type referrerpolicy sizes "
             "imagesrcset imagesizes as blocking color disabled fetchpriority"},
    {"main", ""},
    {"map", "name"},
    {"mark", ""},
    {"menu", ""},
    {"meta", "name http-equiv content charset media"},
    {"meter", "value min max low high optimum form"},
    {"nav", ""},
    {"noscript", ""},
    {"object", "data type name form width height usemap typemustmatch"},
    {"ol", "reversed start type"},
    {"optgroup", "disabled label"},
    {"option", "disabled label selected value"},
    {"output", "for form name"},
    {"p", ""},
    {"param", "name value"},
    {"picture", ""},
    {"pre", ""},
    {"progress", "value max"},
    {"q", "cite"},
    {"rb", ""},
    {"rp", ""},
    {"rt", ""},
    {"rtc", ""},
    {"ruby", ""},
    {"s", ""},
    {"samp", ""},
    {"script", "src type nomodule async defer crossorigin integrity referrerpolicy blocking "
               "fetchpriority charset"},
    {"search", ""},
    {"section", ""},
    {"select", "autocomplete disabled form multiple name required size"},
    {"slot", "name"},
    {"small", ""},
    {"source", "type media src srcset sizes width height"},
    {"span", ""},
    {"strong", ""},
    {"style", "media blocking type scoped"},
    {"sub", ""},
    {"summary", ""},
    {"sup", ""},
    {"table", "border"},
    {"tbody", ""},
    {"td", "colspan rowspan headers"},
    {"template", "shadowrootmode shadowrootdelegatesfocus shadowrootclonable"},
    {"textarea", "autocomplete cols dirname disabled form maxlength minlength name placeholder "
                 "readonly required rows wrap"},
    {"tfoot", ""},
    {"th", "colspan rowspan headers scope abbr"},
    {"thead", ""},
    {"time", "datetime"},
    {"title", ""},
    {"tr", ""},
    {"track", "default kind label src srclang"},
    {"u", ""},
    {"ul", ""},
    {"var", ""},
    {"video", "src crossorigin poster preload autoplay playsinline loop muted controls width "
              "height mediagroup"},
    {"wbr", ""},
};

// Attributes any element takes: HTML's global ones, microdata and RDFa.
const std::set<std::string> kGlobal = {
    "accesskey",    "autocapitalize",
    "autocorrect",  "autofocus",
    "class",        "contenteditable",
    "dir",          "draggable",
    "enterkeyhint", "hidden",
    "id",           "inert",
    "inputmode",    "is",
    "itemid",       "itemprop",
    "itemref",      "itemscope",
    "itemtype",     "lang",
    "nonce",        "popover",
    "spellcheck",   "style",
    "tabindex",     "title",
    "translate",    "writingsuggestions",
    "role",         "about",
    "content",      "datatype",
    "inlist",       "prefix",
    "property",     "rel",
    "resource",     "rev",
    "typeof",       "vocab",
};

// Elements that may not stand inside another of the kinds listed.
const std::pair<const char*, const char*> kNoNesting[] = {
    {"dfn", "dfn"},           {"a", "a"},
    {"a", "button"},          {"button", "a"},
    {"button", "button"},     {"form", "form"},
    {"label", "label"},       {"header", "header"},
    {"footer", "footer"},     {"header", "footer"},
    {"footer", "header"},     {"address", "address"},
    {"header", "address"},    {"footer", "address"},
    {"progress", "progress"}, {"meter", "meter"},
    {"audio", "audio"},       {"video", "video"},
    {"audio", "video"},       {"video", "audio"},
    {"noscript", "noscript"},
};

// Elements that only stand directly inside one of the parents listed.
const std::map<std::string, std::string> kParents = {
    {"li", "ol ul menu"},
    {"dt", "dl div"},
    {"dd", "dl div"},
    {"tr", "table thead tbody tfoot"},
    {"td", "tr"},
    {"th", "tr"},
    {"thead", "table"},
    {"tbody", "table"},
    {"tfoot", "table"},
    {"caption", "table"},
    {"colgroup", "table"},
    {"col", "colgroup table"},
    {"option", "select datalist optgroup"},
    {"optgroup", "select"},
    {"legend", "fieldset"},
    {"figcaption", "figure"},
    {"summary", "details"},
    {"track", "audio video"},
    {"param", "object"},
    {"rt", "ruby rtc"},
    {"rp", "ruby rtc"},
    {"rb", "ruby"},
    {"rtc", "ruby"},
    {"head", "html"},
    {"body", "html"},
    {"title", "head"},
    {"base", "head"},
    {"style", "head noscript"},
};

// Attributes whose value names ids of the same document.
const std::set<std::string> kIdRefs = {
    "for",
    "headers",
    "list",
    "form",
    "aria-labelledby",
    "aria-describedby",
    "aria-controls",
    "aria-owns",
    "aria-flowto",
    "aria-activedescendant",
    "aria-details",
    "aria-errormessage",
};

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

class Markup {
public:
    Markup(const Package& pkg, const Item& item, const ParsedDoc& parsed, Report& report)
        : parsed_(parsed), file_(shownPath(pkg, item.path)), report_(report) {}
    void run();

private:
    void add(const Rule& rule, xmlNodePtr n, std::string msg) {
        report_.add(rule, file_, lineOf(n), std::move(msg));
    }
    void walk(xmlNodePtr n);
    void checkHtmlElement(xmlNodePtr n, const std::string& name);
    void checkPlace(xmlNodePtr n, const std::string& name);
    void checkRoot(xmlNodePtr root);
    void checkEncodingDeclarations(xmlNodePtr head);
    void checkAttributeValue(xmlNodePtr n, const std::string& attribute, const std::string& value);
    void checkAttributes(xmlNodePtr n, const std::string& name);
    void checkIdRefs(xmlNodePtr n, const std::string& attribute, const std::string& value);
    void checkLanguage(xmlNodePtr n);
    void checkEpubType(xmlNodePtr n);

    const ParsedDoc& parsed_;
    std::string file_;
    Report& report_;
    std::map<std::string, int> open_; // HTML elements enclosing the current one
    std::set<std::string> prefixes_;
    std::set<std::string> reportedPrefixes_;
    std::set<std::string> maps_; // names of the document's <map> elements
};

void Markup::run() {
    xmlNodePtr root = parsed_.doc.root();
    for (const std::string& word : spaceSeparated(attrNs(root, kOpsNs, "prefix").value_or(""))) {
        if (word.size() > 1 && word.back() == ':') {
            prefixes_.insert(word.substr(0, word.size() - 1));
        }
    }
    forEachElement(root, [&](xmlNodePtr n) {
        if (isElement(n, kXhtmlNs, "map")) {
            maps_.insert(trimmed(attr(n, "name").value_or("")));
        }
    });
    checkRoot(root);
    walk(root);
}

void Markup::checkRoot(xmlNodePtr root) {
    if (nsOf(root) != kXhtmlNs) {
        return; // an SVG page
    }
    if (localName(root) != "html") {
        add(rules::MarkupHtmlRoot, root,
            "an XHTML document's root element must be <html>, not <" + localName(root) + ">");
        return;
    }
    std::vector<xmlNodePtr> parts = childElements(root);
    if (parts.size() != 2 || !isElement(parts[0], kXhtmlNs, "head") ||
        !isElement(parts[1], kXhtmlNs, "body")) {
        add(rules::MarkupHtmlRoot, root, "<html> holds a <head> and then a <body>, nothing else");
    }
    for (xmlNodePtr head : parts) {
        if (!isElement(head, kXhtmlNs, "head")) {
            continue;
        }
        checkEncodingDeclarations(head);
    }
}

// A page says its encoding at most once, by <meta charset> or by the
// http-equiv pragma, and only as UTF-8.
void Markup::checkEncodingDeclarations(xmlNodePtr head) {
    xmlNodePtr first = nullptr;
    for (xmlNodePtr meta : childElements(head)) {
        if (!isElement(meta, kXhtmlNs, "meta")) {
            continue;
        }
        auto charset = attr(meta, "charset");
        auto pragma = attr(meta, "http-equiv");
        bool contentType = pragma && asciiLower(trimmed(*pragma)) == "content-type";
        if (!charset && !contentType) {
            continue;
        }
        if (charset && asciiLower(trimmed(*charset)) != "utf-8") {
            add(rules::MarkupMetaCharset, meta,
                "<meta charset=\"" + *charset + "\">: XHTML documents of a book are UTF-8");
        }
        std::string content = asciiLower(trimmed(attr(meta, "content").value_or("")));
        size_t semicolon = content.find(';');
        if (contentType &&
            (semicolon == std::string::npos || content.substr(0, semicolon) != "text/html" ||
             trimmed(content.substr(semicolon + 1)) != "charset=utf-8")) {
            add(rules::MarkupMetaCharset, meta,
                "<meta http-equiv=\"" + *pragma + "\" content=\"" +
                    attr(meta, "content").value_or("") +
                    "\">: the content must be \"text/html; charset=utf-8\"");
        }
        if (first) {
            add(rules::MarkupMetaCharset, meta,
                "a second declaration of the encoding; line " + std::to_string(lineOf(first)) +
                    " already declares it");
        }
        first = first ? first : meta;
    }
}

void Markup::checkPlace(xmlNodePtr n, const std::string& name) {
    auto rule = kParents.find(name);
    xmlNodePtr parent = n->parent;
    if (rule == kParents.end() || !parent || parent->type != XML_ELEMENT_NODE) {
        return;
    }
    if (nsOf(parent) != kXhtmlNs || !hasToken(rule->second, localName(parent))) {
        add(rules::MarkupParent, n,
            "<" + name + "> must stand directly inside <" + rule->second + ">, not <" +
                localName(parent) + ">");
    }
}

void Markup::walk(xmlNodePtr n) {
    if (!n || n->type != XML_ELEMENT_NODE) {
        return;
    }
    std::string ns = nsOf(n);
    std::string name = localName(n);
    checkLanguage(n);
    checkEpubType(n);
    bool html = ns == kXhtmlNs;
    if (html) {
        checkHtmlElement(n, name);
        ++open_[name];
    } else {
        checkDeprecatedElement(file_, n, report_);
    }
    for (xmlNodePtr c = n->children; c; c = c->next) {
        walk(c);
    }
    if (html) {
        --open_[name];
    }
}

void Markup::checkHtmlElement(xmlNodePtr n, const std::string& name) {
    if (!kElements.count(name)) {
        add(rules::MarkupElementUnknown, n, "<" + name + "> is not an HTML element");
        return;
    }
    for (const auto& [inner, outer] : kNoNesting) {
        if (name == inner && open_[outer] > 0) {
            add(rules::MarkupNesting, n,
                "<" + name + "> may not stand inside <" + std::string(outer) + ">");
        }
    }
    checkPlace(n, name);
    if (name == "area" && open_["map"] == 0) {
        add(rules::MarkupParent, n, "<area> must stand inside a <map>");
    }
    if (name == "img" && attr(n, "ismap") && open_["a"] == 0) {
        add(rules::MarkupParent, n, "<img ismap> must stand inside a link");
    }
    if (name == "title" && trimmed(textOf(n)).empty()) {
        add(rules::MarkupTitleEmpty, n, "<title> is empty; give the document a title");
    }
    if (name == "bdo" && !attr(n, "dir")) {
        add(rules::MarkupRequiredAttribute, n, "<bdo> needs a dir attribute");
    }
    if (name == "img" && !attr(n, "src")) {
        add(rules::MarkupRequiredAttribute, n, "<img> needs a src attribute");
    }
    if (name == "link" && hasToken(asciiLower(attr(n, "rel").value_or("")), "stylesheet") &&
        attr(n, "href").value_or("").find('#') != std::string::npos) {
        add(rules::MarkupStylesheetFragment, n,
            "a style sheet link names a whole file; \"" + *attr(n, "href") + "\" has a fragment");
    }
    checkAttributes(n, name);
}

void Markup::checkAttributes(xmlNodePtr n, const std::string& name) {
    const std::string& own = kElements.at(name);
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
        if (a->ns) {
            continue; // xml:lang, epub:type and the like are checked on their own
        }
        std::string attribute = reinterpret_cast<const char*>(a->name);
        xmlChar* raw = xmlNodeListGetString(n->doc, a->children, 1);
        std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
        xmlFree(raw);
        checkAttributeValue(n, attribute, value);
        if (kIdRefs.count(attribute) &&
            (attribute != "for" || name == "label" || name == "output")) {
            checkIdRefs(n, attribute, value);
        }
        bool allowed = own == "*" || kGlobal.count(attribute) || startsWith(attribute, "data-") ||
                       startsWith(attribute, "aria-") || startsWith(attribute, "on") ||
                       hasToken(own, attribute);
        if (!allowed) {
            std::string msg = "<" + name + "> does not take the attribute ";
            msg += attribute;
            add(rules::MarkupAttributeUnknown, n, std::move(msg));
        }
    }
}

void Markup::checkAttributeValue(xmlNodePtr n, const std::string& attribute,
                                 const std::string& value) {
    if (attribute == "id" &&
        (value.empty() || value.find_first_of(" \t\r\n") != std::string::npos)) {
        add(rules::MarkupId, n, "id=\"" + value + "\" must be one word, without blanks");
    } else if (startsWith(attribute, "data-")) {
        std::string rest = attribute.substr(5);
        bool upper =
            std::any_of(rest.begin(), rest.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (rest.empty() || upper || !isNcName(rest)) {
            add(rules::MarkupDataAttribute, n,
                "\"" + attribute +
                    "\" is no custom data attribute: a name follows data-, "
                    "in lower case, without colons");
        }
    } else if (attribute == "usemap") {
        std::string target = trimmed(value);
        if (target.size() < 2 || target[0] != '#' || !maps_.count(target.substr(1))) {
            add(rules::MarkupUsemap, n,
                "usemap=\"" + value + "\" must be '#' and the name of a <map> of this document");
        }
    } else if (attribute == "dir") {
        std::string v = asciiLower(trimmed(value));
        if (v != "ltr" && v != "rtl" && v != "auto") {
            add(rules::MarkupDir, n, "dir=\"" + value + "\" must be ltr, rtl or auto");
        }
    }
}

void Markup::checkIdRefs(xmlNodePtr n, const std::string& attribute, const std::string& value) {
    for (const std::string& word : spaceSeparated(value)) {
        if (!parsed_.ids.count(word)) {
            std::string msg = attribute;
            msg += "=\"" + trimmed(value) + "\" names \"" + word;
            msg += "\", but no element of this document has that id";
            add(rules::MarkupIdref, n, std::move(msg));
        }
    }
}

void Markup::checkLanguage(xmlNodePtr n) {
    auto lang = attr(n, "lang");
    auto xmlLang = attrNs(n, kXmlNs, "lang");
    if (lang && xmlLang && asciiLower(trimmed(*lang)) != asciiLower(trimmed(*xmlLang))) {
        add(rules::MarkupLang, n,
            "lang=\"" + *lang + "\" and xml:lang=\"" + *xmlLang + "\" must name the same language");
    }
}

void Markup::checkEpubType(xmlNodePtr n) {
    auto type = attrNs(n, kOpsNs, "type");
    if (!type) {
        return;
    }
    for (const std::string& word : spaceSeparated(*type)) {
        size_t colon = word.find(':');
        std::string prefix = colon == std::string::npos ? "" : word.substr(0, colon);
        if (!prefix.empty() && !prefixes_.count(prefix) && !isReservedPrefix(prefix) &&
            reportedPrefixes_.insert(prefix).second) {
            std::string msg = "epub:type \"" + word;
            msg += "\" uses the prefix \"" + prefix;
            msg += "\", which the document's epub:prefix does not declare";
            add(rules::MarkupEpubTypePrefix, n, std::move(msg));
        }
    }
}

} // namespace

void checkDeprecatedElement(const std::string& file, xmlNodePtr n, Report& report) {
    std::string name = localName(n);
    if (nsOf(n) == kOpsNs && (name == "switch" || name == "trigger")) {
        report.add(rules::MarkupDeprecated, file, lineOf(n),
                   "epub:" + name + " is deprecated; readers may ignore it");
    }
}

void checkMarkup(const Package& pkg, const ParsedDocs& docs, Report& report) {
    for (const auto& [index, parsed] : docs) {
        const Item& item = pkg.items[index];
        if (item.mediaType == "application/xhtml+xml" || item.mediaType == "image/svg+xml") {
            Markup(pkg, item, parsed, report).run();
        }
    }
    checkDoctypes(pkg, report);
}

} // namespace pagrin
