// Ends a run cleanly when it is asked to stop (SIGTERM, SIGINT, SIGHUP).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pagrin {

// Until the commit, a stop removes the temporary book, lets `onStop` write
// the logs and ends the process with `exitCode`. From the commit on (the book
// and the logs being put in place, a few milliseconds) a stop is too late to
// change anything: the run finishes and reports what it wrote, so its outcome
// always agrees with the files on the disk.
class StopGate {
public:
    // Blocks the signals in this thread and in every thread started later, so
    // only the gate's own thread takes them: build it before any other thread.
    StopGate(std::function<void(int signal)> onStop, int exitCode);
    ~StopGate();
    StopGate(const StopGate&) = delete;
    StopGate& operator=(const StopGate&) = delete;

    // Runs `step` so that a stop comes wholly before or after it; after a stop
    // it never returns (the process ends).
    void together(const std::function<void()>& step);
    // The file a stop removes; "" for none. Call inside together().
    void removeOnStop(const std::string& path);
    // From here on a stop no longer ends the run.
    void enterCommit();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace pagrin
