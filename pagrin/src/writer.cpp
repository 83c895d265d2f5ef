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
constexpr zip_uint16_t kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

bool alreadyCompressed(const std::string& mediaType) {
    return mediaType == "image/jpeg" || mediaType == "image/png" || mediaType == "image/gif" ||
           mediaType == "image/webp" || mediaType == "font/woff" || mediaType == "font/woff2" ||
           mediaType == "application/font-woff" || mediaType.rfind("audio/", 0) == 0 ||
           mediaType.rfind("video/", 0) == 0;
}

class Zip {
public:
    Zip(const std::string& path, std::vector<std::string>& errors, std::atomic<bool>& cancel)
        : errors_(errors) {
        int err = 0;
        zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
        if (!zip_) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            fail(std::string("cannot create the book: ") + zip_error_strerror(&ze));
            zip_error_fini(&ze);
            return;
        }
        zip_register_cancel_callback_with_state(
            zip_,
            [](zip_t*, void* flag) -> int {
                return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
            },
            nullptr, &cancel);
    }
    ~Zip() {
        if (zip_) {
            zip_discard(zip_);
        }
    }
    bool ok() const { return zip_ && !failed_; }

    // `data` must outlive close(): libzip reads it only then.
    void add(const std::string& name, const std::string& data, bool compress) {
        if (!ok()) {
            return;
        }
        zip_source_t* src = zip_source_buffer(zip_, data.data(), data.size(), 0);
        zip_int64_t index =
            src ? zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8) : zip_int64_t(-1);
        if (index < 0) {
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

std::string packageEntryName(const Package& pkg) {
    std::string name = portableName(pkg.name) ? pkg.name : "package.opf";
    // A manifest file of that name would collide with the package.
    if (pkg.byPath.count(name)) {
        name = "package-" + name;
    }
    return kContentFolder + name;
}

BookWriter::BookWriter(const Package& pkg, std::string outPath)
    : pkg_(pkg), outPath_(std::move(outPath)), tmpPath_(temporaryNameFor(outPath_)) {
    thread_ = std::thread([this] { run(); });
}

BookWriter::~BookWriter() {
    if (thread_.joinable()) {
        cancel_ = true;
        thread_.join();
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
    stats_.entries = 3;
    stats_.bytesIn = mimetype.size() + container.size() + pkg_.data.size();
    for (const Item& item : pkg_.items) {
        if (!item.usable) {
            continue;
        }
        zip.add(kContentFolder + item.path, item.data, !alreadyCompressed(item.mediaType));
        ++stats_.entries;
        stats_.bytesIn += item.data.size();
    }
    ok_ = zip.close();
}

bool BookWriter::finish(bool keep, Report& report, WriteStats& stats) {
    if (!keep) {
        cancel_ = true;
    }
    thread_.join();
    if (!keep || !ok_) {
        ::unlink(tmpPath_.c_str());
        if (keep) {
            for (const std::string& e : errors_) {
                report.error(Status::Write, outPath_, 0, e);
            }
        }
        return false;
    }
    if (std::rename(tmpPath_.c_str(), outPath_.c_str()) != 0) {
        report.error(Status::Write, outPath_, 0,
                     std::string("cannot move the finished book into place: ") +
                         std::strerror(errno));
        ::unlink(tmpPath_.c_str());
        return false;
    }
    stats = stats_;
    if (FILE* f = std::fopen(outPath_.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        stats.bytesOut = static_cast<size_t>(std::ftell(f));
        std::fclose(f);
    }
    return true;
}

} // namespace pagrin
