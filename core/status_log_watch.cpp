/*
 * Asks inotify whether the status log was written in one folder. Each query reads the queue until
 * nothing is left, so it also consumes the events, which is all that Reset needs. When setup
 * fails, fd_ stays negative and queries answer false.
 */
#include "core/status_log_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include "core/compiler.h"
#include "core/platform.h"

StatusLogWatch::StatusLogWatch(const std::string& folder)
    : folder_(folder), fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 &&
        inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY) < 0) {
        close(fd_);
        fd_ = -1;
    }
}

StatusLogWatch::~StatusLogWatch() {
    if (fd_ >= 0)
        close(fd_);
}

void StatusLogWatch::Reset() {
    SawStatusLogWritten();
}

bool StatusLogWatch::SawStatusLogWritten() {
    if (fd_ < 0)
        return false;
    alignas(inotify_event) char buf[16384];
    bool seen = false;
    for (;;) {
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0)
            return seen;
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            if (ev->len > 0 && SameTextAZ(ev->name, kStatusLogName))
                seen = true;
            // The name's length varies, so the step covers header and name.
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
}
