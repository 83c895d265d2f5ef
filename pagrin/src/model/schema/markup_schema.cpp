/*
 * Builds the markup schema from tables of rows and answers lookups in it. The constructor of
 * MarkupSchema includes the table files with macros that turn each row into a call on
 * SchemaBuilder, which parses the small languages for attribute tests, attribute types and content
 * models. Content patterns go on to PatternCompiler, which makes them into a state machine stored
 * in the ContentModel. Row order matters: a category comes before its users, and an element before
 * rows that extend it. A malformed row throws std::logic_error during construction. markupSchema()
 * holds the one shared instance, read-only once built.
 */
#include "model/schema/markup_schema.h"

#include "base/registry.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace pagrin {

namespace {

// Changes ASCII letters only, whatever the locale: 'A' (65) becomes 'a' (97), and bytes of UTF-8
// sequences stay as they are.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
    return out;
}

// Runs of blanks give no empty words, unlike split, which keeps empty pieces. Only the space
// character separates.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
        size_t j = i;
        while (j < text.size() && text[j] != ' ') {
            ++j;
        }
        if (j > i) {
            out.emplace_back(text.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

// Empty pieces are kept: "|a" gives "" and "a", which is how a keyword list allows the empty
// value, and an empty text gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        out.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    out.emplace_back(text.substr(start));
    return out;
}

// A logic_error, since the tables are part of the program and not input. Being noreturn, it lets
// functions that return a value end with a call to it.
[[noreturn]] void malformed(std::string_view what, std::string_view row) {
    throw std::logic_error("markup tables: " + std::string(what) + " in \"" + std::string(row) +
                           "\"");
}

// "[href]", "[!href]", "[type=a|b]", "[type!=a]", "[rel<=a|b]", without the brackets.
AttrTest parseTest(std::string_view text) {
    AttrTest test;
    // Rows may leave their condition empty; the test then keeps its default values.
    if (text.empty()) {
        return test;
    }
    // Only a leading '!' means that the attribute is absent; one further on belongs to "!=".
    if (text[0] == '!') {
        test.op = AttrTest::Op::Absent;
        test.attribute = text.substr(1);
        return test;
    }
    // In "type!=a|b" the operator is found at 4, so the attribute is "type" and the values start
    // at 6: "a" and "b".
    size_t at = text.find_first_of("!<=");
    if (at == std::string_view::npos) {
        test.op = AttrTest::Op::Present;
        test.attribute = text;
        return test;
    }
    test.attribute = text.substr(0, at);
    size_t valueAt = at + 1;
    if (text[at] == '!' || text[at] == '<') {
        if (at + 1 >= text.size() || text[at + 1] != '=') {
            malformed("attribute test", text);
        }
        test.op = text[at] == '!' ? AttrTest::Op::NotEquals : AttrTest::Op::TokensWithin;
        valueAt = at + 2;
    } else {
        test.op = AttrTest::Op::Equals;
    }
    // Values are stored in lower case, while the attribute name keeps the case it is written in.
    for (const std::string& value : split(text.substr(valueAt), '|')) {
        test.values.push_back(lower(value));
    }
    return test;
}

// "[test]" at the end of `text`, taken off it.
AttrTest takeTest(std::string& text) {
    size_t open = text.find('[');
    if (open == std::string::npos) {
        return {};
    }
    if (text.back() != ']') {
        malformed("unclosed attribute test", text);
    }
    // For "a[href]" the bracket is at 1 and the size 7, so four characters from 2 are taken:
    // "href". What stays in `text` is "a".
    AttrTest test = parseTest(std::string_view(text).substr(open + 1, text.size() - open - 2));
    text.erase(open);
    return test;
}

Vocabulary vocabularyOfPrefix(char prefix, std::string_view row) {
    switch (prefix) {
    case 'h':
        return Vocabulary::Html;
    case 's':
        return Vocabulary::Svg;
    case 'm':
        return Vocabulary::MathMl;
    case 'e':
        return Vocabulary::Epub;
    default:
        malformed("unknown vocabulary prefix", row);
    }
}

} // namespace

// Turns the rows of the tables into the schema; every method reads one kind of row.
class SchemaBuilder {
public:
    explicit SchemaBuilder(MarkupSchema& schema) : schema_(schema) {}

    // The two vectors run in parallel, and the position in them is the number by which a category
    // is known. Both must grow together, and entries must not be reordered once elements refer to
    // them.
    void category(std::string_view name, bool text) {
        schema_.categoryNames_.emplace_back(name);
        schema_.textCategories_.push_back(text);
    }

    void element(Vocabulary vocabulary, std::string_view name, std::string_view categories,
                 std::string_view content) {
        // Creates the row if needed. A second row for the same name would add to its categories
        // but replace its content model.
        ElementRow& row = schema_.elements_[index(vocabulary)][std::string(name)];
        row.vocabulary = vocabulary;
        row.name = name;
        // A copy of each word, because takeTest cuts the bracketed test off it before the category
        // is looked up.
        for (std::string word : words(categories)) {
            AttrTest test = takeTest(word);
            row.categories.emplace_back(categoryOf(word, categories), std::move(test));
        }
        row.content = model(vocabulary, content);
    }

    // An empty element name addresses the attributes shared by the whole vocabulary. For a named
    // element the row must exist already.
    void attributes(Vocabulary vocabulary, std::string_view element, std::string_view list) {
        auto& table = element.empty() ? schema_.globals_[index(vocabulary)]
                                      : row(vocabulary, element).attributes;
        for (const std::string& entry : words(list)) {
            AttributeSpec attribute = parseAttribute(entry);
            // The move takes place in the assignment, after the name has been used as key. A later
            // entry of the same name replaces the earlier one.
            table[attribute.name] = std::move(attribute);
        }
    }

    void obsoleteAttributes(Vocabulary vocabulary, std::string_view element, std::string_view list,
                            std::string_view advice) {
        auto& table = element.empty() ? schema_.globals_[index(vocabulary)]
                                      : row(vocabulary, element).attributes;
        for (const std::string& name : words(list)) {
            // An existing entry keeps its type and keywords and is only marked. This row therefore
            // has to follow an attributes row naming the same attribute, which would otherwise
            // overwrite the mark.
            AttributeSpec& attribute = table[name];
            attribute.name = name;
            attribute.obsolete = true;
            attribute.advice = advice;
        }
    }

    // Collected in the builder, not in the schema, until finish() hands the rows over.
    void obsoleteElement(Vocabulary vocabulary, std::string_view name, std::string_view advice) {
        ElementRow& row = obsolete_[index(vocabulary)][std::string(name)];
        row.vocabulary = vocabulary;
        row.name = name;
        row.obsolete = true;
        row.advice = advice;
    }

    void excludes(Vocabulary vocabulary, std::string_view element, std::string_view atoms) {
        for (const std::string& word : words(atoms)) {
            // The whole list goes along as the last argument so that an error message can quote
            // it. Several rows for one element add up.
            row(vocabulary, element).excluded.push_back(atom(vocabulary, word, atoms));
        }
    }

    void parents(Vocabulary vocabulary, std::string_view element, std::string_view atoms) {
        for (const std::string& word : words(atoms)) {
            row(vocabulary, element).parents.push_back(atom(vocabulary, word, atoms));
        }
    }

    void context(Vocabulary vocabulary, std::string_view element, std::string_view test,
                 std::string_view ancestor) {
        // The test is written without brackets here, so parseTest reads it directly, whereas the
        // ancestor is a full atom and may carry a bracketed test of its own.
        row(vocabulary, element)
            .contexts.emplace_back(parseTest(test), atom(vocabulary, ancestor, ancestor));
    }

    void require(Vocabulary vocabulary, std::string_view element, std::string_view test,
                 std::string_view anyOf) {
        // "a|b" becomes two names, alternatives that meet the requirement when the test applies.
        row(vocabulary, element).requirements.push_back({parseTest(test), split(anyOf, '|')});
    }

    void isolates(Vocabulary vocabulary, std::string_view element) {
        row(vocabulary, element).isolates = true;
    }

    void role(std::string_view name, std::string_view kind) {
        // Any word other than these two makes the role concrete.
        schema_.roles_[std::string(name)] = kind == "abstract"     ? RoleKind::Abstract
                                            : kind == "deprecated" ? RoleKind::Deprecated
                                                                   : RoleKind::Concrete;
    }

    void contentRule(Vocabulary vocabulary, std::string_view element, std::string_view id) {
        // The schema stores the address of the registry's rule, not a copy, so the rule has to
        // outlive the schema.
        row(vocabulary, element).rule = &rule(id);
    }

    void attributeRule(Vocabulary vocabulary, std::string_view id) {
        // One rule for each vocabulary: a later row replaces it.
        schema_.attributeRules_[index(vocabulary)] = &rule(id);
    }

    // To be called once, after the last row. It moves the collected rows out, and until then the
    // schema's obsoleteElement finds none of them.
    void finish() {
        for (size_t v = 0; v < kVocabularyCount; ++v) {
            for (auto& [name, row] : obsolete_[v]) {
                schema_.obsolete_[v].emplace(name, std::move(row));
            }
        }
    }

private:
    static size_t index(Vocabulary vocabulary) { return static_cast<size_t>(vocabulary); }

    static const Rule& rule(std::string_view id) {
        for (const Rule* rule : allRules()) {
            if (rule->id == id) {
                return *rule;
            }
        }
        // An id that no registered rule carries stops construction instead of leaving a null rule
        // behind.
        malformed("unknown rule", id);
    }

    ElementRow& row(Vocabulary vocabulary, std::string_view name) {
        auto& table = schema_.elements_[index(vocabulary)];
        auto it = table.find(std::string(name));
        if (it == table.end()) {
            // Looking up without inserting makes a misspelled element name in a table fail, where
            // operator[] would quietly create an empty row.
            malformed("a row for an element without PAGRIN_ELEMENT", name);
        }
        return it->second;
    }

    int categoryOf(std::string_view name, std::string_view row) const {
        int found = schema_.category(name);
        // category() reports an unknown name as -1, which must not get into a row as if it were an
        // index.
        if (found < 0) {
            malformed("unknown category " + std::string(name), row);
        }
        return found;
    }

    ModelAtom atom(Vocabulary vocabulary, std::string_view written, std::string_view row) const {
        ModelAtom out;
        out.written = written;
        std::string text(written);
        // The test comes off first, so the comparisons below see the bare name: "%x[href]" is
        // category "x" with a test on href.
        out.test = takeTest(text);
        if (text == "*") {
            out.kind = ModelAtom::Kind::AnyElement;
        } else if (text == "@foreign") {
            out.kind = ModelAtom::Kind::Foreign;
        } else if (!text.empty() && text[0] == '%') {
            out.kind = ModelAtom::Kind::Category;
            out.category = categoryOf(text.substr(1), row);
        } else if (text.size() > 2 && text[1] == ':') {
            // "s:title" is the SVG element "title" wherever it is written; a name without prefix
            // belongs to the vocabulary of the row itself.
            out.vocabulary = vocabularyOfPrefix(text[0], row);
            out.name = text.substr(2);
        } else if (!text.empty()) {
            out.vocabulary = vocabulary;
            out.name = text;
        } else {
            malformed("empty atom", row);
        }
        return out;
    }

    AttributeSpec parseAttribute(const std::string& entry) const;
    ContentModel model(Vocabulary vocabulary, std::string_view text) const;

    MarkupSchema& schema_;
    // Kept apart from the schema's elements, so row() cannot find an obsolete element and no other
    // row can extend it.
    NameMap<ElementRow> obsolete_[kVocabularyCount];
};

namespace {

struct TypeName {
    const char* name;
    ValueType type;
};

// The names are compared whole, so "url" and "url+" are separate types.
constexpr TypeName kTypeNames[] = {
    {"text", ValueType::Text},
    {"nonempty", ValueType::NonEmpty},
    {"id", ValueType::HtmlId},
    {"xmlid", ValueType::XmlId},
    {"idref", ValueType::IdRef},
    {"idrefs", ValueType::IdRefs},
    {"url", ValueType::Url},
    {"url+", ValueType::NonEmptyUrl},
    {"urls", ValueType::Urls},
    {"absurls", ValueType::AbsoluteUrls},
    {"mime", ValueType::Mime},
    {"lang", ValueType::Lang},
    {"lang+", ValueType::NonEmptyLang},
    {"datetime", ValueType::DateTime},
    {"date", ValueType::DateOrTime},
    {"int", ValueType::Integer},
    {"uint", ValueType::NonNegative},
    {"posint", ValueType::Positive},
    {"float", ValueType::Float},
    {"bool", ValueType::Boolean},
    {"tokens", ValueType::Tokens},
    {"charset", ValueType::Charset},
    {"dir", ValueType::Dir},
    {"mapref", ValueType::MapRef},
    {"roles", ValueType::Roles},
};

} // namespace

// "name", "name:type", "name:a|b|c" (keywords; a leading "|" allows the
// empty value) or "name:=word" (one keyword).
AttributeSpec SchemaBuilder::parseAttribute(const std::string& entry) const {
    AttributeSpec attribute;
    // Attributes of the XML, EPUB and SSML namespaces are written with their prefix.
    size_t from = 0;
    // The colon of a prefix is not the one before the type. In "xml:lang:lang" the search starts
    // at 4 and finds the colon at 8: name "xml:lang", type "lang".
    for (const char* prefix : {"xml:", "epub:", "ssml:"}) {
        if (entry.rfind(prefix, 0) == 0) {
            from = std::string_view(prefix).size();
        }
    }
    size_t colon = entry.find(':', from);
    attribute.name = entry.substr(0, colon);
    // A bare name leaves the type at the default of AttributeSpec.
    if (colon == std::string::npos) {
        return attribute;
    }
    std::string type = entry.substr(colon + 1);
    // A '|' or a leading '=' marks keywords, so these are settled before the type names are tried.
    // "=word" yields the single keyword "word", and "|a" yields "" and "a".
    if (type.find('|') != std::string::npos || (!type.empty() && type[0] == '=')) {
        attribute.type = ValueType::Enum;
        attribute.keywords = split(type[0] == '=' ? type.substr(1) : type, '|');
        for (std::string& keyword : attribute.keywords) {
            keyword = lower(keyword);
        }
        return attribute;
    }
    for (const TypeName& known : kTypeNames) {
        if (type == known.name) {
            attribute.type = known.type;
            return attribute;
        }
    }
    malformed("unknown value type", entry);
}

namespace {

// Thompson's construction over the pattern of a content model: each
// fragment has one entry and one exit state.
class PatternCompiler {
public:
    // The text is held as a view and the model by reference; both must outlive the compiler.
    PatternCompiler(ContentModel& model, std::string_view text,
                    std::function<ModelAtom(std::string_view)> makeAtom,
                    std::function<bool(const ModelAtom&)> holdsText)
        : model_(model), text_(text), makeAtom_(std::move(makeAtom)),
          holdsText_(std::move(holdsText)) {}

    void compile() {
        Fragment whole = alternation();
        skipBlanks();
        // The outermost alternation stops at the end of the text or at a ')' that nothing opened,
        // so anything left over is that bracket.
        if (at_ != text_.size()) {
            malformed("unexpected ')'", text_);
        }
        model_.start = whole.entry;
        model_.accept = whole.exit;
    }

private:
    struct Fragment {
        uint16_t entry;
        uint16_t exit;
    };

    // States are named by index because growing the vector may move them, which would break
    // pointers. An index of 16 bits allows for 65536 states.
    uint16_t state() {
        model_.states.emplace_back();
        return static_cast<uint16_t>(model_.states.size() - 1);
    }
    // A free move is followed without consuming a child element.
    void link(uint16_t from, uint16_t to) { model_.states[from].free.push_back(to); }

    void skipBlanks() {
        while (at_ < text_.size() && text_[at_] == ' ') {
            ++at_;
        }
    }
    bool peek(char c) {
        skipBlanks();
        return at_ < text_.size() && text_[at_] == c;
    }

    // The loosest level of the grammar: '|' separates sequences, a sequence is made of items, and
    // an item is a primary with an optional '?', '*' or '+'. Without a '|' the sequence is
    // returned unchanged, which saves two states.
    Fragment alternation() {
        Fragment first = sequence();
        if (!peek('|')) {
            return first;
        }
        Fragment all{state(), state()};
        link(all.entry, first.entry);
        link(first.exit, all.exit);
        while (peek('|')) {
            ++at_;
            Fragment next = sequence();
            link(all.entry, next.entry);
            link(next.exit, all.exit);
        }
        return all;
    }

    Fragment sequence() {
        uint16_t entry = state();
        // Entry and exit start out as the same state, so an empty sequence matches no children;
        // "(a|)" makes a optional in this way.
        Fragment whole{entry, entry};
        // The peeks must come before the end test: they skip blanks, so at_ is at the real end
        // even after a trailing blank, and item() always has a character to read.
        while (!(peek(')') || peek('|') || at_ >= text_.size())) {
            Fragment next = item();
            link(whole.exit, next.entry);
            whole.exit = next.exit;
        }
        return whole;
    }

    Fragment item() {
        Fragment inner = primary();
        // The operator has to follow directly; blanks are not skipped here.
        if (at_ >= text_.size() || std::string_view("?*+").find(text_[at_]) == std::string::npos) {
            return inner;
        }
        char op = text_[at_++];
        Fragment outer{state(), state()};
        link(outer.entry, inner.entry);
        link(inner.exit, outer.exit);
        // '?' adds only the way around the inner part, '+' only the way back to its start, and '*'
        // adds both.
        if (op != '+') {
            link(outer.entry, outer.exit);
        }
        if (op != '?') {
            link(inner.exit, inner.entry);
        }
        return outer;
    }

    Fragment primary() {
        skipBlanks();
        if (text_[at_] == '(') {
            ++at_;
            Fragment inner = alternation();
            if (!peek(')')) {
                malformed("unclosed '('", text_);
            }
            ++at_;
            // Brackets need no states of their own: the fragment inside them is what a following
            // operator applies to.
            return inner;
        }
        size_t end = text_.find_first_of(" ()|?*+", at_);
        end = end == std::string_view::npos ? text_.size() : end;
        // A test may hold '|' and '!': an atom runs to the end of its brackets.
        size_t bracket = text_.find('[', at_);
        // In "a[type=x|y] b" the first stop is the '|' at 8, but the bracket opens at 1, so the
        // atom is extended to 11, just after the ']'.
        if (bracket != std::string_view::npos && bracket < end) {
            end = text_.find(']', bracket) + 1;
        }
        std::string_view word = text_.substr(at_, end - at_);
        at_ = end;
        Fragment fragment{state(), state()};
        // Text is no child element, so the two states are joined by a free move and only the flag
        // records that text may occur.
        if (word == "#text") {
            model_.text = true;
            link(fragment.entry, fragment.exit);
            return fragment;
        }
        model_.atoms.push_back(makeAtom_(word));
        // A category that holds text allows it just as "#text" does, and one such atom is enough
        // for the whole model.
        model_.text = model_.text || holdsText_(model_.atoms.back());
        // The move names its atom by index in model_.atoms, so atoms must keep their order after
        // compiling.
        model_.states[fragment.entry].moves.emplace_back(
            static_cast<uint16_t>(model_.atoms.size() - 1), fragment.exit);
        return fragment;
    }

    ContentModel& model_;
    std::string_view text_;
    size_t at_ = 0;
    std::function<ModelAtom(std::string_view)> makeAtom_;
    std::function<bool(const ModelAtom&)> holdsText_;
};

} // namespace

// Reads up to three parts, "pattern & anywhere ; counts". From "a b* & c ; d<=1" come the pattern
// "a b*", the atom c allowed anywhere, and at most one d. The parts after '&' and ';' are also
// read for the keyword kinds such as "any".
ContentModel SchemaBuilder::model(Vocabulary vocabulary, std::string_view text) const {
    ContentModel out;
    out.written = text;
    std::string_view pattern = text.substr(0, text.find_first_of("&;"));
    // Blanks before '&' or ';' would keep the keywords below from matching.
    while (!pattern.empty() && pattern.back() == ' ') {
        pattern.remove_suffix(1);
    }
    auto makeAtom = [&](std::string_view word) { return atom(vocabulary, word, text); };
    auto holdsText = [&](const ModelAtom& a) {
        return a.kind == ModelAtom::Kind::Category && schema_.holdsText(a.category);
    };
    if (pattern == "any") {
        out.kind = ContentModel::Kind::Any;
        out.text = true;
    } else if (pattern == "empty") {
        out.kind = ContentModel::Kind::Empty;
    } else if (pattern == "text") {
        out.kind = ContentModel::Kind::Text;
        out.text = true;
    } else if (pattern == "transparent") {
        out.kind = ContentModel::Kind::Transparent;
    } else {
        out.kind = ContentModel::Kind::Pattern;
        constexpr std::string_view kTail = " transparent";
        // "a* transparent" has 14 characters and the tail 12, which leaves the pattern "a*". The
        // size test is strict so that a pattern remains.
        if (pattern.size() > kTail.size() &&
            pattern.substr(pattern.size() - kTail.size()) == kTail) {
            out.transparentTail = true;
            pattern.remove_suffix(kTail.size());
        }
        // The compiler lives for this statement only, so the lambdas may refer to locals of this
        // method.
        PatternCompiler(out, pattern, makeAtom, holdsText).compile();
    }
    size_t amp = text.find('&');
    size_t semi = text.find(';');
    if (amp != std::string_view::npos) {
        // Without a ';' semi is npos and the length becomes huge; substr cuts it to the end of the
        // text.
        for (const std::string& word : words(text.substr(amp + 1, semi - amp - 1))) {
            out.anywhere.push_back(makeAtom(word));
        }
    }
    if (semi != std::string_view::npos) {
        for (const std::string& word : words(text.substr(semi + 1))) {
            // "title=1", "base<=1", "li>=1"
            size_t op = word.find_first_of("<>=");
            ContentModel::Count count{makeAtom(word.substr(0, op)), 0, -1};
            bool atMost = word[op] == '<';
            bool atLeast = word[op] == '>';
            int n = std::stoi(word.substr(word.find('=') + 1));
            // "title=1" gives 1 to 1, "base<=1" gives 0 to 1, and "li>=1" gives 1 to -1, where -1
            // means no upper limit.
            count.min = atMost ? 0 : n;
            count.max = atLeast ? -1 : n;
            out.counts.push_back(std::move(count));
        }
    }
    return out;
}

// The builder fills this object while it is being constructed, and its own lookups already serve
// the parsing: category() and holdsText() see only the categories added so far.
MarkupSchema::MarkupSchema() {
    SchemaBuilder build(*this);
    using enum Vocabulary;
// Each macro forwards one kind of row to the builder method that reads it. A new kind needs a
// macro here, its #undef below and a method in SchemaBuilder.
#define PAGRIN_CATEGORY(name, text) build.category(name, text);
#define PAGRIN_ELEMENT(vocabulary, name, categories, content)                                      \
    build.element(vocabulary, name, categories, content);
#define PAGRIN_ATTRIBUTES(vocabulary, element, list) build.attributes(vocabulary, element, list);
#define PAGRIN_OBSOLETE_ATTRIBUTES(vocabulary, element, list, advice)                              \
    build.obsoleteAttributes(vocabulary, element, list, advice);
#define PAGRIN_OBSOLETE_ELEMENT(vocabulary, name, advice)                                          \
    build.obsoleteElement(vocabulary, name, advice);
#define PAGRIN_EXCLUDES(vocabulary, element, atoms) build.excludes(vocabulary, element, atoms);
#define PAGRIN_PARENTS(vocabulary, element, atoms) build.parents(vocabulary, element, atoms);
#define PAGRIN_CONTEXT(vocabulary, element, test, ancestor)                                        \
    build.context(vocabulary, element, test, ancestor);
#define PAGRIN_REQUIRES(vocabulary, element, test, anyOf)                                          \
    build.require(vocabulary, element, test, anyOf);
#define PAGRIN_ISOLATES(vocabulary, element) build.isolates(vocabulary, element);
#define PAGRIN_CONTENT_RULE(vocabulary, element, id) build.contentRule(vocabulary, element, id);
#define PAGRIN_ATTRIBUTE_RULE(vocabulary, id) build.attributeRule(vocabulary, id);
#define PAGRIN_ARIA_ROLE(name, kind) build.role(name, kind);
#include "model/schema/markup_html.def"
#include "model/schema/markup_svg.def"
#include "model/schema/markup_mathml.def"
#include "model/schema/markup_epub.def"
#include "model/schema/markup_smil.def"
#include "model/schema/markup_ncx.def"
#include "model/schema/markup_aria.def"
#undef PAGRIN_ARIA_ROLE
#undef PAGRIN_ATTRIBUTE_RULE
#undef PAGRIN_CONTENT_RULE
#undef PAGRIN_ISOLATES
#undef PAGRIN_REQUIRES
#undef PAGRIN_CONTEXT
#undef PAGRIN_PARENTS
#undef PAGRIN_EXCLUDES
#undef PAGRIN_OBSOLETE_ELEMENT
#undef PAGRIN_OBSOLETE_ATTRIBUTES
#undef PAGRIN_ATTRIBUTES
#undef PAGRIN_ELEMENT
#undef PAGRIN_CATEGORY
    build.finish();
}

// Null means the vocabulary has no current element of that name; it may still be an obsolete one,
// which obsoleteElement() answers. The pointer leads into the schema's own table.
const ElementRow* MarkupSchema::element(Vocabulary vocabulary, std::string_view name) const {
    const auto& table = elements_[static_cast<size_t>(vocabulary)];
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

// Held in a table of its own, so a caller can tell an obsolete element, with its advice, from an
// unknown one.
const ElementRow* MarkupSchema::obsoleteElement(Vocabulary vocabulary,
                                                std::string_view name) const {
    const auto& table = obsolete_[static_cast<size_t>(vocabulary)];
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

// Finds only attributes whose row named no element; those of a single element are in the
// attributes of its ElementRow.
const AttributeSpec* MarkupSchema::globalAttribute(Vocabulary vocabulary,
                                                   std::string_view name) const {
    const auto& table = globals_[static_cast<size_t>(vocabulary)];
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

// A pointer rather than a value, so that an unknown role (null) differs from every RoleKind.
const RoleKind* MarkupSchema::role(std::string_view name) const {
    auto it = roles_.find(name);
    return it == roles_.end() ? nullptr : &it->second;
}

// The result is the position in categoryNames_, the same number that rows and atoms store, or -1
// for an unknown name.
int MarkupSchema::category(std::string_view name) const {
    auto it = std::find(categoryNames_.begin(), categoryNames_.end(), name);
    return it == categoryNames_.end() ? -1 : static_cast<int>(it - categoryNames_.begin());
}

bool MarkupSchema::holdsText(int category) const {
    // The range is checked, so the -1 of category() can be passed in and gives false.
    return category >= 0 && static_cast<size_t>(category) < textCategories_.size() &&
           textCategories_[static_cast<size_t>(category)];
}

const MarkupSchema& markupSchema() {
    // Built on the first call, with initialization that is thread-safe by the language. If a row
    // throws, the next call tries again.
    static const MarkupSchema kSchema;
    return kSchema;
}

// The keyword kinds have fixed wording. A pattern is quoted as written, its '&' and ';' parts
// included, with category names spelled out.
std::string describeModel(const ContentModel& model) {
    switch (model.kind) {
    case ContentModel::Kind::Any:
        return "anything";
    case ContentModel::Kind::Empty:
        return "empty";
    case ContentModel::Kind::Text:
        return "text only";
    case ContentModel::Kind::Transparent:
        return "its parent's";
    case ContentModel::Kind::Pattern:
        break;
    }
    std::string out = "\"";
    std::string_view written = model.written;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] != '%') {
            out += written[i];
            continue;
        }
        // "%flow*" is printed as "flow content*": the name ends before the '*', and i is set one
        // short of it because the loop's own step then lands on it.
        size_t end = written.find_first_of(" ()|?*+;&", i + 1);
        end = end == std::string_view::npos ? written.size() : end;
        out += std::string(written.substr(i + 1, end - i - 1)) + " content";
        i = end - 1;
    }
    return out + "\"";
}

} // namespace pagrin
