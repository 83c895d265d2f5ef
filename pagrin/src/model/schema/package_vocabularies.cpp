/*
 * Expands one .def table into four constant arrays, one per kind of entry, and looks rows up by
 * name. The public lookups hand their array to a shared search, while itemPropertyNames joins one
 * array's names into text.
 */
#include "model/schema/package_vocabularies.h"

#include <algorithm>
#include <iterator>

namespace pagrin {

namespace {

using enum Refinement;
using enum Cardinality;

// Each include sees only the macro defined just above it, so the .def must cope with the other
// three being undefined. Macro arguments fill the struct by position and must follow its field
// order.
constexpr MetaProperty kMetaProperties[] = {
#define PAGRIN_META_PROPERTY(name, refines, extends, cardinality, companion, deprecated)           \
    {name, refines, extends, cardinality, companion, deprecated},
#include "model/schema/package_vocabularies.def"
#undef PAGRIN_META_PROPERTY
};

constexpr LinkRel kLinkRels[] = {
#define PAGRIN_LINK_REL(name, refines, mediaType, deprecated)                                      \
    {name, refines, mediaType, deprecated},
#include "model/schema/package_vocabularies.def"
#undef PAGRIN_LINK_REL
};

constexpr LinkProperty kLinkProperties[] = {
#define PAGRIN_LINK_PROPERTY(name, rel) {name, rel},
#include "model/schema/package_vocabularies.def"
#undef PAGRIN_LINK_PROPERTY
};

constexpr ItemProperty kItemProperties[] = {
#define PAGRIN_ITEM_PROPERTY(name, mediaType) {name, mediaType},
#include "model/schema/package_vocabularies.def"
#undef PAGRIN_ITEM_PROPERTY
};

// Scans in table order with an exact, case-sensitive match; the first of duplicate names wins. The
// pointer refers to a static row, so callers may keep it.
template <typename Row, size_t N> const Row* find(const Row (&rows)[N], std::string_view name) {
    auto it = std::find_if(std::begin(rows), std::end(rows),
                           [&](const Row& row) { return row.name == name; });
    return it == std::end(rows) ? nullptr : &*it;
}

} // namespace

const MetaProperty* metaProperty(std::string_view name) {
    return find(kMetaProperties, name);
}

const LinkRel* linkRel(std::string_view name) {
    return find(kLinkRels, name);
}

const LinkProperty* linkProperty(std::string_view name) {
    return find(kLinkProperties, name);
}

const ItemProperty* itemProperty(std::string_view name) {
    return find(kItemProperties, name);
}

std::string itemPropertyNames() {
    std::string out;
    size_t n = std::size(kItemProperties);
    for (size_t i = 0; i < n; ++i) {
        // Testing i == 0 first keeps a single name bare; with two, i = 1 is last and gives "a or
        // b".
        out += i == 0 ? "" : i + 1 == n ? " or " : ", ";
        out += kItemProperties[i].name;
    }
    return out;
}

} // namespace pagrin
