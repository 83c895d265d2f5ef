// The accessibility metadata of the package: the schema.org properties of
// discovery, each with its vocabulary, and the conformance claim.
#include "checks/accessibility/accessibility_parts.h"

#include <set>

namespace pagrin {

namespace {

// Lookups in this and the other vocabularies are exact, including case: "textual" passes and
// "Textual" is reported.
const std::set<std::string> kAccessModes = {"auditory",       "chartOnVisual",    "chemOnVisual",
                                            "colorDependent", "diagramOnTactile", "diagramOnVisual",
                                            "mathOnVisual",   "musicOnVisual",    "tactile",
                                            "textOnVisual",   "textual",          "visual"};

// A narrower set than kAccessModes: "chartOnVisual" is valid as an access mode but is reported
// inside accessModeSufficient.
const std::set<std::string> kSufficientModes = {"auditory", "tactile", "textual", "visual"};

// Each entry must be spelled as metadata has to write it, since the lookup neither trims nor folds
// case. Adding a term here is all it takes for checkProperty to accept it.
const std::set<std::string> kFeatures = {"alternativeText",
                                         "annotations",
                                         "ARIA",
                                         "audioDescription",
                                         "bookmarks",
                                         "braille",
                                         "captions",
                                         "ChemML",
                                         "closedCaptions",
                                         "describedMath",
                                         "displayTransformability",
                                         "fullRubyAnnotations",
                                         "highContrastAudio",
                                         "highContrastDisplay",
                                         "horizontalWriting",
                                         "index",
                                         "largePrint",
                                         "latex",
                                         "latex-chemistry",
                                         "longDescription",
                                         "MathML",
                                         "MathML-chemistry",
                                         "none",
                                         "openCaptions",
                                         "pageBreakMarkers",
                                         "pageNavigation",
                                         "printPageNumbers",
                                         "readingOrder",
                                         "rubyAnnotations",
                                         "signLanguage",
                                         "structuralNavigation",
                                         "synchronizedAudioText",
                                         "tableOfContents",
                                         "tactileGraphic",
                                         "tactileObject",
                                         "taggedPDF",
                                         "timingControl",
                                         "transcript",
                                         "ttsMarkup",
                                         "unlocked",
                                         "verticalWriting",
                                         "withAdditionalWordSegmentation",
                                         "withoutAdditionalWordSegmentation"};

// checkProperty looks up each value by itself and does not compare the hazards of one package with
// each other.
const std::set<std::string> kHazards = {"flashing",
                                        "motionSimulation",
                                        "noFlashingHazard",
                                        "noMotionSimulationHazard",
                                        "none",
                                        "noSoundHazard",
                                        "sound",
                                        "unknown",
                                        "unknownFlashingHazard",
                                        "unknownMotionSimulationHazard",
                                        "unknownSoundHazard"};

// Splits at commas and trims each item, keeping the empty ones: "textual, visual" gives "textual"
// and "visual", while "textual," gives "textual" and an empty string. The result has at least one
// item, even for an empty value.
std::vector<std::string> commaList(const std::string& value) {
    std::vector<std::string> out;
    size_t start = 0;
    // With <= the loop still runs when start equals the size, which yields the one item of an
    // empty value and the empty item after a trailing comma.
    while (start <= value.size()) {
        // Without a further comma, find gives npos and min cuts it to the size. Start then becomes
        // size + 1, which ends the loop.
        size_t end = std::min(value.find(',', start), value.size());
        out.push_back(trimmed(value.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

// One discovery property: present, and every value from its vocabulary.
// accessModeSufficient takes comma lists of modes.
void checkProperty(const Package& pkg, const std::string& file, const Rule& rule,
                   const std::string& property, const std::set<std::string>& vocabulary,
                   A11yFindings& findings) {
    std::vector<const MetaEntry*> entries = metaValues(pkg, property);
    // A property that is absent gets one finding at the metadata element, as there is no entry
    // whose line could be given. The loop below then has nothing to do.
    if (entries.empty()) {
        // The example in the message follows the package version, so that the form shown is one
        // the author can put into this package.
        std::string form = pkg.major == 3 ? "<meta property=\"" + property + "\">"
                                          : "<meta name=\"" + property + "\" content=\"...\"/>";
        findings.add(rule, file, pkg.metadataLine,
                     "the package does not give " + property + " (" + form + ")");
    }
    bool lists = property == "schema:accessModeSufficient";
    for (const MetaEntry* entry : entries) {
        // Other properties are wrapped as a single item, so a comma in them stays part of the
        // value: an accessMode of "textual,visual" is looked up whole and reported.
        for (const std::string& value :
             lists ? commaList(entry->value) : std::vector<std::string>{entry->value}) {
            // Empty items are in no vocabulary, so a stray comma or an empty entry is reported
            // here as well.
            if (!vocabulary.count(value)) {
                // The message quotes the whole entry and then the item that failed, because an
                // entry with a list can have several findings on the same line.
                std::string message = property + " \"" + entry->value;
                message += "\": \"" + value + "\" is not in its vocabulary";
                findings.add(rule, file, entry->line, message);
            }
        }
    }
}

// A missing summary and an empty one are reported under the same rule, but at different lines: the
// metadata element for the first, the entry itself for the second. With several entries, each
// empty one gets its own finding.
void checkSummary(const Package& pkg, const std::string& file, A11yFindings& findings) {
    std::vector<const MetaEntry*> entries = metaValues(pkg, "schema:accessibilitySummary");
    if (entries.empty()) {
        findings.add(rules::AccessibilitySummary, file, pkg.metadataLine,
                     "the package does not give schema:accessibilitySummary, the account of "
                     "its accessibility in words");
    }
    for (const MetaEntry* entry : entries) {
        if (entry->value.empty()) {
            findings.add(rules::AccessibilitySummary, file, entry->line,
                         "schema:accessibilitySummary is empty");
        }
    }
}

void checkConformsTo(const Package& pkg, const std::string& file, A11yFindings& findings) {
    // One accepted claim settles the matter. Further conformsTo entries may name other standards
    // and are not reported then.
    if (accessibilityClaim(pkg)) {
        return;
    }
    std::vector<const MetaEntry*> entries = metaValues(pkg, "dcterms:conformsTo");
    std::string message = "no dcterms:conformsTo names an EPUB Accessibility conformance "
                          "(\"EPUB Accessibility 1.1 - WCAG 2.2 Level AA\")";
    // Without an accepted claim, every conformsTo entry is reported at its own line with its value
    // quoted, which shows an author whose claim is merely misspelled where to look.
    for (const MetaEntry* entry : entries) {
        findings.add(rules::AccessibilityConformsTo, file, entry->line,
                     message + "; \"" + entry->value + "\" is none");
    }
    // Only a package with no conformsTo at all gets the bare message, so the two forms never
    // appear together.
    if (entries.empty()) {
        findings.add(rules::AccessibilityConformsTo, file, pkg.metadataLine, message);
    }
}

// Who evaluated the claim, and the refinements that describe the evaluator.
void checkCertifier(const Package& pkg, const std::string& file, A11yFindings& findings) {
    std::vector<const MetaEntry*> certifiers = metaValues(pkg, "a11y:certifiedBy");
    const MetaEntry* claim = accessibilityClaim(pkg);
    // The evaluator is asked for only when there is a claim to evaluate. A package without one is
    // left to checkConformsTo.
    if (claim && certifiers.empty()) {
        findings.add(rules::AccessibilityCertifier, file, claim->line,
                     "the conformance claim does not say who evaluated it (a11y:certifiedBy)");
    }
    std::set<std::string> ids;
    for (const MetaEntry* certifier : certifiers) {
        if (certifier->value.empty()) {
            findings.add(rules::AccessibilityCertifier, file, certifier->line,
                         "a11y:certifiedBy is empty");
        }
        if (!certifier->id.empty()) {
            // The ids are stored in the form a refines attribute uses: an entry with the id "cert"
            // is kept as "#cert" and can be compared directly. Certifiers without an id cannot be
            // refined and are left out.
            ids.insert("#" + certifier->id);
        }
    }
    for (const char* detail : {"a11y:certifierCredential", "a11y:certifierReport"}) {
        for (const MetaEntry* entry : metaValues(pkg, detail)) {
            // A missing refines and an empty one are treated alike from here on.
            const std::string refines = entry->refines.value_or("");
            // Without a certifier, each credential or report is a finding, whatever it refines.
            // With one, an entry that refines nothing is accepted, and one that does must point at
            // a certifier: "#cert" passes if "cert" is the id of a certifiedBy entry, and "#title"
            // does not.
            if (certifiers.empty() || (!refines.empty() && !ids.count(refines))) {
                findings.add(rules::AccessibilityCertifier, file, entry->line,
                             std::string(detail) + " must refine the a11y:certifiedBy it "
                                                   "describes");
            }
        }
    }
}

// Reading systems show the title, authors and summary in the package's
// language; 2.0 packages have no place for it.
void checkPackageLang(const Package& pkg, const std::string& file, A11yFindings& findings) {
    // A language of nothing but white space counts as missing. Packages marked as legacy are
    // passed over even when their major version is 3.
    if (pkg.major == 3 && !pkg.legacy && trimmed(pkg.lang.value_or("")).empty()) {
        findings.add(rules::AccessibilityPackageLang, file, pkg.packageLine,
                     "<package> does not give the language of its metadata (xml:lang=\"en\")");
    }
}

} // namespace

// Runs each metadata check on the same package and gathers what they find in findings. The checks
// do not depend on one another, so their order decides only the order of the findings. Code that
// asks findings which requirements failed must run after this, since it knows only what has been
// added so far.
void checkA11yMetadata(const Package& pkg, const std::string& file, A11yFindings& findings) {
    checkProperty(pkg, file, rules::AccessibilityAccessMode, "schema:accessMode", kAccessModes,
                  findings);
    // This property name is also what makes checkProperty split values at commas; under another
    // name, a list would be looked up as one value.
    checkProperty(pkg, file, rules::AccessibilityAccessModeSufficient,
                  "schema:accessModeSufficient", kSufficientModes, findings);
    checkProperty(pkg, file, rules::AccessibilityFeature, "schema:accessibilityFeature", kFeatures,
                  findings);
    checkProperty(pkg, file, rules::AccessibilityHazard, "schema:accessibilityHazard", kHazards,
                  findings);
    checkSummary(pkg, file, findings);
    checkConformsTo(pkg, file, findings);
    checkCertifier(pkg, file, findings);
    checkPackageLang(pkg, file, findings);
}

} // namespace pagrin
