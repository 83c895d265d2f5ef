// The rules Pagrin checks. Every problem a run reports names one of them: the
// rule gives the problem its id, its status code and whether it is an error.
#pragma once

#include "report.h"

#include <span>
#include <string>
#include <string_view>

namespace pagrin {

enum class Severity { Error, Warning };

struct Rule {
    std::string_view id;
    Status family; // the status an error of this rule gives the run
    Severity severity;
    std::string_view section;   // where the requirement is written
    std::string_view statement; // the requirement, in one line
};

namespace rules {
#define PAGRIN_RULE(name, id, family, severity, section, statement)                                \
    inline constexpr Rule name{id, Status::family, Severity::severity, section, statement};
#include "rules.def"
#undef PAGRIN_RULE
} // namespace rules

// Every rule, in the order of rules.def.
std::span<const Rule* const> allRules();

// The table of rules of pagrin/README.md, as Markdown.
std::string rulesTable();

} // namespace pagrin
