// Each reference is resolved once, while loading, against the folder of the
// file that holds it: a page's attributes and its CSS against the page's
// folder, a style sheet item's url()s against the sheet's own folder, an NCX
// or an overlay against theirs. The checks read what was stored, so a fault
// here would send every rule to the wrong file at once.
#include "load/content.h"
#include "model/documents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pagrin::RefKind;

std::string kindName(RefKind kind) {
    switch (kind) {
    case RefKind::Local:
        return "local";
    case RefKind::Remote:
        return "remote";
    case RefKind::BadRemote:
        return "bad-remote";
    case RefKind::OtherUri:
        return "uri";
    case RefKind::Absolute:
        return "absolute";
    case RefKind::Escapes:
        return "escapes";
    case RefKind::SameDocument:
        return "same-document";
    }
    return "?";
}

struct Source {
    const char* path;
    const char* mediaType;
    const char* text;
};

const char* const kPage =
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>\n"
    "<style>p { background: url(../img/b.png) }</style></head><body>\n"
    "<img src=\"../img/a.png#x\" alt=\"\"/><a href=\"#top\">t</a>\n"
    "<a href=\"ch2.xhtml#s%201\">n</a>\n"
    "<img src=\"https://example.org/r.png\" alt=\"\"/><img src=\"http://example.org/u.png\" "
    "alt=\"\"/><img src=\"data:image/png;base64,AA\" alt=\"\"/><a href=\"file:///etc/x\">f</a>\n"
    "<img src=\"../../../up.png\" alt=\"\"/><img src=\"/abs.png\" alt=\"\"/>\n"
    "<p style=\"background: url(pic%20one.png)\">x</p></body></html>\n";

const Source kSources[] = {
    {"OEBPS/text/ch1.xhtml", "application/xhtml+xml", kPage},
    {"OEBPS/text/ch2.xhtml", "application/xhtml+xml",
     "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>"
     "<p id=\"s 1\">x</p></body></html>"},
    {"OEBPS/text/pic one.png", "image/png", ""},
    {"OEBPS/img/a.png", "image/png", ""},
    {"OEBPS/img/b.png", "image/png", ""},
    {"OEBPS/css/main.css", "text/css",
     "@import \"../base.css?v=2\";\nbody { background: url(../img/a.png) }\n"},
    {"OEBPS/toc.ncx", "application/x-dtbncx+xml",
     "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap><navPoint id=\"n\">"
     "<content src=\"text/ch1.xhtml#top\"/></navPoint></navMap></ncx>"},
    {"OEBPS/mo/ch1.smil", "application/smil+xml",
     "<smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><par>"
     "<text src=\"../text/ch1.xhtml#p1\"/><audio src=\"../audio/a.mp3\"/></par></body></smil>"},
    {"OEBPS/audio/a.mp3", "audio/mpeg", ""},
};

// "url -> kind path#fragment scheme => target", the target by its path or,
// for a remote item, its address.
std::string describe(const pagrin::Package& pkg, const pagrin::DocRef& ref) {
    const pagrin::Ref& r = ref.resolved;
    std::string target = "none";
    if (ref.target >= 0) {
        const pagrin::Item& item = pkg.items[static_cast<size_t>(ref.target)];
        target = item.remote ? item.href : item.path;
    }
    return ref.url + " -> " + kindName(r.kind) + " " + r.path + "#" + r.fragment + " " + r.scheme +
           " => " + target;
}

class ResolvedReferences : public testing::Test {
protected:
    void SetUp() override {
        pkg_.major = 3;
        for (const Source& source : kSources) {
            pagrin::Item item;
            item.id = "i" + std::to_string(pkg_.items.size());
            item.path = source.path;
            item.href = item.path.substr(6);
            item.mediaType = source.mediaType;
            item.data = source.text;
            item.usable = item.whole = true;
            pkg_.byPath[item.path] = pkg_.items.size();
            pkg_.items.push_back(item);
        }
        pagrin::Item remote;
        remote.id = "remote";
        remote.href = "https://example.org/r.png";
        remote.mediaType = "image/png";
        remote.remote = true;
        pkg_.items.push_back(remote);
        pkg_.spine = {0, 1};
        pagrin::parseDocuments(pub_);
    }

    std::vector<std::string> refsOf(const std::vector<pagrin::DocRef>& refs) const {
        std::vector<std::string> out;
        for (const pagrin::DocRef& ref : refs) {
            out.push_back(describe(pkg_, ref));
        }
        return out;
    }

    std::vector<std::string> refsOf(const std::string& path) const {
        size_t index = pkg_.byPath.at(path);
        if (auto sheet = pub_.styleSheets.find(index); sheet != pub_.styleSheets.end()) {
            return refsOf(sheet->second.refs);
        }
        if (auto overlay = pub_.overlays.find(index); overlay != pub_.overlays.end()) {
            return refsOf(overlay->second.refs);
        }
        const pagrin::ParsedDoc* doc = pagrin::documentOf(pub_, index);
        return doc ? refsOf(doc->refs) : std::vector<std::string>{"not parsed"};
    }

    pagrin::Package pkg_;
    pagrin::Publication pub_{pkg_};
};

// A page's attributes, its <style> and its style attributes all resolve
// against the page's folder; what no file of the book can be keeps its kind
// and names no item.
TEST_F(ResolvedReferences, OfAPageAgainstThePagesFolder) {
    EXPECT_EQ(refsOf("OEBPS/text/ch1.xhtml"),
              (std::vector<std::string>{
                  "../img/b.png -> local OEBPS/img/b.png#  => OEBPS/img/b.png",
                  "../img/a.png#x -> local OEBPS/img/a.png#x  => OEBPS/img/a.png",
                  "#top -> same-document #top  => none",
                  "ch2.xhtml#s%201 -> local OEBPS/text/ch2.xhtml#s 1  => OEBPS/text/ch2.xhtml",
                  "https://example.org/r.png -> remote # https => https://example.org/r.png",
                  "http://example.org/u.png -> remote # http => none",
                  "data:image/png;base64,AA -> uri # data => none",
                  "file:///etc/x -> uri # file => none",
                  "../../../up.png -> escapes #  => none",
                  "/abs.png -> absolute #  => none",
                  "pic%20one.png -> local OEBPS/text/pic one.png#  => OEBPS/text/pic one.png",
              }));
}

// A style sheet in another folder than the pages resolves against its own;
// a query names no other file.
TEST_F(ResolvedReferences, OfAStyleSheetAgainstItsOwnFolder) {
    EXPECT_EQ(refsOf("OEBPS/css/main.css"),
              (std::vector<std::string>{
                  "../base.css?v=2 -> local OEBPS/base.css#  => none",
                  "../img/a.png -> local OEBPS/img/a.png#  => OEBPS/img/a.png",
              }));
}

TEST_F(ResolvedReferences, OfAnNcxAndAnOverlayAgainstTheirFolders) {
    EXPECT_EQ(refsOf("OEBPS/toc.ncx"),
              (std::vector<std::string>{
                  "text/ch1.xhtml#top -> local OEBPS/text/ch1.xhtml#top  => OEBPS/text/ch1.xhtml",
              }));
    EXPECT_EQ(refsOf("OEBPS/mo/ch1.smil"),
              (std::vector<std::string>{
                  "../text/ch1.xhtml#p1 -> local OEBPS/text/ch1.xhtml#p1  => OEBPS/text/ch1.xhtml",
                  "../audio/a.mp3 -> local OEBPS/audio/a.mp3#  => OEBPS/audio/a.mp3",
              }));
}

} // namespace
