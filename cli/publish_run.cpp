#include "cli/publish_run.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/compiler.h"
#include "core/publishing.h"
#include "core/status_log_watch.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kIdle = std::numeric_limits<size_t>::max();

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process id behind a pidfd, to reach the group the compiler leads.
pid_t PidOf(int pidfd) {
    std::ifstream in("/proc/self/fdinfo/" + std::to_string(pidfd));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("Pid:"))
            return static_cast<pid_t>(std::stol(line.substr(4)));
    return 0;
}

// The compiler leads a group of its own; whatever it started itself goes with it.
void SignalCompiler(pid_t pid, int pidfd, int sig) {
    if (pid > 0 && kill(-pid, sig) == 0)
        return;
    syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0);
}

int MillisUntil(Clock::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Waits for one compiler, and ends it (TERM, then KILL after a grace) when it runs past its
// time or when the user asks for the running compilers to end.
class CompileWatch {
public:
    CompileWatch(double timeoutSeconds, double graceSeconds, int killFd)
        : timeout_(timeoutSeconds), grace_(graceSeconds), killFd_(killFd) {}

    void Wait(int pidfd) {
        const auto never = Clock::time_point::max();
        const auto deadline = timeout_ > 0
                                  ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(timeout_))
                                  : never;
        const pid_t pid = PidOf(pidfd);
        auto killAt = never;
        bool ending = false;
        for (;;) {
            const auto next = ending ? killAt : deadline;
            pollfd fds[2] = {{pidfd, POLLIN, 0}, {ending ? -1 : killFd_, POLLIN, 0}};
            const int rc = poll(fds, 2, next == never ? -1 : MillisUntil(next));
            if (rc < 0 && errno != EINTR)
                return; // the runner's waitpid still waits for the end
            if (rc > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                return;
            if (!ending) {
                if (rc > 0 && (fds[1].revents & POLLIN) != 0)
                    stopped = true;
                else if (Clock::now() >= deadline)
                    timedOut = true;
                else
                    continue;
                SignalCompiler(pid, pidfd, SIGTERM);
                ending = true;
                killAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(grace_));
            } else if (killAt != never && Clock::now() >= killAt) {
                SignalCompiler(pid, pidfd, SIGKILL);
                killAt = never;
            }
        }
    }

    bool timedOut = false;
    bool stopped = false;

private:
    double timeout_;
    double grace_;
    int killFd_;
};

} // namespace

PublishRun::PublishRun(RunConfig config)
    : config_(std::move(config)), reports_(config_.queue.size()) {}

RunTotals PublishRun::Run(RunObserver& observer) {
    start_ = Clock::now();
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    killFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const size_t workers = config_.tools.size();
    running_.assign(workers, kIdle);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w)
        threads.emplace_back(&PublishRun::Worker, this, w);

    for (;;) {
        bool allDone = false;
        {
            std::lock_guard lock(mutex_);
            allDone = workersDone_ == workers;
        }
        CommitReady(observer);
        if (allDone)
            break;
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {config_.signalFd, POLLIN, 0}};
        if (poll(fds, 2, 100) > 0) {
            if ((fds[0].revents & POLLIN) != 0) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = read(wakeFd_, &count, sizeof count);
            }
            if ((fds[1].revents & POLLIN) != 0)
                HandleSignal(observer);
        }
        observer.Tick(Progress());
    }
    for (auto& t : threads)
        t.join();
    close(wakeFd_);
    close(killFd_);

    RunTotals totals;
    for (const PackageReport& r : reports_) {
        totals.published += r.outcome == PackageOutcome::Published ? 1 : 0;
        totals.failed += r.outcome == PackageOutcome::Failed ? 1 : 0;
        totals.stopped += r.outcome == PackageOutcome::Stopped ? 1 : 0;
        totals.notStarted += r.outcome == PackageOutcome::NotStarted ? 1 : 0;
        if (r.accessibility && !r.accessibility->empty()) {
            totals.accessibilityFindings += r.accessibility->size();
            ++totals.accessibilityPackages;
        }
    }
    totals.interrupted = signals_ > 0;
    totals.aborted = aborted_;
    totals.abortReason = abortReason_;
    totals.seconds = SecondsSince(start_);
    return totals;
}

void PublishRun::Worker(size_t worker) {
    const CompilerTool& tool = config_.tools[worker];
    // One watch for the worker's whole run: opening and closing one per package would cost
    // the kernel's grace period every time.
    StatusLogWatch watch(tool.folder.Str());
    for (;;) {
        size_t index = 0;
        {
            // Taking a package and the stop test are one step: after a stop, none starts.
            std::lock_guard lock(mutex_);
            if (stopStarting_ || next_ >= config_.queue.size())
                break;
            index = next_++;
            running_[worker] = index;
        }
        Finished f = CompileOne(index, tool, watch);
        {
            std::lock_guard lock(mutex_);
            running_[worker] = kIdle;
            inbox_.push_back(std::move(f));
        }
        Wake();
    }
    {
        std::lock_guard lock(mutex_);
        ++workersDone_;
    }
    Wake();
}

PublishRun::Finished PublishRun::CompileOne(size_t index, const CompilerTool& tool,
                                            StatusLogWatch& statusWatch) const {
    const std::string& package = config_.queue[index];
    Finished f;
    f.index = index;
    CompileWatch watch(config_.timeoutSeconds, config_.killGraceSeconds, killFd_);
    const auto start = Clock::now();
    CompileOptions options;
    options.waitHook = [&watch](int pidfd) { watch.Wait(pidfd); };
    options.ownProcessGroup = true;
    options.watch = &statusWatch;
    // Messages name the tool folder the user chose: the worker's private one is gone when the
    // run ends, and differs from run to run.
    options.shownFolder = config_.toolFolder;
    options.keepErrorOutput = true;
    PackageVerdict verdict = PublishPackage(tool, package, options);
    f.seconds = SecondsSince(start);
    const CompileEnd end = watch.timedOut  ? CompileEnd::TimedOut
                           : watch.stopped ? CompileEnd::Stopped
                                           : CompileEnd::Ran;
    f.verdict = VerdictOnEnd(std::move(verdict), end, package, config_.timeoutSeconds);
    return f;
}

void PublishRun::CommitReady(RunObserver& observer) {
    std::vector<Finished> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(inbox_);
    }
    for (Finished& f : arrived)
        pending_.emplace(f.index, std::move(f));
    // Packages are taken in queue order, so the finished ones always close the gaps.
    for (auto it = pending_.find(nextCommit_); it != pending_.end();
         it = pending_.find(nextCommit_)) {
        Commit(it->second, observer);
        pending_.erase(it);
        ++nextCommit_;
    }
}

void PublishRun::Commit(Finished& f, RunObserver& observer) {
    PackageReport& r = reports_[f.index];
    PackageVerdict& v = f.verdict;
    // Names are given out in queue order, so a run gives every package the same log name
    // however its workers finished.
    if (v.outcome == PackageOutcome::Failed && v.error.empty())
        v.logName = logNames_.Claim(v.logName, config_.queue[f.index]);
    // A status log that could not be read judges the package neither way: the compiler may
    // have put its new book in place, or kept the old one.
    r.outcome = v.error.empty() ? v.outcome : PackageOutcome::Stopped;
    r.status = v.status;
    r.seconds = f.seconds;
    r.accessibility = v.accessibility;
    r.problems = v.problems;
    // What the compiler said on its error output is passed on whole, one compile at a time.
    for (const std::string& line : SplitLines(v.errorOutput))
        observer.Message(line);
    const Committed committed = CommitVerdict(config_.logStore, v);
    if (!committed.logFile.empty())
        r.failureLog = config_.logStore + committed.logFile;
    if (!committed.notDurable.empty())
        observer.Message(committed.notDurableWithCause);
    if (committed.stop) {
        observer.Message(committed.messageWithCause);
        if (!aborted_)
            abortReason_ = committed.messageWithCause;
        aborted_ = true;
        StopStarting();
    }
    if (r.outcome == PackageOutcome::Published || r.outcome == PackageOutcome::Failed)
        ++done_;
    if (r.outcome == PackageOutcome::Failed)
        ++failed_;
    observer.PackageDone(config_.queue[f.index], r, Progress());
}

void PublishRun::HandleSignal(RunObserver& observer) {
    signalfd_siginfo info{};
    while (read(config_.signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (++signals_ == 1) {
            StopStarting();
            observer.Message("stopping: no new package is started; the running ones are "
                             "finished (press Ctrl+C again to end them)");
        } else if (signals_ == 2) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(killFd_, &one, sizeof one);
            observer.Message("ending the running compilers");
        }
    }
}

void PublishRun::StopStarting() {
    std::lock_guard lock(mutex_);
    stopStarting_ = true;
}

RunProgress PublishRun::Progress() {
    RunProgress p;
    p.done = done_;
    p.failed = failed_;
    p.total = config_.queue.size();
    p.elapsed = SecondsSince(start_);
    size_t oldest = kIdle;
    {
        std::lock_guard lock(mutex_);
        for (size_t index : running_)
            oldest = std::min(oldest, index);
    }
    if (oldest != kIdle)
        p.current = config_.queue[oldest];
    return p;
}

void PublishRun::Wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
}
