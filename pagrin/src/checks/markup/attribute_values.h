// The form of an attribute's value, by the value type the markup schema gives
// it: ids, id references, URLs, MIME types, dates and times, language tags,
// numbers and keywords.
#pragma once

#include "base/registry.h"
#include "model/schema/markup_schema.h"

#include <set>
#include <string>
#include <vector>

namespace pagrin {

// What the checks of a value need to know of its document.
struct ValueContext {
    const std::set<std::string>* ids = nullptr;      // every id of the document
    const std::set<std::string>* mapNames = nullptr; // the names of its <map> elements
    // An SVG document or a media overlay is XML through and through: its ids
    // are XML names. SVG embedded in XHTML takes HTML's ids (HTML 3.2.6, 4.8.16).
    bool xmlIds = false;
};

struct ValueProblem {
    const Rule* rule = nullptr;
    std::string message;
};

// What is wrong with `value` for the form `attribute` asks of it: nothing when
// it has that form; `element` names the element for the messages.
std::vector<ValueProblem> checkValue(const AttributeSpec& attribute, const std::string& element,
                                     const std::string& value, const ValueContext& context);

// A custom data attribute's name: "data-" then an XML name in lower case, no colon.
bool isDataAttributeName(const std::string& name);

} // namespace pagrin
