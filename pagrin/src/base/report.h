// Problems found while compiling one package, and the two logs that tell the
// caller about them.
#pragma once

#include <string>
#include <vector>

namespace pagrin {

// Ordered by the stage that detects them; the first error found decides the
// status line and the exit code, so the user fixes the earliest fault first.
enum class Status {
    None = 0,
    Usage = 1,
    PackageXml = 2,
    Metadata = 3,
    Manifest = 4,
    MissingFile = 5,
    UnsafePath = 6,
    Spine = 7,
    Navigation = 8,
    ContentXml = 9,
    Reference = 10,
    Write = 11,
    Internal = 12,
    // 13-15: what content loads, manifest properties, style sheets.
    Resource = 13, // media types, fallbacks, remote and data: resources, real bytes
    Property = 14, // manifest properties against what the content does
    Css = 15,      // style sheets
    // EPUB 3 rules of reading order, content markup, layout and overlays.
    ReadingOrder = 20,
    Markup = 21,
    Layout = 22,
    MediaOverlay = 23,
    Accessibility = 24, // only in the strict mode of Pagrin.ini; warnings otherwise
    // 16-19 and 25-29 are free for further content check families.
    Limit = 30,   // a bound on what is read or parsed was reached
    Stopped = 31, // SIGTERM, SIGINT or SIGHUP before the book was in place
    Read = 32,    // a file that is there could not be read (permissions, I/O errors)
};

const char* statusCode(Status status);

struct Rule; // registry.h

struct Problem {
    const Rule* rule = nullptr; // its id, status and severity
    std::string file;
    long line = 0; // 0 when unknown
    std::string message;
    bool error = false; // the rule's severity, or the strict accessibility mode

    bool isError() const { return error; }
};

// A hostile package can provoke a problem per byte; the logs stay readable
// and small whatever it holds.
inline constexpr size_t kMaxProblemLines = 200;
inline constexpr size_t kMaxLineLength = 1000;

class Report {
public:
    // The rule decides whether the problem is an error and which status it
    // gives, so every problem line of a kind carries the same id and code.
    void add(const Rule& rule, std::string file, long line, std::string message);
    void note(std::string text); // goes to the detailed log only
    // Requirements of the accessibility family become errors from now on.
    void failOnAccessibility() { accessibilityErrors_ = true; }

    bool failed() const { return firstError_ != Status::None; }
    Status status() const { return firstError_; }
    const std::vector<Problem>& problems() const { return problems_; }
    const std::vector<std::string>& notes() const { return notes_; }

    // "[ERROR_...]" line, then one line per problem, CR LF line ends. Past
    // kMaxProblemLines problems, one line says how many more were found.
    std::string statusLog() const;
    // Human account of the run: notes first, then the problems.
    std::string detailedLog() const;

private:
    Status firstError_ = Status::None;
    std::vector<Problem> problems_;
    std::vector<std::string> notes_;
    size_t unlisted_ = 0; // problems past the cap: counted, not kept
    bool accessibilityErrors_ = false;

    bool errorOf(const Rule& rule) const;
    bool makeRoomForError();
};

// Control characters would split one problem over several log lines, and the
// program reading the log goes line by line.
std::string printable(const std::string& text);

} // namespace pagrin
