// The package document's default vocabularies (meta properties, link
// relations and properties, manifest item properties) as data, read from
// package_vocabularies.def.
#pragma once

#include <string>
#include <string_view>

namespace pagrin {

// Whether a property or relation describes another element (refines).
enum class Refinement { Required, Optional, Forbidden };
enum class Cardinality { One, Many };

struct MetaProperty {
    std::string_view name;
    Refinement refines;
    std::string_view extends; // "*", or "dc:x" elements and meta properties it may refine
    Cardinality cardinality;
    std::string_view companion; // a property the refined element must also carry
    bool deprecated;
};

struct LinkRel {
    std::string_view name;
    Refinement refines;
    std::string_view mediaType; // "" any or none, "*" any but required, "audio/" a prefix
    bool deprecated;
};

struct LinkProperty {
    std::string_view name;
    std::string_view rel;
};

struct ItemProperty {
    std::string_view name;
    std::string_view mediaType; // "" any, "image/" a core image, else exactly this
};

// The unprefixed entry of that name, or null.
const MetaProperty* metaProperty(std::string_view name);
const LinkRel* linkRel(std::string_view name);
const LinkProperty* linkProperty(std::string_view name);
const ItemProperty* itemProperty(std::string_view name);

// "a, b or c": the names of the manifest item properties, for messages.
std::string itemPropertyNames();

} // namespace pagrin
