#pragma once

#include <string>

// Watches a tool folder while the compiler runs, to learn whether it wrote a status log.
// File stamps alone cannot tell a log rewritten in place within the same clock tick (same
// inode, size and times) from a stale one; the kernel's own account of the writes can.
// Closing a watch waits for the kernel's grace period (milliseconds on a busy machine), so a
// run of many packages keeps one open and resets it before each compile.
class StatusLogWatch {
public:
    explicit StatusLogWatch(const std::string& folder);
    ~StatusLogWatch();
    StatusLogWatch(const StatusLogWatch&) = delete;
    StatusLogWatch& operator=(const StatusLogWatch&) = delete;

    // The folder watched, as given.
    const std::string& Folder() const { return folder_; }
    // Forgets every write seen so far: what follows belongs to the next compile.
    void Reset();
    // True when the status log (any spelling) was written or moved into place since the
    // watch began or was last reset. Once the compiler has ended, its events are all queued.
    bool SawStatusLogWritten();

private:
    std::string folder_;
    int fd_;
};
