#include "checks/families.h"
#include "checks/accessibility/accessibility.h"
#include "checks/layout/layout.h"
#include "checks/markup/compat.h"
#include "checks/markup/markup.h"
#include "checks/metadata/element_refs.h"
#include "checks/navigation/navlists.h"
#include "checks/navigation/ncx.h"
#include "checks/overlay/overlays.h"
#include "checks/readingorder/readingorder.h"
#include "checks/reference/references.h"
#include "checks/resource/resources.h"

namespace pagrin {

namespace {

// References and the markup notes of the same documents: one walk, so that
// their lines keep document order. The notes said once for all documents
// come after the last one.
void checkReferencesAndNotes(const Publication& pub, Report& report) {
    CompatNotes notes(pub.pkg);
    auto walk = [&](size_t index, const ParsedDoc& doc) {
        const Item& item = pub.pkg.items[index];
        notes.noteDocument(item, doc, report);
        for (const DocRef& ref : doc.refs) {
            if (isCss(ref.context) || isOwnRef(ref.context)) {
                continue; // a style sheet's url()s answer to the resource checks
            }
            checkUseFragment(pub.pkg, item, ref, report);
            checkReference(pub, item, doc, ref, report);
        }
    };
    for (const auto& [index, doc] : pub.docs) {
        if (followsReferences(pub.pkg.items[index].mediaType)) {
            walk(index, doc);
        }
    }
    for (const auto& [index, doc] : pub.pictures) {
        walk(index, doc);
    }
    notes.reportNotes(report);
}

void checkReadingOrderFamily(const Publication& pub, Report& report) {
    checkReadingOrder(pub.pkg, pub.docs, report);
}

void checkMarkupFamily(const Publication& pub, Report& report) {
    checkMarkup(pub.pkg, pub.docs, report);
}

void checkLayoutFamily(const Publication& pub, Report& report) {
    checkLayout(pub.pkg, pub.docs, report);
}

void checkOverlayFamily(const Publication& pub, Report& report) {
    checkOverlays(pub.pkg, pub.docs, pub.overlays, report);
}

void checkAccessibilityFamily(const Publication& pub, Report& report) {
    checkAccessibility(pub, report);
}

} // namespace

const std::vector<ContentFamily>& contentFamilies() {
    static const std::vector<ContentFamily> kFamilies = {
        {"element references", Status::Metadata, checkElementRefs},
        {"references and compatibility notes", Status::Reference, checkReferencesAndNotes},
        {"reading order", Status::ReadingOrder, checkReadingOrderFamily},
        {"navigation document structure", Status::Navigation, checkNavStructure},
        {"markup", Status::Markup, checkMarkupFamily},
        {"layout", Status::Layout, checkLayoutFamily},
        {"media overlays", Status::MediaOverlay, checkOverlayFamily},
        {"resources", Status::Resource, checkResources},
        {"NCX", Status::Navigation, checkNcx},
        {"navigation document toc", Status::Navigation, checkNavToc},
        // Last, so that a book full of accessibility findings lists the
        // faults that stop it first.
        {"accessibility", Status::Accessibility, checkAccessibilityFamily},
    };
    return kFamilies;
}

void checkContent(const Publication& pub, Report& report) {
    bool epub3 = pub.pkg.major == 3 && !pub.pkg.legacy;
    for (const ContentFamily& family : contentFamilies()) {
        if (epub3 || !familyOf(family.family)->epub3Only) {
            family.check(pub, report);
        }
    }
}

void checkAsParsed(const Package& pkg, const Item& item, const ParsedDoc& doc, Report& report) {
    checkNcxIds(pkg, item, doc, report);
}

} // namespace pagrin
