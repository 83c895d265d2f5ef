#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "core/text_lines.h"

// The external compiler's files in its tool folder. Names are matched without regard to
// A-Z case; the file actually found is the one started, read or deleted.
inline constexpr const char* kCompilerName = "Pagrin.exe";
inline constexpr const char* kStatusLogName = "Pagrin.log";
inline constexpr const char* kDetailLogName = "log.txt";
inline constexpr const char* kStatusOk = "[ERROR_NONE]";
inline constexpr const char* kStatusNoLog = "[ERROR_NO_STATUS_LOG]";
inline constexpr const char* kStatusEmptyLog = "[ERROR_EMPTY_STATUS_LOG]";
// The status line of a compile that ran longer than the time allowed.
inline constexpr const char* kStatusTimeout = "[ERROR_TIMEOUT]";

// Full path of the compiler in `toolFolder`, or nullopt (with `error`, when given, set to the
// errno of a folder that could not be read).
std::optional<std::string> FindCompiler(const FolderPath& toolFolder, int* error = nullptr);
// True when FindCompiler finds it.
bool IsCompilerPresent(const FolderPath& toolFolder);

// A tool folder and the compiler found in it, looked up once for a run rather than for every
// package. `compiler` is empty when the folder holds none.
struct CompilerTool {
    FolderPath folder;
    std::string compiler;
    int folderError = 0; // with no compiler: the errno of a folder that could not be read
};
// Looks the compiler up in `toolFolder`.
CompilerTool LocateCompiler(const FolderPath& toolFolder);

// The message of a run refused for want of a compiler, as the window shows it.
std::string CompilerMissingMessage(const std::string& toolFolder);
// The same in one line, for the command's error output.
std::string CompilerMissingLine(const std::string& toolFolder);

// What the compiler is started with: its path, then the package as its one argument.
std::vector<std::string> CompilerArguments(const std::string& compilerPath,
                                           const std::string& packagePath);
// The same as one command line, "<compiler>" "<package>", as the window's runner reads it.
std::string CompilerCommandLine(const std::string& compilerPath, const std::string& packagePath);

// The package's file name less its first ".opf" (case ignored): Notes.opf.opf -> Notes.opf.
std::string LogNameOf(const std::string& packagePath);

// True when the first line is exactly "[ERROR_NONE]".
bool IsPublished(const TextLines& statusLog);

// One problem line of the compiler's logs, "FILE(LINE): SEVERITY [RULE]: MESSAGE", where
// "(LINE)" is left out when no line is known.
struct ProblemLine {
    std::string file;
    int line = 0;         // 0 when none is known
    std::string severity; // "error" or "warning"
    std::string rule;     // the rule's id
    std::string message;
    bool operator==(const ProblemLine&) const = default;
};
// The problem line that `text` is; nullopt for a line of another form.
std::optional<ProblemLine> ParseProblemLine(std::string_view text);
// The ids of the accessibility rules begin with this.
inline constexpr const char* kAccessibilityRulePrefix = "accessibility-";
// The problem lines of a status log, in the log's order (its first line is the status).
std::vector<ProblemLine> ProblemLines(const TextLines& statusLog);
// The problem lines of a status log that name an accessibility rule, in the log's order.
std::vector<ProblemLine> AccessibilityFindings(const TextLines& statusLog);

// Identity and times of a file, to tell a status log written by this compile from a stale one.
struct FileStamp {
    bool exists = false;
    unsigned long long dev = 0, ino = 0, size = 0;
    long long mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at `path` (links followed); `exists` false when there is none.
FileStamp StampOf(const std::string& path);

// The result of compiling one package.
struct PackageResult {
    bool failed = false;
    std::string logName;  // set when failed
    TextLines failureLog; // the lines to keep when failed
    bool statusLogFound = false;
    // The compiler's error output, when the options asked to keep it (its last 64 KiB).
    std::string errorOutput;
    // What the status log lists against the accessibility rules, published or not: the next
    // compile replaces the log.
    std::vector<ProblemLine> accessibility;
    std::vector<ProblemLine> problems; // every problem line of the status log
};

class StatusLogWatch;

// How CompilePackage starts and waits for the compiler.
struct CompileOptions {
    std::function<void(int pidfd)> waitHook; // as for RunCommandLine
    bool ownProcessGroup = false;            // as for RunCommandLine
    StatusLogWatch* watch = nullptr;         // a watch of the tool folder kept across compiles
    // The tool folder that messages name, when the compile runs in a private copy of it
    // (with its trailing separator); empty: the folder compiled in.
    std::string shownFolder;
    // Keeps the compiler's error output instead of letting it through to ours: the result
    // holds it, and a compile that left no status log gives its last lines as its reason.
    bool keepErrorOutput = false;
};

// Runs the compiler of `toolFolder` on one package and judges it: a fresh status log whose
// first line is "[ERROR_NONE]" publishes it; any other first line, an empty log, or no fresh
// log at all fails it. Deletes "log.txt" when a fresh status log was found. Throws EFileError
// when the status log cannot be read.
PackageResult CompilePackage(const std::string& toolFolder, const std::string& packagePath,
                             const std::function<void(int pidfd)>& waitHook = {});
// The same with the options above.
PackageResult CompilePackage(const std::string& toolFolder, const std::string& packagePath,
                             const CompileOptions& options);
// The same with a compiler already looked up.
PackageResult CompilePackage(const CompilerTool& tool, const std::string& packagePath,
                             const CompileOptions& options);
