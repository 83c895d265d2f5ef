// What the package's default vocabularies say a refinement may describe: the
// elements each meta property extends, how often one element takes it, the
// properties that go together, and the link relations that describe the book
// or another element.
#include "base/registry.h"
#include "base/text.h"
#include "load/package3.h"
#include "model/documents.h"
#include "model/schema/package_vocabularies.h"

#include <map>
#include <utility>
#include <vector>

namespace pagrin {

namespace {

// The element as a vocabulary's "extends" field names it: "dc:subject", or
// the property of a <meta>.
std::string kindOf(xmlNodePtr n) {
    if (nsOf(n) == kDcNs) {
        return "dc:" + localName(n);
    }
    if (nsOf(n) == kOpfNs && localName(n) == "meta") {
        return trimmed(attr(n, "property").value_or(""));
    }
    return localName(n);
}

// "a, b or c" from a space-separated list.
std::string spoken(std::string_view list) {
    std::vector<std::string> words = spaceSeparated(std::string(list));
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        out += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
        out += words[i];
    }
    return out;
}

} // namespace

void Package3::checkRefinements(xmlNodePtr root, xmlNodePtr metadata) {
    std::map<std::string, xmlNodePtr> byId;
    forEachElement(root, [&](xmlNodePtr n) {
        if (auto id = attr(n, "id")) {
            byId.emplace(trimmed(*id), n);
        }
    });
    std::map<std::pair<std::string, std::string>, int> count; // (id, property)
    std::vector<std::pair<xmlNodePtr, std::string>> companions;
    for (xmlNodePtr n : childElements(metadata)) {
        if (nsOf(n) != kOpfNs) {
            continue;
        }
        const PackageRef* ref = refOf(n, RefContext::PackageRefines);
        if (localName(n) == "link") {
            checkLinkRefines(n, ref != nullptr);
            continue;
        }
        bool here = ref && (ref->target.kind == RefKind::SameDocument ||
                            (ref->target.kind == RefKind::Local && ref->target.path == pkg_.name));
        auto target = here ? byId.find(ref->target.fragment) : byId.end();
        const MetaProperty* known = metaProperty(trimmed(attr(n, "property").value_or("")));
        if (localName(n) != "meta" || !known || target == byId.end()) {
            continue;
        }
        const std::string& id = target->first;
        checkMetaTarget(n, target->second, id);
        if (++count[{id, std::string(known->name)}] == 2 &&
            known->cardinality == Cardinality::One) {
            add(rules::MetadataPropertyRepeated, lineOf(n),
                "\"#" + id + "\" is refined by a second " + std::string(known->name) +
                    "; it takes at most one");
        }
        if (!known->companion.empty()) {
            companions.emplace_back(n, id);
        }
    }
    for (const auto& [n, id] : companions) {
        const MetaProperty* known = metaProperty(trimmed(attr(n, "property").value_or("")));
        if (!count.count({id, std::string(known->companion)})) {
            add(rules::MetadataPropertyCompanion, lineOf(n),
                std::string(known->name) + " refines \"#" + id + "\" without a " +
                    std::string(known->companion) + "; the two are given together");
        }
    }
}

void Package3::checkMetaTarget(xmlNodePtr n, xmlNodePtr target, const std::string& id) {
    const MetaProperty* known = metaProperty(trimmed(attr(n, "property").value_or("")));
    std::string kind = kindOf(target);
    if (known->extends == "*" || hasToken(std::string(known->extends), kind)) {
        return;
    }
    add(rules::MetadataRefinesTarget, lineOf(n),
        "meta property \"" + std::string(known->name) + "\" refines \"#" + id + "\", a <" +
            (kind.rfind("dc:", 0) == 0 ? kind : localName(target)) + ">; it describes only " +
            spoken(known->extends));
}

void Package3::checkLinkRefines(xmlNodePtr n, bool refines) {
    for (const std::string& r : spaceSeparated(attr(n, "rel").value_or(""))) {
        const LinkRel* known = linkRel(r);
        if (known && known->refines == Refinement::Forbidden && refines) {
            add(rules::MetadataRefinesTarget, lineOf(n),
                "link rel \"" + r + "\" describes the whole book and takes no refines");
        } else if (known && known->refines == Refinement::Required && !refines) {
            add(rules::MetadataRefinesTarget, lineOf(n),
                "link rel \"" + r + "\" describes another element: give it refines=\"#id\"");
        }
    }
}

} // namespace pagrin
