// Writes the finished book.
#pragma once

#include "base/durable.h"
#include "model/package.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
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
// into a temporary file while the checks run; entries are compressed on
// every core and written in order by one thread, and the finished file is
// fsynced. finish() waits for it or throws it away, place() then moves it
// into place. `pkg` must stay unchanged until finish() returns.
class BookWriter {
public:
    BookWriter(const Package& pkg, std::string outPath);
    ~BookWriter();
    BookWriter(const BookWriter&) = delete;
    BookWriter& operator=(const BookWriter&) = delete;

    // The temporary book, "" when it could not be made.
    const std::string& temporaryPath() const { return tmp_.path(); }
    // keep=false discards the book (an error was found meanwhile); true when
    // the whole book is on the disk under its temporary name.
    bool finish(bool keep, Report& report, WriteStats& stats);
    // Renames the finished book over the old one; making the rename durable
    // (the folder's fsync) is left to the caller, who may still undo it.
    bool place(std::string& why);
    const std::string& outPath() const { return outPath_; }

    // One entry of the book, and what it becomes once compressed.
    struct Job {
        std::string name;
        const std::string* memory = nullptr; // the bytes, when at hand
        const Item* item = nullptr;          // otherwise the file to read
        unsigned long long size = 0;
        bool compress = false;
        bool streamed = false; // too large to hold: the writing thread copies it in pieces
        bool done = false;
        std::string out; // stored or deflated bytes
        bool deflated = false;
        unsigned crc = 0;
        std::string error;
    };

private:
    void run();
    void pack();
    void makeJobs();
    void work();
    bool waitFor(size_t index);
    void release(size_t written);

    const Package& pkg_;
    std::string outPath_;
    TempFile tmp_;
    std::atomic<bool> cancel_{false};
    bool ok_ = false;
    std::vector<std::string> errors_;
    WriteStats stats_;

    const std::string mimetype_ = "application/epub+zip";
    std::string container_;
    std::vector<Job> jobs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t nextJob_ = 0;                 // the next one a worker takes
    size_t allowed_ = 0;                 // workers may take jobs below this index
    unsigned long long windowBytes_ = 0; // of the jobs allowed and not yet written
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::thread thread_;
};

} // namespace pagrin
