// The compiler's package reader: any bytes as the package file, in a folder that also holds
// a few content files, so that manifest items can resolve and the content checks run. The
// status line and both logs are made as the compiler would write them.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "checks/families.h"
#include "load/content.h"
#include "load/legacy.h"
#include "load/package.h"
#include "base/report.h"
#include "base/xml.h"

namespace {
void Write(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    if (!out)
        std::abort();
}

const std::string& PackageFolder() {
    static const std::string folder = [] {
        pagrin::initXml();
        std::string templ;
        for (const char* base : {"/dev/shm", "/tmp"}) {
            templ = std::string(base) + "/pagrin-fuzz-XXXXXX";
            if (access(base, W_OK) == 0 && mkdtemp(templ.data()))
                break;
            templ.clear();
        }
        if (templ.empty())
            std::abort();
        const std::string dir = templ + "/";
        Write(dir + "chapter.xhtml",
              "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>c</title></head><body><p id=\"a\"><a href=\"#a\">x</a></p></body></html>");
        Write(dir + "toc.ncx",
              "<?xml version=\"1.0\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
              "version=\"2005-1\"><head/><docTitle><text>t</text></docTitle><navMap>"
              "<navPoint id=\"n\" playOrder=\"1\"><navLabel><text>c</text></navLabel>"
              "<content src=\"chapter.xhtml#a\"/></navPoint></navMap></ncx>");
        Write(dir + "style.css", "p { margin: 0 }\n");
        return dir;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = PackageFolder() + "book.opf";
    Write(path, std::string(reinterpret_cast<const char*>(data), size));
    pagrin::Package pkg;
    pkg.argPath = path;
    pagrin::Report report;
    pagrin::EarlyParsed early;
    pagrin::PackageTree tree;
    const bool loaded = pagrin::loadPackage(pkg, report, tree);
    if (loaded) {
        pagrin::runChecks(pagrin::Stage::Package, pagrin::Publication(pkg), report);
    }
    if (loaded && !report.failed()) {
        if (pkg.legacy) {
            pagrin::convertLegacy(pkg, tree.parts, report, early);
        }
        pagrin::Publication publication(pkg);
        pagrin::parseDocuments(publication, std::move(early));
        pagrin::runChecks(pagrin::Stage::Content, publication, report);
    }
    // The status line must be a status code whatever the package held.
    const std::string status = report.statusLog();
    if (status.rfind("[ERROR_", 0) != 0)
        std::abort();
    (void)report.detailedLog();
    return 0;
}
