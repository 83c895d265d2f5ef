#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/publishing.h"
#include "core/text_lines.h"

class StatusLogWatch;

// What became of one package of the queue.
struct PackageReport {
    PackageOutcome outcome = PackageOutcome::NotStarted;
    std::string status;     // the status line; empty when there is none
    std::string failureLog; // the failure log's full path, when one was kept
    double seconds = 0;
    std::optional<std::vector<ProblemLine>> accessibility; // as the verdict has them
    std::optional<std::vector<ProblemLine>> problems;      // as the verdict has them
};

// Where a run stands, for the progress line.
struct RunProgress {
    size_t done = 0;
    size_t failed = 0;
    size_t total = 0;
    double elapsed = 0;
    std::string current; // the oldest package being compiled; empty when none
};

// What a run shows as it goes; called on the thread that called Run, never on a worker.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // A finished package, in queue order whatever order the workers finished in.
    virtual void PackageDone(const std::string& path, const PackageReport& report,
                             const RunProgress& progress) = 0;
    // Called at every wake of the run, about ten times a second at least.
    virtual void Tick(const RunProgress& progress) = 0;
    // A one-line message for the user (a stop asked for, a file that cannot be written).
    virtual void Message(const std::string& text) = 0;
};

struct RunConfig {
    std::vector<std::string> queue;
    std::string toolFolder;          // the real tool folder, as messages name it
    std::vector<CompilerTool> tools; // one private folder and compiler per worker
    std::string logStore;            // where failure logs are kept, trailing separator
    double timeoutSeconds = 0;       // 0: none
    double killGraceSeconds = 5;     // between TERM and KILL
    int signalFd = -1;               // a signalfd for SIGINT and SIGTERM, or -1
};

struct RunTotals {
    size_t published = 0;
    size_t failed = 0;
    size_t stopped = 0;    // judged neither way: ended by a second Ctrl+C, or no status log read
    size_t notStarted = 0; // left when the run stopped
    size_t notRead = 0;    // folders and packages the scans could not read (not in the queue)
    bool interrupted = false;
    bool aborted = false;             // a failure log or status log could not be written or read
    std::string abortReason;          // why, with the system's reason
    size_t accessibilityFindings = 0; // over all packages
    size_t accessibilityPackages = 0; // packages with at least one
    double seconds = 0;
};

// Publishes a queue with one worker per tool folder. Results are kept in queue order, so
// packages sharing a log name get the same failure logs whatever order the workers finish in:
// the first keeps the name, the others get their folder's name added (RunLogNames).
class PublishRun {
public:
    explicit PublishRun(RunConfig config);
    RunTotals Run(RunObserver& observer);
    const std::vector<PackageReport>& Reports() const { return reports_; }

private:
    struct Finished {
        size_t index = 0;
        PackageVerdict verdict;
        double seconds = 0;
    };

    void Worker(size_t worker);
    Finished CompileOne(size_t index, const CompilerTool& tool, StatusLogWatch& watch) const;
    void CommitReady(RunObserver& observer);
    void Commit(Finished& f, RunObserver& observer);
    void HandleSignal(RunObserver& observer);
    void StopStarting();
    RunProgress Progress();
    void Wake() const;

    RunConfig config_;
    std::vector<PackageReport> reports_;
    std::chrono::steady_clock::time_point start_;
    int wakeFd_ = -1;
    int killFd_ = -1;

    // Shared with the workers, under mutex_.
    std::mutex mutex_;
    size_t next_ = 0;
    bool stopStarting_ = false;
    size_t workersDone_ = 0;
    std::vector<size_t> running_;
    std::vector<Finished> inbox_;

    // The run's own thread only.
    std::map<size_t, Finished> pending_;
    size_t nextCommit_ = 0;
    size_t done_ = 0;
    size_t failed_ = 0;
    int signals_ = 0;
    bool aborted_ = false;
    std::string abortReason_;
    RunLogNames logNames_;
};
