// Problems found while compiling one package, and the two logs that tell the
// caller about them.
#pragma once

#include "base/families.h"

#include <string>
#include <vector>

namespace pagrin {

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

    bool failed() const { return status_ != Status::None; }
    // The family of the highest precedence among the errors found.
    Status status() const { return status_; }
    const std::vector<Problem>& problems() const { return problems_; }
    const std::vector<std::string>& notes() const { return notes_; }

    // "[ERROR_...]" line, then one line per problem, CR LF line ends. Past
    // kMaxProblemLines problems, one line says how many more were found.
    std::string statusLog() const;
    // Human account of the run: notes first, then the problems.
    std::string detailedLog() const;

private:
    Status status_ = Status::None;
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
