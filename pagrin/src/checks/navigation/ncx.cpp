/*
 * Checks the NCX in two steps that are called separately. One judges the ids of a single document
 * and can be handed documents of other types, which it ignores. The other finds the NCX through
 * the package's toc id, checks its root and content model, and then walks its elements once,
 * judging the uid, the page target types and the targets of its entries. Those targets were
 * resolved at loading; the walk only joins each <content> to its reference by node.
 */
#include "checks/navigation/ncx.h"

#include "base/registry.h"
#include "checks/markup/content_model.h"

#include <map>
#include <set>

namespace pagrin {

namespace {

// Where an NCX entry leads: an XHTML document of the book, and an element
// of it where a fragment names one.
// Without a src, a <content> leads nowhere, as one with an empty src.
void checkNcxContent(const Package& pkg, const ParsedDocs& docs, const Item& item, xmlNodePtr n,
                     const DocRef* written, Report& report) {
    // The tests run from the coarsest to the finest and each failure returns, so one <content>
    // gives at most one message. Later tests rely on the earlier ones: the item is looked up only
    // once the target index is known not to be negative.
    std::string file = shownPath(pkg, item.path);
    std::string src = written ? written->url : "";
    if (!written || written->resolved.kind != RefKind::Local) {
        report.add(rules::NavNcxTarget, file, lineOf(n),
                   "<content src=\"" + src + "\"> must point to a file of the book");
        return;
    }
    const Ref& ref = written->resolved;
    if (written->target < 0) {
        report.add(rules::NavNcxTarget, file, lineOf(n),
                   "<content src=\"" + src + "\">: \"" + ref.path + "\" is not in the manifest");
        return;
    }
    const Item& to = pkg.items[written->target];
    if (!isContentDocument(to.mediaType)) {
        report.add(rules::NavNcxTarget, file, lineOf(n),
                   "<content src=\"" + src + "\"> points to a " + to.mediaType +
                       " file; entries must point to XHTML");
        return;
    }
    auto other = docs.find(static_cast<size_t>(written->target));
    // The fragment is judged only if the target was parsed; otherwise its ids are unknown and
    // nothing is said. For "ch1.xhtml#s2" the message comes when ch1.xhtml was parsed and has no
    // id "s2".
    if (!ref.fragment.empty() && other != docs.end() && !other->second.ids.count(ref.fragment)) {
        report.add(rules::NavNcxTarget, file, lineOf(n),
                   "<content src=\"" + src + "\">: \"" + ref.path + "\" has no id \"" +
                       ref.fragment + "\"");
    }
}

void checkNcxEntries(const Package& pkg, const ParsedDocs& docs, const Item& item,
                     const ParsedDoc& parsed, Report& report) {
    xmlNodePtr root = parsed.doc.root();
    std::string file = shownPath(pkg, item.path);
    // With a wrong root the other rules would have nothing to hold on to, so this is the only
    // message from here.
    if (!isElement(root, kNcxNs, "ncx")) {
        report.add(rules::NavNcxRoot, file, lineOf(root),
                   "the table of contents must have an <ncx> root element in the namespace " +
                       std::string(kNcxNs));
        return;
    }
    checkContentModel(pkg, item, parsed, report);
    // Entry references by the node that wrote them. The pointers lead into parsed.refs, which
    // stays unchanged during the walk.
    std::map<xmlNodePtr, const DocRef*> entries;
    for (const DocRef& ref : parsed.refs) {
        if (ref.use == RefUse::NavEntry) {
            entries.emplace(ref.node, &ref);
        }
    }
    forEachElement(root, [&](xmlNodePtr n) {
        if (nsOf(n) != kNcxNs) {
            return;
        }
        std::string name = localName(n);
        if (name == "meta" && attr(n, "name").value_or("") == "dtb:uid") {
            std::string uid = trimmed(attr(n, "content").value_or(""));
            // Compared only when the package has an identifier. A dtb:uid without content counts
            // as empty and therefore differs.
            if (!pkg.uniqueIdentifier.empty() && uid != pkg.uniqueIdentifier) {
                report.add(rules::NavNcxUid, file, lineOf(n),
                           "dtb:uid \"" + uid + "\" differs from the package's identifier \"" +
                               pkg.uniqueIdentifier + "\"");
            }
        } else if (name == "pageTarget") {
            std::string type = trimmed(attr(n, "type").value_or(""));
            // A missing type becomes an empty string here and is reported like a wrong one.
            if (type != "front" && type != "normal" && type != "special") {
                report.add(rules::NavNcxPageTarget, file, lineOf(n),
                           "pageTarget type \"" + type +
                               "\" must be \"front\", \"normal\" or \"special\"");
            }
        } else if (name == "content") {
            // A <content> without a recorded reference is passed on as null, which checkNcxContent
            // treats as an empty src.
            auto ref = entries.find(n);
            checkNcxContent(pkg, docs, item, n, ref == entries.end() ? nullptr : ref->second,
                            report);
        }
    });
}

} // namespace

void checkNcxIds(const Package& pkg, const Item& item, const ParsedDoc& doc, Report& report) {
    if (item.mediaType != "application/x-dtbncx+xml") {
        return;
    }
    std::string file = shownPath(pkg, item.path);
    // Ids are unique within one document, so the set starts empty on each call.
    std::set<std::string> idsSeen;
    forEachId(doc.doc.root(), [&](xmlNodePtr n, const std::string& value, bool isId) {
        if (!isId) {
            return;
        }
        if (!isNcName(value)) {
            report.add(rules::NavNcxId, file, lineOf(n),
                       "id \"" + value +
                           "\" is not a valid XML name (letters, digits, '-', '_', "
                           "'.'; no colons)");
        }
        // An id that is no valid name is still entered, so one value can draw both messages. Each
        // use after the first is reported, a third as well as a second.
        if (!idsSeen.insert(value).second) {
            report.add(rules::NavNcxId, file, lineOf(n),
                       "id \"" + value + "\" is used more than once");
        }
    });
}

void checkNcx(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    if (pkg.tocId.empty()) {
        return;
    }
    // at() throws for an unknown key, so a tocId that is not empty must be the id of a manifest
    // item.
    size_t index = pkg.byId.at(pkg.tocId);
    auto it = pub.docs.find(index);
    // An NCX that was not parsed has no entry here, and its content is passed over.
    if (it != pub.docs.end()) {
        checkNcxEntries(pkg, pub.docs, pkg.items[index], it->second, report);
    }
}

} // namespace pagrin
