// Writes the finished book.
#pragma once

#include "package.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace pagrin {

struct WriteStats {
    size_t entries = 0;
    size_t bytesIn = 0;
    size_t bytesOut = 0;
};

// Folder inside the container that holds the package and its files; keeping
// them below it means no manifest path can collide with mimetype or META-INF.
inline constexpr const char* kContentFolder = "OEBPS/";

// Name of the package inside the container: its own name when that is
// portable, otherwise a plain one.
std::string packageEntryName(const Package& pkg);

// Compressing takes longer than checking the content, so the book is packed
// into a temporary file while the checks run on the other core; finish()
// then either moves it into place or throws it away. `pkg` must stay
// unchanged until finish() returns.
class BookWriter {
public:
    BookWriter(const Package& pkg, std::string outPath);
    ~BookWriter();
    BookWriter(const BookWriter&) = delete;
    BookWriter& operator=(const BookWriter&) = delete;

    // keep=false discards the book (an error was found meanwhile).
    bool finish(bool keep, Report& report, WriteStats& stats);

private:
    void run();
    void pack();
    void removeTemporary();

    const Package& pkg_;
    std::string outPath_;
    std::string tmpPath_;
    std::atomic<bool> cancel_{false};
    bool ok_ = false;
    std::vector<std::string> errors_;
    WriteStats stats_;
    std::thread thread_;
};

} // namespace pagrin
