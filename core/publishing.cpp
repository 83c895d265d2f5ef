#include "core/publishing.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/app_paths.h"
#include "core/error_logs.h"
#include "core/platform.h"
#include "core/status_log_watch.h"

bool IsPackageFileName(const std::string& fileName) {
    return MatchesMask(fileName, kPackageMask);
}

PathKind KindOfPath(const std::string& path) {
    if (!IsAbsoluteFolder(path))
        return PathKind::NotAbsolute;
    if (DirectoryExists(path))
        return PathKind::Folder;
    if (FileExists(path))
        return IsPackageFileName(ExtractFileName(path)) ? PathKind::Package : PathKind::NotAPackage;
    return PathKind::Missing;
}

Intake SortOutPaths(const std::vector<std::string>& paths) {
    Intake intake;
    for (const std::string& path : paths) {
        std::string folderOfItem;
        switch (KindOfPath(path)) {
        case PathKind::Folder:
            folderOfItem = FolderPath(path).Str();
            intake.folders.push_back(folderOfItem);
            break;
        case PathKind::Package:
            intake.packages.push_back(path);
            folderOfItem = ExtractFilePath(path);
            break;
        default:
            ++intake.leftOut;
            continue;
        }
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

std::vector<std::string> PackagesInFolder(const FolderPath& folder, bool deep, ScanHost& host,
                                          ScanStatus* status) {
    TDupFileList found;
    if (deep)
        FindFilesDeep(folder, kPackageMask, found, host, status);
    else
        FindFiles(folder, kPackageMask, found, host);
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const TDupFile& f : found)
        paths.push_back(f.Folder + f.Name);
    return paths;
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
        break;
    }
    return "not started";
}

PackageVerdict PublishPackage(const CompilerTool& tool, const std::string& package,
                              const CompileOptions& options) {
    PackageVerdict verdict;
    try {
        PackageResult result = CompilePackage(tool, package, options);
        if (result.statusLogFound) {
            verdict.accessibility = std::move(result.accessibility);
            verdict.problems = std::move(result.problems);
        }
        if (result.failed) {
            verdict.outcome = PackageOutcome::Failed;
            verdict.status = result.failureLog.front();
            verdict.logName = std::move(result.logName);
            verdict.failureLog = std::move(result.failureLog);
        } else {
            verdict.outcome = PackageOutcome::Published;
            verdict.status = kStatusOk;
        }
    } catch (const std::exception& e) {
        verdict.outcome = PackageOutcome::Failed;
        verdict.error = e.what();
    }
    return verdict;
}

PackageVerdict TimedOutVerdict(const std::string& package, double seconds) {
    char buf[64];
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

Committed CommitVerdict(const std::string& logStore, const PackageVerdict& verdict) {
    Committed committed;
    if (!verdict.error.empty()) {
        committed.stop = true;
        committed.message = verdict.error;
        return committed;
    }
    if (verdict.outcome != PackageOutcome::Failed)
        return committed;
    try {
        committed.logFile = WriteErrorLog(logStore, verdict.logName, verdict.failureLog);
    } catch (const std::exception& e) {
        committed.stop = true;
        committed.message = e.what();
    }
    return committed;
}

RunEnd PublishSerially(SerialRunHost& host, CompilerTool tool, const std::string& logStore) {
    // One watch of the tool folder for the whole run: closing a watch waits for the kernel,
    // which would cost every package of a long queue that much.
    std::optional<StatusLogWatch> watch(std::in_place, tool.folder);
    CompileOptions options;
    options.waitHook = [&host](int pidfd) { host.WaitForCompiler(pidfd); };
    options.watch = &*watch;
    std::string package;
    while (host.NextPackage(package)) {
        if (host.CancelRequested())
            return RunEnd::Cancelled;
        // The tool folder is read afresh for every package; the compiler is looked up again
        // only when it has changed.
        if (const FolderPath folder(host.ToolFolder()); folder != tool.folder) {
            tool = LocateCompiler(folder);
            watch.emplace(tool.folder);
            options.watch = &*watch;
        }
        const auto began = std::chrono::steady_clock::now();
        const PackageVerdict verdict = PublishPackage(tool, package, options);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        const Committed committed = CommitVerdict(logStore, verdict);
        if (committed.stop) {
            host.RunStopped(committed.message);
            return RunEnd::Stopped;
        }
        host.PackageJudged(package, verdict,
                           committed.logFile.empty() ? "" : logStore + committed.logFile,
                           took.count());
        if (!committed.logFile.empty())
            host.PackageFailed(verdict.logName, committed.logFile);
        host.Pause();
        host.PackageDone(package);
    }
    return RunEnd::Normal;
}
