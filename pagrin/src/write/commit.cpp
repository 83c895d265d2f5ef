#include "write/commit.h"

#include "base/durable.h"
#include "base/pause.h"
#include "base/registry.h"

#include <cstdio>

namespace pagrin {

namespace {

constexpr const char* kStatusLog = "Pagrin.log";
constexpr const char* kDetailLog = "log.txt";

void tell(const std::string& text) {
    std::fprintf(stderr, "Pagrin.exe: %s\n", text.c_str());
}

// Pagrin.log and log.txt, written whole and fsynced under hidden names before
// anything is put in place, so that the commit itself is only renames.
class RunLogs {
public:
    explicit RunLogs(std::string folder) : folder_(std::move(folder)) {}

    // False when the status log could not be staged; the reason is in `why`.
    bool stage(const Report& report, std::string& why) {
        stageOne(detail_, kDetailLog, report.detailedLog());
        return stageOne(status_, kStatusLog, report.statusLog(), &why);
    }

    // The status log is the commit: once it is in place, the run's outcome is
    // told. When it cannot be placed, no earlier run's log may stay behind to
    // be taken for this run's.
    bool placeStatus(std::string& why) {
        if (status_.path().empty()) {
            why = "it could not be written";
        } else if (status_.commit(why, false)) {
            return true;
        }
        status_.discard();
        invalidateFile(path(kStatusLog));
        return false;
    }

    // After the status log: failures here are told, they change no outcome.
    void finish() {
        std::string why;
        if (detail_.path().empty()) {
            invalidateFile(path(kDetailLog));
        } else if (!detail_.commit(why, false)) {
            tell("cannot put " + path(kDetailLog) + " in place: " + why);
            detail_.discard();
            invalidateFile(path(kDetailLog));
        }
        if (!syncFolderOf(path(kStatusLog), why)) {
            tell(folder_ + ": " + why + "; the status log may not survive a power cut");
        }
    }

    std::string path(const char* name) const { return folder_ + "/" + name; }

private:
    bool stageOne(TempFile& file, const char* name, const std::string& text,
                  std::string* reason = nullptr) {
        std::string why;
        if (stageFile(file, path(name), text, why)) {
            return true;
        }
        tell("cannot write " + path(name) + ": " + why);
        if (reason) {
            *reason = why;
        }
        return false;
    }

    std::string folder_;
    TempFile status_;
    TempFile detail_;
};

// The logs of a run that puts no book in place.
int commitFailure(RunLogs& logs, const Report& report) {
    std::string why;
    const bool staged = logs.stage(report, why);
    if (!logs.placeStatus(why) && staged) {
        tell("cannot put " + logs.path(kStatusLog) + " in place: " + why);
    }
    logs.finish();
    return report.failed() ? static_cast<int>(report.status()) : static_cast<int>(Status::Write);
}

// The new book goes in place while the old one stays under a hidden name; the
// status log then commits the run. Until it is in place every failure puts
// the old book back and becomes the run's failure. Returns "" when the status
// log is in place, else why not.
std::string placeBookThenStatus(RunLogs& logs, BookWriter& book, Report& report) {
    const std::string& bookPath = book.outPath();
    std::string why;
    if (!logs.stage(report, why)) {
        return "the status log cannot be written: " + why + "; the book is not put in place";
    }
    pausePoint(kPausePlacing);
    KeptFile old;
    if (!old.keep(bookPath, why)) {
        return "cannot keep the old book while the new one replaces it: " + why;
    }
    if (!book.place(why)) {
        return "cannot move the finished book into place: " + why;
    }
    pausePoint(kPausePlaced);
    std::string failure;
    if (!syncFolderOf(bookPath, why)) {
        failure = "the book's folder: " + why;
    } else if (!logs.placeStatus(why)) {
        failure = "cannot put " + logs.path(kStatusLog) + " in place: " + why;
    } else {
        if (!old.release(why)) {
            tell("cannot remove the old book's hidden copy " + why + "; the next run removes it");
        }
        return "";
    }
    std::string undone;
    if (!old.restore(undone)) {
        tell(failure + "; the new book " + bookPath + " stays in place: " + undone);
        return failure + "; the new book stays in place: " + undone;
    }
    return failure + "; the new book is taken back, an older one stays as it was";
}

} // namespace

int commitRun(const std::string& toolFolder, Report& report, BookWriter* book) {
    // Killed runs leave their staged logs behind.
    removeLeftovers(toolFolder + "/" + kStatusLog);
    removeLeftovers(toolFolder + "/" + kDetailLog);
    RunLogs logs(toolFolder);
    if (!book) {
        return commitFailure(logs, report);
    }
    const std::string failure = placeBookThenStatus(logs, *book, report);
    if (failure.empty()) {
        logs.finish();
        return static_cast<int>(report.status());
    }
    report.add(rules::WriteFailed, book->outPath(), 0, failure);
    RunLogs again(toolFolder);
    return commitFailure(again, report);
}

} // namespace pagrin
