/*
 * Judges the size that each fixed-layout page states for itself. checkLayout goes through the item
 * indexes in pkg.fixedLayout, finds the parsed document of each and hands its root to
 * checkViewport for XHTML or to checkSvgPage for SVG. checkViewport splits the content of the
 * viewport meta with viewportProperties and tests the width and height found there with
 * isPositiveNumber. No state is kept between pages; findings go straight to the report.
 */
#include "checks/layout/layout.h"

#include "base/registry.h"
#include "base/text.h"

#include <cctype>
#include <map>
#include <set>

namespace pagrin {

namespace {

// Takes digits with one dot at most and needs some digit other than 0: "600" and "0.5" pass, while
// "0.0", "." and an empty value do not. A sign or a unit, as in "600px", fails at once.
bool isPositiveNumber(const std::string& v) {
    size_t digits = 0, dots = 0;
    for (char c : v) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else if (c == '.') {
            ++dots;
        } else {
            return false;
        }
    }
    return digits > 0 && dots <= 1 && v.find_first_not_of("0.") != std::string::npos;
}

// "width=600, height=800": name=value pairs separated by commas, semicolons
// or blanks; a name without '=' keeps an empty value.
std::map<std::string, std::string> viewportProperties(const std::string& content,
                                                      std::set<std::string>& repeated) {
    std::map<std::string, std::string> out;
    size_t i = 0;
    auto isSep = [](char c) {
        return c == ',' || c == ';' || std::isspace(static_cast<unsigned char>(c));
    };
    // Each pass moves forward: what follows the separators is a name or an '=', and the '=' is
    // stepped over even when no name came before it.
    while (i < content.size()) {
        while (i < content.size() && isSep(content[i])) {
            ++i;
        }
        size_t start = i;
        while (i < content.size() && !isSep(content[i]) && content[i] != '=') {
            ++i;
        }
        std::string name = content.substr(start, i - start);
        // Blanks also separate pairs, so they are skipped here to let "width = 600" read as one
        // pair. "width 600" gives two names, each with an empty value.
        while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i]))) {
            ++i;
        }
        std::string value;
        if (i < content.size() && content[i] == '=') {
            ++i;
            while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i]))) {
                ++i;
            }
            start = i;
            while (i < content.size() && !isSep(content[i])) {
                ++i;
            }
            value = content.substr(start, i - start);
        }
        if (!name.empty()) {
            name = asciiLower(std::move(name));
            // Names are compared in lower case and emplace keeps the first value: "width=600,
            // Width=700" leaves 600 in the map and puts width in repeated.
            if (!out.emplace(name, value).second) {
                repeated.insert(name);
            }
        }
    }
    return out;
}

void checkViewport(const Package& pkg, const Item& item, xmlNodePtr root, Report& report) {
    xmlNodePtr head = nullptr;
    for (xmlNodePtr n : childElements(root)) {
        head = isElement(n, kXhtmlNs, "head") ? n : head;
    }
    xmlNodePtr meta = nullptr;
    for (xmlNodePtr n : childElements(head)) {
        if (!meta && isElement(n, kXhtmlNs, "meta") &&
            trimmed(attr(n, "name").value_or("")) == "viewport") {
            meta = n;
        }
    }
    std::string file = shownPath(pkg, item.path);
    // One finding stands for both dimensions here, since there is no content to read them from.
    if (!meta) {
        report.add(rules::LayoutViewport, file, lineOf(head ? head : root),
                   "a fixed-layout page needs <meta name=\"viewport\" content=\"width=..., "
                   "height=...\"> in its head");
        return;
    }
    std::set<std::string> repeated;
    auto props = viewportProperties(attr(meta, "content").value_or(""), repeated);
    const std::pair<const char*, const char*> kDimensions[] = {{"width", "device-width"},
                                                               {"height", "device-height"}};
    // A dimension gets one finding at most: a repeated one is reported for that alone and its
    // value is not judged. The keyword must match its own dimension, so width=device-height fails.
    for (const auto& [name, keyword] : kDimensions) {
        auto it = props.find(name);
        if (it == props.end()) {
            report.add(rules::LayoutViewport, file, lineOf(meta),
                       std::string("the viewport of a fixed-layout page must give its ") + name);
        } else if (repeated.count(name)) {
            report.add(rules::LayoutViewport, file, lineOf(meta),
                       std::string("the viewport gives its ") + name + " more than once");
        } else if (it->second != keyword && !isPositiveNumber(it->second)) {
            report.add(rules::LayoutViewport, file, lineOf(meta),
                       std::string("the viewport ") + name + " \"" + it->second +
                           "\" must be a positive number of pixels or " + keyword);
        }
    }
}

void checkSvgPage(const Package& pkg, const Item& item, xmlNodePtr root, Report& report) {
    if (isElement(root, kSvgNs, "svg") && !attr(root, "viewBox")) {
        report.add(rules::LayoutSvgViewBox, shownPath(pkg, item.path), lineOf(root),
                   "a fixed-layout SVG page needs a viewBox on its <svg> element");
    }
}

} // namespace

void checkLayout(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    for (size_t index : pkg.fixedLayout) {
        auto it = pub.docs.find(index);
        // Without a parsed document there is no root to look at, so the item is passed over.
        if (it == pub.docs.end()) {
            continue;
        }
        const Item& item = pkg.items[index];
        if (item.mediaType == "application/xhtml+xml") {
            checkViewport(pkg, item, it->second.doc.root(), report);
        } else if (item.mediaType == "image/svg+xml") {
            checkSvgPage(pkg, item, it->second.doc.root(), report);
        }
    }
}

} // namespace pagrin
