/*
 * Runs the accessibility checks of one publication and judges the claims its metadata makes. The
 * metadata and content passes report through one shared A11yFindings, which counts findings per
 * rule and caps how many are listed, and the content pass also fills A11yFacts. The claims pass
 * reads both, so it must come after them: run earlier, it would find no failures to hold against a
 * claim. The summary of unlisted findings comes last, when the counts are final.
 */
#include "checks/accessibility/accessibility.h"

#include "checks/accessibility/accessibility_parts.h"

#include <regex>

namespace pagrin {

void A11yFindings::add(const Rule& rule, const std::string& file, long line,
                       const std::string& message) {
    // The count keeps rising past the cap, so finish() can tell how many were dropped: with a cap
    // of 20, 23 findings give 20 lines and "3 more".
    if (++counts_[&rule] <= kA11yLinesPerRule) {
        report_.add(rule, file, line, message);
    }
}

std::string A11yFindings::failedRequirements() const {
    std::string out;
    for (const Rule* rule : allRules()) {
        if (rule->family == Status::Accessibility && rule->obligation == Obligation::Requirement &&
            found(*rule)) {
            out += (out.empty() ? "" : ", ") + std::string(rule->id);
        }
    }
    return out;
}

void A11yFindings::finish(const std::string& packageFile) {
    for (const auto& [rule, count] : counts_) {
        if (count > kA11yLinesPerRule) {
            report_.add(*rule, packageFile, 0,
                        std::to_string(count - kA11yLinesPerRule) +
                            " more findings of this rule are not listed");
        }
    }
}

// The pointers lead into pkg.metaEntries and hold only while that container is unchanged.
std::vector<const MetaEntry*> metaValues(const Package& pkg, const std::string& property) {
    std::vector<const MetaEntry*> out;
    for (const MetaEntry& entry : pkg.metaEntries) {
        if (entry.kind == MetaKind::DublinCore) {
            continue;
        }
        bool link = entry.kind == MetaKind::Link;
        // A link's property is a space-separated list, so one matching token is enough; a meta's
        // property must match whole.
        if (link ? hasToken(entry.property, property) : entry.property == property) {
            out.push_back(&entry);
        }
    }
    return out;
}

const MetaEntry* accessibilityClaim(const Package& pkg) {
    // regex_match needs the whole value to fit: "EPUB Accessibility 1.1 - WCAG 2.1 Level AA" is a
    // claim, the same text with a word after it is not.
    static const std::regex identifier(
        "EPUB Accessibility 1\\.1 - WCAG 2\\.[012] Level A{1,3}|"
        "https?://www\\.idpf\\.org/epub/a11y/accessibility-20170105\\.html#wcag-a{1,3}");
    for (const MetaEntry* entry : metaValues(pkg, "dcterms:conformsTo")) {
        if (std::regex_match(entry->value, identifier)) {
            return entry;
        }
    }
    return nullptr;
}

namespace {

// Whether the content backs a feature the metadata names; features the
// files cannot show (displayTransformability, readingOrder, ...) count as
// backed.
bool featureBacked(const Package& pkg, const std::string& feature, const A11yFacts& facts,
                   const A11yFindings& findings, std::string& why) {
    // Each branch sets why before it knows the result, so why means something only when false is
    // returned.
    if (feature == "alternativeText") {
        why = "images lack text alternatives";
        return !findings.found(rules::AccessibilityImageAlt) &&
               !findings.found(rules::AccessibilitySvgTitle);
    }
    if (feature == "pageNavigation") {
        why = "there is no page-list nav (or NCX pageList)";
        // Navigation that could not be read proves nothing missing, so the claim stands.
        return facts.pageList || !facts.navigationRead;
    }
    if (feature == "pageBreakMarkers" || feature == "printPageNumbers") {
        why = "no document marks a page break";
        return facts.pagebreaks || facts.pageList || !facts.navigationRead;
    }
    if (feature == "tableOfContents") {
        why = "there is no table of contents with entries";
        return facts.tocEntries || !facts.navigationRead;
    }
    if (feature == "structuralNavigation") {
        why = "no document has a heading";
        return facts.headings;
    }
    if (feature == "MathML") {
        why = "no document holds MathML";
        return facts.math;
    }
    if (feature == "synchronizedAudioText") {
        why = "no document has a media overlay";
        return !pkg.mediaOverlay.empty();
    }
    return true;
}

} // namespace

void checkA11yClaims(const Package& pkg, const std::string& packageFile, const A11yFacts& facts,
                     A11yFindings& findings) {
    for (const MetaEntry* entry : metaValues(pkg, "schema:accessibilityFeature")) {
        std::string why;
        if (!featureBacked(pkg, entry->value, facts, findings, why)) {
            findings.add(rules::AccessibilityClaimFeature, packageFile, entry->line,
                         "schema:accessibilityFeature \"" + entry->value + "\" is claimed, but " +
                             why);
        }
    }
    if (const MetaEntry* claim = accessibilityClaim(pkg)) {
        // Taken before the finding below is added, so that this rule does not list itself among
        // the failures.
        std::string failed = findings.failedRequirements();
        if (!failed.empty()) {
            findings.add(rules::AccessibilityClaimWcag, packageFile, claim->line,
                         "dcterms:conformsTo claims \"" + claim->value +
                             "\", but these requirements fail: " + failed);
        }
    }
}

void checkAccessibility(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    const std::string packageFile = pkg.argPath;
    A11yFindings findings(report);
    A11yFacts facts;
    checkA11yMetadata(pkg, packageFile, findings);
    checkA11yContent(pub, findings, facts);
    checkA11yClaims(pkg, packageFile, facts, findings);
    findings.finish(packageFile);
}

} // namespace pagrin
