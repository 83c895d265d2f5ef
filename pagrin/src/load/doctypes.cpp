/*
 * Checks the prolog of the package document and of its XML items, working on the raw bytes by
 * string search rather than through a parser. For each text, checkOne reads the declared encoding,
 * then has findDoctype fill a Doctype, and reports up to three separate problems: encoding,
 * external entity and external DTD. The DTD is judged against a fixed table keyed by media type.
 * Nothing is kept between files; results go only to the Report.
 */
#include "load/doctypes.h"
#include "model/documents.h"
#include "base/registry.h"
#include "base/text.h"

#include <algorithm>
#include <cctype>

namespace pagrin {

namespace {

struct Doctype {
    bool found = false;
    // Counted from 1; stays 0 when no declaration is found.
    long line = 0;
    std::string publicId;
    std::string systemId;
    long externalEntityLine = 0; // an internal subset declaring an entity kept elsewhere
};

struct KnownDoctype {
    const char* mediaType;
    const char* publicId; // "" when the declaration has none
    const char* systemId;
};

// Matching is exact and case-sensitive, so a media type without a row may name no external DTD at
// all.
const KnownDoctype kAllowed[] = {
    {"application/mathml+xml", "-//W3C//DTD MathML 3.0//EN",
     "http://www.w3.org/Math/DTD/mathml3/mathml3.dtd"},
    {"application/mathml-presentation+xml", "-//W3C//DTD MathML 3.0//EN",
     "http://www.w3.org/Math/DTD/mathml3/mathml3.dtd"},
    {"application/mathml-content+xml", "-//W3C//DTD MathML 3.0//EN",
     "http://www.w3.org/Math/DTD/mathml3/mathml3.dtd"},
    {"application/x-dtbncx+xml", "-//NISO//DTD ncx 2005-1//EN",
     "http://www.daisy.org/z3986/2005/ncx-2005-1.dtd"},
    {"image/svg+xml", "-//W3C//DTD SVG 1.1//EN",
     "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd"},
    // HTML's own marker for tools that need a system identifier; nothing to fetch.
    {"application/xhtml+xml", "", "about:legacy-compat"},
};

bool isXmlType(const std::string& mediaType) {
    // Parameters are cut off first: "image/svg+xml; charset=utf-8" is tested as "image/svg+xml".
    std::string base = trimmed(mediaType.substr(0, mediaType.find(';')));
    return base.size() > 4 && (base.compare(base.size() - 4, 4, "+xml") == 0 ||
                               base.compare(base.size() - 4, 4, "/xml") == 0);
}

// Reads a quoted literal at `i`, moving past it.
bool quoted(const std::string& s, size_t& i, std::string& out) {
    // The cast matters: isspace is undefined for negative values, which bytes above 127 become
    // where char is signed.
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
        ++i;
    }
    if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) {
        return false;
    }
    // The literal ends at the same kind of quote that opened it, so the other kind may appear
    // inside. On failure `out` is untouched and `i` has moved past white space only.
    size_t end = s.find(s[i], i + 1);
    if (end == std::string::npos) {
        return false;
    }
    out = s.substr(i + 1, end - i - 1);
    i = end + 1;
    return true;
}

// The declaration in the prolog, before the first element.
Doctype findDoctype(const std::string& data) {
    Doctype d;
    size_t at = data.find("<!DOCTYPE");
    if (at == std::string::npos) {
        return d;
    }
    // Only "<" followed by a letter counts as an element, so "<?xml" and "<!--" are stepped over.
    for (size_t lt = data.find('<'); lt < at; lt = data.find('<', lt + 1)) {
        if (lt + 1 < data.size() && std::isalpha(static_cast<unsigned char>(data[lt + 1]))) {
            return d; // an element came first: this is text, not the prolog
        }
    }
    d.found = true;
    d.line = 1 + static_cast<long>(std::count(data.begin(), data.begin() + at, '\n'));
    size_t i = at + 9;
    while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) {
        ++i;
    }
    // The root name is skipped without being compared. Stopping at "[" also handles "<!DOCTYPE
    // html[", where no space follows the name.
    while (i < data.size() && !std::isspace(static_cast<unsigned char>(data[i])) &&
           data[i] != '>' && data[i] != '[') {
        ++i;
    }
    while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) {
        ++i;
    }
    if (data.compare(i, 6, "PUBLIC") == 0) {
        i += 6;
        // The system identifier is looked for only after a public one was read; if it is absent,
        // systemId stays empty.
        if (quoted(data, i, d.publicId)) {
            quoted(data, i, d.systemId);
        }
    } else if (data.compare(i, 6, "SYSTEM") == 0) {
        i += 6;
        quoted(data, i, d.systemId);
    }
    // Searching from `i`, beyond the identifiers just read, keeps a ">" inside them from counting.
    // Meeting ">" before "[" means there is no internal subset, and `close` stays npos, which
    // keeps the loop below from running.
    size_t open = data.find_first_of("[>", i);
    size_t close =
        open != std::string::npos && data[open] == '[' ? data.find(']', open) : std::string::npos;
    for (size_t e = open; close != std::string::npos && (e = data.find("<!ENTITY", e)) < close;
         e += 8) {
        // An unterminated declaration yields npos here, so min() cuts it at the end of the subset.
        size_t end = std::min(data.find('>', e), close);
        std::string decl = data.substr(e, end - e);
        if (decl.find("SYSTEM") != std::string::npos || decl.find("PUBLIC") != std::string::npos) {
            d.externalEntityLine =
                1 + static_cast<long>(std::count(data.begin(), data.begin() + e, '\n'));
            // One report per file is enough, so the first such entity ends the search.
            break;
        }
    }
    return d;
}

bool allowed(const std::string& mediaType, const Doctype& d) {
    for (const KnownDoctype& k : kAllowed) {
        if (mediaType == k.mediaType && d.systemId == k.systemId &&
            (d.publicId.empty() || d.publicId == k.publicId)) {
            return true;
        }
    }
    return false;
}

// The encoding named by the XML declaration, lower case; "" when none is named.
std::string declaredEncoding(const std::string& data) {
    if (data.compare(0, 5, "<?xml") != 0) {
        return {};
    }
    size_t end = data.find("?>");
    size_t at = data.find("encoding", 0);
    // "encoding" is searched for in the whole text, so a hit after "?>" is content and is ignored.
    if (end == std::string::npos || at == std::string::npos || at > end) {
        return {};
    }
    size_t i = data.find('=', at);
    std::string value;
    // `i` is advanced past "=" before quoted() reads on, so encoding = "UTF-8" gives "utf-8".
    if (i == std::string::npos || i > end || !quoted(data, ++i, value)) {
        return {};
    }
    return asciiLower(std::move(value));
}

void checkOne(const std::string& file, const std::string& mediaType, const std::string& data,
              Report& report) {
    std::string encoding = declaredEncoding(data);
    if (!encoding.empty() && encoding != "utf-8" && encoding != "utf-16") {
        report.add(rules::XmlEncoding, file, 1,
                   "the file declares the encoding \"" + encoding +
                       "\"; XML files of a book are UTF-8 (or UTF-16)");
    }
    Doctype d = findDoctype(data);
    // Tested before the early return below, so even a file with an allowed DTD, or none, is
    // reported for its entities.
    if (d.externalEntityLine > 0) {
        report.add(rules::XmlExternalEntity, file, d.externalEntityLine,
                   "the document declares an entity kept in another file; readers never load it");
    }
    // A declaration without identifiers, such as <!DOCTYPE html>, names nothing external and
    // passes for every media type.
    if (!d.found || (d.publicId.empty() && d.systemId.empty()) || allowed(mediaType, d)) {
        return;
    }
    std::string named =
        d.publicId.empty() ? "SYSTEM \"" + d.systemId + "\"" : "PUBLIC \"" + d.publicId + "\"";
    report.add(rules::XmlDoctype, file, d.line,
               "the document type declaration names an external DTD (" + named +
                   ") that is not allowed for " + mediaType +
                   "; EPUB 3 readers never load it (write <!DOCTYPE html> for XHTML)");
}

} // namespace

void checkDoctypes(const Package& pkg, Report& report) {
    // This media type has no row in kAllowed, so any external identifier in the package document
    // is reported.
    checkOne(pkg.argPath, "application/oebps-package+xml", pkg.data, report);
    for (const Item& item : pkg.items) {
        if (item.usable && item.whole && isXmlType(item.mediaType)) {
            checkOne(shownPath(pkg, item.path), trimmed(item.mediaType), item.data, report);
        }
    }
}

} // namespace pagrin
