#include "checks/readingorder/readingorder.h"

#include "base/registry.h"

#include <algorithm>
#include <map>
#include <set>

namespace pagrin {

namespace {

// The href of an element the reader follows when activated, if it is one.
std::optional<std::string> hyperlinkOf(xmlNodePtr n) {
    std::string ns = nsOf(n);
    std::string name = localName(n);
    if (ns == kXhtmlNs && (name == "a" || name == "area")) {
        return attr(n, "href");
    }
    if (ns == kSvgNs && name == "a") {
        auto v = attrNs(n, kXlinkNs, "href");
        return v ? v : attr(n, "href");
    }
    return std::nullopt;
}

bool isTextDocument(const Item& item) {
    return item.mediaType == "application/xhtml+xml" || item.mediaType == "image/svg+xml";
}

class ReadingOrder {
public:
    ReadingOrder(const Package& pkg, Report& report) : pkg_(pkg), report_(report) {
        inSpine_.insert(pkg.spine.begin(), pkg.spine.end());
    }
    void checkLink(size_t from, xmlNodePtr n, const std::string& href);
    void checkNonLinear();

private:
    const Package& pkg_;
    Report& report_;
    std::set<size_t> inSpine_;
    std::set<size_t> reached_;
};

void ReadingOrder::checkLink(size_t from, xmlNodePtr n, const std::string& href) {
    const Item& source = pkg_.items[from];
    Ref ref = resolveRef(folderOf(source.path), href);
    if (ref.kind != RefKind::Local || ref.path == source.path) {
        return;
    }
    auto target = pkg_.byPath.find(ref.path);
    if (target == pkg_.byPath.end()) {
        return; // a missing file is reported with the references
    }
    reached_.insert(target->second);
    const Item& to = pkg_.items[target->second];
    std::string where = "<" + localName(n) + "> link \"" + href + "\"";
    if (!reachesContentDocument(pkg_, target->second)) {
        report_.add(rules::OrderLinkType, shownPath(pkg_, source.path), lineOf(n),
                    where + " leads to a " + to.mediaType +
                        " file; links may only lead to XHTML or SVG documents (or to an item "
                        "with a fallback to one)");
    } else if (!inSpine_.count(target->second)) {
        report_.add(rules::OrderNotInSpine, shownPath(pkg_, source.path), lineOf(n),
                    where + " leads to \"" + to.path +
                        "\", which is not in the spine; add it (linear=\"no\" if it is only "
                        "reached by links)");
    }
}

void ReadingOrder::checkNonLinear() {
    // A script may open a non-linear document (a pop-up answer, a quiz
    // result), so where scripts run, no link to it proves nothing.
    bool scripted = std::any_of(pkg_.items.begin(), pkg_.items.end(), [](const Item& item) {
        return hasToken(item.properties, "scripted");
    });
    for (const auto& [index, line] : pkg_.nonLinear) {
        if (reached_.count(index)) {
            continue;
        }
        std::string msg = "itemref \"" + pkg_.items[index].id +
                          "\" is linear=\"no\" but no link leads to it, so readers could never "
                          "show it";
        if (scripted) {
            report_.add(rules::OrderNonLinearScripted, pkg_.argPath, line,
                        msg + " (unless a script opens it)");
        } else {
            report_.add(rules::OrderNonLinearUnreached, pkg_.argPath, line, msg);
        }
    }
}

} // namespace

void checkReadingOrder(const Package& pkg, const ParsedDocs& docs, Report& report) {
    ReadingOrder order(pkg, report);
    for (const auto& entry : docs) {
        size_t from = entry.first;
        if (!isTextDocument(pkg.items[from])) {
            continue;
        }
        forEachElement(entry.second.doc.root(), [&](xmlNodePtr n) {
            if (auto href = hyperlinkOf(n)) {
                order.checkLink(from, n, *href);
            }
        });
    }
    order.checkNonLinear();
}

} // namespace pagrin
