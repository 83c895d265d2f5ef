/*
 * Walks one document's element tree and reports elements, text and attributes that the schema
 * tables do not take where they stand. On the way down each element becomes a Frame that is
 * identified, read by its parent's model, and then checked for nesting, context and attributes. On
 * the way up its own pattern is checked for completeness. A pattern runs as a state machine whose
 * live states sit in the Frame. The stack of Frames and the list of exclusions are shared by the
 * steps, so each enter needs its matching leave.
 */
#include "checks/markup/content_model.h"

#include "base/paths.h"
#include "base/registry.h"
#include "base/text.h"
#include "checks/markup/attribute_values.h"
#include "checks/markup/element_rules.h"
#include "model/schema/markup_schema.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace pagrin {

namespace {

constexpr const char* kSsmlNs = "http://www.w3.org/2001/10/synthesis";

// The host of a URL ("http://user@a.example.org:8080/x" -> "a.example.org"),
// lower case; "" when it has none.
std::string hostOf(const std::string& url) {
    // A namespace such as urn:x has no "://" and so yields no host.
    size_t start = url.find("://");
    if (start == std::string::npos) {
        return "";
    }
    start += 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
    // The user part goes first because it may hold a colon of its own, at which the search for the
    // port would otherwise cut.
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    size_t colon = authority.find(':');
    return asciiLower(authority.substr(0, colon));
}

Vocabulary vocabularyOf(xmlNodePtr n) {
    // An element without a namespace matches none of the tests below and comes out as Foreign.
    const char* ns = n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : "";
    if (std::strcmp(ns, kXhtmlNs) == 0) {
        return Vocabulary::Html;
    }
    if (std::strcmp(ns, kSvgNs) == 0) {
        return Vocabulary::Svg;
    }
    if (std::strcmp(ns, kMathNs) == 0) {
        return Vocabulary::MathMl;
    }
    if (std::strcmp(ns, kOpsNs) == 0) {
        return Vocabulary::Epub;
    }
    if (std::strcmp(ns, kSmilNs) == 0) {
        return Vocabulary::Smil;
    }
    if (std::strcmp(ns, kNcxNs) == 0) {
        return Vocabulary::Ncx;
    }
    return Vocabulary::Foreign;
}

std::string valueOf(xmlNodePtr n, xmlAttrPtr a) {
    // Reads the attribute node itself instead of looking it up by name, so attributes that share a
    // local name in different namespaces stay apart. libxml2 allocates the string and the caller
    // frees it; a null result becomes an empty value.
    xmlChar* raw = xmlNodeListGetString(n->doc, a->children, 1);
    std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
    xmlFree(raw);
    return value;
}

// Keywords of attribute tests compare without ASCII case, as HTML's
// enumerated attributes do.
bool holds(const AttrTest& test, xmlNodePtr n) {
    // Answered before the attribute is read, since such a test need not name one.
    if (test.op == AttrTest::Op::Always) {
        return true;
    }
    std::optional<std::string> value = attr(n, test.attribute.c_str());
    switch (test.op) {
    case AttrTest::Op::Present:
        return value.has_value();
    case AttrTest::Op::Absent:
        return !value;
    case AttrTest::Op::Equals:
    case AttrTest::Op::NotEquals: {
        // The document's value is lowered but the table's words are not, so the tables have to
        // hold lower case. A missing attribute counts as not listed, which makes NotEquals true
        // for it.
        bool listed = value && std::find(test.values.begin(), test.values.end(),
                                         asciiLower(trimmed(*value))) != test.values.end();
        return test.op == AttrTest::Op::Equals ? listed : !listed;
    }
    case AttrTest::Op::TokensWithin: {
        // At least one token is needed and each must be listed: with the values a and b, "A b"
        // holds, while "a c" and a missing attribute do not.
        std::vector<std::string> tokens = spaceSeparated(asciiLower(value.value_or("")));
        return !tokens.empty() && std::all_of(tokens.begin(), tokens.end(), [&](const auto& t) {
            return std::find(test.values.begin(), test.values.end(), t) != test.values.end();
        });
    }
    default:
        return true;
    }
}

// An element as the walk meets it, and the state of its content.
struct Frame : MarkupElement {
    const ContentModel* effective = nullptr; // its own, or a transparent one's parent's
    bool setMode = false;                    // effective is a parent's: any order
    const ContentModel* outer = nullptr;     // a transparent tail's model: the parent's
    bool tail = false;                       // past the pattern, in the transparent tail
    // Several can be live at once, since one child may match more than one move.
    std::vector<uint16_t> states;            // of its own pattern
    // One running total per entry of the pattern's counts; it stays empty for a transparent
    // element.
    std::vector<int> counts;
    bool reported = false; // its content was found wrong once already
    // The walk's exclusionBase_ from before this element, which leave puts back.
    size_t exclusionBase = 0;
};

// The kind alone is not enough: the atom's attribute test must hold on the same node too.
// Categories are bits, so category 3 asks for the bit worth 8.
bool matches(const ModelAtom& atom, const Frame& f) {
    bool kind = false;
    switch (atom.kind) {
    case ModelAtom::Kind::Element:
        kind = f.vocabulary == atom.vocabulary && f.name == atom.name;
        break;
    case ModelAtom::Kind::Category:
        kind = ((f.categories >> atom.category) & 1U) != 0;
        break;
    case ModelAtom::Kind::Foreign:
        kind = f.vocabulary == Vocabulary::Foreign;
        break;
    case ModelAtom::Kind::AnyElement:
        kind = true;
        break;
    }
    return kind && holds(atom.test, f.node);
}

// The states reached from `states` without reading a child.
void close(const ContentModel& model, std::vector<uint16_t>& states) {
    // The list grows while it is read, so states added here are followed in their turn, and an
    // index stays valid when the vector moves its storage. Keeping duplicates out also ends the
    // loop when free moves form a circle.
    for (size_t i = 0; i < states.size(); ++i) {
        for (uint16_t next : model.states[states[i]].free) {
            if (std::find(states.begin(), states.end(), next) == states.end()) {
                states.push_back(next);
            }
        }
    }
}

std::string tag(const Frame& f) {
    return "<" + f.name + ">";
}

class ContentWalk {
public:
    // The document needs a root, as its namespace is read here. schema_ must stay declared before
    // mathContent_, whose category number is looked up through it.
    ContentWalk(const Package& pkg, const Item& item, const ParsedDoc& parsed, Report& report)
        : schema_(markupSchema()), parsed_(parsed), file_(shownPath(pkg, item.path)),
          report_(report), rules_(pkg, item, parsed, report),
          mathContent_(schema_.category("math-content")) {
        Vocabulary root = vocabularyOf(parsed.doc.root());
        contentDocument_ = root == Vocabulary::Html || root == Vocabulary::Svg;
    }

    void run();

private:
    void add(const Rule& rule, xmlNodePtr n, std::string message) {
        report_.add(rule, file_, lineOf(n), std::move(message));
    }

    void walk(xmlNodePtr n);
    Frame enter(xmlNodePtr n);
    void identify(Frame& f);
    void prepareContent(Frame& f);
    // Null when there is nothing to judge children by: under an element without a row, or in a
    // transparent root. Callers test for it or hand it on.
    static const ContentModel* currentModel(const Frame& f) {
        return f.tail ? f.outer : f.effective;
    }
    const Rule& placementRule(const Frame& parent) const;
    const Rule& contentRule(const Frame& f) const;
    void reportUnknown(const Frame& f);
    void placeForeign(const Frame& f);
    void placeInParent(Frame& f);
    bool fitsParents(const Frame& f);
    void advance(Frame& parent, const Frame& child);
    bool accepts(const ContentModel& model, bool setMode, Frame& parent, const Frame& child,
                 bool& somewhere);
    bool enterTail(Frame& f);
    void checkExclusions(const Frame& f);
    void checkContexts(const Frame& f);
    void checkRequirements(const Frame& f);
    void checkAttributes(const Frame& f);
    // A vocabulary with an attribute rule of its own gets that rule for each finding made through
    // here; the others keep the one the caller passes.
    const Rule& attributeRule(const Frame& f, const Rule& markup) const {
        const Rule* own = schema_.attributeRule(f.vocabulary);
        return own ? *own : markup;
    }
    void checkAttribute(const Frame& f, xmlAttrPtr a);
    bool knownPattern(const Frame& f, const std::string& name, const std::string& value);
    static std::string knownPrefix(const char* ns);
    void checkCustomAttribute(const Frame& f, xmlAttrPtr a);
    void checkText(Frame& f, xmlNodePtr text);
    void leave(Frame& f);
    void checkCounts(Frame& f);

    const MarkupSchema& schema_;
    const ParsedDoc& parsed_;
    std::string file_;
    Report& report_;
    ElementRules rules_;
    std::deque<Frame> stack_; // a deque: path_ points into it
    std::vector<const MarkupElement*> path_;
    // Atoms that may not stand inside the element that put them here (by stack index).
    std::vector<std::pair<const ModelAtom*, size_t>> exclusions_;
    size_t exclusionBase_ = 0;
    std::set<std::string> mapNames_;
    ValueContext values_;
    int mathContent_;
    // XHTML and SVG, whose elements also meet the rules of element_rules.cpp.
    bool contentDocument_ = true;
};

void ContentWalk::run() {
    xmlNodePtr root = parsed_.doc.root();
    // Map names are gathered before the walk, since a reference may come earlier in the document
    // than the map it names.
    forEachElement(root, [&](xmlNodePtr n) {
        if (isElement(n, kXhtmlNs, "map")) {
            mapNames_.insert(trimmed(attr(n, "name").value_or("")));
        }
    });
    values_.ids = &parsed_.ids;
    values_.mapNames = &mapNames_;
    // A root that is neither XHTML nor SVG, such as a SMIL or NCX one, asks for XML ids as well.
    values_.xmlIds = isElement(root, kSvgNs, "svg") || !contentDocument_;
    walk(root);
}

void ContentWalk::walk(xmlNodePtr n) {
    // enter runs before the push, so inside it stack_.back() is the parent and stack_.size() is
    // the index this element is about to get.
    stack_.push_back(enter(n));
    path_.push_back(&stack_.back());
    if (contentDocument_) {
        rules_.enter(path_);
    }
    // Document order matters, because each child may move the states held in this Frame. Comments
    // and processing instructions are passed over.
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            walk(c);
        } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE ||
                   c->type == XML_ENTITY_REF_NODE) {
            checkText(stack_.back(), c);
        }
    }
    // This has to come before the pops: leave reads the Frame and finds the element's exclusions
    // by its index, stack_.size() - 1.
    leave(stack_.back());
    path_.pop_back();
    stack_.pop_back();
}

Frame ContentWalk::enter(xmlNodePtr n) {
    Frame f;
    f.node = n;
    f.vocabulary = vocabularyOf(n);
    f.name = localName(n);
    // The order of these three counts. identify supplies the row and categories that the parent's
    // atoms match on, and placeInParent may move the parent into its tail, which changes the model
    // that prepareContent lends to a transparent child.
    identify(f);
    placeInParent(f);
    prepareContent(f);
    if (!f.row) {
        // Saved even without a row, because leave restores the base from this field for every
        // element.
        f.exclusionBase = exclusionBase_;
        return f;
    }
    checkExclusions(f);
    checkContexts(f);
    checkRequirements(f);
    checkAttributes(f);
    f.exclusionBase = exclusionBase_;
    // An isolating element hides the exclusions gathered so far from its descendants. Its own are
    // added after the base is set and so still apply below it: with 3 on the list the base becomes
    // 3, and its own start at index 3.
    if (f.row->isolates) {
        exclusionBase_ = exclusions_.size();
    }
    // Added after checkExclusions has run, so an element is not tested against its own list.
    for (const ModelAtom& atom : f.row->excluded) {
        exclusions_.emplace_back(&atom, stack_.size());
    }
    return f;
}

// Finds the element's row and its categories, and the model its children meet.
void ContentWalk::identify(Frame& f) {
    if (f.vocabulary != Vocabulary::Foreign) {
        f.row = schema_.element(f.vocabulary, f.name);
    }
    if (!f.row) {
        reportUnknown(f);
        return;
    }
    for (const auto& [category, test] : f.row->categories) {
        if (holds(test, f.node)) {
            // One bit per category, so a category number has to stay below 64.
            f.categories |= uint64_t{1} << category;
        }
    }
}

// The model the element's children meet; a transparent element takes its
// parent's as the parent stands once this element is read.
void ContentWalk::prepareContent(Frame& f) {
    // effective stays null here, so no model judges what an element without a row holds.
    if (!f.row) {
        return;
    }
    const ContentModel& own = f.row->content;
    const ContentModel* parents = stack_.empty() ? nullptr : currentModel(stack_.back());
    f.effective = &own;
    if (own.kind == ContentModel::Kind::Transparent) {
        f.setMode = true;
        // If the parent is transparent too, this is the model it borrowed itself, so a chain of
        // them leads back to the nearest element with a model of its own.
        f.effective = parents;
    } else if (own.kind == ContentModel::Kind::Pattern) {
        f.outer = own.transparentTail ? parents : nullptr;
        f.states.push_back(own.start);
        // Free moves from the start are taken at once. Where they reach the accept state, the
        // element may stay empty and leave finds nothing missing.
        close(own, f.states);
        f.counts.assign(own.counts.size(), 0);
    }
}

void ContentWalk::reportUnknown(const Frame& f) {
    switch (f.vocabulary) {
    case Vocabulary::Html:
        if (const ElementRow* obsolete = schema_.obsoleteElement(f.vocabulary, f.name)) {
            add(rules::MarkupElementObsolete, f.node,
                tag(f) + " is obsolete in HTML: " + obsolete->advice);
            return;
        }
        add(rules::MarkupElementUnknown, f.node, tag(f) + " is not an HTML element");
        return;
    case Vocabulary::Svg:
        add(rules::MarkupSvgContent, f.node, tag(f) + " is not an SVG element");
        return;
    case Vocabulary::MathMl:
        add(rules::MarkupElementUnknown, f.node, tag(f) + " is not a MathML element");
        return;
    case Vocabulary::Epub:
        add(rules::MarkupElementUnknown, f.node,
            "<epub:" + f.name + "> is not an element EPUB defines");
        return;
    case Vocabulary::Smil:
    case Vocabulary::Ncx:
        // A misspelt element is a fault of what its parent holds.
        if (!stack_.empty() && stack_.back().row) {
            add(contentRule(stack_.back()), f.node,
                tag(f) + (f.vocabulary == Vocabulary::Smil ? " is not an element of media overlays"
                                                           : " is not an NCX element"));
        }
        return;
    case Vocabulary::Foreign:
        return;
    }
}

// Where a vocabulary's validators only note a fault of the content model
// (SVG), the finding is a warning; an element may name a rule of its own.
const Rule& ContentWalk::placementRule(const Frame& parent) const {
    if (parent.row && parent.row->rule) {
        return *parent.row->rule;
    }
    return parent.vocabulary == Vocabulary::Svg ? rules::MarkupSvgContent : rules::MarkupParent;
}

const Rule& ContentWalk::contentRule(const Frame& f) const {
    if (f.row && f.row->rule) {
        return *f.row->rule;
    }
    return f.vocabulary == Vocabulary::Svg ? rules::MarkupSvgContent : rules::MarkupContent;
}

// An element of a namespace no table describes stands only where its parent's
// model names such elements.
void ContentWalk::placeForeign(const Frame& f) {
    // placeInParent has made sure that there is a parent. Only the presence of a fitting atom is
    // asked, not its position, and the parent's states do not move.
    const Frame& parent = stack_.back();
    const ContentModel* model = currentModel(parent);
    if (!parent.row || !model || model->kind == ContentModel::Kind::Any) {
        return;
    }
    auto foreign = [](const ModelAtom& atom) {
        return atom.kind == ModelAtom::Kind::Foreign || atom.kind == ModelAtom::Kind::AnyElement;
    };
    if (std::any_of(model->atoms.begin(), model->atoms.end(), foreign) ||
        std::any_of(model->anywhere.begin(), model->anywhere.end(), foreign)) {
        return;
    }
    std::string prefix = f.node->ns && f.node->ns->prefix
                             ? reinterpret_cast<const char*>(f.node->ns->prefix) + std::string(":")
                             : "";
    add(placementRule(parent), f.node,
        "<" + prefix + f.name + "> of the namespace \"" + nsOf(f.node) + "\" may not stand in " +
            tag(parent) + ", whose content model is " + describeModel(*model));
}

// Whether the parent's content model takes the element where it stands.
void ContentWalk::placeInParent(Frame& f) {
    if (stack_.empty()) {
        return;
    }
    if (!f.row) {
        if (f.vocabulary == Vocabulary::Foreign) {
            placeForeign(f);
        }
        return;
    }
    // The wrong parent has been reported by then, so the model is not asked and the element gets
    // no second finding for its place. The parent's states and counts stay as if it were absent.
    if (!fitsParents(f)) {
        return;
    }
    advance(stack_.back(), f);
}

bool ContentWalk::fitsParents(const Frame& f) {
    const std::vector<ModelAtom>& parents = f.row->parents;
    const Frame& parent = stack_.back();
    // An empty list means that any parent will do; otherwise one matching atom is enough.
    if (parents.empty() || std::any_of(parents.begin(), parents.end(), [&](const ModelAtom& atom) {
            return matches(atom, parent);
        })) {
        return true;
    }
    std::string names;
    for (size_t i = 0; i < parents.size(); ++i) {
        const std::string& written = parents[i].written;
        // "s:foreignObject" -> "<foreignObject>": the prefixes are the tables' own.
        std::string name = written.size() > 2 && written[1] == ':' ? written.substr(2) : written;
        // Three parents ul, ol and menu are joined by a comma and then by "or"; with two there is
        // just the "or".
        names += (i == 0 ? "" : i + 1 == parents.size() ? " or " : ", ") + ("<" + name + ">");
    }
    add(f.row->rule ? *f.row->rule : rules::MarkupParent, f.node,
        tag(f) + " must stand directly inside " + names + ", not " + tag(parent));
    return false;
}

// Reads `child` with `model`: in order from the states of `parent`, or in set
// mode anywhere in the model. Returns whether it fits; `somewhere`: whether
// any atom of the model names it.
bool ContentWalk::accepts(const ContentModel& model, bool setMode, Frame& parent,
                          const Frame& child, bool& somewhere) {
    // These atoms fit at any point and leave the states alone.
    if (std::any_of(model.anywhere.begin(), model.anywhere.end(),
                    [&](const ModelAtom& atom) { return matches(atom, child); })) {
        return true;
    }
    std::vector<uint16_t> next;
    // All states are searched, not just the live ones, to tell a child in the wrong place from one
    // the model does not know. Say a leads from state 0 to 1, and b from 1 to 2: with only 0 live,
    // b sets somewhere but leaves next empty.
    for (size_t s = 0; s < model.states.size(); ++s) {
        bool current =
            std::find(parent.states.begin(), parent.states.end(), s) != parent.states.end();
        for (const auto& [atom, to] : model.states[s].moves) {
            if (matches(model.atoms[atom], child)) {
                somewhere = true;
                if (current && std::find(next.begin(), next.end(), to) == next.end()) {
                    next.push_back(to);
                }
            }
        }
    }
    // In set mode being named is enough, so somewhere has to come in false. In order, an empty
    // next is a refusal; the parent's states are kept, and later siblings are read as if this
    // child were absent.
    if (setMode || next.empty()) {
        return setMode && somewhere;
    }
    // Stored states are closed first, because enterTail and leave look for the accept state among
    // them without following free moves.
    close(model, next);
    parent.states = std::move(next);
    return true;
}

// Whether a pattern with a transparent tail has ended and the tail begun.
bool ContentWalk::enterTail(Frame& f) {
    if (f.tail) {
        return true;
    }
    // The tail opens only once the accept state is live. In set mode the states are not the
    // borrowed model's, so they cannot tell.
    if (!f.row->content.transparentTail || f.setMode ||
        std::find(f.states.begin(), f.states.end(), f.row->content.accept) == f.states.end()) {
        return false;
    }
    f.tail = true;
    return true;
}

void ContentWalk::advance(Frame& parent, const Frame& child) {
    const ContentModel* model = currentModel(parent);
    // Where Content MathML may stand, element_rules.cpp says under its own rule.
    if (!parent.row || !model || model->kind == ContentModel::Kind::Any ||
        ((child.categories >> mathContent_) & 1U) != 0) {
        return;
    }
    // In set mode or in the tail the model is another element's, and parent.counts has no entries
    // for it; without the guard the index could run past the vector. A child is counted here even
    // if the model refuses it below.
    for (size_t i = 0; i < model->counts.size() && !parent.setMode && !parent.tail; ++i) {
        parent.counts[i] += matches(model->counts[i].atom, child) ? 1 : 0;
    }
    bool somewhere = false;
    if (accepts(*model, parent.setMode || parent.tail, parent, child, somewhere)) {
        return;
    }
    // The pattern has first claim on a child, and the tail is tried only after a refusal. Once
    // open it stays open, so later children are read by the outer model alone.
    if (!parent.tail && enterTail(parent)) {
        model = parent.outer;
        // A flag of its own, because accepts returns the flag in set mode: passing somewhere,
        // perhaps already true, would let the tail take a child it does not name.
        bool inTail = false;
        if (!model || model->kind == ContentModel::Kind::Any ||
            accepts(*model, true, parent, child, inTail)) {
            return;
        }
        somewhere = somewhere || inTail;
    }
    // "here" tells the reader that the element is known to the model but stands in the wrong
    // place.
    std::string why = somewhere ? " here" : "";
    add(placementRule(parent), child.node,
        tag(child) + " is not allowed" + why + " in " + tag(parent) + ", whose content model is " +
            describeModel(parent.row->content));
    // A misplaced child also silences the report of missing content in leave, which would often be
    // the same fault told twice. A child the model does not name leaves that report in force.
    parent.reported = parent.reported || somewhere;
}

void ContentWalk::checkExclusions(const Frame& f) {
    // Keyed by the atom and the outer element's name, so two nested outer elements of one name
    // give a single finding.
    std::set<std::string> said;
    for (size_t i = exclusionBase_; i < exclusions_.size(); ++i) {
        const auto& [atom, owner] = exclusions_[i];
        const Frame& outer = stack_[owner];
        if (matches(*atom, f) && said.insert(atom->written + " " + outer.name).second) {
            add(rules::MarkupNesting, f.node, tag(f) + " may not stand inside " + tag(outer));
        }
    }
}

void ContentWalk::checkContexts(const Frame& f) {
    for (const auto& context : f.row->contexts) {
        const AttrTest& test = context.first;
        const ModelAtom& ancestor = context.second;
        if (!holds(test, f.node)) {
            continue;
        }
        // This element is not pushed yet, so the stack holds its ancestors alone and it cannot
        // serve as its own context. Any depth will do, unlike in fitsParents.
        bool inside = std::any_of(stack_.begin(), stack_.end(),
                                  [&](const Frame& outer) { return matches(ancestor, outer); });
        if (!inside) {
            std::string what = test.attribute.empty() ? f.name : f.name + " " + test.attribute;
            const char* article =
                std::string("aeiou").find(ancestor.written[0]) == std::string::npos ? "a" : "an";
            add(rules::MarkupParent, f.node,
                "<" + what + "> must stand inside " + article + " <" + ancestor.written + ">");
        }
    }
}

void ContentWalk::checkRequirements(const Frame& f) {
    for (const Requirement& required : f.row->requirements) {
        if (!holds(required.when, f.node)) {
            continue;
        }
        bool present =
            std::any_of(required.anyOf.begin(), required.anyOf.end(), [&](const std::string& name) {
                // The tables write the prefix into the name while the tree keeps the namespace
                // apart: "epub:type" is looked up as "type", five characters on, in kOpsNs.
                if (name.rfind("epub:", 0) == 0) {
                    return xmlHasNsProp(f.node, BAD_CAST name.c_str() + 5, BAD_CAST kOpsNs) !=
                           nullptr;
                }
                return xmlHasProp(f.node, BAD_CAST name.c_str()) != nullptr;
            });
        if (!present) {
            std::string names;
            for (const std::string& name : required.anyOf) {
                names += (names.empty() ? "" : " or ") + name;
            }
            add(attributeRule(f, rules::MarkupRequiredAttribute), f.node,
                tag(f) + " needs a" + (names[0] == 'a' || names[0] == 'i' ? "n " : " ") + names +
                    " attribute");
        }
    }
}

void ContentWalk::checkAttributes(const Frame& f) {
    // libxml2 keeps namespace declarations in a list of their own, so xmlns attributes do not turn
    // up here.
    for (xmlAttrPtr a = f.node->properties; a; a = a->next) {
        checkAttribute(f, a);
    }
}

void ContentWalk::checkAttribute(const Frame& f, xmlAttrPtr a) {
    std::string name = reinterpret_cast<const char*>(a->name);
    if (a->ns) {
        // The prefix comes from the namespace, not from the document's spelling: with e bound to
        // kOpsNs, e:type is looked up as "epub:type".
        std::string prefix = knownPrefix(reinterpret_cast<const char*>(a->ns->href));
        if (prefix.empty()) {
            checkCustomAttribute(f, a);
            return;
        }
        name = prefix + ":" + name;
    }
    std::string value = valueOf(f.node, a);
    // The element's own row is searched first and so overrides a global one of the same name.
    auto own = f.row->attributes.find(name);
    const AttributeSpec* row =
        own != f.row->attributes.end() ? &own->second : schema_.globalAttribute(f.vocabulary, name);
    if (!row) {
        if (!knownPattern(f, name, value)) {
            add(attributeRule(f, rules::MarkupAttributeUnknown), f.node,
                tag(f) + " does not take the attribute " + name);
        }
        return;
    }
    // An obsolete attribute gets this one finding; its value is not checked on top.
    if (row->obsolete) {
        add(rules::MarkupAttributeObsolete, f.node,
            "the attribute " + name + " of " + tag(f) + " is obsolete: " + row->advice);
        return;
    }
    for (const ValueProblem& problem : checkValue(*row, f.name, value, values_)) {
        add(attributeRule(f, *problem.rule), f.node, problem.message);
    }
}

// Attributes a vocabulary takes by the form of their name.
bool ContentWalk::knownPattern(const Frame& f, const std::string& name, const std::string& value) {
    (void)value;
    // True means that nothing is left to say, whether the name is accepted or was reported here;
    // false makes checkAttribute report it as unknown. Both tables have been searched before, so
    // an epub: or aria- name that gets this far is not listed in them.
    if (name.rfind("epub:", 0) == 0) {
        add(attributeRule(f, rules::MarkupEpubAttribute), f.node,
            tag(f) + " carries " + name + ", which is not an attribute EPUB defines");
        return true;
    }
    // A vocabulary with rules of its own lists every attribute it takes.
    if (schema_.attributeRule(f.vocabulary)) {
        return false;
    }
    if (name.rfind("aria-", 0) == 0 && f.vocabulary != Vocabulary::MathMl) {
        add(rules::MarkupAriaAttribute, f.node,
            tag(f) + " carries " + name + ", which is not a WAI-ARIA state or property");
        return true;
    }
    if (f.vocabulary != Vocabulary::Html || name.rfind("xml:", 0) == 0) {
        return true;
    }
    if (name.rfind("its-", 0) == 0) {
        return true; // the local attributes of ITS 2.0 in HTML (ITS 2.0 2.2.3)
    }
    if (name.rfind("data-", 0) == 0) {
        if (!isDataAttributeName(name)) {
            add(rules::MarkupDataAttribute, f.node,
                "\"" + name +
                    "\" is no custom data attribute: a name follows data-, in lower case, "
                    "without colons");
        }
        return true;
    }
    if (name.rfind("on", 0) == 0) {
        return true;
    }
    // A row with an entry named "*" takes whatever name has come this far.
    return f.row->attributes.count("*") != 0;
}

// The namespaces whose attributes the tables list by prefix.
std::string ContentWalk::knownPrefix(const char* ns) {
    if (std::strcmp(ns, kXmlNs) == 0) {
        return "xml";
    }
    if (std::strcmp(ns, kOpsNs) == 0) {
        return "epub";
    }
    if (std::strcmp(ns, kSsmlNs) == 0) {
        return "ssml";
    }
    return "";
}

// A custom attribute of an XHTML element (EPUB 3.3 6.1.3.5, EPUB Reading
// Systems 3.3 custom attributes) lives in a namespace of its own, not one
// under the domains of the W3C or the IDPF, whose vocabularies define
// their attributes. SVG and MathML take attributes of any other namespace.
void ContentWalk::checkCustomAttribute(const Frame& f, xmlAttrPtr a) {
    std::string ns = reinterpret_cast<const char*>(a->ns->href);
    if (f.vocabulary != Vocabulary::Html) {
        return;
    }
    std::string host = hostOf(ns);
    if (host.find("w3.org") != std::string::npos || host.find("idpf.org") != std::string::npos) {
        std::string prefix = a->ns->prefix ? reinterpret_cast<const char*>(a->ns->prefix) : "";
        add(rules::MarkupCustomAttribute, f.node,
            tag(f) + " carries " + (prefix.empty() ? "" : prefix + ":") +
                reinterpret_cast<const char*>(a->name) + " of the namespace \"" + ns +
                "\": a custom attribute's namespace may not lie under w3.org or idpf.org");
    }
}

void ContentWalk::checkText(Frame& f, xmlNodePtr text) {
    const ContentModel* model = currentModel(f);
    // Once an element has been reported, its later text is passed over, so one fault does not
    // bring a finding for each piece of text after it.
    if (!f.row || !model || model->text || model->kind == ContentModel::Kind::Any || f.reported) {
        return;
    }
    const char* content = reinterpret_cast<const char*>(text->content);
    // An entity reference counts as text whatever it stands for, and so does a no-break space:
    // only the four white space characters of XML are blank.
    bool blank = text->type != XML_ENTITY_REF_NODE && content &&
                 std::all_of(content, content + std::strlen(content), [](char c) {
                     return c == ' ' || c == '\t' || c == '\n' || c == '\r';
                 });
    // Text can end the pattern just as a child can. The second call judges it by the outer model
    // and goes no deeper, as f.tail is then set.
    if (!blank && !f.tail && enterTail(f)) {
        checkText(f, text);
        return;
    }
    if (!blank) {
        f.reported = true;
        // A finding on an entity reference is placed at the line of the element that holds it.
        add(contentRule(f), text->type == XML_ENTITY_REF_NODE ? f.node : text,
            "text is not allowed in " + tag(f) + ", whose content model is " +
                describeModel(*model));
    }
}

void ContentWalk::leave(Frame& f) {
    // Elements inside this one have removed theirs already, so its own exclusions are the last on
    // the list.
    while (!exclusions_.empty() && exclusions_.back().second == stack_.size() - 1) {
        exclusions_.pop_back();
    }
    exclusionBase_ = f.exclusionBase;
    if (!f.row || f.setMode || f.row->content.kind != ContentModel::Kind::Pattern) {
        return;
    }
    const ContentModel& model = f.row->content;
    // Must run before the test of f.reported: a wrong count sets that flag, and the element is
    // then not called incomplete as well.
    checkCounts(f);
    if (f.reported || f.tail ||
        std::find(f.states.begin(), f.states.end(), model.accept) != f.states.end()) {
        return;
    }
    std::string expected;
    // What the live states could still read is offered as the missing part: if they have moves for
    // dt and dd, the message names "dt or dd".
    for (uint16_t s : f.states) {
        for (const auto& move : model.states[s].moves) {
            const std::string& atom = model.atoms[move.first].written;
            if (expected.find(atom) == std::string::npos) {
                expected += (expected.empty() ? "" : " or ") + atom;
            }
        }
    }
    add(contentRule(f), f.node,
        tag(f) + " is incomplete: its content model is " + describeModel(model) + ", and " +
            expected + " is missing");
}

void ContentWalk::checkCounts(Frame& f) {
    const ContentModel& model = f.row->content;
    for (size_t i = 0; i < model.counts.size(); ++i) {
        const ContentModel::Count& count = model.counts[i];
        int n = f.counts[i];
        // A negative max sets no upper limit: with min 1 and max -1, 0 children are reported and 5
        // pass.
        if (n >= count.min && (count.max < 0 || n <= count.max)) {
            continue;
        }
        std::string bound = count.min == count.max ? "exactly " + std::to_string(count.min)
                            : count.max < 0        ? "at least " + std::to_string(count.min)
                                                   : "at most " + std::to_string(count.max);
        f.reported = true;
        add(contentRule(f), f.node,
            tag(f) + " holds " + std::to_string(n) + " <" + count.atom.written +
                ">; it must hold " + bound);
    }
}

} // namespace

void checkContentModel(const Package& pkg, const Item& item, const ParsedDoc& parsed,
                       Report& report) {
    // Each document gets a walk of its own, since the stack, the exclusions and the map names
    // belong to one tree.
    ContentWalk(pkg, item, parsed, report).run();
}

} // namespace pagrin
