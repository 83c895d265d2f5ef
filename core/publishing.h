#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/compiler.h"
#include "core/misc_funcs.h"
#include "core/text_lines.h"

// The publishing engine behind both faces of the program, the window and folvane-publish:
// what a given path means to the queue, how one package is published, and how a run of
// packages goes on and ends. The faces only present what it decides.

// ---------------------------------------------------------------------------------------
// Intake

// The names a folder scan queues: package files, A-Z case ignored.
inline constexpr const char* kPackageMask = "*.opf";
inline constexpr const char* kEmptyQueueMessage =
    "Please add one or more package files (\".opf\") to publish as an ebook.";

// True for a package file's name (".opf", A-Z case ignored).
bool IsPackageFileName(const std::string& fileName);

// What a path given to the queue means.
enum class PathKind {
    Package,     // a regular file named as a package (a link counts as what it points to)
    Folder,      // a folder, to be scanned for packages
    NotAbsolute, // left out: a path taken relative to the scanner's moving current folder
    Missing,     // left out: no file or folder there (a dangling link, a fifo included)
    NotAPackage, // left out: a file of another type
    Unreadable,  // there may be something, but it cannot be looked at (no rights on the way)
};
// `error`, when given, receives the errno of a path that is Missing or Unreadable.
PathKind KindOfPath(const std::string& path, int* error = nullptr);

// A path the intake or a scan found but could not read, and why (the system's text for the error).
struct UnreadPath {
    std::string path; // a folder with its trailing separator, or a package file
    std::string reason;
    bool operator==(const UnreadPath&) const = default;
};

// What becomes of a path that is neither a package nor a folder.
enum class IntakePolicy {
    // A drop: relative paths are not usable; what is not usable is counted and left out.
    Skip,
    // A command line: relative paths are taken from the current folder; the first path that
    // is not usable refuses the whole intake, with the reason naming the path as given.
    Refuse,
};

// A path taken in: a package, or a folder to scan (with a trailing separator).
struct IntakeItem {
    PathKind kind = PathKind::Package;
    std::string path;
};

// A list of paths sorted out as a drop (or a command line) gives them.
struct Intake {
    std::vector<IntakeItem> items;     // the packages and folders, in the order given
    std::vector<std::string> packages; // in the order given
    std::vector<std::string> folders;  // in the order given, each with a trailing separator
    std::string firstFolder;           // where the first usable item lies ("" when none)
    int leftOut = 0;                   // paths that are neither (Skip)
    std::string refused;               // why the intake was refused (Refuse); "" when not
    // Paths that could not be looked at (Refuse): not the command line's fault, and never
    // dropped. A drop leaves them out with the rest.
    std::vector<UnreadPath> notRead;
};
Intake SortOutPaths(const std::vector<std::string>& paths,
                    IntakePolicy policy = IntakePolicy::Skip);

// The short note for `leftOut` items of a drop; "" when none was.
std::string LeftOutNote(int leftOut);
// The short note for folders (and packages) a scan could not read; "" when none.
std::string NotReadNote(size_t notRead);

// What a folder scan found.
struct FolderScan {
    std::vector<std::string> packages; // full paths, in the scanner's order
    std::vector<UnreadPath> notRead;   // in the order met
};

// The packages of `folder` (with every subfolder when `deep`), and what could not be read on
// the way. The scanner leaves the current folder at `folder`; see FindFiles.
FolderScan PackagesInFolder(const FolderPath& folder, bool deep, ScanHost& host,
                            ScanStatus* status);

// ---------------------------------------------------------------------------------------
// One package

enum class PackageOutcome { NotStarted, Published, Failed, Stopped };
// The outcome as reports and the console name it: "published", "failed", ...
const char* OutcomeWord(PackageOutcome outcome);

// How one compile judged its package.
struct PackageVerdict {
    PackageOutcome outcome = PackageOutcome::NotStarted;
    std::string status;         // the status line; empty when none
    std::string logName;        // the failure log's name, when failed
    TextLines failureLog;       // its lines, when failed
    std::string error;          // the status log could not be read: the run must end
    std::string errorWithCause; // `error` with the system's reason, for the command's output
    std::string errorOutput;    // the compiler's error output, when the options kept it
    // The accessibility findings of the status log; nullopt when the compile left none.
    std::optional<std::vector<ProblemLine>> accessibility;
    // Every problem line of the status log, as `accessibility`.
    std::optional<std::vector<ProblemLine>> problems;
};

// Compiles one package with `tool` and judges it. Never throws for a file error: that is
// the verdict's `error`.
PackageVerdict PublishPackage(const CompilerTool& tool, const std::string& package,
                              const CompileOptions& options);
// The verdict on a compile ended for running past `seconds`: whatever it left is no verdict.
PackageVerdict TimedOutVerdict(const std::string& package, double seconds);

// Why a run's watch of a compile let it end.
enum class CompileEnd {
    Ran,      // it ended by itself
    TimedOut, // it was ended for running past the time allowed
    Stopped,  // it was ended at the user's asking
};
// The verdict on a compile as it ended. One that was ended is judged by what it left only
// when it published its package (it puts its book in place before its status log, so a
// success is whole); anything else it left is no verdict: a timeout fails the package, a
// stop leaves it judged neither way.
PackageVerdict VerdictOnEnd(PackageVerdict verdict, CompileEnd end, const std::string& package,
                            double timeoutSeconds);

// ---------------------------------------------------------------------------------------
// A run

// What a run does with a judged package, in queue order: keeps a failed package's log in
// `logStore` (trailing separator) before anything lists it, so a listed failure always has
// its log behind it. `stop` says that the run must end here, as on a cancel, with `message`
// for the user: the status log could not be read, or the store could not be written.
struct Committed {
    std::string logFile; // the failure log's file name in the store, when one was kept
    bool stop = false;
    std::string message;          // as the window shows it
    std::string messageWithCause; // with the system's reason, as the command prints it
    // The log is in place but its folder could not be synced: the run goes on, and the user
    // hears of it (empty when it was synced).
    std::string notDurable;
    std::string notDurableWithCause;
};

// The failure-log names one run has given out, so that no two of its failed packages share a
// log (an archive where every package is "content.opf" would otherwise keep only the last
// reason). Between runs nothing is remembered: a new failure replaces an old log of its name.
class RunLogNames {
public:
    // The log name for `package`, whose own log name is `logName`: that name the first time
    // the run gives it out (A-Z case ignored, as the store matches names), else the name with
    // the package's folder name added, "content (b)", and then with a number, "content (b 2)".
    std::string Claim(const std::string& logName, const std::string& package);

private:
    bool Free(const std::string& name) const;
    std::set<std::string> taken_; // the file names given out, A-Z folded
};

Committed CommitVerdict(const std::string& logStore, const PackageVerdict& verdict);

// What a run one package at a time needs of its face.
class SerialRunHost {
public:
    virtual ~SerialRunHost() = default;
    // The next package: the first of the queue; false when the queue is empty.
    virtual bool NextPackage(std::string& package) = 0;
    virtual bool CancelRequested() = 0;
    // The tool folder now (it may change between packages).
    virtual const std::string& ToolFolder() = 0;
    // Returns once the compiler, readable on `pidfd` when it has ended, is done.
    virtual void WaitForCompiler(int pidfd) = 0;
    virtual void PackageFailed(const std::string& logName, const std::string& logFile) = 0;
    // A package judged and its failure log kept: `logPath` is the log's whole path, or empty;
    // `seconds` how long its compile took. Before PackageFailed; a face that reports on its
    // run takes its records from here.
    virtual void PackageJudged(const std::string& /*package*/, const PackageVerdict& /*verdict*/,
                               const std::string& /*logPath*/, double /*seconds*/) {}
    virtual void RunStopped(const std::string& message) = 0;
    // A failure log was kept but may not survive a power cut (Committed::notDurable); the run
    // goes on.
    virtual void LogNotDurable(const std::string& /*message*/) {}
    // The pause after each package, before it leaves the queue.
    virtual void Pause() = 0;
    virtual void PackageDone(const std::string& package) = 0;
};

enum class RunEnd { Normal, Cancelled, Stopped };

// Publishes the host's queue one package at a time until it is empty (Normal), a cancel was
// asked for before a package (Cancelled), or a package could not be committed (Stopped; the
// package stays queued). `tool` is the compiler looked up for the run's start.
RunEnd PublishSerially(SerialRunHost& host, CompilerTool tool, const std::string& logStore);
