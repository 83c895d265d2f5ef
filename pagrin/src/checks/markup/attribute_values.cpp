#include "checks/markup/attribute_values.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/xml.h"

#include <algorithm>

namespace pagrin {

namespace {

bool isAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string quoted(const std::string& name, const std::string& value) {
    return name + "=\"" + value + "\"";
}

std::vector<ValueProblem> idRefs(const AttributeSpec& attribute, const std::string& value,
                                 const ValueContext& context) {
    std::vector<ValueProblem> out;
    for (const std::string& word : spaceSeparated(value)) {
        if (context.ids && !context.ids->count(word)) {
            out.push_back({&rules::MarkupIdref, quoted(attribute.name, trimmed(value)) +
                                                    " names \"" + word +
                                                    "\", but no element of this document has "
                                                    "that id"});
        }
    }
    return out;
}

std::vector<ValueProblem> mapRef(const AttributeSpec& attribute, const std::string& value,
                                 const ValueContext& context) {
    std::string target = trimmed(value);
    if (target.size() < 2 || target[0] != '#' ||
        (context.mapNames && !context.mapNames->count(target.substr(1)))) {
        return {
            {&rules::MarkupUsemap, quoted(attribute.name, value) +
                                       " must be '#' and the name of a <map> of this document"}};
    }
    return {};
}

} // namespace

std::vector<ValueProblem> checkValue(const AttributeSpec& attribute, const std::string& element,
                                     const std::string& value, const ValueContext& context) {
    (void)element;
    switch (attribute.type) {
    case ValueType::HtmlId:
        if (value.empty() || std::any_of(value.begin(), value.end(), isAsciiBlank)) {
            return {{&rules::MarkupId,
                     quoted(attribute.name, value) + " must be one word, without blanks"}};
        }
        return {};
    case ValueType::Dir: {
        std::string v = asciiLower(trimmed(value));
        if (v != "ltr" && v != "rtl" && v != "auto") {
            return {
                {&rules::MarkupDir, quoted(attribute.name, value) + " must be ltr, rtl or auto"}};
        }
        return {};
    }
    case ValueType::IdRef:
    case ValueType::IdRefs:
        return idRefs(attribute, value, context);
    case ValueType::MapRef:
        return mapRef(attribute, value, context);
    default:
        return {};
    }
}

bool isDataAttributeName(const std::string& name) {
    std::string rest = name.substr(5);
    bool upper = std::any_of(rest.begin(), rest.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return !rest.empty() && !upper && isNcName(rest);
}

} // namespace pagrin
