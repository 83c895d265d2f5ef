/*
 * Turns the events of a run into the text its user reads, with terminal_ choosing between a live
 * line and plain lines. On a terminal PackageDone and Tick lead to Redraw, which keeps the newest
 * progress in last_ so that Message and Finish can draw the line again without being given one.
 * lineShown_ records that a live line has been drawn and must be erased or ended before other
 * text. Whatever goes to out_ passes through FlushOut, where a failed write is noted. Finish ends
 * the live line, so it comes after the other events.
 */
#include "cli/console_report.h"

#include <cerrno>
#include <cmath>

namespace {

// Drops whole UTF-8 characters from the front until `text` fits in `width` bytes.
std::string KeepTail(const std::string& text, size_t width) {
    if (text.size() <= width)
        return text;
    const std::string mark = "...";
    // Leaves only dots in a very narrow space, and keeps the subtraction below from wrapping under
    // zero.
    if (width <= mark.size())
        return mark.substr(0, width);
    // For 20 bytes in a width of 10, from is 20 - 7 = 13: three dots and the last 7 bytes.
    size_t from = text.size() - (width - mark.size());
    // A cut inside a character moves on past its continuation bytes (10xxxxxx), so the result may
    // be a little shorter than width.
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0u) == 0x80u)
        ++from;
    return mark + text.substr(from);
}

} // namespace

std::string DisplayPath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // bytes below.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            // UTF-8 bytes pass unchanged. A backslash is not doubled, so the result is for reading
            // and cannot be turned back into the path with certainty.
            out += ch;
        }
    }
    return out;
}

std::string FormatDuration(double seconds) {
    // Negative and NaN values both fail the comparison and show as zero. 3725.9 becomes 3725,
    // shown as 01:02:05.
    const long long s = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

std::string ProgressLine(const RunProgress& p, size_t columns) {
    std::string line = std::to_string(p.done) + "/" + std::to_string(p.total) + " done, " +
                       std::to_string(p.failed) + " failed, " + FormatDuration(p.elapsed) +
                       " elapsed, ETA ";
    // The mean time per finished package times the number left: 10 of 40 done in 60 s gives 6 * 30
    // = 180 s, or 00:03:00. With nothing done there is no mean to use.
    if (p.done > 0 && p.done <= p.total)
        line += FormatDuration(p.elapsed / static_cast<double>(p.done) *
                               static_cast<double>(p.total - p.done));
    else
        line += "--:--:--";
    // One column stays free: a line that fills the last column wraps on some terminals.
    const size_t width = columns > 1 ? columns - 1 : 0;
    // The strict comparison leaves room for two spaces and at least one byte of path, so the width
    // passed to KeepTail is never zero or wrapped.
    if (!p.current.empty() && line.size() + 2 < width)
        line += "  " + KeepTail(DisplayPath(p.current), width - line.size() - 2);
    if (line.size() > width)
        line.resize(width);
    return line;
}

std::string NotReadLine(const UnreadPath& unread) {
    return "cannot read " + DisplayPath(unread.path) + ": " + unread.reason;
}

void ConsoleReport::PackageDone(const std::string& path, const PackageReport& report,
                                const RunProgress& progress) {
    if (terminal_) {
        Redraw(progress, false);
        return;
    }
    std::fprintf(out_, "%s %s\n", OutcomeWord(report.outcome), DisplayPath(path).c_str());
    FlushOut();
}

void ConsoleReport::NotStarted(const std::string& path) {
    if (terminal_)
        return;
    std::fprintf(out_, "%s %s\n", OutcomeWord(PackageOutcome::NotStarted),
                 DisplayPath(path).c_str());
    FlushOut();
}

void ConsoleReport::Tick(const RunProgress& progress) {
    if (terminal_)
        Redraw(progress, false);
}

void ConsoleReport::Message(const std::string& text) {
    // The erase is flushed before the message is written; otherwise, with both streams on one
    // terminal, the message would run on from the progress text.
    ClearLine();
    std::fprintf(err_, "folvane-publish: %s\n", text.c_str());
    std::fflush(err_);
    // Forced, because ClearLine leaves lineShown_ set and the time limit in Redraw could keep the
    // line blank.
    if (terminal_)
        Redraw(last_, true);
}

void ConsoleReport::Finish(const RunTotals& totals, const std::string& logStore,
                           std::optional<size_t> upToDate) {
    if (terminal_ && lineShown_) {
        // The time limit may have held back the newest counts, so they are drawn once more, now
        // without a package name.
        last_.current.clear();
        Redraw(last_, true);
        std::fputs("\n", out_);
        lineShown_ = false;
    }
    if (totals.interrupted || totals.aborted) {
        const size_t left = totals.stopped + totals.notStarted;
        std::fprintf(out_, "Stopped: %zu package%s not published.\n", left, left == 1 ? "" : "s");
    }
    std::string skipped =
        totals.notRead > 0 ? ", " + std::to_string(totals.notRead) + " not read" : std::string();
    if (upToDate)
        skipped += ", " + std::to_string(*upToDate) + " up to date";
    std::fprintf(out_, "%zu published, %zu failed%s in %s\n", totals.published, totals.failed,
                 skipped.c_str(), FormatDuration(totals.seconds).c_str());
    if (totals.failed > 0)
        std::fprintf(out_, "Failure logs are in %s\n", DisplayPath(logStore).c_str());
    // Only a count: the findings themselves are in the JSON report, by package and rule.
    if (totals.accessibilityFindings > 0)
        std::fprintf(out_, "%zu accessibility finding%s in %zu package%s\n",
                     totals.accessibilityFindings, totals.accessibilityFindings == 1 ? "" : "s",
                     totals.accessibilityPackages, totals.accessibilityPackages == 1 ? "" : "s");
    FlushOut();
}

void ConsoleReport::Redraw(const RunProgress& progress, bool force) {
    // Saved before the early return, so a skipped drawing still updates what Message and Finish
    // show.
    last_ = progress;
    const auto now = std::chrono::steady_clock::now();
    if (!force && lineShown_ && now - lastDraw_ < std::chrono::milliseconds(100))
        return;
    lastDraw_ = now;
    // Back to the line's start, the new text, and the old text's rest erased.
    std::fprintf(out_, "\r%s\x1b[K", ProgressLine(progress, columns_).c_str());
    FlushOut();
    lineShown_ = true;
}

void ConsoleReport::FlushOut() {
    // Only the first error is kept. EIO stands in when errno is 0, since a stored 0 means no
    // failure.
    if (std::fflush(out_) != 0 && outError_ == 0)
        outError_ = errno != 0 ? errno : EIO;
}

void ConsoleReport::ClearLine() {
    if (terminal_ && lineShown_) {
        std::fputs("\r\x1b[K", out_);
        FlushOut();
    }
}
