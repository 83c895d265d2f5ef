// The container format of a book, written to a file descriptor: local
// headers and data in order, then the central directory. Only what a book
// needs: stored or deflated entries, fixed times and rights, no ZIP64.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pagrin {

class ZipOut {
public:
    enum Method : uint16_t { Stored = 0, Deflated = 8 };

    explicit ZipOut(int fd) : fd_(fd) {}

    // An entry whose data is at hand: header and data in one go.
    bool add(const std::string& name, Method method, uint32_t crc, uint64_t size, const char* data,
             size_t dataSize);

    // An entry written in pieces: begin(), append() as often as needed, end()
    // with the sums, which are then put into the header already written.
    bool begin(const std::string& name, Method method);
    bool append(const char* data, size_t size);
    bool end(uint32_t crc, uint64_t size);

    // Writes the central directory; the file is complete after it.
    bool finish();

    const std::string& error() const { return error_; }
    uint64_t bytesWritten() const { return offset_; }

private:
    struct Entry {
        std::string name;
        Method method;
        uint32_t crc = 0;
        uint64_t compressed = 0;
        uint64_t size = 0;
        uint64_t offset = 0;
    };

    bool fits(const Entry& entry);
    std::string localHeader(const Entry& entry) const;
    void putEntryFields(std::string& out, const Entry& entry) const;
    bool write(const char* data, size_t size);
    bool flush();
    bool fail(const std::string& why);

    int fd_;
    std::vector<Entry> entries_;
    std::string buffer_;
    uint64_t offset_ = 0;    // bytes of the file so far, buffered ones included
    uint64_t dataStart_ = 0; // of the entry being written in pieces
    std::string error_;
};

} // namespace pagrin
