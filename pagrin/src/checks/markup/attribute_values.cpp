/*
 * Judges one attribute value against the type that its AttributeSpec gives it, and returns the
 * problems instead of reporting them; an empty vector means that the value is accepted. checkValue
 * is the entry: it picks a helper by type, and each helper pairs a rule with a finished message.
 * References to ids and maps are looked up in the ValueContext and roles in the markup schema,
 * while the other forms are judged from the text alone. Plain keywords, booleans and numbers fall
 * through to formProblem, whose answer checkValue wraps into a sentence.
 */
#include "checks/markup/attribute_values.h"

#include "base/langtag.h"
#include "base/microsyntax.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/xml.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace pagrin {

namespace {

// These are the five characters HTML counts as ASCII whitespace. std::isspace would add the
// vertical tab and depend on the locale.
bool isAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string quoted(const std::string& name, const std::string& value) {
    return name + "=\"" + value + "\"";
}

// Gives one problem for each word that is no id of the document, so one attribute can yield
// several. A value of blanks has no words and passes.
std::vector<ValueProblem> idRefs(const AttributeSpec& attribute, const std::string& value,
                                 const ValueContext& context) {
    std::vector<ValueProblem> out;
    for (const std::string& word : spaceSeparated(value)) {
        // Without a set of ids in the context there is nothing to compare with, and every word
        // passes.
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
    // The length test refuses an empty value and a lone '#', and has to come before target[0] is
    // read. "#plan" is then looked up as "plan"; without map names in the context only the shape
    // counts.
    if (target.size() < 2 || target[0] != '#' ||
        (context.mapNames && !context.mapNames->count(target.substr(1)))) {
        return {
            {&rules::MarkupUsemap, quoted(attribute.name, value) +
                                       " must be '#' and the name of a <map> of this document"}};
    }
    return {};
}

// The empty text is refused here, and the number forms below rely on that: it is what makes "-" no
// integer and "1e" no float.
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
    // The text is taken apart from the outside in: sign, exponent, then the dot. "-1.5e+3" loses
    // the '-', has "3" tested as its exponent, and leaves "1.5", whose two sides are tested as
    // digits. A leading '+' is not stripped, so "+5" fails.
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
    // Digits may be left out before the dot but not after it: ".5" passes and "5." does not.
    return (dot == 0 || digits(text.substr(0, dot))) && digits(text.substr(dot + 1));
}

std::string keywordList(const AttributeSpec& attribute) {
    std::string out;
    for (size_t i = 0; i < attribute.keywords.size(); ++i) {
        const std::string& keyword = attribute.keywords[i];
        // The last keyword is joined with "or" and the earlier ones with commas, so three of them
        // read as "a", "b" or "c". An empty keyword is spelled out as a word, since a pair of
        // quotes with nothing between would be easy to miss.
        out += i == 0 ? "" : i + 1 == attribute.keywords.size() ? " or " : ", ";
        out += keyword.empty() ? "empty" : "\"" + keyword + "\"";
    }
    return out;
}

// Keywords, booleans and numbers: the forms of HTML 2.3.2 to 2.3.4.
std::optional<std::string> formProblem(const AttributeSpec& attribute, const std::string& value) {
    // Keywords and the attribute's own name are compared with this lowered copy, so the schema
    // must hold both in lower case or they would never match. The value is not trimmed: a keyword
    // with a blank before it is refused.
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
        // Numbers are tested as text and never converted, so a very long one cannot overflow. "-0"
        // passes as Integer but not here, because of the sign.
        return digits(value) ? std::nullopt
                             : std::optional<std::string>("takes a whole number, 0 or more");
    case ValueType::Positive:
        // At least one digit must differ from 0: "01" passes, "0" and "00" do not.
        return digits(value) && value.find_first_not_of('0') != std::string::npos
                   ? std::nullopt
                   : std::optional<std::string>("takes a whole number greater than 0");
    case ValueType::Float:
        return isFloat(value) ? std::nullopt : std::optional<std::string>("takes a number");
    case ValueType::NonEmpty:
        return value.empty() ? std::optional<std::string>("may not be empty") : std::nullopt;
    case ValueType::Charset:
        return lowered == "utf-8" ? std::nullopt : std::optional<std::string>("must be utf-8");
    // A type without a case here accepts any value.
    default:
        return std::nullopt;
    }
}

// A long value (a data: URL) is cut, so that the line still names it.
std::string valueOf(const std::string& element, const AttributeSpec& attribute,
                    const std::string& value) {
    constexpr size_t kShown = 80;
    // Only the message is cut: a value of 81 bytes shows its first 80 and three dots. The checks
    // themselves have seen the whole value.
    std::string shown = value.size() > kShown ? value.substr(0, kShown) + "..." : value;
    return "<" + element + " " + quoted(attribute.name, shown) + ">";
}

// URLs (URL Standard 4.3, HTML 2.4.1): one, or several between blanks.
std::vector<ValueProblem> urls(const AttributeSpec& attribute, const std::string& element,
                               const std::string& value) {
    // The types for a single URL keep the value whole, so a blank inside it is judged as part of
    // the URL and does not split it. For the list types a value of blanks gives an empty list,
    // which passes.
    std::vector<std::string> list =
        attribute.type == ValueType::Url || attribute.type == ValueType::NonEmptyUrl
            ? std::vector<std::string>{value}
            : spaceSeparated(value);
    for (const std::string& url : list) {
        std::string problem = urlProblem(url);
        // urlProblem answers with an empty string when it finds nothing wrong. The further demands
        // of a type are tested only then, so that its own reason is not overwritten.
        if (problem.empty() && attribute.type == ValueType::NonEmptyUrl && trimmed(url).empty()) {
            problem = "it is empty";
        }
        if (problem.empty() && attribute.type == ValueType::AbsoluteUrls && !isAbsoluteUrl(url)) {
            problem = "\"" + url + "\" is not an absolute URL";
        }
        if (!problem.empty()) {
            // The first bad URL ends the loop, so an attribute yields one URL problem at most,
            // however many it lists.
            return {{&rules::MarkupUrl,
                     valueOf(element, attribute, value) + ": not a valid URL, as " + problem}};
        }
    }
    return {};
}

// WAI-ARIA 1.2 5.3 and ARIA in HTML: every role a token of the role
// vocabularies, none abstract; deprecated ones warned of.
std::vector<ValueProblem> roles(const AttributeSpec& attribute, const std::string& element,
                                const std::string& value) {
    std::vector<ValueProblem> out;
    for (const std::string& token : spaceSeparated(value)) {
        // The pointer is null for a token the schema does not know, so it is tested before it is
        // read. Unlike urls, the loop goes on after a problem and reports each bad token of the
        // list.
        const RoleKind* kind = markupSchema().role(token);
        if (!kind || *kind == RoleKind::Abstract) {
            out.push_back({&rules::MarkupAriaRole,
                           valueOf(element, attribute, value) + ": \"" + token + "\" is " +
                               (kind ? "an abstract role, which content may not use"
                                     : "not a role of WAI-ARIA, DPUB-ARIA or Graphics ARIA")});
        } else if (*kind == RoleKind::Deprecated) {
            out.push_back({&rules::MarkupAriaRoleDeprecated, valueOf(element, attribute, value) +
                                                                 ": the role \"" + token +
                                                                 "\" is deprecated"});
        }
    }
    return out;
}

// Language tags, MIME types, dates and times: each one form.
std::vector<ValueProblem> formsOfText(const AttributeSpec& attribute, const std::string& element,
                                      const std::string& value) {
    switch (attribute.type) {
    case ValueType::Lang:
    case ValueType::NonEmptyLang:
        // An empty value passes at once for Lang only; for NonEmptyLang it has to get through
        // isWellFormedLanguageTag like any other.
        if ((value.empty() && attribute.type == ValueType::Lang) ||
            isWellFormedLanguageTag(value)) {
            return {};
        }
        return {{&rules::MarkupLanguageTag,
                 valueOf(element, attribute, value) + ": not a well-formed BCP 47 language tag" +
                     (attribute.type == ValueType::Lang ? " (nor empty)" : "")}};
    case ValueType::Mime:
        if (isValidMimeType(value)) {
            return {};
        }
        return {{&rules::MarkupMime,
                 valueOf(element, attribute, value) + ": not a MIME type (type/subtype)"}};
    case ValueType::DateTime:
    case ValueType::DateOrTime:
        // The two types share the rule but not the form: DateTime also takes such values as a week
        // or a duration, DateOrTime only a date or a date and time with its offset.
        if (attribute.type == ValueType::DateTime ? isTimeDatetime(value)
                                                  : isDateOrGlobalDateTime(value)) {
            return {};
        }
        return {{&rules::MarkupDatetime,
                 valueOf(element, attribute, value) +
                     (attribute.type == ValueType::DateTime
                          ? ": not a date, time, date and time, week, year or duration"
                          : ": not a date, or a date and time with its time-zone offset")}};
    default:
        return {};
    }
}

} // namespace

std::vector<ValueProblem> checkValue(const AttributeSpec& attribute, const std::string& element,
                                     const std::string& value, const ValueContext& context) {
    ValueType type = attribute.type;
    // The strict id form applies only where the context asks for it. Elsewhere the id is held to
    // the looser HTML rule, so "1a" is refused as an XML name but passes as an HTML id. Only the
    // local type changes, not the attribute's.
    if (type == ValueType::XmlId && !context.xmlIds) {
        type = ValueType::HtmlId;
    }
    switch (type) {
    case ValueType::HtmlId:
        // The value is not trimmed, so a blank before or after the id is a fault as much as one
        // inside it.
        if (value.empty() || std::any_of(value.begin(), value.end(), isAsciiBlank)) {
            return {{&rules::MarkupId,
                     quoted(attribute.name, value) + " must be one word, without blanks"}};
        }
        return {};
    case ValueType::Dir: {
        // Unlike the keywords in formProblem, the direction is trimmed as well as lowered, so
        // "RTL" with a blank after it passes. An empty value is refused.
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
    case ValueType::Url:
    case ValueType::NonEmptyUrl:
    case ValueType::Urls:
    case ValueType::AbsoluteUrls:
        return urls(attribute, element, value);
    case ValueType::Roles:
        return roles(attribute, element, value);
    case ValueType::Lang:
    case ValueType::NonEmptyLang:
    case ValueType::Mime:
    case ValueType::DateTime:
    case ValueType::DateOrTime:
        return formsOfText(attribute, element, value);
    case ValueType::XmlId:
        if (!isNcName(value)) {
            return {{&rules::MarkupId, quoted(attribute.name, value) +
                                           " must be an XML name (a letter or '_' first, "
                                           "no blanks or colons)"}};
        }
        return {};
    default:
        // formProblem returns only the end of the sentence, and the attribute's name is put before
        // it: an Integer attribute start with the value x ends in "start takes an integer".
        if (auto problem = formProblem(attribute, value)) {
            return {{&rules::MarkupAttributeValue, "<" + element + " " +
                                                       quoted(attribute.name, value) +
                                                       ">: " + attribute.name + " " + *problem}};
        }
        return {};
    }
}

// Drops the first five characters without looking at them, so the caller must have matched the
// "data-" prefix before; substr throws on a shorter name. "data-note" is judged by "note" and
// passes, while "data-", "data-Note" and "data-1a" fail.
bool isDataAttributeName(const std::string& name) {
    std::string rest = name.substr(5);
    bool upper = std::any_of(rest.begin(), rest.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return !rest.empty() && !upper && isNcName(rest);
}

} // namespace pagrin
