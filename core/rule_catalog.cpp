/*
 * Turns the JSON text of a rules file into a map keyed by rule id. LoadRuleCatalog reads the
 * candidates in order and hands each text to ParseRuleCatalog, whose empty result, for bad JSON
 * and for no usable rules alike, means that the next file is tried.
 */
#include "core/rule_catalog.h"

#include <fstream>
#include <iterator>

#include "core/json_value.h"

RuleCatalog ParseRuleCatalog(std::string_view json) {
    RuleCatalog catalog;
    std::string error;
    const std::optional<JsonValue> doc = ParseJson(json, error);
    const JsonValue* rules = doc ? doc->Find("rules") : nullptr;
    if (!rules || rules->kind != JsonValue::Kind::Array)
        return catalog;
    for (const JsonValue& r : rules->items) {
        const std::string id = r.StringOr("id", "");
        if (id.empty())
            continue;
        // A repeated id overwrites the earlier entry, so the last one wins.
        catalog[id] = RuleInfo{r.StringOr("family", ""), r.StringOr("severity", ""),
                               r.StringOr("obligation", ""), r.StringOr("statement", ""),
                               r.StringOr("section", "")};
    }
    return catalog;
}

RuleCatalog LoadRuleCatalog(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            continue;
        RuleCatalog catalog = ParseRuleCatalog(std::string(std::istreambuf_iterator<char>(in), {}));
        if (!catalog.empty())
            return catalog;
    }
    return {};
}
