// The content models of the documents a reading system renders, as data: which
// elements exist in each vocabulary, the categories they belong to, what each
// may hold and in which order, what may not stand inside them, which
// attributes they take and the form of each value. The tables are the
// markup_*.def files beside this header; this unit compiles them once into the
// structures the walk of checks/markup/content_model.cpp reads. A new document
// type (the package document, the NCX, SMIL) is a new vocabulary and a new
// table in the same form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pagrin {

// The vocabulary of an element: each table row names one. Foreign is any
// namespace no table describes. Smil is the media overlay's, Ncx the NCX's.
enum class Vocabulary : uint8_t { Html, Svg, MathMl, Epub, Smil, Ncx, Foreign };
inline constexpr size_t kVocabularyCount = 7;

// A condition on an element's attributes: "[href]", "[!href]",
// "[type=hidden|image]", "[type!=hidden]", "[rel<=a|b]" (every token of the
// value is one of these). Values compare without ASCII case.
struct AttrTest {
    enum class Op : uint8_t { Always, Present, Absent, Equals, NotEquals, TokensWithin };
    Op op = Op::Always;
    std::string attribute;
    std::vector<std::string> values;
};

// One thing a content model, a list of forbidden descendants or a required
// ancestor names: an element of a vocabulary ("li", "s:svg", "m:math"), any
// element of a category ("%flow"), any element of a namespace no table
// describes ("@foreign"), or any element ("*"); each may carry an AttrTest.
struct ModelAtom {
    enum class Kind : uint8_t { Element, Category, Foreign, AnyElement };
    Kind kind = Kind::Element;
    Vocabulary vocabulary = Vocabulary::Html;
    std::string name;
    int category = -1;
    AttrTest test;
    std::string written; // as the table writes it, for messages
};

// What an element may hold. A pattern is a regular expression over its child
// elements (sequence by blanks, "|", "?", "*", "+", parentheses), compiled
// into an automaton; text is allowed when the model names "#text" or a
// category that holds text. "&" then atoms that may stand anywhere, any
// number of times; ";" then counts such as "title=1 base<=1".
struct ContentModel {
    enum class Kind : uint8_t { Any, Empty, Text, Transparent, Pattern };
    struct State {
        std::vector<std::pair<uint16_t, uint16_t>> moves; // (atom, next state)
        std::vector<uint16_t> free;                       // reached without a child
    };
    struct Count {
        ModelAtom atom;
        int min = 0;
        int max = -1; // -1: no bound
    };

    Kind kind = Kind::Any;
    bool text = false;
    // A pattern that ends in "transparent": once its children end, the rest
    // is what the parent may hold ("source* track* transparent").
    bool transparentTail = false;
    std::vector<ModelAtom> atoms;
    std::vector<State> states;
    uint16_t start = 0;
    uint16_t accept = 0;
    std::vector<ModelAtom> anywhere;
    std::vector<Count> counts;
    std::string written; // "caption? colgroup* ...", for messages
};

// The form a value must have; checks/markup/attribute_values.cpp judges it.
enum class ValueType : uint8_t {
    Text,         // anything
    NonEmpty,     // anything but the empty string
    HtmlId,       // HTML: one or more characters, no ASCII white space
    XmlId,        // SVG and MathML: an XML name without colon
    IdRef,        // an id of the same document
    IdRefs,       // ids of the same document, separated by blanks
    Url,          // a valid URL, possibly surrounded by spaces
    NonEmptyUrl,  // the same, not empty
    Urls,         // URLs separated by blanks
    AbsoluteUrls, // absolute URLs separated by blanks
    Mime,         // a valid MIME type string
    Lang,         // a BCP 47 language tag, or empty
    NonEmptyLang, // a BCP 47 language tag
    DateTime,     // <time datetime>: date, time, duration, ...
    DateOrTime,   // <del>/<ins> datetime: a date, or a global date and time
    Integer,      // a valid integer
    NonNegative,  // a valid non-negative integer
    Positive,     // a valid non-negative integer greater than zero
    Float,        // a valid floating-point number
    Boolean,      // "" or the attribute's own name
    Enum,         // one of the listed keywords
    Tokens,       // blank-separated tokens
    Charset,      // "utf-8"
    Dir,          // ltr, rtl, auto
    MapRef,       // usemap: '#' and the name of a <map> of the document
    Roles,        // WAI-ARIA roles separated by blanks
};

// How content may use a WAI-ARIA role.
enum class RoleKind : uint8_t { Concrete, Abstract, Deprecated };

// Lets the tables be searched by string_view without a copy.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <typename T> using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

struct AttributeSpec {
    std::string name;
    ValueType type = ValueType::Text;
    std::vector<std::string> keywords; // Enum: lower case; "" allows the empty value
    bool obsolete = false;
    std::string advice; // for an obsolete attribute: what to use instead
};

// An attribute an element must carry when the test holds: one of `anyOf`.
struct Requirement {
    AttrTest when;
    std::vector<std::string> anyOf;
};

struct Rule; // base/registry.h

struct ElementRow {
    Vocabulary vocabulary = Vocabulary::Html;
    std::string name;
    std::vector<std::pair<int, AttrTest>> categories;
    ContentModel content;
    std::vector<ModelAtom> excluded; // may not stand anywhere inside
    std::vector<std::pair<AttrTest, ModelAtom>>
        contexts;                   // a required ancestor, when the test holds
    std::vector<ModelAtom> parents; // when not empty: the only parents
    std::vector<Requirement> requirements;
    NameMap<AttributeSpec> attributes;
    bool obsolete = false;
    bool isolates = false; // descendants are free of the exclusions of the ancestors
    std::string advice;
    // The rule its content and its place among its parents answer to; null: the general ones.
    const Rule* rule = nullptr;
};

class MarkupSchema {
public:
    // Compiles the markup_*.def tables; a malformed row throws, which the
    // table tests catch long before a release.
    MarkupSchema();

    const ElementRow* element(Vocabulary vocabulary, std::string_view name) const;
    // An attribute every element of the vocabulary takes.
    const AttributeSpec* globalAttribute(Vocabulary vocabulary, std::string_view name) const;
    // An obsolete element of the vocabulary that the tables no longer describe.
    const ElementRow* obsoleteElement(Vocabulary vocabulary, std::string_view name) const;
    int category(std::string_view name) const; // -1 when unknown
    const std::string& categoryName(int category) const { return categoryNames_[category]; }
    // The categories that hold text: a model naming one allows text.
    bool holdsText(int category) const;
    // A role of WAI-ARIA, DPUB-ARIA or Graphics ARIA; null when none has it.
    const RoleKind* role(std::string_view name) const;
    size_t categoryCount() const { return categoryNames_.size(); }
    // The rule an attribute fault of the vocabulary answers to (an unknown or
    // missing attribute, a value of the wrong form); null: the markup rules.
    const Rule* attributeRule(Vocabulary vocabulary) const {
        return attributeRules_[static_cast<size_t>(vocabulary)];
    }

private:
    friend class SchemaBuilder;

    NameMap<ElementRow> elements_[kVocabularyCount];
    NameMap<ElementRow> obsolete_[kVocabularyCount];
    NameMap<AttributeSpec> globals_[kVocabularyCount];
    const Rule* attributeRules_[kVocabularyCount] = {};
    NameMap<RoleKind> roles_;
    std::vector<std::string> categoryNames_;
    std::vector<bool> textCategories_;
};

// The schema of content documents, compiled on first use.
const MarkupSchema& markupSchema();

// "<ul> holds li*" as a reader says it: categories named "flow content".
std::string describeModel(const ContentModel& model);

} // namespace pagrin
