// SplitLines and LoadLines on any bytes: the file reader must agree with the in-memory
// splitter, no line may hold a line break or a NUL, and writing the lines and reading them
// back must give the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "core/file_error.h"
#include "core/text_lines.h"

namespace {
// The file lives in memory: LoadLines gets a real path, the fuzzer no disk traffic.
int MemoryFile() {
    static const int fd = memfd_create("text_lines", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    return fd;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TextLines lines = SplitLines(bytes);
    for (const auto& line : lines)
        Check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    Check(SplitLines(JoinLines(lines)) == lines);

    const int fd = MemoryFile();
    Check(ftruncate(fd, 0) == 0);
    Check(pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    Check(LoadLines("/proc/self/fd/" + std::to_string(fd)) == lines);
    return 0;
}
