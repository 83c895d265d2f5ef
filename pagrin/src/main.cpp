// Pagrin.exe PACKAGE.opf — checks an Open eBook package and packs it into
// PACKAGE.epub beside it. The calling program learns the outcome from
// Pagrin.log in this executable's folder and from the exit code.
#include "content.h"
#include "package.h"
#include "paths.h"
#include "report.h"
#include "writer.h"
#include "xml.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

using namespace pagrin;

namespace {

std::string millisecondsSince(std::chrono::steady_clock::time_point start) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(us) / 1000.0);
    return text;
}

// Only the last extension is replaced, and the folder is kept: "books/a.b.opf" gives
// "books/a.b.epub". A dot that opens the name starts no extension, so ".opf" gives ".opf.epub".
std::string bookPathFor(const std::string& packagePath) {
    std::string name = baseName(packagePath);
    size_t dot = name.rfind('.');
    std::string book = (dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name) + ".epub";
    size_t slash = packagePath.rfind('/');
    return slash == std::string::npos ? book : packagePath.substr(0, slash + 1) + book;
}

// A file named just ".epub" has no extension here, in step with bookPathFor, which would name its
// book ".epub.epub" and so leave the package alone.
bool hasEpubExtension(const std::string& path) {
    std::string name = baseName(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) {
        // tolower is undefined for negative values other than EOF, which a plain char of a
        // non-ASCII name can be; hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == "epub";
}

// Runs the stages in order: name the book, load, check, pack. A stage that stops the run returns
// early, and main takes the exit code from what the report holds by then.
void compile(const std::string& packagePath, Report& report) {
    Package pkg;
    pkg.argPath = packagePath;
    report.note("Package: " + packagePath);
    // Worked out before anything is loaded, so that a package the book would replace is refused
    // first. Two empty results of canonical do not count as the same file.
    std::string bookPath = bookPathFor(packagePath);
    // "Book.EPUB" gives "Book.epub", the same file where names ignore case.
    if (hasEpubExtension(packagePath) ||
        (canonical(bookPath) != "" && canonical(bookPath) == canonical(packagePath))) {
        report.error(Status::Usage, packagePath, 0,
                     "the package would be overwritten by the book; give it the .opf extension");
        return;
    }
    if (!loadPackage(pkg, report)) {
        return;
    }
    report.note("Package folder: " + pkg.rootReal);
    report.note("Package version: " + pkg.version + (pkg.legacy ? " (Open eBook 1.x form)" : ""));
    report.note("Manifest items: " + std::to_string(pkg.items.size()) +
                ", spine entries: " + std::to_string(pkg.spine.size()));
    // A package whose own checks failed is not packed at all; otherwise packing
    // overlaps the content checks and is dropped if they find an error.
    std::optional<BookWriter> writer;
    if (!report.failed()) {
        writer.emplace(pkg, bookPath);
    }
    auto checksStarted = std::chrono::steady_clock::now();
    // The content is checked even when the package has already failed and no writer was made, so
    // one run reports both kinds of error.
    checkContent(pkg, report);
    report.note("Content checks: " + millisecondsSince(checksStarted));
    if (report.failed()) {
        report.note("No book written: the package has errors.");
        if (writer) {
            // finish requires somewhere to put its figures; those of a dropped book are not used.
            WriteStats unused;
            writer->finish(false, report, unused);
        }
        return;
    }
    WriteStats stats;
    // The writer exists here: it is left out only when the report had already failed, and that
    // case returned above.
    if (!writer->finish(true, report, stats)) {
        return;
    }
    // Measured from the start of the checks because packing overlaps them. With 300 ms of checks
    // and 50 ms more in finish, this says about 350 ms, so the two times must not be added up.
    report.note("Packing and writing: " + millisecondsSince(checksStarted));
    report.note("Packed:");
    report.note("  mimetype");
    report.note("  META-INF/container.xml");
    report.note("  " + packageEntryName(pkg) + " (" + std::to_string(pkg.data.size()) + " bytes)");
    // An item that is neither remote nor usable gets no line in this list.
    for (const Item& item : pkg.items) {
        if (item.remote) {
            report.note("  (remote, not packed) " + item.href);
        } else if (item.usable) {
            report.note("  " + std::string(kContentFolder) + item.path + " (" +
                        std::to_string(item.size) + " bytes, " + item.mediaType + ")");
        }
    }
    report.note("Book: " + bookPath + " (" + std::to_string(stats.entries) + " entries, " +
                std::to_string(stats.bytesIn) + " bytes in, " + std::to_string(stats.bytesOut) +
                " bytes written)");
}

// Returns false when the status log could not be written; then no earlier
// run's log may stay behind to be taken for this run's outcome.
bool writeLogs(const std::string& folder, const Report& report) {
    std::string why;
    bool logged = writeFileAtomic(folder + "/Pagrin.log", report.statusLog(), why);
    if (!logged) {
        std::fprintf(stderr, "Pagrin.exe: cannot write %s/Pagrin.log: %s\n", folder.c_str(),
                     why.c_str());
        invalidateFile(folder + "/Pagrin.log");
    }
    // The detailed log is secondary: its failure goes to stderr and its old copy is invalidated,
    // but the result still speaks for Pagrin.log alone.
    if (!writeFileAtomic(folder + "/log.txt", report.detailedLog(), why)) {
        std::fprintf(stderr, "Pagrin.exe: cannot write %s/log.txt: %s\n", folder.c_str(),
                     why.c_str());
        invalidateFile(folder + "/log.txt");
    }
    return logged;
}

} // namespace

int main(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    initXml();
    Report report;
    // An exception from any stage becomes an Internal error in the report, so the logs are still
    // written and the caller still gets an exit code.
    try {
        if (argc != 2) {
            report.error(Status::Usage, "Pagrin.exe", 0,
                         "expected exactly one argument, the package path: Pagrin.exe "
                         "PACKAGE.opf (got " +
                             std::to_string(argc - 1) + ")");
        } else if (argv[1][0] == '\0') {
            report.error(Status::Usage, "Pagrin.exe", 0,
                         "the package path is empty: Pagrin.exe PACKAGE.opf");
        } else {
            // argv[1] is always a path, even when it starts with '-'.
            compile(argv[1], report);
        }
    } catch (const std::exception& e) {
        report.error(Status::Internal, "Pagrin.exe", 0,
                     std::string("internal failure: ") + e.what());
    }
    // Noted before the logs are written, since they are made from the report; the time of writing
    // them is therefore not included.
    report.note("Time taken: " + millisecondsSince(started));

    if (!writeLogs(toolFolder(argc > 0 ? argv[0] : nullptr), report)) {
        // An earlier error keeps its own exit code when the log cannot be written. A run without
        // errors returns Write instead, because the caller finds no outcome in Pagrin.log.
        return report.failed() ? static_cast<int>(report.status())
                               : static_cast<int>(Status::Write);
    }
    return static_cast<int>(report.status());
}
