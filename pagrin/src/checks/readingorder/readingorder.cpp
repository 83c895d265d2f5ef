/*
 * Checks where the hyperlinks of the XHTML and SVG documents lead, and whether the non-linear
 * spine items can be reached. checkReadingOrder passes each hyperlink to a ReadingOrder object,
 * which reports bad targets at once and remembers the manifest index of each target. Only after
 * all documents have been walked does it compare the non-linear items with the remembered targets,
 * since the link to one may come from any document.
 */
#include "checks/readingorder/readingorder.h"

#include "base/registry.h"

#include <algorithm>
#include <map>
#include <set>

namespace pagrin {

namespace {

// The href of a link as written, untrimmed, for messages.
std::optional<std::string> hyperlinkOf(xmlNodePtr n) {
    std::string ns = nsOf(n);
    std::string name = localName(n);
    if (ns == kXhtmlNs && (name == "a" || name == "area")) {
        return attr(n, "href");
    }
    // In SVG the xlink:href attribute wins over a plain href when both are present.
    if (ns == kSvgNs && name == "a") {
        auto v = attrNs(n, kXlinkNs, "href");
        return v ? v : attr(n, "href");
    }
    return std::nullopt;
}

bool isTextDocument(const Item& item) {
    return item.mediaType == "application/xhtml+xml" || item.mediaType == "image/svg+xml";
}

// Holds references to the package and the report, so both must outlive it. Its two sets contain
// manifest indices, the same numbers that DocRef::target and the spine use.
class ReadingOrder {
public:
    ReadingOrder(const Package& pkg, Report& report) : pkg_(pkg), report_(report) {
        inSpine_.insert(pkg.spine.begin(), pkg.spine.end());
    }
    void checkLink(size_t from, const DocRef& link);
    void checkNonLinear();

private:
    const Package& pkg_;
    Report& report_;
    std::set<size_t> inSpine_;
    std::set<size_t> reached_;
};

void ReadingOrder::checkLink(size_t from, const DocRef& link) {
    const Item& source = pkg_.items[from];
    // A link within the same document is left out, so a non-linear document can't count as reached
    // through a link to itself.
    if (link.resolved.kind != RefKind::Local || link.resolved.path == source.path) {
        return;
    }
    if (link.target < 0) {
        return; // a missing file is reported with the references
    }
    auto target = static_cast<size_t>(link.target);
    // Recorded before the target is judged: a link that gets a report below still counts as
    // reaching its target, and the same mistake isn't reported again as an unreached document.
    reached_.insert(target);
    const Item& to = pkg_.items[target];
    xmlNodePtr n = link.node;
    std::string where = "<" + localName(n) + "> link \"" + hyperlinkOf(n).value_or("") + "\"";
    // The type comes first, because advice to add the target to the spine would be wrong for a
    // file that can't be shown there even through a fallback.
    if (!reachesContentDocument(pkg_, target)) {
        report_.add(rules::OrderLinkType, shownPath(pkg_, source.path), lineOf(n),
                    where + " leads to a " + to.mediaType +
                        " file; links may only lead to XHTML or SVG documents (or to an item "
                        "with a fallback to one)");
    } else if (!inSpine_.count(target)) {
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
    // Relies on reached_ being complete, so it must run after the last checkLink. Each pair holds
    // the manifest index and the line to report.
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

// Links of other parsed documents are passed over, and so are references that aren't hyperlinks,
// such as those that load a resource.
void checkReadingOrder(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    ReadingOrder order(pkg, report);
    for (const auto& entry : pub.docs) {
        size_t from = entry.first;
        if (!isTextDocument(pkg.items[from])) {
            continue;
        }
        for (const DocRef& ref : entry.second.refs) {
            if (ref.use == RefUse::Hyperlink) {
                order.checkLink(from, ref);
            }
        }
    }
    // Has to stay outside the loop: run any earlier, it would report documents that a later page
    // links to.
    order.checkNonLinear();
}

} // namespace pagrin
