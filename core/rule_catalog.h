#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The compiler's rules as its registry writes them (pagrin-rules --rules-json), so that a run
// report names each rule's family, severity and requirement without a copy of its own.
inline constexpr const char* kRulesFileName = "pagrin-rules.json";

// One rule of the registry.
struct RuleInfo {
    std::string family;     // the status an error of the rule gives, "[ERROR_SPINE]"
    std::string severity;   // "error" or "warning"
    std::string obligation; // "requirement" or "advice" for accessibility rules, else empty
    std::string statement;  // the requirement, in one line
    std::string section;    // where the requirement is written
};

// The rules by id.
using RuleCatalog = std::map<std::string, RuleInfo, std::less<>>;

// The rules of a rules file's text; empty for text that is no rules file.
RuleCatalog ParseRuleCatalog(std::string_view json);
// The rules of the first of `files` that can be read and holds rules; empty when none does.
RuleCatalog LoadRuleCatalog(const std::vector<std::string>& files);
