/*
 * Packs a package into a zip through libzip, on a background thread that the constructor starts.
 * pack() mostly registers sources; the reading, compressing and writing happen inside
 * Zip::close(), so whatever was registered must live until then. Items not held in memory are fed
 * to libzip by the readItemSource() callback. The caller ends the work with a single finish(),
 * which joins the thread and then renames the temporary file over the target or removes it.
 * errors_, ok_ and stats_ need no lock, because finish() looks at them after the join.
 */
#include "writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <zip.h>

namespace pagrin {

namespace {

// 2000-01-01 00:00:00 in MS-DOS form: the same package always gives the same
// bytes, whatever the clock says.
constexpr zip_uint16_t kDosTime = 0;
// libzip defaults to the slowest level; 6 is what zip and most packers use.
constexpr zip_uint32_t kLevel = 6;
// Day 1, month 1 from bit 5 and year 20 after 1980 from bit 9 together make 0x2821.
constexpr zip_uint16_t kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

// The comparison is exact, including case: "image/JPEG" matches nothing here and is deflated,
// which costs time but leaves the content the same.
bool alreadyCompressed(const std::string& mediaType) {
    return mediaType == "image/jpeg" || mediaType == "image/png" || mediaType == "image/gif" ||
           mediaType == "image/webp" || mediaType == "font/woff" || mediaType == "font/woff2" ||
           mediaType == "application/font-woff" || mediaType.rfind("audio/", 0) == 0 ||
           mediaType.rfind("video/", 0) == 0;
}

// State behind one libzip source, deleted by the ZIP_SOURCE_FREE command. Package and item are
// only pointed to and must outlive the archive.
struct ItemSource {
    const Package* pkg;
    const Item* item;
    UniqueFd fd;
    zip_error_t error;
};

// libzip drives this with one command per call. A return of -1 makes it ask for the reason with
// ZIP_SOURCE_ERROR, so each failing command fills source->error first.
zip_int64_t readItemSource(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* source = static_cast<ItemSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: {
        FileIdentity now;
        std::string why;
        if (openInside(source->pkg->folder.get(), source->item->path, source->fd, now, why) !=
                ReadResult::Ok ||
            !(now == source->item->file)) {
            // The file was swapped since it was checked: pack nothing else.
            zip_error_set(&source->error, ZIP_ER_CHANGED, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_READ: {
        // A read may return less than len, and libzip then asks again; 0 tells it that the file
        // has ended. An interrupted read is repeated, not reported.
        ssize_t n;
        do {
            n = ::read(source->fd.get(), data, len);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            zip_error_set(&source->error, ZIP_ER_READ, errno);
            return -1;
        }
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        // Lets go of the descriptor as soon as this item is read; waiting for the free command
        // could keep one open for every item.
        source->fd = UniqueFd();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // Taken from the item's record, since libzip may ask before the file is open. The size is
        // the only field marked valid.
        st->size = source->item->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Seeking is not in the list, so libzip reads the source from front to back. The -1 ends
        // the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Owns the libzip archive. After the first failure ok() is false and the named add() calls in
// pack() do nothing, so pack() can register everything without checking and learn the outcome from
// close().
class Zip {
public:
    Zip(const std::string& path, std::vector<std::string>& errors, std::atomic<bool>& cancel)
        : errors_(errors) {
        int err = 0;
        if (path.empty()) {
            failed_ = true; // the temporary file could not be made; said already
            return;
        }
        // The temporary file exists already and is empty; ZIP_TRUNCATE makes libzip start afresh
        // and not look for an archive in it.
        zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!zip_) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            fail(std::string("cannot create the book: ") + zip_error_strerror(&ze));
            zip_error_fini(&ze);
            return;
        }
        // libzip polls this while zip_close() runs, and a nonzero answer stops it. That is how
        // finish(false) and the destructor cut a long packing short from another thread.
        zip_register_cancel_callback_with_state(
            zip_,
            [](zip_t*, void* flag) -> int {
                return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
            },
            nullptr, &cancel);
    }
    ~Zip() {
        if (zip_) {
            // Drops an archive that was not closed, without writing it.
            zip_discard(zip_);
        }
    }
    bool ok() const { return zip_ && !failed_; }

    // `data` must outlive close(): libzip reads it only then.
    void add(const std::string& name, const std::string& data, bool compress) {
        if (ok()) {
            // The final 0 tells libzip not to free the buffer, which stays with the caller.
            add(name, zip_source_buffer(zip_, data.data(), data.size(), 0), compress);
        }
    }

    // An item that is only packed is read from its file while the book is
    // closed, one file at a time, so no more than a buffer of it is in memory.
    void add(const Package& pkg, const Item& item, bool compress) {
        if (ok()) {
            add(kContentFolder + item.path,
                zip_source_function(zip_, readItemSource, new ItemSource{&pkg, &item, {}, {}}),
                compress);
        }
    }

    void add(const std::string& name, zip_source_t* src, bool compress) {
        // A source that could not be made arrives here as null and takes the same error path as a
        // failed add.
        zip_int64_t index =
            src ? zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8) : zip_int64_t(-1);
        if (index < 0) {
            // libzip takes over the source only when the add succeeds; after a failure it has to
            // be freed here.
            if (src) {
                zip_source_free(src);
            }
            fail("cannot add \"" + name + "\": " + zip_strerror(zip_));
            return;
        }
        auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(zip_, i, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, kLevel) !=
                0 ||
            zip_file_set_dostime(zip_, i, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(zip_, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0) {
            fail("cannot set up \"" + name + "\": " + zip_strerror(zip_));
        }
    }

    bool close() {
        if (!ok()) {
            return false;
        }
        // A failed zip_close() leaves the archive open, so zip_ stays set for the destructor to
        // discard. A successful one frees it, and zip_ must become null or it would be freed
        // twice.
        if (zip_close(zip_) != 0) {
            fail(std::string("cannot finish the book: ") + zip_strerror(zip_));
            return false;
        }
        zip_ = nullptr;
        return true;
    }

private:
    void fail(const std::string& why) {
        failed_ = true;
        errors_.push_back(why);
    }

    zip_t* zip_ = nullptr;
    bool failed_ = false;
    std::vector<std::string>& errors_;
};

// "_a.opf" passes, while "-a.opf", ".opf" and "a b.opf" do not. An empty name is refused before
// its first character is looked at.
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

} // namespace

// With "my book.opf" the result is "OEBPS/package.opf", and "OEBPS/package-package.opf" if the
// manifest already has a package.opf.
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
    // Only the name is needed later, as libzip opens the path itself.
    UniqueFd made(createTemporaryNear(outPath_, tmpPath_));
    if (!made.valid()) {
        errors_.push_back(std::string("cannot create the book: ") + std::strerror(errno));
        // An empty path stands for "no temporary file": Zip then fails without a second message,
        // and removeTemporary() does nothing.
        tmpPath_.clear();
    }
    // Started even after a failure, so finish() has a thread to join in either case.
    thread_ = std::thread([this] { run(); });
}

BookWriter::~BookWriter() {
    // After finish() the thread is no longer joinable and the temporary file is already renamed or
    // removed, so nothing is left to do.
    if (thread_.joinable()) {
        cancel_ = true;
        thread_.join();
        removeTemporary();
    }
}

void BookWriter::removeTemporary() {
    if (!tmpPath_.empty()) {
        ::unlink(tmpPath_.c_str());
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
}

void BookWriter::pack() {
    // These strings are declared before zip and so outlive it, as they must: libzip is given
    // pointers to them and reads them in close().
    const std::string mimetype = "application/epub+zip";
    const std::string packageEntry = packageEntryName(pkg_);
    const std::string container =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "  <rootfiles>\n"
        "    <rootfile full-path=\"" +
        xmlEscape(packageEntry) +
        "\" media-type=\"application/oebps-package+xml\"/>\n"
        "  </rootfiles>\n"
        "</container>\n";

    Zip zip(tmpPath_, errors_, cancel_);
    // Readers sniff the type from the first bytes, so mimetype comes first
    // and uncompressed.
    zip.add("mimetype", mimetype, false);
    zip.add("META-INF/container.xml", container, true);
    zip.add(packageEntry, pkg_.data, true);
    // Counted before anything is packed; finish() hands the numbers out only when the book
    // succeeded.
    stats_.entries = 3;
    stats_.bytesIn = mimetype.size() + container.size() + pkg_.data.size();
    for (const Item& item : pkg_.items) {
        if (!item.usable) {
            continue;
        }
        bool compress = !alreadyCompressed(item.mediaType);
        if (item.whole) {
            zip.add(kContentFolder + item.path, item.data, compress);
        } else {
            zip.add(pkg_, item, compress);
        }
        ++stats_.entries;
        stats_.bytesIn += item.size;
    }
    // Nearly all the time is spent in this call, and a file that changed or cannot be read shows
    // up here, not when it was added.
    ok_ = zip.close();
}

bool BookWriter::finish(bool keep, Report& report, WriteStats& stats) {
    if (!keep) {
        cancel_ = true;
    }
    thread_.join();
    if (!keep || !ok_) {
        removeTemporary();
        // When the caller discards the book, the cancelled close() may have left an error behind;
        // it is expected and not reported.
        if (keep) {
            for (const std::string& e : errors_) {
                report.error(Status::Write, outPath_, 0, e);
            }
        }
        return false;
    }
    // rename() replaces an existing book in one step, so a reader finds either the old one or the
    // new one.
    if (std::rename(tmpPath_.c_str(), outPath_.c_str()) != 0) {
        report.error(Status::Write, outPath_, 0,
                     std::string("cannot move the finished book into place: ") +
                         std::strerror(errno));
        removeTemporary();
        return false;
    }
    stats = stats_;
    // The size is measured on the finished file. If that cannot be opened, bytesOut stays 0 and
    // the book still counts as written.
    if (FILE* f = std::fopen(outPath_.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        stats.bytesOut = static_cast<size_t>(std::ftell(f));
        std::fclose(f);
    }
    return true;
}

} // namespace pagrin
