#include "base/registry.h"

#include <array>

namespace pagrin {

namespace {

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
        out += "| `" + std::string(rule->id) + "` | `" + statusCode(rule->family) + "` | ";
        out += rule->severity == Severity::Error ? "error" : "warning";
        if (rule->family == Status::Accessibility) {
            out += rule->obligation == Obligation::Advice ? " (advice)" : " (requirement)";
        }
        out += " | " + cell(rule->statement) + " | " + cell(rule->section) + " |\n";
    }
    return out;
}

} // namespace pagrin
