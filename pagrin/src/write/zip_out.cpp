/*
 * Lays out zip records one after another on a file descriptor and remembers each entry, so that
 * finish() can repeat them in the central directory. Records and data pass through write(), which
 * gathers small pieces in buffer_ and keeps the running position in offset_; end() alone goes
 * back, to fill in sums that begin() could not know. The first error sticks and makes every later
 * write() fail, so a caller may check error() once at the end. An entry opened with begin() must
 * be closed with end() before the next one starts, and finish() comes last.
 */
#include "write/zip_out.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pagrin {

namespace {

// 2000-01-01 00:00:00 in MS-DOS form: the same package always gives the same
// bytes, whatever the clock says.
constexpr uint16_t kDosTime = 0;
// Years since 1980 sit from bit 9 up, the month from bit 5, the day below: 10240 + 32 + 1 = 10273.
constexpr uint16_t kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
// Bit 11 of the flags marks the name as UTF-8.
constexpr uint16_t kUtf8Name = 1 << 11;
constexpr uint16_t kVersion = 20; // 2.0: deflate and folders
// The upper half of the external attributes holds the Unix mode, here a regular file with
// rw-r--r--.
constexpr uint32_t kRights = 0100644u << 16;
constexpr uint64_t kMax32 = 0xffffffffu;
constexpr size_t kBufferSize = 1 << 20;

// Zip numbers are little-endian; writing byte by byte gives that on any machine, so 0x0102 becomes
// 02 01.
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

uint16_t flagsFor(const std::string& name) {
    for (unsigned char c : name) {
        if (c >= 0x80) {
            return kUtf8Name;
        }
    }
    return 0; // plain ASCII: no flag, as readers of the mimetype entry expect
}

} // namespace

// Later errors are mostly consequences of the first, so that one is kept. Returning false lets
// callers write "return fail(...)".
bool ZipOut::fail(const std::string& why) {
    if (error_.empty()) {
        error_ = why;
    }
    return false;
}

bool ZipOut::fits(const Entry& entry) {
    // Without ZIP64 every size and offset has 32 bits and the count 16; some
    // readers cannot open ZIP64 books at all.
    if (entries_.size() >= 0xffff || entry.offset > kMax32 || entry.size > kMax32 ||
        entry.compressed > kMax32 || entry.name.size() > 0xffff) {
        return fail("the book would be larger than 4 GB or hold more than 65,534 files");
    }
    return true;
}

// The local header and the central directory describe an entry with the same run of fields.
void ZipOut::putEntryFields(std::string& out, const Entry& e) const {
    // The order is fixed by the format, and end() relies on it: the signature's 4 bytes and the
    // five 16-bit fields here put the checksum at byte 14 of the local header.
    put16(out, kVersion);
    put16(out, flagsFor(e.name));
    put16(out, e.method);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, e.crc);
    put32(out, static_cast<uint32_t>(e.compressed));
    put32(out, static_cast<uint32_t>(e.size));
    put16(out, static_cast<uint16_t>(e.name.size()));
}

std::string ZipOut::localHeader(const Entry& e) const {
    std::string h;
    put32(h, 0x04034b50);
    putEntryFields(h, e);
    put16(h, 0); // no extra field
    h += e.name;
    return h;
}

bool ZipOut::write(const char* data, size_t size) {
    if (!error_.empty()) {
        return false;
    }
    offset_ += size;
    // With 1,048,000 bytes held, 500 more are just added. 600 would pass the limit of 1,048,576,
    // so the buffer is flushed first, to keep the order, and the new bytes go straight to the
    // file.
    if (buffer_.size() + size <= kBufferSize) {
        buffer_.append(data, size);
        return true;
    }
    if (!flush()) {
        return false;
    }
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fail(std::string("cannot write the book: ") + std::strerror(errno));
        }
        // write() may take only part of the data; the loop goes on with the rest.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ZipOut::flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fail(std::string("cannot write the book: ") + std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool ZipOut::add(const std::string& name, Method method, uint32_t crc, uint64_t size,
                 const char* data, size_t dataSize) {
    // offset_ is read before the header goes out, so it is the header's own position, which the
    // central directory has to give.
    Entry e{name, method, crc, dataSize, size, offset_};
    if (!fits(e)) {
        return false;
    }
    std::string header = localHeader(e);
    if (!write(header.data(), header.size()) || !write(data, dataSize)) {
        return false;
    }
    entries_.push_back(std::move(e));
    return true;
}

bool ZipOut::begin(const std::string& name, Method method) {
    // Checksum and sizes go out as zeros and are filled in by end().
    Entry e{name, method, 0, 0, 0, offset_};
    if (!fits(e)) {
        return false;
    }
    std::string header = localHeader(e);
    if (!write(header.data(), header.size())) {
        return false;
    }
    dataStart_ = offset_;
    entries_.push_back(std::move(e));
    return true;
}

bool ZipOut::append(const char* data, size_t size) {
    return write(data, size);
}

bool ZipOut::end(uint32_t crc, uint64_t size) {
    Entry& e = entries_.back();
    e.crc = crc;
    e.size = size;
    // Everything appended since the header. With a header at 100 and a name of 10 bytes the data
    // starts at 140, so an offset_ of 5,140 makes 5,000.
    e.compressed = offset_ - dataStart_;
    // Only now are the sizes known, so the limits are tested again. The flush must come before the
    // patch: a header still in the buffer would later be written over it with its zeros.
    if (!fits(e) || !flush()) {
        return false;
    }
    // pwrite() leaves the file position alone, so the next entry still goes to the end.
    std::string sums;
    put32(sums, e.crc);
    put32(sums, static_cast<uint32_t>(e.compressed));
    put32(sums, static_cast<uint32_t>(e.size));
    // The sums sit 14 bytes into the local header.
    if (::pwrite(fd_, sums.data(), sums.size(), static_cast<off_t>(e.offset + 14)) !=
        static_cast<ssize_t>(sums.size())) {
        return fail(std::string("cannot write the book: ") + std::strerror(errno));
    }
    return true;
}

bool ZipOut::finish() {
    uint64_t start = offset_;
    for (const Entry& e : entries_) {
        std::string c;
        put32(c, 0x02014b50);
        put16(c, (3 << 8) | kVersion); // made on Unix, so the rights below count
        putEntryFields(c, e);
        put16(c, 0); // extra
        put16(c, 0); // comment
        put16(c, 0); // disk
        put16(c, 0); // internal attributes
        put32(c, kRights);
        put32(c, static_cast<uint32_t>(e.offset));
        c += e.name;
        if (!write(c.data(), c.size())) {
            return false;
        }
    }
    uint64_t size = offset_ - start;
    // The last entry can start below the limit and end above it, so the start of the directory is
    // tested too.
    if (start > kMax32 || size > kMax32) {
        return fail("the book would be larger than 4 GB");
    }
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    // The count appears twice, for this disk and for the whole archive, which are the same here.
    put16(end, static_cast<uint16_t>(entries_.size()));
    put16(end, static_cast<uint16_t>(entries_.size()));
    put32(end, static_cast<uint32_t>(size));
    put32(end, static_cast<uint32_t>(start));
    put16(end, 0);
    return write(end.data(), end.size()) && flush();
}

} // namespace pagrin
