#include "base/stop.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace pagrin {

// Shared with the watching thread, which outlives the gate until the process
// ends.
struct StopGate::State {
    std::mutex mutex;
    std::function<void(int)> onStop;
    int exitCode = 0;
    std::string removeOnStop;
    bool committing = false;
    // Set before the watcher takes the mutex, so that a stop sent before the
    // commit wins even when the main thread reaches the commit first.
    std::atomic<bool> arrived{false};
};

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

void watch(const std::shared_ptr<StopGate::State>& state) {
    const sigset_t set = stopSignals();
    for (;;) {
        int signal = 0;
        if (::sigwait(&set, &signal) != 0) {
            continue;
        }
        state->arrived = true;
        // Held to the end: the main thread waits in together() or
        // enterCommit() until the process is gone.
        std::unique_lock<std::mutex> lock(state->mutex);
        if (state->committing) {
            continue;
        }
        if (!state->removeOnStop.empty()) {
            ::unlink(state->removeOnStop.c_str());
        }
        if (state->onStop) {
            state->onStop(signal);
        }
        ::_exit(state->exitCode);
    }
}

} // namespace

StopGate::StopGate(std::function<void(int signal)> onStop, int exitCode)
    : state_(std::make_shared<State>()) {
    state_->onStop = std::move(onStop);
    state_->exitCode = exitCode;
    const sigset_t set = stopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(watch, state_).detach();
}

StopGate::~StopGate() {
    // The signals stay blocked: the process is ending, and a late stop has
    // nothing left to change.
    enterCommit();
}

void StopGate::together(const std::function<void()>& step) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    step();
}

void StopGate::removeOnStop(const std::string& path) {
    state_->removeOnStop = path;
}

void StopGate::enterCommit() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (state_->arrived && !state_->committing) {
        // The watcher has a stop in hand and ends the process once it holds
        // the mutex; the run must not commit meanwhile.
        lock.unlock();
        for (;;) {
            ::pause();
        }
    }
    state_->committing = true;
}

} // namespace pagrin
