// The 3.0 package records the content checks read, taken from what the
// loader read of the metadata, manifest and spine.
#include "load/package3.h"
#include "base/clock.h"
#include "base/registry.h"
#include "base/text.h"
#include "model/documents.h"

namespace pagrin {

// Each metadata link leads through its hrefRow to its row in the reference table, whose target was
// resolved to a path. The file is opened only to learn whether that works; nothing is read from
// it.
void findLinkedFiles(const Package& pkg, Report& report) {
    for (const MetaEntry& entry : pkg.metaEntries) {
        const PackageRef* link = packageRow(pkg, entry.hrefRow);
        if (entry.kind != MetaKind::Link || !link || link->url.empty() || entry.property.empty()) {
            continue; // the metadata checks say what is wrong with it
        }
        const Ref& ref = link->target;
        // Remote targets have no file to open. A path in the manifest is passed over because
        // loadPackage opens and reports the manifest's items itself, so the same file would be
        // reported twice.
        if (ref.kind != RefKind::Local || pkg.byPath.count(ref.path)) {
            continue;
        }
        UniqueFd fd;
        FileIdentity identity;
        std::string why;
        if (openInside(pkg.folder.get(), ref.path, fd, identity, why) != ReadResult::Ok) {
            report.add(rules::MissingFile, pkg.argPath, link->line,
                       "<link href=\"" + link->url + "\">: the file \"" + ref.path +
                           "\" does not exist");
        }
    }
}

namespace {

// A meta property the metadata checks accept as a property of a
// vocabulary: a value, and one prefixed name.
bool isVocabularyProperty(const MetaEntry& entry) {
    // "media:duration" with a value passes; "duration" has no prefix and "a:b c:d" is two names,
    // so both are turned down.
    return entry.kind == MetaKind::Meta && entry.propertyForm && !entry.value.empty() &&
           !entry.property.empty() && spaceSeparated(entry.property).size() == 1 &&
           entry.property.find(':') != std::string::npos;
}

// Keeps a refines only when it names an element, by fragment, in a local file of the manifest. The
// file is stored by manifest index, with the line of the entry for later messages.
void recordElementRef(Package& pkg, const MetaEntry& entry, const PackageRef& refines) {
    Ref ref = refinedTarget(pkg, refines);
    if (ref.kind != RefKind::Local || ref.fragment.empty()) {
        return;
    }
    auto target = pkg.byPath.find(ref.path);
    if (target != pkg.byPath.end()) {
        pkg.elementRefs.push_back({target->second, ref.fragment, entry.line, "refines"});
    }
}

void recordMetadata(Package& pkg) {
    for (const MetaEntry& entry : pkg.metaEntries) {
        if (!entry.topLevel || entry.kind == MetaKind::DublinCore ||
            (entry.kind == MetaKind::Meta && !entry.propertyForm)) {
            continue;
        }
        const PackageRef* refines = packageRow(pkg, entry.refinesRow);
        if (refines) {
            recordElementRef(pkg, entry, *refines);
        }
        // A link goes no further than this: its refines is recorded above, but only a property
        // meta has a value to store.
        if (!isVocabularyProperty(entry)) {
            continue;
        }
        if (!refines) {
            pkg.globalMeta.emplace(entry.property, entry.value);
        } else if (entry.property == "media:duration" && parseClockValue(entry.value)) {
            // The key is the id without its "#": "#ov1" is stored under "ov1". An empty URL is
            // passed as it is, since substr(1) on an empty string throws.
            const std::string& target = refines->url;
            pkg.itemDurations.emplace(target.empty() ? target : target.substr(1), entry.value);
        }
    }
}

void recordOverlays(Package& pkg) {
    for (const Item& item : pkg.items) {
        if (!item.overlay || item.id.empty()) {
            continue;
        }
        // at() throws for an unknown id, so byId must hold the id of every item that has one. When
        // two items share an id, both lead to the first one's index, and the later overlay
        // replaces the earlier.
        size_t index = pkg.byId.at(item.id); // the first item of the id
        auto overlay = pkg.byId.find(*item.overlay);
        if (overlay != pkg.byId.end() &&
            pkg.items[overlay->second].mediaType == "application/smil+xml" &&
            isContentDocument(pkg.items[index].mediaType)) {
            pkg.mediaOverlay[index] = *item.overlay;
        }
    }
}

// A page is pre-paginated when the book is, unless its itemref says
// otherwise.
void recordSpine(Package& pkg) {
    auto global = pkg.globalMeta.find("rendition:layout");
    bool bookFixed = global != pkg.globalMeta.end() && global->second == "pre-paginated";
    for (const SpineRef& ref : pkg.spineRefs) {
        auto it = pkg.byId.find(ref.idref);
        if (it == pkg.byId.end()) {
            continue;
        }
        if (ref.linear && trimmed(*ref.linear) == "no") {
            pkg.nonLinear.emplace(it->second, ref.line);
        }
        bool fixed = bookFixed;
        // The last layout property decides: "rendition:layout-pre-paginated
        // rendition:layout-reflowable" leaves the page reflowable even in a pre-paginated book.
        for (const std::string& p : spaceSeparated(ref.properties)) {
            if (p == "rendition:layout-pre-paginated") {
                fixed = true;
            } else if (p == "rendition:layout-reflowable") {
                fixed = false;
            }
        }
        // An index is added and never taken out, so an item the spine lists twice counts as fixed
        // when either entry makes it so.
        if (fixed) {
            pkg.fixedLayout.insert(it->second);
        }
    }
}

} // namespace

// The metadata has to come first: recordSpine takes the book's own layout from the globalMeta that
// recordMetadata fills.
void recordPackage3(Package& pkg) {
    recordMetadata(pkg);
    recordOverlays(pkg);
    recordSpine(pkg);
}

} // namespace pagrin
