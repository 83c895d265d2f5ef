// The layout rules of the package document: the global rendition
// properties and the properties of each spine itemref.
#include "base/registry.h"
#include "base/text.h"
#include "checks/package3.h"

#include <map>

namespace pagrin {

namespace {

// Values each global rendition property may take.
const std::map<std::string, std::set<std::string>> kRendition = {
    {"rendition:layout", {"pre-paginated", "reflowable"}},
    {"rendition:orientation", {"auto", "landscape", "portrait"}},
    {"rendition:spread", {"none", "landscape", "portrait", "both", "auto"}},
    {"rendition:flow", {"paginated", "scrolled-continuous", "scrolled-doc", "auto"}},
    {"rendition:viewport", {}},
};

// Spine itemref properties, by group: one of each group at most.
const std::map<std::string, std::string> kItemrefProperties = {
    {"page-spread-left", "spread side"},
    {"page-spread-right", "spread side"},
    {"rendition:page-spread-left", "spread side"},
    {"rendition:page-spread-right", "spread side"},
    {"rendition:page-spread-center", "spread side"},
    {"rendition:layout-pre-paginated", "layout"},
    {"rendition:layout-reflowable", "layout"},
    {"rendition:orientation-auto", "orientation"},
    {"rendition:orientation-landscape", "orientation"},
    {"rendition:orientation-portrait", "orientation"},
    {"rendition:spread-auto", "spread"},
    {"rendition:spread-both", "spread"},
    {"rendition:spread-landscape", "spread"},
    {"rendition:spread-none", "spread"},
    {"rendition:spread-portrait", "spread"},
    {"rendition:flow-auto", "flow"},
    {"rendition:flow-paginated", "flow"},
    {"rendition:flow-scrolled-continuous", "flow"},
    {"rendition:flow-scrolled-doc", "flow"},
    {"rendition:align-x-center", "align"},
};

} // namespace

// The order of the tests decides which finding a meta gets: an unknown name first, then the
// deprecated viewport, a refinement, a repeat, and the value last. Except for the viewport, which
// can be both deprecated and repeated, a meta gets one finding at most.
void Package3::checkRenditionMeta(const MetaEntry& meta, bool refines) {
    const std::string& prop = meta.property;
    const std::string& value = meta.value;
    auto known = kRendition.find(prop);
    if (known == kRendition.end()) {
        add(rules::LayoutProperty, meta.line,
            "\"" + prop + "\" is not a rendition property of the package metadata");
        return;
    }
    // The viewport's set in kRendition is empty, so it has to leave before the value test below,
    // which would refuse whatever it holds.
    if (prop == "rendition:viewport") {
        add(rules::LayoutDeprecated, meta.line,
            "rendition:viewport is deprecated; give each fixed-layout page a "
            "viewport of its own");
        // Deprecated, yet still one value for the whole book.
        if (!refines && !globalSeen_.insert(prop).second) {
            add(rules::LayoutGlobal, meta.line, prop + " is declared more than once");
        }
        return;
    }
    // This returns before globalSeen_ is touched, so a refining meta does not turn a later global
    // one into a repeat.
    if (refines) {
        add(rules::LayoutGlobal, meta.line,
            prop + " applies to the whole book and must not refine an element; use spine "
                   "itemref properties for single pages");
        return;
    }
    // globalSeen_ outlives the call. The first global declaration enters it even when its value
    // turns out wrong; each later one is reported as a repeat and its value is not judged.
    if (!globalSeen_.insert(prop).second) {
        add(rules::LayoutGlobal, meta.line, prop + " is declared more than once");
        return;
    }
    if (!known->second.count(value)) {
        add(rules::LayoutProperty, meta.line,
            prop + " value \"" + value + "\" is not one it takes");
    } else if (prop == "rendition:spread" && value == "portrait") {
        add(rules::LayoutDeprecated, meta.line,
            "rendition:spread \"portrait\" is deprecated; use \"both\"");
    }
}

// Collects the first property met of each group and reports any later one of that group against
// it. With "page-spread-left rendition:page-spread-right" both fall in the group "spread side", so
// the second is said to contradict the first.
void Package3::checkItemrefProperties(const SpineRef& ref) {
    std::map<std::string, std::string> groups;
    for (const std::string& p : spaceSeparated(ref.properties)) {
        auto known = kItemrefProperties.find(p);
        if (known == kItemrefProperties.end()) {
            // checkPrefixed stands first so that it is called for every unknown property. One that
            // starts with "rendition:" is reported here even if checkPrefixed accepts it, because
            // the known ones are all in the table.
            if (!checkPrefixed(ref.line, p, "spine property") || p.rfind("rendition:", 0) == 0) {
                add(rules::LayoutItemref, ref.line,
                    "\"" + p + "\" is not a spine itemref property");
            }
            continue;
        }
        // When the group is already taken, emplace changes nothing and g points at the earlier
        // entry, which is how the message can name both.
        auto [g, fresh] = groups.emplace(known->second, p);
        if (!fresh) {
            add(rules::LayoutItemref, ref.line,
                "\"" + p + "\" contradicts \"" + g->second + "\" on the same itemref");
        }
    }
}

} // namespace pagrin
