/*
 * Decides what a given path means to the queue, how a compile is judged, and how a run goes from
 * package to package. PublishSerially ties the run together: it takes a package from its host, has
 * PublishPackage turn the compile into a verdict, and lets CommitVerdict store a failure's log
 * before the host hears of it. File errors met while compiling or saving a log travel as text in
 * the verdict or the Committed, where they end the run. RunLogNames stands outside that loop; a
 * caller that needs distinct log names keeps one for the length of a run.
 */
#include "core/publishing.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <sys/stat.h>

#include "core/app_paths.h"
#include "core/error_logs.h"
#include "core/file_error.h"
#include "core/platform.h"
#include "core/status_log_watch.h"

bool IsPackageFileName(const std::string& fileName) {
    return MatchesMask(fileName, kPackageMask);
}

// `error` is written only when stat fails, so the caller sets it to 0 beforehand.
PathKind KindOfPath(const std::string& path, int* error) {
    if (!IsAbsoluteFolder(path))
        return PathKind::NotAbsolute;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (error)
            *error = errno;
        // These three mean that nothing is there, ELOOP being a link that runs in circles. Other
        // errors, such as EACCES on a parent folder, leave open whether something is.
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? PathKind::Missing
                                                                     : PathKind::Unreadable;
    }
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    // The name counts only for regular files: a folder called "x.opf" has already been taken as a
    // folder.
    if (S_ISREG(st.st_mode))
        return IsPackageFileName(ExtractFileName(path)) ? PathKind::Package : PathKind::NotAPackage;
    // What remains exists but is neither file nor folder, such as a fifo, socket or device.
    return PathKind::Missing;
}

namespace {

// Collects what a scan could not read, and passes everything else on to the caller's host.
class UnreadCollector : public ScanHost {
public:
    // Keeps a reference, so `next` must outlive the collector.
    explicit UnreadCollector(ScanHost& next) : next_(next) {}
    void ShowMessage(const std::string& text) override { next_.ShowMessage(text); }
    void ProcessMessages() override { next_.ProcessMessages(); }
    void NotRead(const std::string& path, int error) override {
        // The text is copied at once, since a later strerror call may overwrite its buffer.
        notRead.push_back({path, std::strerror(error)});
        next_.NotRead(path, error);
    }
    std::vector<UnreadPath> notRead;

private:
    ScanHost& next_;
};

// Why a command line's path is not usable, naming it as it was given.
std::string RefusalOf(PathKind kind, const std::string& given) {
    if (kind == PathKind::NotAPackage)
        return "not a package file (.opf): " + given;
    return "no such file or folder: " + given;
}

} // namespace

// A refusal returns at once with whatever was gathered before it still in the lists, so the caller
// must look at `refused` before using them.
Intake SortOutPaths(const std::vector<std::string>& paths, IntakePolicy policy) {
    Intake intake;
    for (const std::string& given : paths) {
        // The scanner moves the current folder, so a command line's paths are made whole as
        // they come in, before any scan.
        const std::string path = policy == IntakePolicy::Refuse ? WholePath(given) : given;
        int error = 0;
        const PathKind kind = KindOfPath(path, &error);
        std::string folderOfItem;
        switch (kind) {
        case PathKind::Folder:
            // Both lists get the same text with its separator: "/a/b" is stored as "/a/b/".
            folderOfItem = FolderPath(path).Str();
            intake.folders.push_back(folderOfItem);
            intake.items.push_back({kind, folderOfItem});
            break;
        case PathKind::Package:
            intake.packages.push_back(path);
            intake.items.push_back({kind, path});
            folderOfItem = ExtractFilePath(path);
            break;
        case PathKind::Unreadable:
            // A command line goes on after such a path, since the path may well be right; it is
            // recorded with the reason instead of refusing the rest.
            if (policy == IntakePolicy::Refuse) {
                intake.notRead.push_back({path, std::strerror(error)});
                continue;
            }
            ++intake.leftOut;
            continue;
        default:
            // Reached for NotAbsolute, Missing and NotAPackage.
            if (policy == IntakePolicy::Refuse) {
                intake.refused = RefusalOf(kind, given);
                return intake;
            }
            ++intake.leftOut;
            continue;
        }
        // Only usable items get here, the other cases having continued or returned. "/b/x.opf" as
        // the first one gives "/b/".
        if (intake.firstFolder.empty())
            intake.firstFolder = folderOfItem;
    }
    return intake;
}

std::string LeftOutNote(int leftOut) {
    if (leftOut <= 0)
        return {};
    if (leftOut == 1)
        return "1 dropped item ignored: not a package file or folder.";
    return std::to_string(leftOut) + " dropped items ignored: not package files or folders.";
}

std::string NotReadNote(size_t notRead) {
    if (notRead == 0)
        return {};
    if (notRead == 1)
        return "1 folder or package could not be read.";
    return std::to_string(notRead) + " folders or packages could not be read.";
}

FolderScan PackagesInFolder(const FolderPath& folder, bool deep, ScanHost& host,
                            ScanStatus* status) {
    // Stands between the scan and the host, so the host still gets its messages and events while
    // the unreadable paths are collected for the result.
    UnreadCollector collector(host);
    TDupFileList found;
    if (deep)
        FindFilesDeep(folder, kPackageMask, found, collector, status);
    else
        FindFiles(folder, kPackageMask, found, collector);
    FolderScan scan;
    scan.packages.reserve(found.size());
    // `Folder` already ends with a separator, so plain joining gives the full path.
    for (const TDupFile& f : found)
        scan.packages.push_back(f.Folder + f.Name);
    scan.notRead = std::move(collector.notRead);
    return scan;
}

const char* OutcomeWord(PackageOutcome outcome) {
    switch (outcome) {
    case PackageOutcome::Published:
        return "published";
    case PackageOutcome::Failed:
        return "failed";
    case PackageOutcome::Stopped:
        return "stopped";
    case PackageOutcome::NotStarted:
        // Leaves the switch for the return below, which also serves a value outside the enum.
        break;
    }
    return "not started";
}

PackageVerdict PublishPackage(const CompilerTool& tool, const std::string& package,
                              const CompileOptions& options) {
    PackageVerdict verdict;
    try {
        PackageResult result = CompilePackage(tool, package, options);
        verdict.errorOutput = std::move(result.errorOutput);
        // Without a status log both stay nullopt, which differs from an empty list: a log that had
        // no such lines.
        if (result.statusLogFound) {
            verdict.accessibility = std::move(result.accessibility);
            verdict.problems = std::move(result.problems);
        }
        if (result.failed) {
            verdict.outcome = PackageOutcome::Failed;
            // The first line of the log becomes the status, so a failed result must have at least
            // one. It is copied before the move below empties the log.
            verdict.status = result.failureLog.front();
            verdict.logName = std::move(result.logName);
            verdict.failureLog = std::move(result.failureLog);
        } else {
            verdict.outcome = PackageOutcome::Published;
            verdict.status = kStatusOk;
        }
    } catch (const EFileError& e) {
        // A non-empty `error` is what makes CommitVerdict stop the run. This type brings the
        // system's reason separately; the handler below uses the one text for both fields.
        verdict.outcome = PackageOutcome::Failed;
        verdict.error = e.what();
        verdict.errorWithCause = e.WithCause();
    } catch (const std::exception& e) {
        verdict.outcome = PackageOutcome::Failed;
        verdict.error = e.what();
        verdict.errorWithCause = e.what();
    }
    return verdict;
}

PackageVerdict TimedOutVerdict(const std::string& package, double seconds) {
    char buf[64];
    // "%g" drops needless zeros: 90 prints as "90" and 1.5 as "1.5".
    std::snprintf(buf, sizeof buf, "%g", seconds);
    PackageVerdict verdict;
    verdict.outcome = PackageOutcome::Failed;
    verdict.status = kStatusTimeout;
    verdict.logName = LogNameOf(package);
    verdict.failureLog = {kStatusTimeout,
                          std::string("The compiler was ended because it ran longer than the ") +
                              buf + " seconds allowed for one package."};
    return verdict;
}

PackageVerdict VerdictOnEnd(PackageVerdict verdict, CompileEnd end, const std::string& package,
                            double timeoutSeconds) {
    // A status log that could not be read is an error of the run, whatever ended the compile.
    const bool published = verdict.error.empty() && verdict.outcome == PackageOutcome::Published;
    // A compile may finish its work just as the time runs out or the user stops it; its published
    // package then still counts.
    if (end == CompileEnd::Ran || published)
        return verdict;
    if (end == CompileEnd::TimedOut)
        return TimedOutVerdict(package, timeoutSeconds);
    // A fresh verdict, so that the status and log lines of the interrupted compile are not taken
    // for a failure.
    PackageVerdict stopped;
    stopped.outcome = PackageOutcome::Stopped;
    return stopped;
}

// Tests the same folded form, extension included, that Claim stores; the two must stay alike.
bool RunLogNames::Free(const std::string& name) const {
    return !taken_.contains(FoldAZ(name + kErrorLogExt));
}

// With "content" and "content (b)" given out, another "/x/b/content.opf" tries "content", then
// "content (b)", and gets "content (b 2)". Only names claimed here count; the store is not looked
// at.
std::string RunLogNames::Claim(const std::string& logName, const std::string& package) {
    std::string parent = ExtractFilePath(package);
    // Without its separator "/x/b/" yields the folder name "b". For a package in the root nothing
    // is left, and the numbered form is used.
    if (!parent.empty())
        parent.pop_back();
    std::string folder = ExtractFileName(parent);
    // A file name holds at most 255 bytes: a folder name too long to add is left out.
    constexpr size_t kRoom = 255 - sizeof " ( 999999).err";
    // The literal takes 15 bytes with its terminating zero, so kRoom is 240: a log name of 200
    // bytes and a folder name of 41 do not fit together.
    if (logName.size() + folder.size() > kRoom)
        folder.clear();
    std::string name = logName;
    for (int n = 1; !Free(name); ++n) {
        // "content (b)", "content (b 2)"; "content (2)" where no folder name can be added.
        std::string added = folder;
        // The plain name counts as the first, so numbering starts at 2.
        if (folder.empty())
            added = std::to_string(n + 1);
        else if (n > 1)
            added += " " + std::to_string(n);
        // Built anew from `logName` in each turn; otherwise the additions would pile up as
        // "content (b) (b 2)".
        name = logName;
        name += " (";
        name += added;
        name += ")";
    }
    taken_.insert(FoldAZ(name + kErrorLogExt));
    return name;
}

Committed CommitVerdict(const std::string& logStore, const PackageVerdict& verdict) {
    Committed committed;
    // Comes before the outcome test because PublishPackage marks such a verdict as Failed too,
    // though it has no log lines to save.
    if (!verdict.error.empty()) {
        committed.stop = true;
        committed.message = verdict.error;
        committed.messageWithCause =
            verdict.errorWithCause.empty() ? verdict.error : verdict.errorWithCause;
        return committed;
    }
    if (verdict.outcome != PackageOutcome::Failed)
        return committed;
    const FolderPath store(logStore);
    const std::string fileName = ErrorLogFileName(store, verdict.logName);
    try {
        SaveLines(store + fileName, verdict.failureLog);
        // Set only once SaveLines has returned. When saving fails it stays empty and `stop` is
        // set, so no caller lists a log that was not written.
        committed.logFile = fileName;
    } catch (const EFileNotDurable& e) {
        // The log is there to be read and listed; only its survival of a power cut is in doubt.
        committed.logFile = fileName;
        committed.notDurable = e.what();
        committed.notDurableWithCause = e.WithCause();
    } catch (const EFileError& e) {
        committed.stop = true;
        committed.message = e.what();
        committed.messageWithCause = e.WithCause();
    } catch (const std::exception& e) {
        committed.stop = true;
        committed.message = e.what();
        committed.messageWithCause = e.what();
    }
    return committed;
}

// `tool` is taken by value because the loop replaces it when the tool folder changes.
RunEnd PublishSerially(SerialRunHost& host, CompilerTool tool, const std::string& logStore) {
    // One watch of the tool folder for the whole run: closing a watch waits for the kernel,
    // which would cost every package of a long queue that much.
    std::optional<StatusLogWatch> watch(std::in_place, tool.folder.Str());
    CompileOptions options;
    // Called while PublishPackage runs, so the host must outlive the run.
    options.waitHook = [&host](int pidfd) { host.WaitForCompiler(pidfd); };
    options.watch = &*watch;
    std::string package;
    while (host.NextPackage(package)) {
        // Asked after a package was fetched but before it is begun, so that package stays queued.
        // With an empty queue the run ends as Normal even if a cancel was asked for.
        if (host.CancelRequested())
            return RunEnd::Cancelled;
        // The tool folder is read afresh for every package; the compiler is looked up again
        // only when it has changed.
        if (const FolderPath folder(host.ToolFolder()); folder != tool.folder) {
            tool = LocateCompiler(folder);
            // Destroys the old watch before building the new one, so `options.watch` is set again
            // before the next compile uses it.
            watch.emplace(tool.folder.Str());
            options.watch = &*watch;
        }
        // The steady clock ignores changes to the system time. Only the compile is measured, not
        // the saving of the log or the pause.
        const auto began = std::chrono::steady_clock::now();
        const PackageVerdict verdict = PublishPackage(tool, package, options);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        // Must come before the host calls below, which hand out the log's path and name.
        const Committed committed = CommitVerdict(logStore, verdict);
        // Returning here skips PackageDone, which is why the package stays in the queue.
        if (committed.stop) {
            host.RunStopped(committed.message);
            return RunEnd::Stopped;
        }
        if (!committed.notDurable.empty())
            host.LogNotDurable(committed.notDurable);
        // The path is joined without adding a separator, so `logStore` must end with one.
        host.PackageJudged(package, verdict,
                           committed.logFile.empty() ? "" : logStore + committed.logFile,
                           took.count());
        // Called only with a log that was kept; a package without one is reported through
        // PackageJudged alone.
        if (!committed.logFile.empty())
            host.PackageFailed(verdict.logName, committed.logFile);
        host.Pause();
        // Last in the turn: NextPackage gives the first of the queue, so the next turn depends on
        // the host removing this package here.
        host.PackageDone(package);
    }
    return RunEnd::Normal;
}
