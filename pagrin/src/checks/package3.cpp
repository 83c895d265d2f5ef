// The order in which the 3.0 rules of the package document run.
#include "checks/package3.h"

namespace pagrin {

void Package3::run() {
    readPrefixes();
    // globalSeen_ fills up during this loop, so of two equal global properties the later entry
    // gets the report.
    for (const MetaEntry& entry : pkg_.metaEntries) {
        if (!entry.topLevel) {
            continue;
        }
        switch (entry.kind) {
        case MetaKind::Meta:
            checkMeta(entry);
            break;
        case MetaKind::Link:
            checkLink(entry);
            break;
        case MetaKind::DublinCore:
            checkDublinCore(entry);
            break;
        }
    }
    checkRefinements();
    checkLanguages();
    checkOverlayAttributes();
    checkSpine();
}

void checkPackage3(const Publication& pub, Report& report) {
    if (pub.pkg.major == 3 && !pub.pkg.legacy) {
        // The checker is built for a single run, so its sets start empty for each package.
        Package3(pub.pkg, report).run();
    }
}

} // namespace pagrin
