/*
 * Checks the navigation document in two independent entry points: one judges the shape of its
 * typed navs, the other only whether a toc is there. Both get the parsed document from navDocument
 * and stay silent when it yields none. For the shape, a NavLists object walks the tree, and
 * checkNav, checkList and checkEntry descend from nav to list to entry, the last two calling each
 * other for nested lists. Link targets are not worked out here but looked up in the references
 * resolved at loading, by the node that carries them. Landmarks already seen are remembered for
 * the whole run, while the toc order is judged afresh for each toc nav.
 */
#include "checks/navigation/navlists.h"

#include "base/registry.h"

#include <map>
#include <set>

namespace pagrin {

namespace {

bool isHeading(xmlNodePtr n) {
    static const std::set<std::string> kHeadings = {"h1", "h2", "h3", "h4", "h5", "h6", "hgroup"};
    return nsOf(n) == kXhtmlNs && kHeadings.count(localName(n)) > 0;
}

// A label needs something a reader can show or speak.
bool hasLabel(xmlNodePtr n) {
    // White space alone does not count as text. Failing text, one non-blank alt or title is
    // enough, so a link that holds only an image with an alt passes.
    if (!trimmed(textOf(n)).empty()) {
        return true;
    }
    bool found = false;
    forEachElement(n, [&](xmlNodePtr d) {
        found = found || !trimmed(attr(d, "alt").value_or("")).empty() ||
                !trimmed(attr(d, "title").value_or("")).empty();
    });
    return found;
}

class NavLists {
public:
    NavLists(const Package& pkg, const Item& item, const ParsedDoc& doc, Report& report)
        : pkg_(pkg), file_(shownPath(pkg, item.path)), report_(report) {
        // The map holds pointers into doc.refs, so the document must outlive this object. If a
        // node has several hyperlink references, emplace keeps the first.
        for (const DocRef& ref : doc.refs) {
            if (ref.use == RefUse::Hyperlink && ref.context == RefContext::Attribute) {
                links_.emplace(ref.node, &ref);
            }
        }
    }
    void run(xmlNodePtr root);

private:
    void add(const Rule& rule, xmlNodePtr n, std::string msg) {
        report_.add(rule, file_, lineOf(n), std::move(msg));
    }
    void checkNav(xmlNodePtr nav, const std::string& kind);
    void checkList(xmlNodePtr ol, const std::string& kind);
    void checkEntry(xmlNodePtr li, const std::string& kind);
    void checkLandmark(xmlNodePtr a);
    void checkTocOrder(xmlNodePtr nav);
    // Where the loader resolved the element's hyperlink; null when it has none.
    const DocRef* linkOf(xmlNodePtr n) const {
        auto it = links_.find(n);
        return it == links_.end() ? nullptr : it->second;
    }

    const Package& pkg_;
    std::string file_;
    Report& report_;
    // Pairs of epub:type and href as written, shared by all landmarks navs of the document.
    std::set<std::pair<std::string, std::string>> landmarks_;
    std::map<xmlNodePtr, const DocRef*> links_;
};

void NavLists::run(xmlNodePtr root) {
    std::map<std::string, int> counts;
    forEachElement(root, [&](xmlNodePtr n) {
        if (!isElement(n, kXhtmlNs, "nav")) {
            return;
        }
        auto type = attrNs(n, kOpsNs, "type");
        // A nav without epub:type is left alone: none of the list rules below apply to it.
        if (!type) {
            return;
        }
        std::string kind;
        for (const char* k : {"toc", "page-list", "landmarks"}) {
            if (hasToken(*type, k)) {
                kind = k;
                // Reports on the second nav of a kind and not again on a third.
                if (++counts[kind] == 2) {
                    add(rules::NavCount, n,
                        "the navigation document has a second <nav epub:type=\"" + kind +
                            "\">; there may be only one");
                }
            }
        }
        // A nav of another type keeps its own type text as kind. That makes checkNav ask for a
        // heading and fills the messages.
        checkNav(n, kind.empty() ? trimmed(*type) : kind);
        if (kind == "toc") {
            checkTocOrder(n);
        }
    });
}

void NavLists::checkNav(xmlNodePtr nav, const std::string& kind) {
    std::vector<xmlNodePtr> children = childElements(nav);
    // Index of the child expected next: 0 when there is no heading, 1 after one. A missing heading
    // does not move it, so the list that follows is still checked.
    size_t i = 0;
    if (i < children.size() && isHeading(children[i])) {
        ++i;
    } else if (kind != "toc" && kind != "page-list" && kind != "landmarks") {
        // Only the navs a reader knows by their type may go without a title.
        add(rules::NavList, i < children.size() ? children[i] : nav,
            "<nav epub:type=\"" + kind + "\"> must start with a heading (h1-h6 or hgroup)");
    }
    // Without the list there is nothing to descend into, so the method ends here. The message
    // takes the line of the element found in its place, or of the nav when there are no more
    // children.
    if (i >= children.size() || !isElement(children[i], kXhtmlNs, "ol")) {
        add(rules::NavList, i < children.size() ? children[i] : nav,
            "<nav epub:type=\"" + kind + "\"> must hold one <ol> list (after an optional heading)");
        return;
    }
    checkList(children[i], kind);
    // Names only the first element after the list, however many follow.
    if (i + 1 < children.size()) {
        add(rules::NavList, children[i + 1],
            "<nav epub:type=\"" + kind +
                "\"> may hold nothing after its <ol>; "
                "found <" +
                localName(children[i + 1]) + ">");
    }
}

// Calls checkEntry, which calls back here for a nested <ol>, so the recursion goes as deep as the
// lists are nested. A child that is not an <li> is reported and passed over, and its siblings are
// still checked.
void NavLists::checkList(xmlNodePtr ol, const std::string& kind) {
    std::vector<xmlNodePtr> entries = childElements(ol);
    if (entries.empty()) {
        add(rules::NavList, ol, "a navigation list <ol> needs at least one <li>");
    }
    for (xmlNodePtr li : entries) {
        if (!isElement(li, kXhtmlNs, "li")) {
            add(rules::NavList, li,
                "a navigation list <ol> may only hold <li>, not <" + localName(li) + ">");
            continue;
        }
        checkEntry(li, kind);
    }
}

void NavLists::checkEntry(xmlNodePtr li, const std::string& kind) {
    std::vector<xmlNodePtr> parts = childElements(li);
    // Null for an <li> without child elements; the message below then falls back to the line of
    // the <li>.
    xmlNodePtr label = parts.empty() ? nullptr : parts[0];
    bool isLink = isElement(label, kXhtmlNs, "a");
    if (!isLink && !isElement(label, kXhtmlNs, "span")) {
        add(rules::NavList, label ? label : li,
            "each <li> of a navigation list starts with an <a> or a <span>");
        return;
    }
    if (!hasLabel(label)) {
        add(rules::NavList, label,
            "<" + localName(label) + "> in a navigation list has no text for its label");
    }
    // A missing href is taken first, which is why the remote message can dereference the
    // attribute. Navs of other types may lead to remote addresses without a message.
    if (isLink && !attr(label, "href")) {
        add(rules::NavList, label, "<a> in a navigation list needs an href");
    } else if (isLink && (kind == "toc" || kind == "page-list" || kind == "landmarks") &&
               linkOf(label) && linkOf(label)->resolved.kind == RefKind::Remote) {
        add(rules::NavRemote, label,
            "the " + kind + " list leads into the book; \"" + *attr(label, "href") +
                "\" is a remote address");
    }
    if (isLink && kind == "landmarks") {
        checkLandmark(label);
    }
    // The second child decides between three cases: anything but an <ol> is wrong, a <span> label
    // must have one because it leads nowhere itself, and an <a> may stand alone. A nested list is
    // walked with the same kind, so its links obey the same rules.
    xmlNodePtr sub = parts.size() > 1 ? parts[1] : nullptr;
    if (sub && !isElement(sub, kXhtmlNs, "ol")) {
        add(rules::NavList, sub,
            "after its label, an <li> of a navigation list may only hold an <ol>");
    } else if (!sub && !isLink) {
        add(rules::NavList, label,
            "a <span> heading in a navigation list must be followed by an <ol>");
    } else if (sub) {
        checkList(sub, kind);
    }
    if (parts.size() > 2) {
        add(rules::NavList, parts[2],
            "an <li> of a navigation list holds one label and at most one <ol>");
    }
}

void NavLists::checkLandmark(xmlNodePtr a) {
    std::string type = trimmed(attrNs(a, kOpsNs, "type").value_or(""));
    std::string href = trimmed(attr(a, "href").value_or(""));
    if (type.empty()) {
        add(rules::NavLandmarks, a, "each landmark <a> needs an epub:type saying what it marks");
    } else if (!landmarks_.emplace(type, href).second) {
        add(rules::NavLandmarks, a,
            "the landmark epub:type=\"" + type + "\" to \"" + href + "\" is listed twice");
    }
}

void NavLists::checkTocOrder(xmlNodePtr nav) {
    // Maps a manifest index to its place in the spine. For a spine of items 4, 2, 7 it holds 4 at
    // 0, 2 at 1 and 7 at 2; an item listed twice keeps its first place.
    std::map<size_t, size_t> position;
    for (size_t i = 0; i < pkg_.spine.size(); ++i) {
        position.emplace(pkg_.spine[i], i);
    }
    size_t last = 0;
    bool warned = false;
    forEachElement(nav, [&](xmlNodePtr n) {
        const DocRef* link = isElement(n, kXhtmlNs, "a") ? linkOf(n) : nullptr;
        if (!link) {
            return;
        }
        const Ref& ref = link->resolved;
        // Links that are remote, not in the manifest or not in the spine have no place to compare,
        // and leave last as it was.
        auto item = ref.kind == RefKind::Local ? pkg_.byPath.find(ref.path) : pkg_.byPath.end();
        auto at = item == pkg_.byPath.end() ? position.end() : position.find(item->second);
        if (at == position.end()) {
            return;
        }
        // With the spine 4, 2, 7 above, a toc leading to 4, 7, 2 meets places 0, 2, 1 and warns at
        // the last. Equal places pass, so several entries may lead into one document; the order of
        // fragments within it is not judged. One warning is given per toc.
        if (at->second < last && !warned) {
            warned = true;
            report_.add(rules::NavTocOrder, file_, lineOf(n),
                        "the table of contents goes back to \"" + ref.path +
                            "\", which comes earlier in the spine than the entry before");
        }
        last = at->second;
    });
}

// The parsed navigation document; null when there is none or it is not
// well-formed.
const ParsedDoc* navDocument(const Publication& pub) {
    if (pub.pkg.navItem < 0) {
        return nullptr;
    }
    auto it = pub.docs.find(static_cast<size_t>(pub.pkg.navItem));
    return it == pub.docs.end() ? nullptr : &it->second;
}

} // namespace

void checkNavStructure(const Publication& pub, Report& report) {
    if (const ParsedDoc* nav = navDocument(pub)) {
        // The index can be used as it is, since navDocument returns null for a negative one.
        const Item& item = pub.pkg.items[static_cast<size_t>(pub.pkg.navItem)];
        NavLists(pub.pkg, item, *nav, report).run(nav->doc.root());
    }
}

void checkNavToc(const Publication& pub, Report& report) {
    const ParsedDoc* nav = navDocument(pub);
    if (!nav) {
        return;
    }
    bool found = false;
    forEachElement(nav->doc.root(), [&](xmlNodePtr n) {
        if (isElement(n, kXhtmlNs, "nav") &&
            hasToken(attrNs(n, kOpsNs, "type").value_or(""), "toc")) {
            found = true;
        }
    });
    if (!found) {
        const Item& item = pub.pkg.items[static_cast<size_t>(pub.pkg.navItem)];
        report.add(rules::NavCount, shownPath(pub.pkg, item.path), 0,
                   "the navigation document has no <nav epub:type=\"toc\">");
    }
}

} // namespace pagrin
