#include "cli/publish_command.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "cli/console_report.h"
#include "core/json_report.h"
#include "cli/package_queue.h"
#include "cli/publish_options.h"
#include "cli/publish_run.h"
#include "cli/report_merge.h"
#include "cli/tool_folders.h"
#include "core/change_record.h"
#include "core/compiler.h"
#include "core/file_error.h"
#include "core/html_report.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text_lines.h"

#ifndef FOLVANE_VERSION
#define FOLVANE_VERSION "2.0"
#endif

namespace {

constexpr const char* kOutcomeUpToDate = "up to date";
constexpr const char* kOutcomeNotRead = "not read";
// Beside the failure logs for a writable program folder, else in the user's state folder.
constexpr const char* kChangeRecordFolder = "changed/";

struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The settings file as the window reads it; a missing file gives the window's first-start
// values without writing one (the command changes no setting).
AppSettings SettingsOf(const AppPaths& paths) {
    try {
        return LoadAppSettings(SettingsSourceOf(paths));
    } catch (const EFileError& e) {
        throw SetupError("cannot read the settings: " + e.WithCause());
    }
}

// The tool folder and its compiler, looked up once for the whole run: the change records,
// the workers' folders and their compilers all follow from it.
CompilerTool ToolOf(const PublishOptions& o, const AppSettings& s) {
    CompilerTool tool = LocateCompiler(
        FolderPath(o.toolFolder.empty()
                       ? s.toolFolder
                       : std::filesystem::absolute(o.toolFolder).lexically_normal().string()));
    // A folder that could not be read may hold the compiler all the same.
    if (tool.compiler.empty() && tool.folderError != 0)
        throw SetupError("cannot read the tool folder " + tool.folder.Str() + ": " +
                         std::strerror(tool.folderError));
    if (tool.compiler.empty())
        throw SetupError(CompilerMissingLine(tool.folder.Str()));
    return tool;
}

// A report file's folder is checked before any work, so a typo costs no run. The path is
// made whole, as the page's links are made relative to its folder.
std::string ReportFileOf(const std::string& file, const char* kind) {
    if (file.empty())
        return {};
    const auto path = std::filesystem::absolute(file).lexically_normal();
    if (!DirectoryExists(path.parent_path().string()))
        throw SetupError(std::string("no folder for the ") + kind + " file: " + file);
    if (DirectoryExists(path.string()))
        throw SetupError(std::string("the ") + kind + " file is a folder: " + file);
    return path.string();
}

// The compiler's rules for the page: those of the tool folder's compiler, else the bundled one's.
RuleCatalog RulesFor(const FolderPath& toolFolder, const AppPaths& paths) {
    return LoadRuleCatalog({toolFolder.Str() + kRulesFileName,
                            FolderPath(paths.programFolder).Str() + kRulesFileName});
}

// A name that --merge-reports writes as the page rather than as JSON.
bool IsPageName(const std::string& file) {
    std::string lower;
    for (char c : file)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.ends_with(".html") || lower.ends_with(".htm");
}

int CoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// Where the standard output goes, as the kernel names it: a file's path, or "pipe:[...]".
std::string OutputName() {
    char name[4096];
    const ssize_t n = readlink("/proc/self/fd/1", name, sizeof name - 1);
    return n > 0 ? std::string(name, static_cast<size_t>(n)) : "the standard output";
}

size_t TerminalColumns() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

// Keeps the change records as packages finish, and passes everything on to the console.
class RecordKeeper : public RunObserver {
public:
    RecordKeeper(RunObserver& next, const ChangeRecords& records,
                 const std::vector<std::string>& queue, const std::vector<InputSnapshot>& inputs)
        : next_(next), records_(records), inputs_(inputs) {
        for (size_t i = 0; i < queue.size(); ++i)
            index_.emplace(queue[i], i);
    }
    void PackageDone(const std::string& path, const PackageReport& report,
                     const RunProgress& progress) override {
        if (const auto at = index_.find(path); at != index_.end()) {
            if (report.outcome == PackageOutcome::Published)
                records_.Remember(path, inputs_[at->second]);
            else
                records_.Forget(path);
        }
        next_.PackageDone(path, report, progress);
    }
    void Tick(const RunProgress& progress) override { next_.Tick(progress); }
    void Message(const std::string& text) override { next_.Message(text); }

private:
    RunObserver& next_;
    const ChangeRecords& records_;
    const std::vector<InputSnapshot>& inputs_;
    std::unordered_map<std::string, size_t> index_;
};

// Ctrl+C and TERM are taken as messages by the run, from a blocked mask that every worker
// thread inherits; the compilers start with the default handling again.
int TakeStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A reader that went away (| head) must not cost the JSON file or the temporary folder.
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

struct Plan {
    PublishOptions options;
    CompilerTool tool;
    std::string jsonFile;
    std::string htmlFile;
    std::vector<std::string> slice;    // the shard's packages, in queue order
    std::vector<UnreadPath> notRead;   // what the shard's scans could not read
    std::vector<bool> upToDate;        // per package of the slice, with --changed
    std::vector<std::string> queue;    // what is compiled: the slice less the up to date
    std::vector<InputSnapshot> inputs; // per package of `queue`, taken before the run
};

// Every package's inputs are taken before the run starts, so that a change made while the
// run goes on shows at the next run. With --changed, the up-to-date packages leave the queue.
void SortOutUpToDate(Plan& plan, const ChangeRecords& records) {
    const std::string compiler = CompilerIdentity(plan.tool);
    plan.upToDate.assign(plan.slice.size(), false);
    for (size_t i = 0; i < plan.slice.size(); ++i) {
        InputSnapshot snap = SnapshotInputs(plan.slice[i], compiler);
        if (plan.options.changed && records.UpToDate(plan.slice[i], snap)) {
            plan.upToDate[i] = true;
            continue;
        }
        plan.queue.push_back(plan.slice[i]);
        plan.inputs.push_back(std::move(snap));
    }
}

Plan MakePlan(const PublishOptions& o, const AppPaths& paths) {
    Plan plan;
    plan.options = o;
    const AppSettings settings = SettingsOf(paths);
    plan.tool = ToolOf(o, settings);
    plan.jsonFile = ReportFileOf(o.jsonFile, "JSON");
    plan.htmlFile = ReportFileOf(o.htmlFile, "HTML");
    const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QueueResult queue = BuildQueue(o.paths, o.subfolders.value_or(settings.includeSubfolders));
    // The scanner moved the current folder; the compilers work where the command was called.
    if (home >= 0) {
        [[maybe_unused]] const int rc = fchdir(home);
        close(home);
    }
    if (!queue.error.empty())
        throw SetupError(queue.error);
    plan.slice = ShardOf(queue, o.shardIndex, o.shardCount);
    plan.notRead = NotReadOfShard(queue, o.shardIndex, o.shardCount);
    return plan;
}

// The report: every package of the slice in queue order, the up to date ones among them.
RunReport ReportOf(const Plan& plan, const std::vector<PackageReport>& reports) {
    RunReport report;
    report.shardIndex = plan.options.shardIndex;
    report.shardCount = plan.options.shardCount;
    report.records.reserve(plan.slice.size());
    size_t next = 0;
    for (size_t i = 0; i < plan.slice.size(); ++i) {
        if (plan.upToDate[i]) {
            report.records.push_back({plan.slice[i], kOutcomeUpToDate, "", "", 0});
            continue;
        }
        const PackageReport r = next < reports.size() ? reports[next] : PackageReport{};
        ++next;
        report.records.push_back({plan.slice[i], OutcomeWord(r.outcome), r.status, r.failureLog,
                                  r.seconds, r.accessibility, r.problems});
    }
    for (const UnreadPath& u : plan.notRead)
        report.records.push_back(
            {u.path, kOutcomeNotRead, "", "", 0, std::nullopt, std::nullopt, u.reason});
    return report;
}

// The report is marked running before any work, so that a killed run never leaves the last
// finished report looking like its own.
void WriteReport(const std::string& file, const RunReport& report) {
    if (!file.empty())
        WriteJsonReport(file, report);
}

// A report or page in place whose folder could not be synced is said on stderr, and the run
// goes on as if it had been.
void SayNotDurable(const EFileNotDurable& e) {
    std::fprintf(stderr, "folvane-publish: %s\n", e.WithCause().c_str());
}

// Writes a report or page; one in place whose folder could not be synced costs only the line.
template <typename Write> void WriteOutput(Write write) {
    try {
        write();
    } catch (const EFileNotDurable& e) {
        SayNotDurable(e);
    }
}

// The last report of a run that ended, for whatever reason. One that cannot be written is
// said on stderr with its cause, since the file still holds the report of the run's start.
bool WriteFinalReport(const std::string& file, const RunReport& report) {
    try {
        WriteOutput([&] { WriteReport(file, report); });
        return true;
    } catch (const EFileError& e) {
        std::fprintf(stderr,
                     "folvane-publish: the report %s still says \"running\": it could not be "
                     "written at the end: %s\n",
                     file.c_str(), e.WithCause().c_str());
        return false;
    }
}

int Publish(Plan& plan, const AppPaths& paths) {
    const std::string& logFolder = paths.logFolder;
    const auto start = std::chrono::steady_clock::now();
    const std::string started = ReportTimeNow();
    const ChangeRecords records(paths.stateFolder + kChangeRecordFolder);
    SortOutUpToDate(plan, records);
    RunReport report = ReportOf(plan, {});
    report.started = started;
    try {
        WriteOutput([&] { WriteReport(plan.jsonFile, report); });
    } catch (const EFileError& e) {
        throw SetupError(e.WithCause());
    }
    const int signalFd = TakeStopSignals();
    const int jobs = plan.options.jobs > 0 ? plan.options.jobs : CoreCount();
    const size_t workers = std::min(static_cast<size_t>(jobs), plan.queue.size());
    std::optional<PrivateToolFolders> folders;
    try {
        folders.emplace(plan.tool, static_cast<int>(workers));
    } catch (const std::exception& e) {
        // The report said "running": it ends as stopped, with the reason.
        report.state = "stopped";
        report.reason = e.what();
        report.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        WriteFinalReport(plan.jsonFile, report);
        throw SetupError(e.what());
    }
    RunConfig config;
    config.queue = plan.queue;
    config.toolFolder = plan.tool.folder.Str();
    for (size_t w = 0; w < workers; ++w)
        config.tools.push_back(folders->Tool(static_cast<int>(w)));
    config.logStore = logFolder;
    config.timeoutSeconds = plan.options.timeoutSeconds;
    config.signalFd = signalFd;

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    ConsoleReport console(stdout, stderr, terminal, TerminalColumns());
    if (plan.slice.empty())
        std::fputs("No package files (\".opf\") to publish.\n", stdout);
    const size_t upToDate = plan.slice.size() - plan.queue.size();
    for (size_t i = 0; i < plan.slice.size() && !terminal; ++i)
        if (plan.upToDate[i])
            std::printf("%s %s\n", kOutcomeUpToDate, DisplayPath(plan.slice[i]).c_str());
    for (const UnreadPath& u : plan.notRead)
        console.Message(NotReadLine(u));
    PublishRun run(config);
    RecordKeeper keeper(console, records, plan.queue, plan.inputs);
    RunTotals totals = run.Run(keeper);
    totals.notRead = plan.notRead.size();
    folders.reset();
    for (size_t i = 0; i < plan.queue.size(); ++i)
        if (run.Reports()[i].outcome == PackageOutcome::NotStarted)
            console.NotStarted(plan.queue[i]);
    console.Finish(totals, logFolder,
                   plan.options.changed ? std::optional<size_t>(upToDate) : std::nullopt);
    // A book left out because it could not be read is a failure of the run like any other.
    int status =
        totals.failed > 0 || totals.notRead > 0 || totals.aborted ? kExitFailed : kExitPublished;
    // Lines of the output that were lost leave its reader short of packages: not a success.
    if (const int lost = console.OutputError(); lost != 0) {
        std::fprintf(stderr, "folvane-publish: cannot write the run's output to %s: %s\n",
                     OutputName().c_str(), std::strerror(lost));
        status = kExitFailed;
    }
    report = ReportOf(plan, run.Reports());
    report.started = started;
    report.state = totals.interrupted || totals.aborted ? "stopped" : "finished";
    report.reason = totals.interrupted ? "interrupted" : totals.abortReason;
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WriteFinalReport(plan.jsonFile, report))
        status = kExitFailed;
    try {
        if (!plan.htmlFile.empty())
            WriteOutput([&] {
                WriteHtmlReport(plan.htmlFile, ReportToJson(report),
                                RulesFor(plan.tool.folder, paths));
            });
    } catch (const EFileError& e) {
        std::fprintf(stderr, "folvane-publish: %s\n", e.WithCause().c_str());
        status = kExitFailed;
    }
    if (signalFd >= 0)
        close(signalFd);
    return totals.interrupted ? kExitInterrupted : status;
}

// --merge-reports: 0 when every report finished and every package was published or up to
// date, 1 when not, 2 when a report cannot be read or the merged one cannot be written.
int MergeCommand(const PublishOptions& o, const AppPaths& paths) {
    std::vector<ReportInput> inputs;
    for (const std::string& file : o.paths) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "folvane-publish: cannot read the report %s\n", file.c_str());
            return kExitSetup;
        }
        inputs.push_back({file, std::string(std::istreambuf_iterator<char>(in), {})});
    }
    const MergedReport merged = MergeReports(inputs);
    if (!merged.error.empty()) {
        std::fprintf(stderr, "folvane-publish: %s\n", merged.error.c_str());
        return kExitSetup;
    }
    try {
        // OUT.html is the page alone; --html adds the page to a merged JSON report.
        std::string htmlFile = ReportFileOf(o.htmlFile, "HTML");
        if (IsPageName(o.mergeReports))
            htmlFile = ReportFileOf(o.mergeReports, "HTML");
        else
            WriteOutput([&] { SaveBytes(o.mergeReports, WriteJsonDocument(merged.document)); });
        if (!htmlFile.empty()) {
            const RuleCatalog rules = RulesFor(
                FolderPath(o.toolFolder.empty() ? SettingsOf(paths).toolFolder : o.toolFolder),
                paths);
            WriteOutput([&] { WriteHtmlReport(htmlFile, merged.document, rules); });
        }
    } catch (const SetupError& e) {
        std::fprintf(stderr, "folvane-publish: %s\n", e.what());
        return kExitSetup;
    } catch (const EFileError& e) {
        std::fprintf(stderr, "folvane-publish: %s\n", e.WithCause().c_str());
        return kExitSetup;
    }
    std::printf("%s\n", merged.summaryLine.c_str());
    return merged.allFinished && merged.allPublished ? kExitPublished : kExitFailed;
}

} // namespace

int RunPublishCommand(const std::vector<std::string>& args, const AppPaths& paths) {
    const ParsedOptions parsed = ParsePublishOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "folvane-publish: %s\n", parsed.error.c_str());
        return kExitSetup;
    }
    if (parsed.options.help) {
        std::fputs(PublishUsage().c_str(), stdout);
        return kExitPublished;
    }
    if (parsed.options.version) {
        std::fputs("folvane-publish " FOLVANE_VERSION "\n", stdout);
        return kExitPublished;
    }
    if (!parsed.options.mergeReports.empty())
        return MergeCommand(parsed.options, paths);
    try {
        Plan plan = MakePlan(parsed.options, paths);
        if (plan.options.dryRun) {
            for (const std::string& p : plan.slice)
                std::printf("%s\n", DisplayPath(p).c_str());
            for (const UnreadPath& u : plan.notRead)
                std::fprintf(stderr, "folvane-publish: %s\n", NotReadLine(u).c_str());
            return plan.notRead.empty() ? kExitPublished : kExitFailed;
        }
        return Publish(plan, paths);
    } catch (const SetupError& e) {
        std::fprintf(stderr, "folvane-publish: %s\n", e.what());
        return kExitSetup;
    }
}
