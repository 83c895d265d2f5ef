// What the package's default vocabularies say a refinement may describe: the
// elements each meta property extends, how often one element takes it, the
// properties that go together, and the link relations that describe the book
// or another element.
#include "base/registry.h"
#include "base/text.h"
#include "checks/package3.h"
#include "model/schema/package_vocabularies.h"

#include <map>
#include <utility>
#include <vector>

namespace pagrin {

namespace {

// "a, b or c" from a space-separated list.
std::string spoken(std::string_view list) {
    // Two words come out as "a or b" and one word as itself: the first word gets no separator, the
    // last gets " or ", and those between get a comma. An empty list gives an empty string.
    std::vector<std::string> words = spaceSeparated(std::string(list));
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        out += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
        out += words[i];
    }
    return out;
}

} // namespace

void Package3::checkRefinements() {
    // Keyed by the table's own name for the property, the same spelling that the companion lookup
    // below uses.
    std::map<std::pair<std::string, std::string>, int> count; // (id, property)
    std::vector<std::pair<const MetaEntry*, std::string>> companions;
    for (const MetaEntry& entry : pkg_.metaEntries) {
        if (!entry.topLevel || entry.kind == MetaKind::DublinCore) {
            continue;
        }
        const PackageRef* ref = packageRow(pkg_, entry.refinesRow);
        // Links branch off before the target is judged, because for them a missing refines can
        // itself be the mistake.
        if (entry.kind == MetaKind::Link) {
            checkLinkRefines(entry);
            continue;
        }
        Ref to = ref ? refinedTarget(pkg_, *ref) : Ref{};
        auto target = ref && to.kind == RefKind::SameDocument ? pkg_.elementIds.find(to.fragment)
                                                              : pkg_.elementIds.end();
        // The property attribute, even where the 2.0 form's name stands in.
        const MetaProperty* known = metaProperty(entry.propertyForm ? entry.property : "");
        // Unknown properties and refinements that reach no element of this package end here, so
        // they are neither counted nor given a companion check.
        if (!known || target == pkg_.elementIds.end()) {
            continue;
        }
        const std::string& id = target->first;
        checkMetaTarget(entry, target->second, id);
        // The increment stands first in the condition so that it runs whatever the cardinality;
        // the companion pass needs the full counts. Testing for exactly 2 gives one message per
        // element and property, even when a third or fourth refinement follows.
        if (++count[{id, std::string(known->name)}] == 2 &&
            known->cardinality == Cardinality::One) {
            add(rules::MetadataPropertyRepeated, entry.line,
                "\"#" + id + "\" is refined by a second " + std::string(known->name) +
                    "; it takes at most one");
        }
        if (!known->companion.empty()) {
            companions.emplace_back(&entry, id);
        }
    }
    // A second pass, because a companion may stand later in the metadata than the property that
    // needs it. Only when the loop above has ended does a missing count mean that the pair is
    // incomplete.
    for (const auto& [entry, id] : companions) {
        const MetaProperty* known = metaProperty(entry->property);
        if (!count.count({id, std::string(known->companion)})) {
            add(rules::MetadataPropertyCompanion, entry->line,
                std::string(known->name) + " refines \"#" + id + "\" without a " +
                    std::string(known->companion) + "; the two are given together");
        }
    }
}

void Package3::checkMetaTarget(const MetaEntry& meta, const IdTarget& target,
                               const std::string& id) {
    // The pointer is used untested: the caller hands over only entries whose property it has
    // already found in the table.
    const MetaProperty* known = metaProperty(meta.property);
    const std::string& kind = target.kind;
    // A "*" lets the property describe any element; otherwise extends is a space-separated list
    // that must contain the target's kind.
    if (known->extends == "*" || hasToken(std::string(known->extends), kind)) {
        return;
    }
    add(rules::MetadataRefinesTarget, meta.line,
        "meta property \"" + std::string(known->name) + "\" refines \"#" + id + "\", a <" +
            (kind.rfind("dc:", 0) == 0 ? kind : target.element) + ">; it describes only " +
            spoken(known->extends));
}

void Package3::checkLinkRefines(const MetaEntry& link) {
    // Judges only whether a refines was recorded, not whether its target exists. The rel values
    // are taken one by one, so a link with two of them can draw two messages, and a rel that the
    // table does not know draws none.
    bool refines = link.refinesRow >= 0;
    for (const std::string& r : spaceSeparated(link.property)) {
        const LinkRel* known = linkRel(r);
        if (known && known->refines == Refinement::Forbidden && refines) {
            add(rules::MetadataRefinesTarget, link.line,
                "link rel \"" + r + "\" describes the whole book and takes no refines");
        } else if (known && known->refines == Refinement::Required && !refines) {
            add(rules::MetadataRefinesTarget, link.line,
                "link rel \"" + r + "\" describes another element: give it refines=\"#id\"");
        }
    }
}

} // namespace pagrin
