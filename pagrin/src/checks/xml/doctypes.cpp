/*
 * Checks what the XML files of an EPUB 3 book declare ahead of their root element. checkDoctypes
 * takes the package document first and then the recorded prologs of the items, and sends them
 * through checkOne, which tests encoding, XML version, external entities and document type in
 * turn. These tests are independent, so one file can collect several reports. Nothing is parsed
 * here: the prologs must have been filled in before.
 */
#include "checks/xml/doctypes.h"
#include "base/registry.h"
#include "base/text.h"

namespace pagrin {

namespace {

struct KnownDoctype {
    const char* mediaType;
    const char* publicId; // "" when the declaration has none
    const char* systemId;
};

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

// The media type and system identifier must match a row exactly; the public identifier may be left
// out, but one that is present must be that row's. The XHTML row has none, so an XHTML document
// with any public identifier is refused, even with the system identifier "about:legacy-compat".
bool allowed(const std::string& mediaType, const XmlProlog& d) {
    for (const KnownDoctype& k : kAllowed) {
        if (mediaType == k.mediaType && d.systemId == k.systemId &&
            (d.publicId.empty() || d.publicId == k.publicId)) {
            return true;
        }
    }
    return false;
}

// An encoding's name, not markup: UTF-16, UTF-16LE or UTF-16BE.
bool isUtf16(const std::string& name) {
    // Only the first six characters are compared: "UTF-16LE" becomes utf-16le and matches, while
    // "utf-8" is shorter and does not. An empty name does not match either.
    const std::string utf16 = "utf-16";
    return asciiLower(name).compare(0, utf16.size(), utf16) == 0;
}

// XML lets a document be UTF-8 or UTF-16; HTML asks UTF-8 of its documents.
void checkEncoding(const std::string& file, const std::string& mediaType, const XmlProlog& d,
                   Report& report) {
    std::string declared = asciiLower(d.encoding);
    const std::string& bytes = d.byteEncoding;
    // Each case that reports also returns, so a file gets at most one report about its encoding.
    if (bytes == "UTF-32LE" || bytes == "UTF-32BE" || bytes == "EBCDIC") {
        report.add(rules::XmlEncoding, file, 1,
                   "the file is encoded in " + bytes +
                       "; XML files of a book are UTF-8 (or UTF-16)");
        return;
    }
    if (!declared.empty() && declared != "utf-8" && !isUtf16(declared)) {
        report.add(rules::XmlEncoding, file, 1,
                   "the file declares the encoding \"" + declared +
                       "\"; XML files of a book are UTF-8 (or UTF-16)");
        return;
    }
    // Sets the declared name against what the first bytes show. A file that declares utf-8 but
    // starts as UTF-16LE gets the first message, and one that declares utf-16 but starts otherwise
    // gets the second. Without a declaration there is nothing to contradict.
    if (!declared.empty() && isUtf16(declared) != isUtf16(bytes)) {
        report.add(rules::XmlEncoding, file, 1,
                   isUtf16(bytes) ? "the file begins as " + bytes +
                                        " but its XML declaration names \"" + d.encoding + "\""
                                  : "the XML declaration names \"" + d.encoding +
                                        "\" but the file does not begin as UTF-16");
        return;
    }
    // Past the test above, a declared name and the bytes agree on UTF-16; with no declaration the
    // bytes alone decide.
    if (!isUtf16(declared) && !isUtf16(bytes)) {
        return;
    }
    if (mediaType == "application/xhtml+xml") {
        report.add(rules::XmlEncodingXhtml, file, 1,
                   "the XHTML document is encoded in UTF-16; HTML documents are UTF-8");
    } else {
        report.add(rules::XmlEncodingUtf16, file, 1,
                   "the file is encoded in UTF-16; UTF-8 is the encoding to use");
    }
}

void checkOne(const std::string& file, const std::string& mediaType, const XmlProlog& d,
              Report& report) {
    checkEncoding(file, mediaType, d, report);
    if (!d.version.empty() && d.version != "1.0") {
        report.add(rules::XmlVersion, file, 1,
                   "the XML declaration names version " + d.version +
                       "; the XML documents of a book are XML 1.0");
    }
    if (d.externalEntityLine > 0) {
        report.add(rules::XmlExternalEntity, file, d.externalEntityLine,
                   "the document declares an entity kept in another file; readers never load it");
    }
    // An XHTML document that opens with a plain html doctype has neither identifier, so it passes
    // without a look at the table.
    if (!d.doctype || (d.publicId.empty() && d.systemId.empty()) || allowed(mediaType, d)) {
        return;
    }
    std::string named =
        d.publicId.empty() ? "SYSTEM \"" + d.systemId + "\"" : "PUBLIC \"" + d.publicId + "\"";
    report.add(rules::XmlDoctype, file, d.doctypeLine,
               "the document type declaration names an external DTD (" + named +
                   ") that is not allowed for " + mediaType +
                   "; EPUB 3 readers never load it (write <!DOCTYPE html> for XHTML)");
}

} // namespace

void checkDoctypes(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    if (pkg.major != 3 || pkg.legacy) {
        return;
    }
    // The table has no row for this media type, so any external DTD in the package document is
    // reported.
    checkOne(pkg.argPath, "application/oebps-package+xml", pkg.prolog, report);
    for (const auto& [index, prolog] : pkg.prologs) {
        const Item& item = pkg.items[index];
        checkOne(shownPath(pkg, item.path), trimmed(item.mediaType), prolog, report);
    }
}

} // namespace pagrin
