/*
 * Gathers the problems and notes of one run and renders them as two CR LF logs. Each problem is
 * judged once, as it is added: an error may change the overall status, a repeat is dropped, and
 * the rest are stored or merely counted. Both logs are built from that stored state, with text
 * escaped first and then shortened.
 */
#include "base/report.h"

#include "base/registry.h"

#include <cstdio>
#include <iterator>

namespace pagrin {

std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
    // characters.
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Asked once per add(), which stores the answer: turning on the strict mode leaves problems
// already added as they were.
bool Report::errorOf(const Rule& rule) const {
    return rule.severity == Severity::Error ||
           (accessibilityErrors_ && rule.family == Status::Accessibility &&
            rule.obligation == Obligation::Requirement);
}

// Past the cap an error still gets a line, in place of the last warning:
// a book full of warnings must not hide why it failed.
bool Report::makeRoomForError() {
    for (auto p = problems_.rbegin(); p != problems_.rend(); ++p) {
        if (!p->error) {
            // A reverse iterator's base() lies one past its element, hence the std::next. The
            // erase invalidates p, so the loop must end here.
            problems_.erase(std::next(p).base());
            ++unlisted_;
            return true;
        }
    }
    return false;
}

void Report::add(const Rule& rule, std::string file, long line, std::string message) {
    bool error = errorOf(rule);
    // Comes before the duplicate and cap checks, so an error that gets no line still counts
    // towards the status.
    if (error && precedes(rule.family, status_)) {
        status_ = rule.family;
    }
    // The same fault found by two checks is one problem to the user.
    for (const Problem& p : problems_) {
        // Rules are compared by address, so each must exist as a single object.
        if (p.rule == &rule && p.line == line && p.file == file && p.message == message) {
            return;
        }
    }
    // makeRoomForError() discards a warning, so it runs only for an error and a full list. With
    // 200 errors held, a further one is only counted.
    if (problems_.size() >= kMaxProblemLines && !(error && makeRoomForError())) {
        ++unlisted_;
        return;
    }
    problems_.push_back({&rule, std::move(file), line, std::move(message), error});
}

void Report::note(std::string text) {
    notes_.push_back(std::move(text));
}

static std::string capped(std::string text) {
    if (text.size() > kMaxLineLength) {
        size_t cut = kMaxLineLength;
        // text[cut] is the first byte dropped. If a three-byte character starts at 999, cut moves
        // from 1000 to 999 and the whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) {
            --cut; // not inside a UTF-8 sequence
        }
        text.resize(cut);
        text += " [...]";
    }
    return text;
}

static std::string problemLine(const Problem& p) {
    std::string out = capped(printable(p.file));
    if (p.line > 0) {
        out += "(" + std::to_string(p.line) + ")";
    }
    out += p.isError() ? ": error [" : ": warning [";
    out += std::string(p.rule->id) + "]: " + capped(printable(p.message));
    return out;
}

static std::string unlistedLine(size_t count) {
    return "Pagrin.exe: warning [" + std::string(rules::LimitProblems.id) +
           "]: " + std::to_string(count) + " more problems were found and are not listed";
}

std::string Report::statusLog() const {
    std::string out = statusCode(status_);
    out += "\r\n";
    // Errors first: they are what stops the book.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Problem& p : problems_) {
            if (p.isError() == (pass == 0)) {
                out += problemLine(p) + "\r\n";
            }
        }
    }
    if (unlisted_ > 0) {
        out += unlistedLine(unlisted_) + "\r\n";
    }
    return out;
}

std::string Report::detailedLog() const {
    std::string out;
    for (const std::string& n : notes_) {
        out += capped(printable(n)) + "\r\n";
    }
    if (!problems_.empty()) {
        out += "Problems:\r\n";
        for (const Problem& p : problems_) {
            out += "  " + problemLine(p) + "\r\n";
        }
        // Nested safely: unlisted_ only grows once the list is full, so it is never above zero
        // with no problems held.
        if (unlisted_ > 0) {
            out += "  " + unlistedLine(unlisted_) + "\r\n";
        }
    }
    out += std::string("Result: ") + statusCode(status_) + "\r\n";
    return out;
}

} // namespace pagrin
