// The rules Pagrin checks. Every problem a run reports names one of them: the
// rule gives the problem its id, its status code and whether it is an error.
#pragma once

#include "base/report.h"

#include <span>
#include <string>
#include <string_view>

namespace pagrin {

enum class Severity { Error, Warning };

// What a rule stands on. Advice (best practice) never fails a package; a
// requirement of the accessibility family fails it in the strict mode of
// Pagrin.ini (settings.h).
enum class Obligation { Requirement, Advice };

struct Rule {
    std::string_view id;
    Status family; // the status an error of this rule gives the run
    Severity severity;
    std::string_view section;   // where the requirement is written
    std::string_view statement; // the requirement, in one line
    Obligation obligation = Obligation::Requirement;
};

namespace rules {
#define PAGRIN_RULE(name, id, family, severity, section, statement)                                \
    inline constexpr Rule name{id, Status::family, Severity::severity, section, statement};
// Accessibility findings are warnings unless Pagrin.ini asks otherwise.
#define PAGRIN_ACCESSIBILITY_RULE(name, id, obligation, section, statement)                        \
    inline constexpr Rule name{id,        Status::Accessibility, Severity::Warning, section,       \
                               statement, Obligation::obligation};
#include "base/rules.def"
#undef PAGRIN_ACCESSIBILITY_RULE
#undef PAGRIN_RULE
} // namespace rules

// Every rule, in the order of rules.def.
std::span<const Rule* const> allRules();

// The table of rules of pagrin/README.md, as Markdown.
std::string rulesTable();

// Every rule as JSON, {"rules": [{"id", "family", "severity", "obligation" (accessibility
// rules only), "statement", "section"}...]}, for readers outside Pagrin such as run reports.
std::string rulesJson();

} // namespace pagrin
