#include "cli/publish_command.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "cli/console_report.h"
#include "cli/json_report.h"
#include "cli/package_queue.h"
#include "cli/publish_options.h"
#include "cli/publish_run.h"
#include "cli/tool_folders.h"
#include "core/compiler.h"
#include "core/file_error.h"
#include "core/platform.h"
#include "core/settings.h"

#ifndef FOLVANE_VERSION
#define FOLVANE_VERSION "2.0"
#endif

namespace {

struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The settings file as the window reads it; a missing file gives the window's first-start
// values without writing one (the command changes no setting).
AppSettings SettingsOf(const AppPaths& paths) {
    try {
        return LoadAppSettings(SettingsSourceOf(paths));
    } catch (const EFileError& e) {
        throw SetupError(std::string("cannot read the settings: ") + e.what());
    }
}

std::string ToolFolderOf(const PublishOptions& o, const AppSettings& s) {
    std::string folder = s.toolFolder;
    if (!o.toolFolder.empty())
        folder = std::filesystem::absolute(o.toolFolder).lexically_normal().string();
    folder = IncludeTrailingSeparator(folder);
    if (!IsCompilerPresent(folder))
        throw SetupError(CompilerMissingLine(folder));
    return folder;
}

// The JSON file's folder is checked before any work, so a typo costs no run.
std::string JsonFileOf(const PublishOptions& o) {
    if (o.jsonFile.empty())
        return {};
    const auto path = std::filesystem::absolute(o.jsonFile).lexically_normal();
    if (!DirectoryExists(path.parent_path().string()))
        throw SetupError("no folder for the JSON file: " + o.jsonFile);
    if (DirectoryExists(path.string()))
        throw SetupError("the JSON file is a folder: " + o.jsonFile);
    return path.string();
}

int CoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

size_t TerminalColumns() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

std::vector<PackageRecord> RecordsOf(const std::vector<std::string>& queue,
                                     const std::vector<PackageReport>& reports) {
    std::vector<PackageRecord> records;
    records.reserve(queue.size());
    for (size_t i = 0; i < queue.size(); ++i) {
        const PackageReport& r = reports[i];
        records.push_back({queue[i], OutcomeWord(r.outcome), r.status, r.failureLog, r.seconds});
    }
    return records;
}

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
    std::string toolFolder;
    std::string jsonFile;
    std::vector<std::string> queue;
};

Plan MakePlan(const PublishOptions& o, const AppPaths& paths) {
    Plan plan;
    plan.options = o;
    const AppSettings settings = SettingsOf(paths);
    plan.toolFolder = ToolFolderOf(o, settings);
    plan.jsonFile = JsonFileOf(o);
    const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QueueResult queue = BuildQueue(o.paths, o.subfolders.value_or(settings.includeSubfolders));
    // The scanner moved the current folder; the compilers work where the command was called.
    if (home >= 0) {
        [[maybe_unused]] const int rc = fchdir(home);
        close(home);
    }
    if (!queue.error.empty())
        throw SetupError(queue.error);
    plan.queue = ShardOf(queue.packages, o.shardIndex, o.shardCount);
    return plan;
}

int Publish(const Plan& plan, const std::string& logFolder) {
    const int signalFd = TakeStopSignals();
    const int jobs = plan.options.jobs > 0 ? plan.options.jobs : CoreCount();
    const size_t workers = std::min(static_cast<size_t>(jobs), plan.queue.size());
    std::optional<PrivateToolFolders> folders;
    try {
        folders.emplace(plan.toolFolder, static_cast<int>(workers));
    } catch (const std::exception& e) {
        throw SetupError(e.what());
    }
    RunConfig config;
    config.queue = plan.queue;
    config.toolFolder = plan.toolFolder;
    for (size_t w = 0; w < workers; ++w)
        config.toolFolders.push_back(folders->Folder(static_cast<int>(w)));
    config.logStore = logFolder;
    config.timeoutSeconds = plan.options.timeoutSeconds;
    config.signalFd = signalFd;

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    ConsoleReport report(stdout, stderr, terminal, TerminalColumns());
    if (plan.queue.empty())
        std::fputs("No package files (\".opf\") to publish.\n", stdout);
    PublishRun run(config);
    const RunTotals totals = run.Run(report);
    folders.reset();
    report.Finish(totals, logFolder);
    int status = totals.failed > 0 || totals.aborted ? kExitFailed : kExitPublished;
    if (!plan.jsonFile.empty()) {
        try {
            WriteJsonReport(plan.jsonFile, RecordsOf(plan.queue, run.Reports()));
        } catch (const EFileError& e) {
            std::fprintf(stderr, "folvane-publish: %s\n", e.what());
            status = kExitFailed;
        }
    }
    if (signalFd >= 0)
        close(signalFd);
    return totals.interrupted ? kExitInterrupted : status;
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
    try {
        const Plan plan = MakePlan(parsed.options, paths);
        if (plan.options.dryRun) {
            for (const std::string& p : plan.queue)
                std::printf("%s\n", DisplayPath(p).c_str());
            return kExitPublished;
        }
        return Publish(plan, paths.logFolder);
    } catch (const SetupError& e) {
        std::fprintf(stderr, "folvane-publish: %s\n", e.what());
        return kExitSetup;
    }
}
