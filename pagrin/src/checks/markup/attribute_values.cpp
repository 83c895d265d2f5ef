#include "checks/markup/attribute_values.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/xml.h"

#include <algorithm>
#include <optional>
#include <string_view>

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

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// HTML 2.3.4.1: "-"? digits.
bool isInteger(std::string_view text) {
    return digits(!text.empty() && text[0] == '-' ? text.substr(1) : text);
}

// HTML 2.3.4.3: "-"? (digits | digits? "." digits) (("e" | "E") ("+" | "-")? digits)?
bool isFloat(std::string_view text) {
    if (!text.empty() && text[0] == '-') {
        text.remove_prefix(1);
    }
    size_t e = text.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::string_view exponent = text.substr(e + 1);
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
            exponent.remove_prefix(1);
        }
        if (!digits(exponent)) {
            return false;
        }
        text = text.substr(0, e);
    }
    size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        return digits(text);
    }
    return (dot == 0 || digits(text.substr(0, dot))) && digits(text.substr(dot + 1));
}

std::string keywordList(const AttributeSpec& attribute) {
    std::string out;
    for (size_t i = 0; i < attribute.keywords.size(); ++i) {
        const std::string& keyword = attribute.keywords[i];
        out += i == 0 ? "" : i + 1 == attribute.keywords.size() ? " or " : ", ";
        out += keyword.empty() ? "empty" : "\"" + keyword + "\"";
    }
    return out;
}

// Keywords, booleans and numbers: the forms of HTML 2.3.2 to 2.3.4.
std::optional<std::string> formProblem(const AttributeSpec& attribute, const std::string& value) {
    std::string lowered = asciiLower(value);
    switch (attribute.type) {
    case ValueType::Enum:
        if (std::find(attribute.keywords.begin(), attribute.keywords.end(), lowered) ==
            attribute.keywords.end()) {
            return "takes " + keywordList(attribute);
        }
        return std::nullopt;
    case ValueType::Boolean:
        if (!value.empty() && lowered != attribute.name) {
            return "is a boolean attribute: its value is empty or \"" + attribute.name + "\"";
        }
        return std::nullopt;
    case ValueType::Integer:
        return isInteger(value) ? std::nullopt : std::optional<std::string>("takes an integer");
    case ValueType::NonNegative:
        return digits(value) ? std::nullopt
                             : std::optional<std::string>("takes a whole number, 0 or more");
    case ValueType::Positive:
        return digits(value) && value.find_first_not_of('0') != std::string::npos
                   ? std::nullopt
                   : std::optional<std::string>("takes a whole number greater than 0");
    case ValueType::Float:
        return isFloat(value) ? std::nullopt : std::optional<std::string>("takes a number");
    case ValueType::NonEmpty:
        return value.empty() ? std::optional<std::string>("may not be empty") : std::nullopt;
    case ValueType::Charset:
        return lowered == "utf-8" ? std::nullopt : std::optional<std::string>("must be utf-8");
    default:
        return std::nullopt;
    }
}

} // namespace

std::vector<ValueProblem> checkValue(const AttributeSpec& attribute, const std::string& element,
                                     const std::string& value, const ValueContext& context) {
    ValueType type = attribute.type;
    if (type == ValueType::XmlId && !context.xmlIds) {
        type = ValueType::HtmlId;
    }
    switch (type) {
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
    case ValueType::XmlId:
        if (!isNcName(value)) {
            return {{&rules::MarkupId, quoted(attribute.name, value) +
                                           " must be an XML name (a letter or '_' first, "
                                           "no blanks or colons)"}};
        }
        return {};
    default:
        if (auto problem = formProblem(attribute, value)) {
            return {{&rules::MarkupAttributeValue, "<" + element + " " +
                                                       quoted(attribute.name, value) +
                                                       ">: " + attribute.name + " " + *problem}};
        }
        return {};
    }
}

bool isDataAttributeName(const std::string& name) {
    std::string rest = name.substr(5);
    bool upper = std::any_of(rest.begin(), rest.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return !rest.empty() && !upper && isNcName(rest);
}

} // namespace pagrin
