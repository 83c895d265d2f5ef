#include "checks/markup/element_rules.h"

#include "base/paths.h"
#include "base/registry.h"
#include "base/text.h"
#include "checks/markup/markup.h"

#include <algorithm>

namespace pagrin {

ElementRules::ElementRules(const Package& pkg, const Item& item, const ParsedDoc& parsed,
                           Report& report)
    : parsed_(parsed), file_(shownPath(pkg, item.path)), report_(report) {
    xmlNodePtr root = parsed_.doc.root();
    for (const std::string& word : spaceSeparated(attrNs(root, kOpsNs, "prefix").value_or(""))) {
        if (word.size() > 1 && word.back() == ':') {
            prefixes_.insert(word.substr(0, word.size() - 1));
        }
    }
}

void ElementRules::add(const Rule& rule, xmlNodePtr n, std::string message) {
    report_.add(rule, file_, lineOf(n), std::move(message));
}

void ElementRules::enter(const std::vector<const MarkupElement*>& path) {
    const MarkupElement& e = *path.back();
    checkLanguage(e.node);
    checkEpubType(e.node);
    if (e.vocabulary == Vocabulary::Html) {
        checkHtmlElement(e);
    } else if (e.vocabulary == Vocabulary::Epub) {
        checkDeprecatedElement(file_, e.node, report_);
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
    if (e.name == "title" && trimmed(textOf(e.node)).empty()) {
        add(rules::MarkupTitleEmpty, e.node, "<title> is empty; give the document a title");
    }
    if (e.name == "link" && hasToken(asciiLower(attr(e.node, "rel").value_or("")), "stylesheet") &&
        attr(e.node, "href").value_or("").find('#') != std::string::npos) {
        add(rules::MarkupStylesheetFragment, e.node,
            "a style sheet link names a whole file; \"" + *attr(e.node, "href") +
                "\" has a fragment");
    }
}

void ElementRules::checkLanguage(xmlNodePtr n) {
    auto lang = attr(n, "lang");
    auto xmlLang = attrNs(n, kXmlNs, "lang");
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
