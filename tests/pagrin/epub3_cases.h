// Tables of small EPUB 3 books, each the minimal 3.0 book with one edit:
// either a fault that must be refused, or a construct that must compile.
#pragma once

#include "harness.h"

#include <functional>
#include <ostream>

namespace pagrin_test {

using Edit = std::function<void(Files&)>;

struct Refused {
    const char* name;
    Edit breakIt;
    const char* status;
    const char* blames; // "file(line)" the first problem line must name
    const char* rule;   // the id of the rule that line must name
};

struct Accepted {
    const char* name;
    Edit change;
    const char* warning; // rule id a warning line must name, "" when none is expected
};

inline void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}
inline void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.name;
}

// Replaces `from` once in file `name` (failing the test when it is absent).
void edit(Files& f, const std::string& name, const std::string& from, const std::string& to);

// Compiles the edited book and checks status, blamed line, rule and that no book was written.
void expectRefused(const Refused& c);
// Compiles the edited book and checks [ERROR_NONE], the book, and the warning's rule if any.
void expectAccepted(const Accepted& c);

} // namespace pagrin_test
