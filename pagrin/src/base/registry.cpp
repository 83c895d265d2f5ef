/*
 * Lists the rules of rules.def and renders them as a Markdown table or as JSON. Both renderings
 * walk the same array, kAll, so they share its order, and each escapes text for its own format
 * through a small helper.
 */
#include "base/registry.h"

#include <array>

namespace pagrin {

namespace {

// registry.h expands rules.def into the Rule constants; here the same lines expand into their
// addresses, so a new line there reaches both without a change here. The macro parameters must
// match those in registry.h.
constexpr std::array kAll = {
#define PAGRIN_RULE(name, id, family, severity, section, statement) &rules::name,
#define PAGRIN_ACCESSIBILITY_RULE(name, id, obligation, section, statement) &rules::name,
#include "base/rules.def"
#undef PAGRIN_ACCESSIBILITY_RULE
#undef PAGRIN_RULE
};

// Pipes would end a cell of the Markdown table.
std::string cell(std::string_view text) {
    std::string out;
    for (char c : text) {
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    }
    return out;
}

} // namespace

std::span<const Rule* const> allRules() {
    return kAll;
}

std::string rulesTable() {
    std::string out = "| rule | status | severity | requirement | section |\n";
    out += "|---|---|---|---|---|\n";
    for (const Rule* rule : kAll) {
        // The id goes in without cell(), so it must hold no pipe or backtick.
        out += "| `" + std::string(rule->id) + "` | `" + statusCode(rule->family) + "` | ";
        out += rule->severity == Severity::Error ? "error" : "warning";
        // Only this family shows its obligation: PAGRIN_RULE leaves the field at its default, so
        // it would tell nothing for the others.
        if (rule->family == Status::Accessibility) {
            out += rule->obligation == Obligation::Advice ? " (advice)" : " (requirement)";
        }
        out += " | " + cell(rule->statement) + " | " + cell(rule->section) + " |\n";
    }
    return out;
}

namespace {

// Statements and sections are ASCII or UTF-8 text of our own: only quotes, backslashes and
// control bytes need escaping.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 0xf];
            out += kHex[c & 0xf];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

std::string rulesJson() {
    std::string out = "{\"rules\": [\n";
    for (size_t i = 0; i < kAll.size(); ++i) {
        const Rule& rule = *kAll[i];
        out += "{\"id\": " + jsonString(rule.id) +
               ", \"family\": " + jsonString(statusCode(rule.family)) + ", \"severity\": " +
               jsonString(rule.severity == Severity::Error ? "error" : "warning");
        if (rule.family == Status::Accessibility) {
            out += ", \"obligation\": ";
            out += rule.obligation == Obligation::Advice ? "\"advice\"" : "\"requirement\"";
        }
        out += ", \"statement\": " + jsonString(rule.statement) +
               ", \"section\": " + jsonString(rule.section) + "}";
        // JSON allows no comma after the last element, which is why the loop runs by index.
        out += i + 1 < kAll.size() ? ",\n" : "\n";
    }
    return out + "]}\n";
}

} // namespace pagrin
