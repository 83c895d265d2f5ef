/*
 * Looks up the fragment of each package reference among the ids of its parsed target; a target
 * without a parsed document, or a fragment that isElementFragment rejects, is passed over.
 */
#include "checks/metadata/element_refs.h"

#include "base/registry.h"

namespace pagrin {

void checkElementRefs(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    for (const ElementRef& ref : pkg.elementRefs) {
        const ParsedDoc* doc = documentOf(pub, ref.item);
        if (doc && isElementFragment(ref.fragment) && !doc->ids.count(ref.fragment)) {
            report.add(rules::MetadataRefines, pkg.argPath, ref.line,
                       ref.attribute + ": \"" + pkg.items[ref.item].path + "\" has no id \"" +
                           ref.fragment + "\"");
        }
    }
}

} // namespace pagrin
