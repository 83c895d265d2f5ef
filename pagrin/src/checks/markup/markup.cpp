/*
 * Checks the XHTML and SVG documents of a publication, first as whole pages and then element by
 * element. checkMarkup selects them by media type and builds a short-lived Markup for each, whose
 * run looks at the root and the encoding declarations before handing the document to
 * checkContentModel. checkDeprecatedElement keeps no state and takes the file name from its
 * caller, so that any walk can use it.
 */
#include "checks/markup/markup.h"
#include "checks/markup/content_model.h"
#include "model/package.h"
#include "base/registry.h"
#include "base/text.h"

namespace pagrin {

namespace {

// The checks of a page as a whole; the walk of content_model.cpp checks its elements.
class Markup {
public:
    // Holds references to its arguments and copies only the shown path, so it must not outlive
    // them; checkMarkup uses it as a temporary.
    Markup(const Package& pkg, const Item& item, const ParsedDoc& parsed, Report& report)
        : pkg_(pkg), item_(item), parsed_(parsed), file_(shownPath(pkg, item.path)),
          report_(report) {}
    void run();

private:
    void add(const Rule& rule, xmlNodePtr n, std::string msg) {
        report_.add(rule, file_, lineOf(n), std::move(msg));
    }
    void checkRoot(xmlNodePtr root);
    void checkEncodingDeclarations(xmlNodePtr head);

    const Package& pkg_;
    const Item& item_;
    const ParsedDoc& parsed_;
    std::string file_;
    Report& report_;
};

void Markup::run() {
    checkRoot(parsed_.doc.root());
    // Runs even after a wrong root was reported, so one mistake at the top does not hide those
    // below.
    checkContentModel(pkg_, item_, parsed_, report_);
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
    for (xmlNodePtr head : childElements(root)) {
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
        // Case and outer space are forgiven: " UTF-8 " passes, while "utf8" does not.
        if (charset && asciiLower(trimmed(*charset)) != "utf-8") {
            add(rules::MarkupMetaCharset, meta,
                "<meta charset=\"" + *charset + "\">: XHTML documents of a book are UTF-8");
        }
        std::string content = asciiLower(trimmed(attr(meta, "content").value_or("")));
        size_t semicolon = content.find(';');
        // For "Text/HTML; Charset=UTF-8" the lowered text splits at position 9 into "text/html"
        // and "charset=utf-8", and passes. Space after the semicolon is trimmed, but space before
        // it is not.
        if (contentType &&
            (semicolon == std::string::npos || content.substr(0, semicolon) != "text/html" ||
             trimmed(content.substr(semicolon + 1)) != "charset=utf-8")) {
            add(rules::MarkupMetaCharset, meta,
                "<meta http-equiv=\"" + *pragma + "\" content=\"" +
                    attr(meta, "content").value_or("") +
                    "\">: the content must be \"text/html; charset=utf-8\"");
        }
        // Declarations with a wrong value count too, while one <meta> carrying both attributes
        // counts once. Later ones all refer back to the first.
        if (first) {
            add(rules::MarkupMetaCharset, meta,
                "a second declaration of the encoding; line " + std::to_string(lineOf(first)) +
                    " already declares it");
        }
        first = first ? first : meta;
    }
}

} // namespace

void checkDeprecatedElement(const std::string& file, xmlNodePtr n, Report& report) {
    std::string name = localName(n);
    // The namespace test matters because SVG has a switch element of its own, which is not
    // deprecated.
    if (nsOf(n) == kOpsNs && (name == "switch" || name == "trigger")) {
        report.add(rules::MarkupDeprecated, file, lineOf(n),
                   "epub:" + name + " is deprecated; readers may ignore it");
    }
}

void checkMarkup(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    for (const auto& [index, parsed] : pub.docs) {
        // The key of a parsed document is the index of its manifest item.
        const Item& item = pkg.items[index];
        if (item.mediaType == "application/xhtml+xml" || item.mediaType == "image/svg+xml") {
            Markup(pkg, item, parsed, report).run();
        }
    }
}

} // namespace pagrin
