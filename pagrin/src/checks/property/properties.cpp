/*
 * Compares the properties of manifest items with the vocabulary, with the item's media type and
 * with what the content was found to do. checkItemProperties walks the manifest in order: names
 * are checked for every item, use only for items whose features are known, and the cover image is
 * tracked across the whole walk. checkOverlayProperties stands apart, because its caller already
 * knows whether the overlay plays remote audio, and it reports only a missing declaration.
 */
#include "checks/property/properties.h"

#include "base/registry.h"
#include "base/text.h"
#include "base/xml.h"
#include "model/mediatypes.h"
#include "model/schema/package_vocabularies.h"

#include <set>

namespace pagrin {

namespace {

// Judges each token by itself, first as a name and then against the item's media type. A token
// without a prefix must be in the vocabulary; one with a prefix must use a prefix the package
// declares.
void checkPropertyNames(const Package& pkg, const Item& item, Report& report) {
    static const std::set<std::string> kReservedPrefixes = {
        "a11y", "dcterms", "marc", "media", "msv", "onix", "prism", "rendition", "schema", "xsd"};
    for (const std::string& token : spaceSeparated(item.properties)) {
        // For "my:thing" the colon is at 2 and the prefix is "my". Without a colon, or with one in
        // front as in ":thing", the prefix is empty and the whole token is looked up in the
        // vocabulary.
        size_t colon = token.find(':');
        std::string prefix = colon == std::string::npos ? "" : token.substr(0, colon);
        // None of the vocabularies behind the reserved prefixes defines a
        // property of a manifest item; a prefix the package declares names
        // the publisher's own vocabulary.
        bool declared = !prefix.empty() && !kReservedPrefixes.count(prefix) &&
                        hasToken(pkg.prefix, prefix + ":");
        // Stays null for a prefixed token, even one with a declared prefix, so the media type test
        // below applies to vocabulary names only.
        const ItemProperty* known = prefix.empty() ? itemProperty(token) : nullptr;
        // A reserved prefix is reported even if the package declares it: with "media:" in the
        // prefix attribute, "media:x" still has `declared` false.
        if (prefix.empty() ? !known : !declared) {
            report.add(rules::PropertyUnknown, pkg.argPath, item.line,
                       "item \"" + item.id + "\": \"" + token + "\" is not a manifest property (" +
                           itemPropertyNames() + ", or one of a prefix the package declares)");
        }
        // An empty media type in the vocabulary means the property isn't tied to one type.
        if (!known || known->mediaType.empty()) {
            continue;
        }
        // "image/" in the vocabulary stands for the whole group of core image types; any other
        // entry must equal the item's type exactly.
        bool fits = known->mediaType == "image/" ? isCoreImage(item.mediaType)
                                                 : item.mediaType == known->mediaType;
        if (!fits) {
            report.add(rules::PropertyApplies, pkg.argPath, item.line,
                       "item \"" + item.id + "\": properties=\"" + token + "\" does not apply to " +
                           item.mediaType);
        }
    }
}

// The properties that say what the content does, against what it does.
void checkPropertyUse(const Package& pkg, const Item& item, const ContentFeatures& f,
                      Report& report) {
    bool xhtml = item.mediaType == "application/xhtml+xml";
    bool svg = item.mediaType == "image/svg+xml";
    // Inside this function the name hides the Rule type of the reports. `applies` limits only the
    // report of a missing property; a declared but unused one is reported for any media type.
    struct Rule {
        const char* name;
        bool applies;
        bool used;
        bool mayDeclare; // declaring it without using it is allowed
    };
    // "svg" is the one row that may be declared without inline use: a page that only links to an
    // SVG need not declare it, but isn't faulted if it does. With svgInline false and svgLinked
    // true, neither branch below reports.
    const Rule rules[] = {
        {"scripted", xhtml || svg, f.scripted, false}, {"mathml", xhtml, f.mathml, false},
        {"svg", xhtml, f.svgInline, f.svgLinked},      {"switch", xhtml, f.switches, false},
        {"remote-resources", true, f.remote, false},
    };
    for (const Rule& rule : rules) {
        bool declared = hasToken(item.properties, rule.name);
        if (rule.used && !declared && rule.applies) {
            std::string name = rule.name;
            std::string what = name == "remote-resources" ? "remote resources"
                               : name == "switch"         ? "epub:switch"
                               : name == "scripted"       ? "scripts or forms"
                               : name == "svg"            ? "inline SVG"
                                                          : "MathML";
            std::string msg = "\"" + item.path + "\" uses " + what;
            msg += ", but its item \"" + item.id + "\" lacks properties=\"" + name + "\"";
            report.add(rules::PropertyMissing, pkg.argPath, item.line, msg);
        } else if (declared && !rule.used && !rule.mayDeclare) {
            std::string msg = std::string("properties=\"") + rule.name +
                              "\" is declared on item \"" + item.id + "\", but \"" + item.path +
                              "\" does not use it";
            // Content that may fetch things by itself can't be shown to stay local, so the unused
            // declaration goes under a separate rule and the message says so.
            if (std::string(rule.name) == "remote-resources" && f.mayFetch) {
                report.add(rules::PropertyUnusedMayFetch, pkg.argPath, item.line,
                           msg + " (unless its scripts or plugins fetch something)");
            } else {
                report.add(rules::PropertyUnused, pkg.argPath, item.line, msg);
            }
        }
    }
}

} // namespace

void checkItemProperties(const Package& pkg, const std::map<size_t, ContentFeatures>& features,
                         Report& report) {
    // Manifest index of the first cover-image item, -1 until one is found.
    long cover = -1;
    for (size_t i = 0; i < pkg.items.size(); ++i) {
        const Item& item = pkg.items[i];
        checkPropertyNames(pkg, item, report);
        auto f = features.find(i);
        // When the content wasn't read, its flags are still at their false defaults, and comparing
        // them would report every declared property as unused.
        if (f != features.end() && f->second.known) {
            checkPropertyUse(pkg, item, f->second, report);
        }
        if (hasToken(item.properties, "cover-image")) {
            if (cover >= 0) {
                report.add(rules::PropertyApplies, pkg.argPath, item.line,
                           "a second cover-image item; item \"" +
                               pkg.items[static_cast<size_t>(cover)].id +
                               "\" is already the cover");
            }
            // Keeps the first cover, so with covers at indices 2, 5 and 7 both later reports name
            // item 2.
            cover = cover < 0 ? static_cast<long>(i) : cover;
        }
    }
}

void checkOverlayProperties(const Package& pkg, const Item& overlay, bool playsRemote,
                            Report& report) {
    if (playsRemote && !hasToken(overlay.properties, "remote-resources")) {
        report.add(rules::PropertyMissing, pkg.argPath, overlay.line,
                   "\"" + overlay.path + "\" plays remote audio, but its item \"" + overlay.id +
                       "\" lacks properties=\"remote-resources\"");
    }
}

} // namespace pagrin
