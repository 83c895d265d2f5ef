// A style sheet read the way CSS Syntax Level 3 tokenizes and parses it, just
// far enough to find what a book must not contain and what it links to.
#pragma once

#include <string>
#include <vector>

namespace pagrin {

struct CssUrl {
    enum class Kind { Import, FontSource, Other };
    std::string url; // as written, unquoted
    long line = 0;
    Kind kind = Kind::Other;
};

struct Rule;

struct CssIssue {
    long line = 0;
    std::string message;
    const Rule* rule = nullptr; // what it breaks, and whether that is an error
};

struct CssScan {
    std::vector<CssUrl> urls;
    std::vector<CssIssue> issues;
};

// `file` true for a style sheet file (its encoding is checked), false for the
// text of a <style> element; `firstLine` is the line the text starts on.
CssScan scanCss(const std::string& bytes, bool file, long firstLine = 1);
// The declarations of a style attribute.
CssScan scanCssDeclarations(const std::string& text, long line);

} // namespace pagrin
