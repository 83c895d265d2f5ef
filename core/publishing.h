#pragma once

#include <optional>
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
};
PathKind KindOfPath(const std::string& path);

// A list of paths sorted out as a drop (or a command line) gives them.
struct Intake {
    std::vector<std::string> packages; // in the order given
    std::vector<std::string> folders;  // in the order given, each with a trailing separator
    std::string firstFolder;           // where the first usable item lies ("" when none)
    int leftOut = 0;                   // paths that are neither
};
Intake SortOutPaths(const std::vector<std::string>& paths);

// The short note for `leftOut` items of a drop; "" when none was.
std::string LeftOutNote(int leftOut);

// The packages of `folder` (with every subfolder when `deep`), as full paths in the scanner's
// order. The scanner leaves the current folder at `folder`; see FindFiles.
std::vector<std::string> PackagesInFolder(const FolderPath& folder, bool deep, ScanHost& host,
                                          ScanStatus* status);

// ---------------------------------------------------------------------------------------
// One package

enum class PackageOutcome { NotStarted, Published, Failed, Stopped };
// The outcome as reports and the console name it: "published", "failed", ...
const char* OutcomeWord(PackageOutcome outcome);

// How one compile judged its package.
struct PackageVerdict {
    PackageOutcome outcome = PackageOutcome::NotStarted;
    std::string status;   // the status line; empty when none
    std::string logName;  // the failure log's name, when failed
    TextLines failureLog; // its lines, when failed
    std::string error;    // the status log could not be read: the run must end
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

// ---------------------------------------------------------------------------------------
// A run

// What a run does with a judged package, in queue order: keeps a failed package's log in
// `logStore` (trailing separator) before anything lists it, so a listed failure always has
// its log behind it. `stop` says that the run must end here, as on a cancel, with `message`
// for the user: the status log could not be read, or the store could not be written.
struct Committed {
    std::string logFile; // the failure log's file name in the store, when one was kept
    bool stop = false;
    std::string message;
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
    // The pause after each package, before it leaves the queue.
    virtual void Pause() = 0;
    virtual void PackageDone(const std::string& package) = 0;
};

enum class RunEnd { Normal, Cancelled, Stopped };

// Publishes the host's queue one package at a time until it is empty (Normal), a cancel was
// asked for before a package (Cancelled), or a package could not be committed (Stopped; the
// package stays queued). `tool` is the compiler looked up for the run's start.
RunEnd PublishSerially(SerialRunHost& host, CompilerTool tool, const std::string& logStore);
