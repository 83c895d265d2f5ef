// The manifest's own rules, apart from the reading of its items (load/) and
// from what their content must be (the content families).
#include "checks/manifest/package_manifest.h"
#include "base/registry.h"
#include "base/text.h"

#include <cctype>
#include <set>
#include <string_view>

namespace pagrin {

namespace {

// Gathers the missing attributes into one finding, such as "lacks id, media-type", and then judges
// the id by itself. The label comes from checkManifest, so that the findings of one item name it
// alike.
void checkItemAttributes(const Package& pkg, size_t index, const std::string& label,
                         Report& report) {
    const Item& item = pkg.items[index];
    std::string missing;
    for (auto [value, name] :
         {std::pair{&item.id, "id"}, {&item.href, "href"}, {&item.mediaType, "media-type"}}) {
        if (value->empty()) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    }
    if (!missing.empty()) {
        report.add(rules::ManifestItemAttributes, pkg.argPath, item.line,
                   label + " lacks " + missing);
    }
    // An empty id is already among the missing ones; going on would report it a second time as an
    // invalid name.
    if (item.id.empty()) {
        return;
    }
    if (!isNcName(item.id)) {
        report.add(rules::ManifestId, pkg.argPath, item.line,
                   "id \"" + item.id + "\" is not a valid XML name (no colons or spaces)");
    }
    // byId holds one index for an id. The item it leads to is not reported, and every other item
    // with the same id is, with the line of that one.
    auto first = pkg.byId.find(item.id);
    if (first != pkg.byId.end() && first->second != index) {
        report.add(rules::ManifestId, pkg.argPath, item.line,
                   "id \"" + item.id + "\" is already used on line " +
                       std::to_string(pkg.items[first->second].line));
    }
}

// The first character a valid URL string cannot hold as it is (outside the
// URL code points, or a '%' that starts no percent-encoded byte), or npos.
// The backslash has its own rule, for file names.
size_t firstOutsideUrl(std::string_view url) {
    for (size_t i = 0; i < url.size(); ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        // Both hex digits must lie inside the string: "a%20b" passes, but "50%.xhtml" stops at
        // index 2 and a '%' followed by a single last character stops too. Bytes of 0x80 and above
        // pass, so names in UTF-8 are not refused here.
        bool hex2 = i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(url[i + 2]));
        if (c <= 0x20 || c == 0x7f ||
            std::string_view("\"<>^`{|}[]").find(url[i]) != std::string_view::npos ||
            (c == '%' && !hex2)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The href names a file rather than a place in one, as a valid URL; the
// file is the package itself or one an item read before lists.
void checkItemHref(const Package& pkg, const Item& item, const std::string& label, Report& report) {
    std::string named = label + " href \"" + item.href + "\"";
    // The loader has already settled what the href leads to. The first three places get no finding
    // here, the next two get theirs and stop, and the rest go on to have the spelling of the href
    // tested.
    switch (item.place) {
    case ItemPlace::NoHref:
    case ItemPlace::Remote:
    case ItemPlace::Refused:
        return;
    case ItemPlace::NoFile:
        report.add(rules::ManifestHref, pkg.argPath, item.line, named + " names no file");
        return;
    case ItemPlace::Fragment:
        report.add(rules::ManifestHref, pkg.argPath, item.line,
                   named + " must name a file, without #fragment");
        return;
    case ItemPlace::BadName:
    case ItemPlace::ThePackage:
    case ItemPlace::Repeated:
    case ItemPlace::Placed:
        break;
    }
    // Only the first such character is named. Cutting out one byte gives a whole character,
    // because firstOutsideUrl never stops at a byte of a multi-byte one.
    if (size_t bad = firstOutsideUrl(item.href); bad != std::string::npos) {
        std::string what = item.href[bad] == ' ' ? "a space" : "'" + item.href.substr(bad, 1) + "'";
        report.add(rules::ManifestHref, pkg.argPath, item.line,
                   named + " is not a valid URL: " + what + " must be percent-encoded");
    }
    // This is tested apart from the spelling, so an item can get both findings: a badly written
    // href may still lead to a file listed before.
    if (item.place == ItemPlace::ThePackage) {
        report.add(rules::ManifestSelf, pkg.argPath, item.line,
                   label + " lists the package file itself");
    } else if (item.place == ItemPlace::Repeated) {
        // byPath.at throws when the path is absent, so an item marked Repeated must have its path
        // in byPath, leading to the item that listed it first.
        report.add(rules::ManifestDuplicate, pkg.argPath, item.line,
                   label + " names the file \"" + item.path + "\", already listed on line " +
                       std::to_string(pkg.items[pkg.byPath.at(item.path)].line));
    }
}

// text/html is no media type of the book; what becomes of it depends on the
// package's version.
void checkItemHtmlType(const Package& pkg, const Item& item, const std::string& label,
                       Report& report) {
    // writtenType goes first because mediaType may no longer be what the package says; an empty
    // writtenType means that mediaType is used instead.
    const std::string& written = item.writtenType.empty() ? item.mediaType : item.writtenType;
    if (written != "text/html") {
        return;
    }
    // The legacy test has to come before the one on major, as the two messages differ: a legacy
    // package is told that the item is packed as another type, a version 2 one is only advised to
    // declare it so.
    if (pkg.legacy) {
        report.add(rules::ManifestHtmlType, pkg.argPath, item.line,
                   label + " has media-type text/html; it is packed as "
                           "application/xhtml+xml and must be well-formed XML");
    } else if (pkg.major == 2) {
        report.add(rules::ManifestHtmlType, pkg.argPath, item.line,
                   label + " has media-type text/html; XHTML files should be declared "
                           "application/xhtml+xml");
    }
}

void checkManifestListsItems(const Package& pkg, Report& report) {
    if (!pkg.hasManifest) {
        report.add(rules::ManifestEmpty, pkg.argPath, 0, "the package has no <manifest>");
    } else if (pkg.items.empty()) {
        report.add(rules::ManifestEmpty, pkg.argPath, pkg.manifestLine,
                   "the manifest lists no items");
    }
}

// Both kinds of fallback must name a manifest id, but only the plain fallback is followed as a
// chain; fallbackStyle is looked up once.
void checkFallbacks(const Package& pkg, Report& report) {
    for (const Item& item : pkg.items) {
        for (const std::string* target : {&item.fallback, &item.fallbackStyle}) {
            if (!target->empty() && !pkg.byId.count(*target)) {
                report.add(rules::ManifestFallback, pkg.argPath, item.line,
                           "item \"" + item.id + "\" falls back to \"" + *target +
                               "\", which is not a manifest id");
            }
        }
        // A chain that comes back on itself never reaches something readable.
        std::set<std::string> seen{item.id};
        std::string next = item.fallback;
        // An unknown id ends the walk quietly, since the item that names it gets its own finding
        // above. The walk ends in any case, as each pass adds a new id to seen or breaks.
        while (!next.empty() && pkg.byId.count(next)) {
            // With a falling back to b and b to a, the walk from a puts in b, meets a again and
            // reports. An item outside the loop whose chain leads into it is reported as well.
            if (!seen.insert(next).second) {
                report.add(rules::ManifestFallback, pkg.argPath, item.line,
                           "the fallback chain of item \"" + item.id + "\" loops back on itself");
                break;
            }
            next = pkg.items[pkg.byId.at(next)].fallback;
        }
    }
}

} // namespace

void checkManifest(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    for (size_t i = 0; i < pkg.items.size(); ++i) {
        const Item& item = pkg.items[i];
        // An item without an id is called "<item>"; the line number in the finding tells which one
        // it is.
        std::string label = item.id.empty() ? "<item>" : "item \"" + item.id + "\"";
        checkItemAttributes(pkg, i, label, report);
        checkItemHref(pkg, item, label, report);
        checkItemHtmlType(pkg, item, label, report);
    }
    // With no items the loop above says nothing, so this is what reports an absent or empty
    // manifest. Fallbacks come last, after the lines of all the items.
    checkManifestListsItems(pkg, report);
    checkFallbacks(pkg, report);
}

} // namespace pagrin
