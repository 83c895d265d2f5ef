/*
 * Finds the compiler in a tool folder, runs it on a package and turns the status log it leaves
 * there into a PackageResult. The CompilePackage overloads lead to the one taking a CompilerTool,
 * which compares the log before and after the run to decide whether it belongs to this package.
 * The log's first line carries the verdict, and the later lines are parsed for problems. The log
 * has a fixed name inside the tool folder, so a compile needs that folder to itself while it runs.
 */
#include "core/compiler.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/command_line.h"
#include "core/file_error.h"
#include "core/misc_funcs.h"
#include "core/platform.h"
#include "core/status_log_watch.h"
#include "core/text_pos.h"

std::optional<std::string> FindCompiler(const FolderPath& toolFolder, int* error) {
    auto found = FindFileNoCase(toolFolder, "pagrin.exe", error);
    if (!found)
        return std::nullopt;
    // The path keeps the spelling found on disk, which a case-sensitive file system needs to open
    // it.
    return toolFolder + *found;
}

bool IsCompilerPresent(const FolderPath& toolFolder) {
    return FindCompiler(toolFolder).has_value();
}

// When nothing is found, `compiler` stays empty; CompilePackage tests for that before it starts
// anything.
CompilerTool LocateCompiler(const FolderPath& toolFolder) {
    CompilerTool tool;
    tool.folder = toolFolder;
    if (auto found = FindCompiler(tool.folder, &tool.folderError))
        tool.compiler = std::move(*found);
    return tool;
}

std::string CompilerMissingMessage(const std::string& toolFolder) {
    return "Pagrin could not be found in the folder:\r\n\r\n" + toolFolder +
           "\r\n\r\nPlease set the correct path to Pagrin in the\r\nApplication > Options menu "
           "screen.";
}

std::string CompilerMissingLine(const std::string& toolFolder) {
    return "Pagrin could not be found in the folder: " + toolFolder;
}

// CompilePackage runs this list and CompilerCommandLine quotes the same one, so the text form
// cannot drift from the real call.
std::vector<std::string> CompilerArguments(const std::string& compilerPath,
                                           const std::string& packagePath) {
    return {compilerPath, packagePath};
}

std::string CompilerCommandLine(const std::string& compilerPath, const std::string& packagePath) {
    return BuildCommandLine(CompilerArguments(compilerPath, packagePath));
}

std::string LogNameOf(const std::string& packagePath) {
    std::string name = ExtractFileName(packagePath);
    // The position counts from 1, with 0 for no match, hence the `pos - 1`. In "novel.opf" the
    // match is at 6, and erasing four characters from index 5 leaves "novel".
    const int pos = TextPos(".opf", name, 1, 0);
    if (pos > 0)
        name.erase(static_cast<size_t>(pos - 1), 4);
    return name;
}

// The emptiness test must come first, as front() on an empty log is undefined.
bool IsPublished(const TextLines& statusLog) {
    return !statusLog.empty() && statusLog.front() == kStatusOk;
}

namespace {

bool IsRuleId(std::string_view id) {
    if (id.empty())
        return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

// "(123)" at the end of `head`, as the line number; 0 when there is none.
int TrailingLineNumber(std::string_view head, size_t& open) {
    // `open` is set even when the result is 0, so callers may use it only with a positive line
    // number.
    open = head.rfind('(');
    if (!head.ends_with(')') || open == std::string_view::npos)
        return 0;
    // For "ch1.xhtml(12)" the bracket is at 9 and the size is 13, so two characters from index 10
    // are taken: "12".
    const std::string_view digits = head.substr(open + 1, head.size() - open - 2);
    // Nine digits reach at most 999999999, which fits a 32-bit int; a tenth could overflow it.
    if (digits.empty() || digits.size() > 9)
        return 0;
    int line = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        line = line * 10 + (c - '0');
    }
    return line;
}

} // namespace

std::optional<ProblemLine> ParseProblemLine(std::string_view text) {
    // The severity follows the first ": " that opens a rule, so a file name holding ": "
    // still parses.
    for (size_t at = text.find(": "); at != std::string_view::npos; at = text.find(": ", at + 1)) {
        std::string_view rest = text.substr(at + 2);
        std::string_view severity;
        for (const std::string_view s : {"error", "warning"})
            if (rest.starts_with(s) && rest.substr(s.size()).starts_with(" ["))
                severity = s;
        if (severity.empty())
            continue;
        // Drops the severity and the " [" after it, so `rest` begins with the rule.
        rest.remove_prefix(severity.size() + 2);
        const size_t close = rest.find("]: ");
        if (close == std::string_view::npos || !IsRuleId(rest.substr(0, close)))
            continue;
        ProblemLine problem;
        const std::string_view head = text.substr(0, at);
        size_t open = 0;
        problem.line = TrailingLineNumber(head, open);
        problem.file = problem.line > 0 ? head.substr(0, open) : head;
        problem.severity = severity;
        problem.rule = rest.substr(0, close);
        problem.message = rest.substr(close + 3);
        return problem;
    }
    return std::nullopt;
}

std::vector<ProblemLine> ProblemLines(const TextLines& statusLog) {
    std::vector<ProblemLine> problems;
    for (size_t i = 1; i < statusLog.size(); ++i)
        if (auto problem = ParseProblemLine(statusLog[i]))
            problems.push_back(std::move(*problem));
    return problems;
}

std::vector<ProblemLine> AccessibilityFindings(const TextLines& statusLog) {
    std::vector<ProblemLine> findings;
    for (size_t i = 1; i < statusLog.size(); ++i)
        if (auto problem = ParseProblemLine(statusLog[i]);
            problem && problem->rule.starts_with(kAccessibilityRulePrefix))
            findings.push_back(std::move(*problem));
    return findings;
}

// An empty path or a failed stat gives the default stamp. Device and inode tell a replaced file
// from one rewritten in place; size and both times show the rewriting.
FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.dev = static_cast<unsigned long long>(st.st_dev);
    stamp.ino = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<unsigned long long>(st.st_size);
    stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return stamp;
}

namespace {

// The status log as it stands, under whatever spelling the folder holds it.
struct StatusLogState {
    std::string path; // empty when there is none
    FileStamp stamp;
};

StatusLogState CurrentStatusLog(const FolderPath& toolFolder) {
    StatusLogState state;
    if (auto name = FindFileNoCase(toolFolder, kStatusLogName)) {
        state.path = toolFolder + *name;
        state.stamp = StampOf(state.path);
    }
    return state;
}

// The compiler's error output kept in a file without a name, read back once it has ended.
class ErrorOutput {
public:
    // The descriptor is -1 when nothing is to be kept or memfd_create fails; Text then returns an
    // empty string.
    explicit ErrorOutput(bool keep)
        : fd_(keep ? memfd_create("compiler-errors", MFD_CLOEXEC) : -1) {}
    ~ErrorOutput() {
        if (fd_ >= 0)
            close(fd_);
    }
    // The object owns the descriptor, and a copy would close it a second time.
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;
    int Fd() const { return fd_; }
    // The last `limit` bytes written.
    std::string Text() const {
        constexpr off_t kLimit = 64 * 1024;
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size <= 0)
            return {};
        // Only the tail is read: 100000 bytes written give a start of 34464 and a text of 65536
        // bytes.
        const off_t from = st.st_size > kLimit ? st.st_size - kLimit : 0;
        std::string text(static_cast<size_t>(st.st_size - from), '\0');
        // pread takes its own offset, because the file's shared one may stand at the end after the
        // writing. The resize then trims a short read, or empties the text on failure.
        const ssize_t n = pread(fd_, text.data(), text.size(), from);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return text;
    }

private:
    int fd_;
};

// The last lines the compiler wrote on its error output, blank ones left out.
TextLines LastLines(const std::string& text, size_t count) {
    TextLines lines;
    for (std::string& line : SplitLines(text))
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(std::move(line));
    // The size test keeps the end iterator from stepping back past the beginning. With 25 lines
    // and a count of 20, the first five go.
    if (lines.size() > count)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    return lines;
}

PackageResult Failed(const std::string& packagePath, TextLines lines) {
    PackageResult result;
    result.failed = true;
    result.logName = LogNameOf(packagePath);
    result.failureLog = std::move(lines);
    return result;
}

} // namespace

PackageResult CompilePackage(const std::string& toolFolder, const std::string& packagePath,
                             const std::function<void(int pidfd)>& waitHook) {
    CompileOptions options;
    options.waitHook = waitHook;
    return CompilePackage(toolFolder, packagePath, options);
}

// Looks the compiler up on every call; a caller that already holds a CompilerTool can use the next
// overload instead.
PackageResult CompilePackage(const std::string& toolFolder, const std::string& packagePath,
                             const CompileOptions& options) {
    return CompilePackage(LocateCompiler(FolderPath(toolFolder)), packagePath, options);
}

PackageResult CompilePackage(const CompilerTool& tool, const std::string& packagePath,
                             const CompileOptions& options) {
    const FolderPath& folder = tool.folder;
    // Messages name the folder the user chose, never a private copy made for one compile.
    const std::string& shown = options.shownFolder.empty() ? folder.Str() : options.shownFolder;
    if (tool.compiler.empty())
        return Failed(packagePath,
                      {kStatusNoLog, "The compiler could not be started: there is no " +
                                         std::string(kCompilerName) + " in " + shown + "."});

    // The program never touches the status log, so a log left by an earlier package (or
    // by a compiler that never ran) must be told from one written now: the identity and
    // times of the file before the start are the reference, and the folder is watched.
    std::optional<StatusLogWatch> ownWatch;
    // A caller's watch serves only if it is on this very folder; otherwise a local one is made,
    // which has to live until `fresh` is worked out. Either is ready before the first stamp and
    // the start, so no write by the compiler falls outside it.
    StatusLogWatch* watch = options.watch;
    if (watch && watch->Folder() == folder.Str()) {
        watch->Reset();
    } else {
        ownWatch.emplace(folder.Str());
        watch = &*ownWatch;
    }
    const StatusLogState before = CurrentStatusLog(folder);
    const ErrorOutput errors(options.keepErrorOutput);
    const RunResult run = RunProgram(CompilerArguments(tool.compiler, packagePath),
                                     options.waitHook, options.ownProcessGroup, errors.Fd());
    const StatusLogState after = CurrentStatusLog(folder);
    const std::string errorOutput = errors.Text();

    // A log must exist after the run and show one sign of being new: another path, another stamp
    // or a write seen by the watch. The watch covers a rewrite to the same size within one clock
    // tick, which leaves the stamp equal.
    const bool fresh =
        !after.path.empty() && (before.path != after.path || !(before.stamp == after.stamp) ||
                                watch->SawStatusLogWritten());
    if (!fresh) {
        // The compiler's path begins with `folder`, so cutting folder.size() characters leaves its
        // file name, which is then shown behind the user's folder.
        std::string why;
        if (!run.started)
            why = "The compiler " + shown + tool.compiler.substr(folder.size()) +
                  " could not be started: " + run.error + ".";
        else
            why = "The compiler ended with exit code " + std::to_string(run.exitCode) +
                  " and left no status log in " + shown + ".";
        // Its own words say why, where it had any.
        TextLines lines{kStatusNoLog, why};
        for (std::string& line : LastLines(errorOutput, 20))
            lines.push_back(std::move(line));
        PackageResult result = Failed(packagePath, std::move(lines));
        result.errorOutput = errorOutput;
        return result;
    }

    // A status log that cannot be read is named where it is: a private copy of the tool
    // folder is the compile's own, and the user's folder holds another log.
    const TextLines lines = LoadLines(after.path);
    // Both lists are read whatever the verdict, so a published package still reports its warnings.
    std::vector<ProblemLine> findings = AccessibilityFindings(lines);
    std::vector<ProblemLine> problems = ProblemLines(lines);
    PackageResult result;
    if (lines.empty())
        result = Failed(packagePath,
                        {kStatusEmptyLog, "The compiler left the status log " + shown +
                                              after.path.substr(folder.size()) + " empty."});
    else if (!IsPublished(lines))
        result = Failed(packagePath, lines);
    // These fields are set after the branches because assigning Failed's result replaces the whole
    // record. An empty log still counts as found.
    result.statusLogFound = true;
    result.accessibility = std::move(findings);
    result.problems = std::move(problems);
    result.errorOutput = errorOutput;

    // The detail log is removed only once a fresh status log has been read; the earlier returns
    // leave it in place.
    if (auto detail = FindFileNoCase(folder, kDetailLogName))
        DeleteFileAt(folder + *detail);
    return result;
}
