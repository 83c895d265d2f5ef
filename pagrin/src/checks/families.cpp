#include "checks/families.h"
#include "checks/accessibility/accessibility.h"
#include "checks/layout/layout.h"
#include "checks/manifest/package_manifest.h"
#include "checks/markup/compat.h"
#include "checks/markup/markup.h"
#include "checks/metadata/element_refs.h"
#include "checks/metadata/package_metadata.h"
#include "checks/navigation/navlists.h"
#include "checks/navigation/ncx.h"
#include "checks/navigation/package_navigation.h"
#include "checks/overlay/overlays.h"
#include "checks/package3.h"
#include "checks/readingorder/readingorder.h"
#include "checks/reference/package_guide.h"
#include "checks/reference/references.h"
#include "checks/resource/resources.h"
#include "checks/spine/package_spine.h"
#include "checks/xml/doctypes.h"
#include "checks/xml/wellformed.h"

namespace pagrin {

namespace {

// Each document as the loader parsed it, and the ids of an NCX: one walk in
// the order of parsing, so that the lines of a document stay together.
void checkParsedDocuments(const Publication& pub, Report& report) {
    for (const ParseAttempt& attempt : pub.parsed) {
        checkWellFormed(pub, attempt, report);
        const ParsedDoc* doc = attempt.wellFormed ? documentOf(pub, attempt.item) : nullptr;
        if (doc) {
            checkNcxIds(pub.pkg, pub.pkg.items[attempt.item], *doc, report);
        }
    }
}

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

} // namespace

const std::vector<Check>& allChecks() {
    static const std::vector<Check> kChecks = {
        {"metadata", Status::Metadata, Stage::Package, checkMetadata},
        {"manifest", Status::Manifest, Stage::Package, checkManifest},
        {"spine", Status::Spine, Stage::Package, checkSpine},
        {"NCX of the spine", Status::Navigation, Stage::Package, checkNcxToc},
        {"page map", Status::Spine, Stage::Package, checkPageMap},
        {"navigation document of the manifest", Status::Navigation, Stage::Package,
         checkNavDocument},
        {"guide", Status::Reference, Stage::Package, checkGuide},
        // Metadata, layout, overlay and spine rules of one walk, so that the
        // lines of one element stay together.
        {"EPUB 3 package document", Status::Metadata, Stage::Package, checkPackage3},
        {"documents as parsed", Status::ContentXml, Stage::Content, checkParsedDocuments},
        {"element references", Status::Metadata, Stage::Content, checkElementRefs},
        {"references and compatibility notes", Status::Reference, Stage::Content,
         checkReferencesAndNotes},
        {"reading order", Status::ReadingOrder, Stage::Content, checkReadingOrder},
        {"navigation document structure", Status::Navigation, Stage::Content, checkNavStructure},
        {"markup", Status::Markup, Stage::Content, checkMarkup},
        {"XML declarations and document types", Status::ContentXml, Stage::Content, checkDoctypes},
        {"layout", Status::Layout, Stage::Content, checkLayout},
        {"media overlays", Status::MediaOverlay, Stage::Content, checkOverlays},
        {"resources", Status::Resource, Stage::Content, checkResources},
        {"NCX", Status::Navigation, Stage::Content, checkNcx},
        {"navigation document toc", Status::Navigation, Stage::Content, checkNavToc},
        // Last, so that a book full of accessibility findings lists the
        // faults that stop it first.
        {"accessibility", Status::Accessibility, Stage::Content, checkAccessibility},
    };
    return kChecks;
}

void runChecks(Stage stage, const Publication& pub, Report& report) {
    bool epub3 = pub.pkg.major == 3 && !pub.pkg.legacy;
    for (const Check& check : allChecks()) {
        if (check.stage == stage && (epub3 || !familyOf(check.family)->epub3Only)) {
            check.run(pub, report);
        }
    }
}

} // namespace pagrin
