// The parts of the accessibility family (accessibility.cpp runs them in turn).
#pragma once

#include "model/documents.h"
#include "model/package.h"
#include "base/langtag.h"
#include "base/registry.h"

#include <map>
#include <set>
#include <string>

namespace pagrin {

// What the content shows that the metadata may claim.
struct A11yFacts {
    bool images = false;         // images that need an alternative
    bool pagebreaks = false;     // page-break markers
    std::string firstPagebreak;  // "file(line)" of the first one
    bool navigationRead = false; // the navigation document (or, without one, the NCX) parsed
    bool pageList = false;       // a page-list nav or NCX pageList
    bool landmarks = false;      // a landmarks nav
    bool tocEntries = false;     // a toc nav or NCX navMap with links
    bool headings = false;
    bool math = false;
};

// The findings of the family. A long book can repeat one fault thousands of
// times; each rule lists its first few, and one line counts the rest.
class A11yFindings {
public:
    explicit A11yFindings(Report& report) : report_(report) {}

    void add(const Rule& rule, const std::string& file, long line, const std::string& message);
    bool found(const Rule& rule) const { return counts_.count(&rule) != 0; }
    // The requirements that failed so far, as "id, id".
    std::string failedRequirements() const;
    void finish(const std::string& packageFile);

private:
    Report& report_;
    std::map<const Rule*, size_t> counts_;
};

inline constexpr size_t kA11yLinesPerRule = 10;

// Whether the element matches the selector (kept by load/ from the CSS).
bool matchesSelector(const CssSelector& selector, xmlNodePtr n);

// What a page does not render: elements with the hidden attribute, and
// those its style sheets, <style> elements and style attributes give
// display: none, with everything inside them.
class HiddenContent {
public:
    HiddenContent(const Publication& pub, const ParsedDoc& doc);
    bool hidden(xmlNodePtr n) const;

private:
    std::set<xmlNodePtr> roots_;
};

// The discovery metadata and the conformance claim of the package.
void checkA11yMetadata(const Package& pkg, const std::string& packageFile, A11yFindings& findings);
// The markup of every parsed XHTML and SVG document, the navigation
// document and the NCX.
void checkA11yContent(const Publication& pub, A11yFindings& findings, A11yFacts& facts);
// The claims of the metadata against what the content showed.
void checkA11yClaims(const Package& pkg, const std::string& packageFile, const A11yFacts& facts,
                     A11yFindings& findings);

// The dcterms:conformsTo entry that claims conformance to EPUB Accessibility
// (and so to WCAG), null when there is none.
const MetaEntry* accessibilityClaim(const Package& pkg);

// The values of the package's meta (or link) entries with this property.
std::vector<const MetaEntry*> metaValues(const Package& pkg, const std::string& property);

} // namespace pagrin
