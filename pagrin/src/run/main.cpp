// Pagrin.exe PACKAGE.opf — checks an Open eBook package and packs it into
// PACKAGE.epub beside it. The calling program learns the outcome from
// Pagrin.log in this executable's folder and from the exit code.
#include "load/content.h"
#include "checks/families.h"
#include "base/durable.h"
#include "load/legacy.h"
#include "load/package.h"
#include "base/paths.h"
#include "base/registry.h"
#include "base/report.h"
#include "write/commit.h"
#include "run/settings.h"
#include "base/stop.h"
#include "base/text.h"
#include "write/writer.h"
#include "base/xml.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

using namespace pagrin;

namespace {

constexpr const char* kUsage =
    "usage: Pagrin.exe PACKAGE.opf\n"
    "Checks the package and packs it into an .epub book beside it. The outcome is the\n"
    "status log Pagrin.log (first line [ERROR_NONE] on success) and the detailed log\n"
    "log.txt in Pagrin.exe's folder, and the exit code (0 on success).\n";

std::string millisecondsSince(std::chrono::steady_clock::time_point start) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(us) / 1000.0);
    return text;
}

std::string bookPathFor(const std::string& packagePath) {
    std::string name = baseName(packagePath);
    size_t dot = name.rfind('.');
    std::string book = (dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name) + ".epub";
    size_t slash = packagePath.rfind('/');
    return slash == std::string::npos ? book : packagePath.substr(0, slash + 1) + book;
}

bool hasEpubExtension(const std::string& path) {
    std::string name = baseName(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    return asciiLower(name.substr(dot + 1)) == "epub";
}

// Loads and checks the package document. An Open eBook 1.x package is
// rewritten once it passed, with the pages read for its NCX in `early`.
bool readPackage(Package& pkg, Report& report, EarlyParsed& early) {
    PackageTree tree;
    if (!loadPackage(pkg, report, tree)) {
        return false;
    }
    runChecks(Stage::Package, Publication(pkg), report);
    if (pkg.legacy && !report.failed()) {
        convertLegacy(pkg, tree.parts, report, early);
    }
    return true;
}

// The parsed documents go before the book is packed: large books need the
// memory for packing.
void parseAndCheckContent(const Package& pkg, EarlyParsed early, Report& report) {
    Publication publication(pkg);
    parseDocuments(publication, std::move(early));
    runChecks(Stage::Content, publication, report);
}

// Checks the package and packs the book; a finished book waits in `book`
// for the commit.
void compile(const std::string& packagePath, Report& report, StopGate& gate,
             std::unique_ptr<BookWriter>& book) {
    Package pkg;
    pkg.argPath = packagePath;
    report.note("Package: " + packagePath);
    std::string bookPath = bookPathFor(packagePath);
    // "Book.EPUB" gives "Book.epub", the same file where names ignore case.
    if (hasEpubExtension(packagePath) ||
        (canonical(bookPath) != "" && canonical(bookPath) == canonical(packagePath))) {
        report.add(rules::UsageOverwrite, packagePath, 0,
                   "the package would be overwritten by the book; give it the .opf extension");
        return;
    }
    // Killed runs cannot clean up after themselves; their books are large.
    if (size_t removed = removeLeftovers(bookPath)) {
        report.note("Removed " + std::to_string(removed) + " unfinished book(s) of earlier runs");
    }
    EarlyParsed early;
    if (!readPackage(pkg, report, early)) {
        return;
    }
    report.note("Package folder: " + pkg.rootReal);
    report.note("Package version: " + pkg.version + (pkg.legacy ? " (Open eBook 1.x form)" : ""));
    report.note("Manifest items: " + std::to_string(pkg.items.size()) +
                ", spine entries: " + std::to_string(pkg.spine.size()));
    // A package whose own checks failed is not packed at all; otherwise packing
    // overlaps the content checks and is dropped if they find an error.
    std::unique_ptr<BookWriter> writer;
    if (!report.failed()) {
        gate.together([&] {
            writer = std::make_unique<BookWriter>(pkg, bookPath);
            gate.removeOnStop(writer->temporaryPath());
        });
    }
    auto checksStarted = std::chrono::steady_clock::now();
    parseAndCheckContent(pkg, std::move(early), report);
    report.note("Content checks: " + millisecondsSince(checksStarted));
    WriteStats stats;
    bool packed = false;
    if (report.failed()) {
        report.note("No book written: the package has errors.");
        if (writer) {
            writer->finish(false, report, stats);
        }
    } else {
        packed = writer->finish(true, report, stats);
    }
    gate.together([&] { gate.removeOnStop(""); });
    if (!packed) {
        return;
    }
    report.note("Packing and writing: " + millisecondsSince(checksStarted));
    report.note("Packed:");
    report.note("  mimetype");
    report.note("  META-INF/container.xml");
    report.note("  " + packageEntryName(pkg) + " (" + std::to_string(pkg.data.size()) + " bytes)");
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
    book = std::move(writer);
}

// The logs of a run that a signal stopped before its commit.
void logStop(const std::string& folder, const std::string& packagePath, int signal) {
    Report report;
    if (!packagePath.empty()) {
        report.note("Package: " + packagePath);
    }
    const char* name = sigabbrev_np(signal);
    report.add(rules::StoppedBySignal, "Pagrin.exe", 0,
               std::string("stopped by SIG") + (name ? name : "?") +
                   " before the book was in place; no book was written and an older one is "
                   "untouched");
    commitRun(folder, report, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    // Without its one argument the run is no compile: its logs would stand
    // for a package that was never named.
    if (argc != 2) {
        std::fprintf(stderr, "%s", kUsage);
        return static_cast<int>(Status::Usage);
    }
    const std::string logFolder = toolFolder(argv[0]);
    const std::string packagePath = argv[1];
    StopGate gate([&](int signal) { logStop(logFolder, packagePath, signal); },
                  static_cast<int>(Status::Stopped));
    initXml();
    Report report;
    std::unique_ptr<BookWriter> book;
    try {
        if (packagePath.empty()) {
            report.add(rules::UsageArgument, "Pagrin.exe", 0,
                       "the package path is empty: Pagrin.exe PACKAGE.opf");
        } else if (Settings settings; readSettings(logFolder, settings, report)) {
            if (settings.accessibilityErrors) {
                report.failOnAccessibility();
            }
            // argv[1] is always a path, even when it starts with '-'.
            compile(packagePath, report, gate, book);
        }
    } catch (const std::exception& e) {
        report.add(rules::InternalFailure, "Pagrin.exe", 0,
                   std::string("internal failure: ") + e.what());
    }
    report.note("Time taken: " + millisecondsSince(started));
    gate.enterCommit();
    return commitRun(logFolder, report, book.get());
}
