/*
 * Packs a package into a zip in a temporary file, on a background thread that the constructor
 * starts. That thread builds the job list, starts the workers and writes the entries in list
 * order, while the workers read, checksum and compress jobs a bounded distance ahead of it; large
 * files are left to the writing thread. mutex_ covers the job counters, the window size, the done
 * flags and stopping_, and changed_ wakes both sides. The caller ends the packing with finish(),
 * which joins the thread; place() may follow once that has returned true.
 */
#include "write/writer.h"
#include "base/pause.h"
#include "base/registry.h"
#include "write/zip_out.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace pagrin {

namespace {

// What zip and most packers use; libdeflate gets there faster than zlib.
constexpr int kLevel = 6;
// Files up to this size are read whole and compressed by a worker; larger
// ones are copied in pieces, so a film never sits in memory.
constexpr unsigned long long kWholeEntry = 8u << 20;
constexpr size_t kPiece = 1 << 20;
// Compressed entries waiting to be written: enough to keep every core busy.
constexpr size_t kWindowJobs = 256;
// Counts uncompressed sizes, from the moment a job is allowed until it is written. Two entries of
// 8 MiB fill it exactly, and a third has to wait.
constexpr unsigned long long kWindowBytes = 16u << 20;

// Deflating these again would cost time and gain next to nothing. rfind() with position 0 can
// match at the start only, so "audio/mpeg" counts and "x-audio/mpeg" does not; image/svg+xml is
// not listed and gets deflated.
bool alreadyCompressed(const std::string& mediaType) {
    return mediaType == "image/jpeg" || mediaType == "image/png" || mediaType == "image/gif" ||
           mediaType == "image/webp" || mediaType == "font/woff" || mediaType == "font/woff2" ||
           mediaType == "application/font-woff" || mediaType.rfind("audio/", 0) == 0 ||
           mediaType.rfind("video/", 0) == 0;
}

// A space, a slash or a byte beyond ASCII rejects the whole name: "my book.opf" fails,
// "my_book.opf" passes.
bool portableName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name[0] == '-') {
        return false;
    }
    for (unsigned char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Keeps the two pointers as they are, so the string or item behind them must outlive the job.
BookWriter::Job jobFor(std::string name, const std::string* memory, const Item* item,
                       unsigned long long size, bool compress) {
    BookWriter::Job job;
    job.name = std::move(name);
    job.memory = memory;
    job.item = item;
    job.size = size;
    job.compress = compress;
    return job;
}

using Compressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;

// Opens the item's file again beneath the package folder and makes sure it is
// still the file that was checked.
bool reopen(const Package& pkg, const Item& item, UniqueFd& fd, std::string& why) {
    FileIdentity now;
    if (ReadResult r = openInside(pkg.folder.get(), item.path, fd, now, why); r != ReadResult::Ok) {
        why = "\"" + item.path + "\" " + (r == ReadResult::Failed ? "cannot be read: " : "") + why;
        return false;
    }
    if (!(now == item.file)) {
        why = "\"" + item.path + "\" changed while the book was being made";
        return false;
    }
    return true;
}

// Runs on a worker without the lock and leaves its result in out, crc and deflated. A failure goes
// into job.error, which makes waitFor() return false.
void compressJob(const Package& pkg, BookWriter::Job& job, libdeflate_compressor* compressor) {
    std::string read;
    const std::string* bytes = job.memory;
    if (!bytes) {
        UniqueFd fd;
        bool more = false;
        if (!reopen(pkg, *job.item, fd, job.error) ||
            !readUpTo(fd.get(), job.size, read, more, job.error)) {
            if (fd.valid()) {
                job.error = "\"" + job.item->path + "\" cannot be read: " + job.error;
            }
            return;
        }
        // The size was recorded earlier: a file that has grown since shows up as more, one that
        // has shrunk as a short read.
        if (more || read.size() != job.size) {
            job.error = "\"" + job.item->path + "\" changed while the book was being made";
            return;
        }
        bytes = &read;
    }
    // Zip wants the checksum of the uncompressed bytes, whichever form is stored below.
    job.crc = static_cast<unsigned>(libdeflate_crc32(0, bytes->data(), bytes->size()));
    if (job.compress && !bytes->empty()) {
        // The bound covers the worst case for this input, so the compressor cannot run out of
        // room.
        job.out.resize(libdeflate_deflate_compress_bound(compressor, bytes->size()));
        size_t n = libdeflate_deflate_compress(compressor, bytes->data(), bytes->size(),
                                               job.out.data(), job.out.size());
        // Stored when deflating does not pay, as zip does.
        if (n > 0 && n < bytes->size()) {
            // 1,000 bytes that deflate to 600 leave 600 here. With 1,000 or more the code falls
            // through, and out is overwritten with the plain bytes.
            job.out.resize(n);
            job.deflated = true;
            return;
        }
    }
    // Bytes read here can be moved; those in memory belong to the package or the writer and must
    // be copied.
    if (bytes == &read) {
        job.out = std::move(read);
    } else {
        job.out = *bytes;
    }
}

// Copies a large item into the book piece by piece, deflating on the way when
// asked to; only a piece of it is in memory at any time.
std::string streamJob(const Package& pkg, const BookWriter::Job& job, ZipOut& zip) {
    std::string why;
    UniqueFd fd;
    if (!reopen(pkg, *job.item, fd, why)) {
        return why;
    }
    z_stream z{};
    // Window bits of -15 ask for raw deflate data without zlib's header and trailer, the form a
    // zip entry holds.
    if (job.compress && deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return "cannot start compressing \"" + job.item->path + "\"";
    }
    // Frees the deflate state on every return below. A stored job never set it up, and with a null
    // pointer the deleter is not called.
    std::unique_ptr<z_stream, int (*)(z_stream*)> closer(job.compress ? &z : nullptr, deflateEnd);
    zip.begin(job.name, job.compress ? ZipOut::Deflated : ZipOut::Stored);
    std::string piece, out(kPiece + 1024, '\0');
    unsigned long crc = 0;
    unsigned long long total = 0;
    bool more = true;
    while (more) {
        piece.clear();
        if (!readUpTo(fd.get(), kPiece, piece, more, why)) {
            return "\"" + job.item->path + "\" cannot be read: " + why;
        }
        // Puts the position right after the bytes kept, in case readUpTo() went further to find
        // out whether more follows. After two full pieces that is 2 MiB.
        if (more && ::lseek(fd.get(), static_cast<off_t>(total + piece.size()), SEEK_SET) < 0) {
            return "\"" + job.item->path + "\" cannot be read: " + std::strerror(errno);
        }
        crc = libdeflate_crc32(static_cast<uint32_t>(crc), piece.data(), piece.size());
        total += piece.size();
        if (!job.compress) {
            zip.append(piece.data(), piece.size());
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(piece.data());
        z.avail_in = static_cast<uInt>(piece.size());
        // The last piece finishes the stream even when it is empty, since deflate has yet to write
        // its closing block.
        int flush = more ? Z_NO_FLUSH : Z_FINISH;
        int rc = Z_OK;
        // A full output buffer can mean that more is pending, so deflate is called again. After
        // Z_FINISH, Z_OK means not done yet, and the loop runs on until the stream has ended.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&z, flush);
            zip.append(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc == Z_OK));
    }
    // By now the entry's data has been handed to the zip, so pack() gives up the whole book, not
    // just this entry.
    if (total != job.size) {
        return "\"" + job.item->path + "\" changed while the book was being made";
    }
    zip.end(static_cast<uint32_t>(crc), total);
    return {};
}

} // namespace

// "book.opf" becomes "OEBPS/book.opf", or "OEBPS/package-book.opf" when the manifest has a
// book.opf too. makeJobs() calls this twice and relies on equal answers: container.xml must name
// the very entry that is written.
std::string packageEntryName(const Package& pkg) {
    std::string name = portableName(pkg.name) ? pkg.name : "package.opf";
    // A manifest file of that name would collide with the package.
    if (pkg.byPath.count(name)) {
        name = "package-" + name;
    }
    return kContentFolder + name;
}

BookWriter::BookWriter(const Package& pkg, std::string outPath)
    : pkg_(pkg), outPath_(std::move(outPath)) {
    std::string why;
    // Without a temporary file no thread starts; finish() then finds ok_ false and reports the
    // message kept here.
    if (!tmp_.create(outPath_, why)) {
        errors_.push_back("cannot create the book: " + why);
        return;
    }
    thread_ = std::thread([this] { run(); });
}

BookWriter::~BookWriter() {
    // Still joinable means finish() was not called. The thread uses this object's members, and
    // destroying a joinable std::thread would end the process.
    if (thread_.joinable()) {
        cancel_ = true;
        thread_.join();
    }
}

void BookWriter::run() {
    // An exception must not escape the thread (that would end the process
    // without a status log).
    try {
        pack();
    } catch (const std::exception& e) {
        ok_ = false;
        errors_.push_back(std::string("cannot pack the book: ") + e.what());
    }
    {
        // However pack() ended, idle workers may be asleep in work(), and stopping_ is what lets
        // them return and be joined. It is set under the lock so that a worker between its test
        // and its sleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& w : workers_) {
        w.join();
    }
}

void BookWriter::makeJobs() {
    // Readers sniff the type from the first bytes, so mimetype comes first
    // and uncompressed.
    jobs_.push_back(jobFor("mimetype", &mimetype_, nullptr, mimetype_.size(), false));
    // Kept in a member because the job only points to it.
    container_ =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "  <rootfiles>\n"
        "    <rootfile full-path=\"" +
        xmlEscape(packageEntryName(pkg_)) +
        "\" media-type=\"application/oebps-package+xml\"/>\n"
        "  </rootfiles>\n"
        "</container>\n";
    jobs_.reserve(2 + pkg_.items.size());
    jobs_.push_back(
        jobFor("META-INF/container.xml", &container_, nullptr, container_.size(), true));
    jobs_.push_back(jobFor(packageEntryName(pkg_), &pkg_.data, nullptr, pkg_.data.size(), true));
    for (const Item& item : pkg_.items) {
        if (!item.usable) {
            continue;
        }
        Job job = jobFor(kContentFolder + item.path, item.whole ? &item.data : nullptr, &item,
                         item.size, !alreadyCompressed(item.mediaType));
        // An item of exactly 8 MiB still goes to a worker.
        job.streamed = !item.whole && item.size > kWholeEntry;
        jobs_.push_back(std::move(job));
    }
}

void BookWriter::work() {
    // Each worker has its own, as a libdeflate compressor must not be used by two threads at once.
    // If it cannot be had, the worker still takes jobs and marks them as failed, so the writing
    // thread does not wait in vain.
    Compressor compressor(libdeflate_alloc_compressor(kLevel), libdeflate_free_compressor);
    while (true) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || nextJob_ < allowed_; });
        if (stopping_) {
            return;
        }
        // Counting up under the lock gives each job to one worker, which then has it to itself
        // until done is set. The reference stays good because jobs_ no longer grows.
        Job& job = jobs_[nextJob_++];
        lock.unlock();
        try {
            if (!compressor) {
                job.error = "out of memory";
            } else if (!job.streamed && !cancel_) {
                compressJob(pkg_, job, compressor.get());
            }
        } catch (const std::exception& e) {
            job.error = std::string("cannot pack \"") + job.name + "\": " + e.what();
        }
        lock.lock();
        // Set for failed, streamed and cancelled jobs as well, because waitFor() sleeps until it
        // is.
        job.done = true;
        changed_.notify_all();
    }
}

// Lets the workers take further jobs while the written ones free their room.
void BookWriter::release(size_t written) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (allowed_ < jobs_.size()) {
        const Job& job = jobs_[allowed_];
        // No worker loads a streamed job, so it takes no room in the window.
        unsigned long long bytes = job.streamed ? 0 : job.size;
        // The job to be written next is let in whatever its size; otherwise one larger than the
        // window would leave writer and workers waiting for each other. Beyond it the limits hold:
        // with 10 MiB in the window a job of 6 MiB still enters, one of 7 MiB waits.
        if (allowed_ > written &&
            (allowed_ - written >= kWindowJobs || windowBytes_ + bytes > kWindowBytes)) {
            break;
        }
        windowBytes_ += bytes;
        ++allowed_;
    }
    changed_.notify_all();
}

bool BookWriter::waitFor(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The worker fills in the job before it sets done under this lock, so the writing thread may
    // afterwards read the results without it.
    changed_.wait(lock, [&] { return jobs_[index].done; });
    return jobs_[index].error.empty();
}

void BookWriter::pack() {
    // The list must be complete before the first worker starts, because workers hold references
    // into it.
    makeJobs();
    ZipOut zip(tmp_.fd());
    release(0);
    // hardware_concurrency() may return 0 when the number is unknown.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
        workers_.emplace_back([this] { work(); });
    }
    for (size_t i = 0; i < jobs_.size() && !cancel_; ++i) {
        Job& job = jobs_[i];
        if (!waitFor(i)) {
            errors_.push_back("cannot pack the book: " + job.error);
            return;
        }
        if (job.streamed) {
            std::string why = streamJob(pkg_, job, zip);
            if (!why.empty()) {
                errors_.push_back("cannot pack the book: " + why);
                return;
            }
        } else {
            zip.add(job.name, job.deflated ? ZipOut::Deflated : ZipOut::Stored, job.crc, job.size,
                    job.out.data(), job.out.size());
            // Swapping gives the memory back at once, whereas clear() would keep the capacity.
            std::string().swap(job.out);
            std::lock_guard<std::mutex> lock(mutex_);
            // Takes back what release() added for this job; streamed jobs added nothing and so
            // skip this branch.
            windowBytes_ -= job.size;
        }
        ++stats_.entries;
        stats_.bytesIn += job.size;
        release(i + 1);
        if (i == jobs_.size() / 2) {
            pausePoint(kPausePacking);
        }
    }
    // Workers that see cancel_ mark jobs done without filling them, so entries written since may
    // be empty. The flag is never cleared, so this test catches every such case.
    if (cancel_) {
        return;
    }
    std::string why;
    // The loop ignores what add() returns. ZipOut keeps its first error, and it surfaces here
    // before the book can count as good.
    if (!zip.finish() || !zip.error().empty()) {
        errors_.push_back(zip.error());
        return;
    }
    // On the disk before the name points to it: a power cut after the rename
    // must not leave an empty or torn book in place of the old one.
    if (!tmp_.sync(why)) {
        errors_.push_back("cannot write the book: " + why);
        return;
    }
    stats_.bytesOut = zip.bytesWritten();
    ok_ = true;
    pausePoint(kPausePacked);
}

bool BookWriter::finish(bool keep, Report& report, WriteStats& stats) {
    if (!keep) {
        cancel_ = true;
    }
    if (thread_.joinable()) {
        // After the join ok_, errors_ and stats_ belong to the caller's thread and need no lock.
        thread_.join();
    }
    if (!keep || !ok_) {
        tmp_.discard();
        // A book thrown away on request is no write failure, so nothing is reported for it.
        if (keep) {
            if (errors_.empty()) {
                errors_.emplace_back("cannot finish the book");
            }
            for (const std::string& e : errors_) {
                report.add(rules::WriteFailed, outPath_, 0, e);
            }
        }
        return false;
    }
    stats = stats_;
    return true;
}

// To be called after finish() has returned true, when the temporary file is complete and synced.
// If the move fails, that file is dropped and the caller gets the reason in why.
bool BookWriter::place(std::string& why) {
    if (!tmp_.commit(why, false)) {
        tmp_.discard();
        return false;
    }
    return true;
}

} // namespace pagrin
