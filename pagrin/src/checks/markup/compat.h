// Markup rules met on the walk over each document's references: the target
// of an SVG <use>, and valid constructs that older validators reject.
#pragma once

#include "model/documents.h"

#include <set>
#include <utility>

namespace pagrin {

// An SVG <use> draws an element, so its reference needs a fragment.
void checkUseFragment(const Package& pkg, const Item& item, const DocRef& ref, Report& report);

// Each construct is said once per book, however many documents hold it.
class CompatNotes {
public:
    explicit CompatNotes(const Package& pkg) : pkg_(pkg) {}

    // Looks at the XHTML elements of a page or picture, in walk order.
    void noteDocument(const Item& item, const ParsedDoc& doc, Report& report);
    // After the last document: what is said once for all of them.
    void reportNotes(Report& report) const;

private:
    void noteElement(const Item& item, xmlNodePtr n, const std::string& name, Report& report);

    const Package& pkg_;
    bool scriptWarned_ = false;
    std::set<std::string> hgroupFiles_;
    std::pair<std::string, long> hgroupFirst_;
};

} // namespace pagrin
