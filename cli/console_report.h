#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/publish_run.h"

// A path as shown on a terminal or in a log: control bytes escaped (\n, \r, \t, \xNN), so a
// file name can neither break a line in two nor send the terminal commands.
std::string DisplayPath(const std::string& path);
// Whole seconds as "hh:mm:ss"; hours go past 24.
std::string FormatDuration(double seconds);
// The live line: done/total, failed, elapsed, ETA and the current package, cut to `columns`
// by shortening the path from its start.
std::string ProgressLine(const RunProgress& progress, size_t columns);
// "cannot read PATH: REASON", for a folder or package a scan could not read.
std::string NotReadLine(const UnreadPath& unread);

// What the user sees of a run: on a terminal one progress line redrawn in place (at most ten
// times a second), otherwise one line per finished package; messages go to `err`.
class ConsoleReport : public RunObserver {
public:
    ConsoleReport(std::FILE* out, std::FILE* err, bool terminal, size_t columns)
        : out_(out), err_(err), terminal_(terminal), columns_(columns) {}

    void PackageDone(const std::string& path, const PackageReport& report,
                     const RunProgress& progress) override;
    void Tick(const RunProgress& progress) override;
    void Message(const std::string& text) override;
    // A package the run left without starting it, said once the run has ended ("not started
    // PATH" off a terminal), so that every package of the queue is named.
    void NotStarted(const std::string& path);
    // The last progress line, then "N published, M failed in T" (with ", R not read" when
    // any was, and ", U up to date" when given), where the logs are, and how many accessibility
    // findings the run had, if any.
    void Finish(const RunTotals& totals, const std::string& logStore,
                std::optional<size_t> upToDate = std::nullopt);
    // The errno of the first write to `out` that failed (a full disk under a redirection);
    // 0 when every line got out.
    int OutputError() const { return outError_; }

private:
    void Redraw(const RunProgress& progress, bool force);
    void ClearLine();
    void FlushOut();

    std::FILE* out_;
    std::FILE* err_;
    bool terminal_;
    size_t columns_;
    bool lineShown_ = false;
    RunProgress last_;
    std::chrono::steady_clock::time_point lastDraw_{};
    int outError_ = 0;
};
