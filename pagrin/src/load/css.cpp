/*
 * Scans CSS from style sheet files, style elements and style attributes for the URLs it
 * references, its faults and the selectors that set display: none. The bytes of a file are decoded
 * first; the Tokenizer then turns the whole text into tokens, and the Parser walks those by index,
 * as rules for a sheet or as bare declarations for an attribute. Both append to one issue list, so
 * token errors come before those of the walk. When a rule turns out to hide elements,
 * SelectorReader reads its selector tokens a second time. The results leave as references and CSS
 * texts tied to their element, or as one StyleSheet for a file.
 */
#include "load/css.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace pagrin {

namespace {

// A URL met in the CSS, on the line of its token; the kind decides which use and label addUrls
// gives the reference.
struct CssUrl {
    enum class Kind { Import, FontSource, Other };
    std::string url; // as written, unquoted
    long line = 0;
    Kind kind = Kind::Other;
};

// The result of one scan. A style attribute has no selector, so its own display: none is told
// through hidesElement instead of hides.
struct CssScan {
    std::vector<CssUrl> urls;
    std::vector<CssIssue> issues;
    std::vector<CssSelector> hides;
    bool hidesElement = false; // declarations alone that set display: none
};

// A Function token includes its '(' and so opens a bracket without an Open token, while its ')'
// arrives as an ordinary Close.
enum class T {
    Ident,
    Function,
    AtKeyword,
    Hash,
    String,
    BadString,
    Url,
    BadUrl,
    Delim,
    Number,
    Percentage,
    Dimension,
    Space,
    Cdo,
    Cdc,
    Colon,
    Semicolon,
    Comma,
    Open,  // ( [ {
    Close, // ) ] }
    End,
};

// Function names are stored in lower case; Ident and AtKeyword keep the case as written, so code
// that compares them with a keyword lowers them first.
struct Tok {
    T type = T::End;
    std::string value; // name, string value, delimiter, bracket or number text
    std::string unit;  // for dimensions
    long line = 0;
};

// Bytes from 0x80 up count as name characters, so a multi-byte UTF-8 letter passes into a name
// without being decoded.
bool nameStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool nameChar(unsigned char c) {
    return nameStart(c) || std::isdigit(c) || c == '-';
}

// A token of one character: punctuation, a bracket or a delimiter.
Tok single(unsigned char c, long line) {
    switch (c) {
    case ':':
        return {T::Colon, ":", "", line};
    case ';':
        return {T::Semicolon, ";", "", line};
    case ',':
        return {T::Comma, ",", "", line};
    case '(':
    case '[':
    case '{':
        return {T::Open, std::string(1, static_cast<char>(c)), "", line};
    case ')':
    case ']':
    case '}':
        return {T::Close, std::string(1, static_cast<char>(c)), "", line};
    default:
        return {T::Delim, std::string(1, static_cast<char>(c)), "", line};
    }
}

// Turns the text into tokens; comments are dropped, as the syntax says.
class Tokenizer {
public:
    // Keeps references to the text and the issue list, so both must outlive it. The line is where
    // the text begins in its document, which makes token lines document lines.
    Tokenizer(const std::string& text, long line, std::vector<CssIssue>& issues)
        : s_(text), line_(line), issues_(issues) {}

    // The list ends with exactly one End token. The Parser depends on it, as it reads the current
    // token without a bounds check.
    std::vector<Tok> run() {
        std::vector<Tok> out;
        while (true) {
            Tok t = next();
            out.push_back(t);
            if (t.type == T::End) {
                return out;
            }
        }
    }

private:
    // Gives '\0' past the end, so looking ahead needs no bounds check. A NUL byte in the text
    // looks the same, so loops that must reach the end ask atEnd().
    char peek(size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }
    bool atEnd() const { return i_ >= s_.size(); }
    // Counts line ends as it moves. Code that changes i_ directly bypasses the count and may do so
    // only over characters that are no newline, such as the marks of a comment.
    char take() {
        char c = s_[i_++];
        if (c == '\n') {
            ++line_;
        }
        return c;
    }
    // Whether a name begins at this index. A leading '-' needs a name-start character, a second
    // '-' or an escape behind it: "-moz" and "--x" are names, "-1" is not.
    bool startsIdent(size_t at) const {
        auto c = [&](size_t k) {
            return static_cast<unsigned char>(at + k < s_.size() ? s_[at + k] : '\0');
        };
        if (c(0) == '-') {
            return nameStart(c(1)) || c(1) == '-' || (c(1) == '\\' && c(2) != '\n');
        }
        return nameStart(c(0)) || (c(0) == '\\' && c(1) != '\n' && at + 1 < s_.size());
    }
    // An escape loses its backslash and keeps the next byte even if that could not stand in a
    // name, so "a\:b" gives "a:b". A backslash before a newline ends the name.
    std::string name() {
        std::string out;
        while (!atEnd()) {
            unsigned char c = static_cast<unsigned char>(peek());
            if (c == '\\' && peek(1) != '\n' && i_ + 1 < s_.size()) {
                take();
                out += take();
            } else if (nameChar(c)) {
                out += take();
            } else {
                break;
            }
        }
        return out;
    }
    Tok next();
    Tok string(char quote, long line);
    Tok number(long line);
    Tok url(long line);
    void comment();

    // The parse errors of CSS Syntax Level 3 that tokenizing finds.
    void error(long line, std::string message) {
        issues_.push_back({line, CssFault::Syntax, std::move(message)});
    }

    const std::string& s_;
    size_t i_ = 0;
    long line_;
    std::vector<CssIssue>& issues_;
};

// Expects i_ on the opening mark. The body goes through take() so that a comment over several
// lines still moves the line count.
void Tokenizer::comment() {
    i_ += 2;
    while (!atEnd() && !(peek() == '*' && peek(1) == '/')) {
        take();
    }
    // The end of the sheet closes a comment, as it closes blocks.
    if (!atEnd()) {
        i_ += 2;
    }
}

Tok Tokenizer::next() {
    while (peek() == '/' && peek(1) == '*') {
        comment();
    }
    // Noted before the token is read, so a token that spans several lines is reported where it
    // starts.
    long line = line_;
    if (atEnd()) {
        return {T::End, "", "", line};
    }
    unsigned char c = static_cast<unsigned char>(peek());
    if (std::isspace(c)) {
        // A run of blanks becomes one Space token, but blanks on both sides of a comment still
        // give two in a row; code that skips blanks therefore has to loop.
        while (!atEnd() && std::isspace(static_cast<unsigned char>(peek()))) {
            take();
        }
        return {T::Space, " ", "", line};
    }
    if (c == '"' || c == '\'') {
        take();
        return string(static_cast<char>(c), line);
    }
    if (std::isdigit(c) ||
        ((c == '+' || c == '-' || c == '.') &&
         (std::isdigit(static_cast<unsigned char>(peek(1))) ||
          (peek(1) == '.' && std::isdigit(static_cast<unsigned char>(peek(2))))))) {
        return number(line);
    }
    if (s_.compare(i_, 4, "<!--") == 0) {
        i_ += 4;
        return {T::Cdo, "<!--", "", line};
    }
    // Has to be tested before names: "--" would start an identifier, and the mark would fall apart
    // into the name "--" and a '>'.
    if (s_.compare(i_, 3, "-->") == 0) {
        i_ += 3;
        return {T::Cdc, "-->", "", line};
    }
    if (startsIdent(i_)) {
        std::string id = name();
        if (peek() == '(') {
            take();
            std::string lower = asciiLower(id);
            // An unquoted url(...) becomes a single Url token. If a quote follows the blanks, it
            // stays a Function token and the string comes as a token of its own, a pair that
            // collectUrls and readNamespace put together again.
            if (lower == "url") {
                while (std::isspace(static_cast<unsigned char>(peek()))) {
                    take();
                }
                if (peek() != '"' && peek() != '\'') {
                    return url(line);
                }
            }
            return {T::Function, lower, "", line};
        }
        return {T::Ident, id, "", line};
    }
    if (c == '@' && startsIdent(i_ + 1)) {
        take();
        return {T::AtKeyword, name(), "", line};
    }
    // Tests for a name character, not a name start, so a colour such as "#1a2b3c" is a Hash
    // although it begins with a digit.
    if (c == '#' && (nameChar(static_cast<unsigned char>(peek(1))) || peek(1) == '\\')) {
        take();
        return {T::Hash, name(), "", line};
    }
    take();
    if (c == '\\') {
        error(line, "'\\' before a line end or the end of the sheet escapes nothing");
    }
    return single(c, line);
}

// Expects the opening quote to be taken already. An escaped quote joins the value without ending
// it, and a backslash before a newline drops both, so the string goes on in the next line.
Tok Tokenizer::string(char quote, long line) {
    std::string out;
    while (!atEnd()) {
        char c = peek();
        if (c == quote) {
            take();
            return {T::String, out, "", line};
        }
        // The newline stays unread and begins the next token. No fault is recorded here;
        // flagBadTokens reports the token after the walk.
        if (c == '\n') {
            // The string stops at the line end; the rest of the line is junk.
            return {T::BadString, out, "", line};
        }
        take();
        if (c == '\\' && !atEnd()) {
            char escaped = take();
            if (escaped != '\n') {
                out += escaped;
            }
            continue;
        }
        out += c;
    }
    // The end of the text closes an open string, which then counts as an ordinary one.
    return {T::String, out, "", line};
}

Tok Tokenizer::number(long line) {
    std::string text;
    if (peek() == '+' || peek() == '-') {
        text += take();
    }
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
        text += take();
    }
    // The dot belongs to the number only if a digit follows; "1." gives the number "1" and leaves
    // the dot as a delimiter.
    if (peek() == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
        text += take();
        while (std::isdigit(static_cast<unsigned char>(peek()))) {
            text += take();
        }
    }
    // An 'e' starts an exponent only with digits behind it, with or without a sign: "1e3" is one
    // number, while "2em" leaves "em" to be read as the unit.
    if ((peek() == 'e' || peek() == 'E') && (std::isdigit(static_cast<unsigned char>(peek(1))) ||
                                             ((peek(1) == '+' || peek(1) == '-') &&
                                              std::isdigit(static_cast<unsigned char>(peek(2)))))) {
        // The second take() is the sign of the exponent or its first digit; the loop reads the
        // remaining digits.
        text += take();
        text += take();
        while (std::isdigit(static_cast<unsigned char>(peek()))) {
            text += take();
        }
    }
    if (startsIdent(i_)) {
        return {T::Dimension, text, name(), line};
    }
    if (peek() == '%') {
        take();
        return {T::Percentage, text, "", line};
    }
    return {T::Number, text, "", line};
}

// Reads from behind "url(" and its leading blanks. A quote, a '(' or a blank inside the address
// leaves the loop for the recovery below, which yields one BadUrl token for the whole bracket.
Tok Tokenizer::url(long line) {
    std::string out;
    while (!atEnd()) {
        char c = take();
        if (c == ')') {
            return {T::Url, out, "", line};
        }
        // Blanks may stand only before the ')' or the end of the text. In that case the loop goes
        // on and meets the end itself; with anything else behind them the URL is broken.
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (std::isspace(static_cast<unsigned char>(peek()))) {
                take();
            }
            if (peek() == ')' || atEnd()) {
                continue;
            }
            break;
        }
        if (c == '"' || c == '\'' || c == '(') {
            break;
        }
        if (c == '\\' && !atEnd()) {
            out += take();
            continue;
        }
        out += c;
    }
    if (atEnd()) {
        return {T::Url, out, "", line};
    }
    // Skip the rest of a broken url( ... ) up to its closing parenthesis.
    while (!atEnd() && peek() != ')') {
        take();
    }
    if (!atEnd()) {
        take();
    }
    return {T::BadUrl, out, "", line};
}

// Each bracket or block is a level of the walk below, and a hostile text may
// open them without end: past this depth the rest is not read, and the scan
// says so.
inline constexpr size_t kMaxCssNesting = 256;

char closerOf(const std::string& opener) {
    return opener == "(" ? ')' : opener == "[" ? ']' : '}';
}

// Walks the tokens as rules and declarations.
class Parser {
public:
    // The tokens must end in End: the walk stops there, and tooDeep() jumps to the last token on
    // the assumption that it is that one.
    Parser(std::vector<Tok> toks, CssScan& out) : t_(std::move(toks)), out_(out) {}

    void run(bool declarationsOnly) {
        if (declarationsOnly) {
            // A style attribute opens no block, so a '}' in it closes nothing;
            // the declarations after it are read all the same.
            while (declarations(cur().line, false)) {
                // A true result means that declarations() has just stepped over a '}', so the
                // token before i_ is the one to report.
                add(CssFault::Syntax, t_[i_ - 1].line, "'}' closes nothing");
            }
            // The flag is not reset between the calls above, so in "display: none } display:
            // block" the later value still overrides the earlier one.
            out_.hidesElement = displayNone_;
        } else {
            ruleList(true);
        }
        // Has to follow the walk, which may have set end_, the limit up to which bad tokens are
        // reported.
        flagBadTokens();
    }

private:
    const Tok& cur() const { return t_[i_]; }
    bool is(T type, const char* value = nullptr) const {
        return cur().type == type && (!value || cur().value == value);
    }
    // Silent once the nesting bound was reached: the jump to the End token leaves brackets open,
    // and each would otherwise be reported as not closed.
    void add(CssFault fault, long line, std::string message) {
        if (!stopped_) {
            out_.issues.push_back({line, fault, std::move(message)});
        }
    }
    // Counts the levels of the walk that are open.
    class Level {
    public:
        // The count goes down in the destructor, so the many early returns of the walk cannot
        // leave depth_ too high.
        explicit Level(size_t& depth) : depth_(depth) { ++depth_; }
        ~Level() { --depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        size_t& depth_;
    };
    bool tooDeep();
    void skipSpace() {
        while (is(T::Space)) {
            ++i_;
        }
    }
    void ruleList(bool top);
    void atRule();
    void qualifiedRule();
    bool declarations(long openLine, bool fontFace);
    bool declaration(bool fontFace, bool& sawSource);
    void checkDeclaration(const std::string& name, size_t from, size_t to, bool fontFace);
    void skipBlock(long openLine);
    size_t skipComponent();
    void collectUrls(size_t from, size_t to, CssUrl::Kind kind);
    void readNamespace(size_t from, size_t to);
    void keepHidingSelectors(size_t from, size_t to);
    void flagBadTokens();

    std::vector<Tok> t_;
    size_t i_ = 0;
    CssScan& out_;
    size_t depth_ = 0;
    bool stopped_ = false;  // the nesting bound was reached
    size_t end_ = SIZE_MAX; // where the walk stopped reading
    // What hides elements: the rule being read sets display: none; rules
    // under a condition (@media, @supports, ...) may not apply, and are left out.
    bool displayNone_ = false;
    // Above zero inside such a condition, inside keyframes and inside nested rules; qualifiedRule
    // keeps hiding selectors only at zero.
    size_t conditions_ = 0;
    std::map<std::string, std::string> namespaces_; // @namespace prefix -> URI; "" the default
};

// True past the nesting bound; the first time, the walk jumps to the end of
// the text, so that every open level closes without reading more.
bool Parser::tooDeep() {
    // The callers open their own Level first, so depth_ already includes them: level 256 is still
    // read, and level 257 stops the walk.
    if (depth_ <= kMaxCssNesting) {
        return false;
    }
    if (!stopped_) {
        out_.issues.push_back({cur().line, CssFault::TooDeep,
                               "brackets and blocks nest more than " +
                                   std::to_string(kMaxCssNesting) +
                                   " deep here; the rest of the CSS is not checked"});
        stopped_ = true;
        // Saved before the jump, so it marks the first token left unread. Ranges of tokens taken
        // later can reach to the End token and are cut here.
        end_ = i_;
        i_ = t_.size() - 1; // the End token
    }
    return true;
}

void Parser::flagBadTokens() {
    stopped_ = false; // what was read before the bound is told in full
    // Without a stop end_ is SIZE_MAX, and the smaller value is the length of the whole list.
    for (size_t k = 0; k < std::min(end_, t_.size()); ++k) {
        const Tok& t = t_[k];
        if (t.type == T::BadString) {
            add(CssFault::Syntax, t.line, "string not closed before the end of the line");
        } else if (t.type == T::BadUrl) {
            add(CssFault::Syntax, t.line,
                "url(" + t.value +
                    "...) is malformed (quote, parenthesis or blank in an "
                    "unquoted URL)");
        }
    }
}

// Steps over one component value (a token, or a bracketed block with its
// contents) and returns the index after it.
size_t Parser::skipComponent() {
    // Plain tokens take a level too, so at the bound even a token without brackets stops the walk.
    Level level(depth_);
    if (tooDeep()) {
        return i_;
    }
    if (is(T::Open) || is(T::Function)) {
        char closer = is(T::Function) ? ')' : closerOf(cur().value);
        long line = cur().line;
        ++i_;
        // Only the matching closer ends the block: in "(a]b)" the ']' is passed over like any
        // plain token, and the ')' closes.
        while (!is(T::End) && !(is(T::Close) && cur().value[0] == closer)) {
            skipComponent();
        }
        // A '{' left open is no fault, since the end of the sheet closes blocks; an open '(' or
        // '[' is reported on the line where it was opened.
        if (is(T::End) && closer != '}') {
            add(CssFault::Syntax, line,
                std::string("'") + closer + "' missing: the bracket opened here is not closed");
        } else if (!is(T::End)) {
            ++i_;
        }
        return i_;
    }
    // The End token is not stepped over, which keeps i_ inside the list however often this is
    // called at the end.
    if (!is(T::End)) {
        ++i_;
    }
    return i_;
}

void Parser::ruleList(bool top) {
    Level level(depth_);
    if (tooDeep()) {
        return;
    }
    while (true) {
        skipSpace();
        if (is(T::End)) {
            return;
        }
        if (is(T::Close)) {
            // The '}' of an enclosing block stays unread, and atRule() steps over it. At the top
            // level there is no such block, so a '}' there is a fault and is skipped.
            if (!top && cur().value == "}") {
                return;
            }
            add(CssFault::Syntax, cur().line, "'" + cur().value + "' closes nothing");
            ++i_;
        } else if (top && (is(T::Cdo) || is(T::Cdc))) {
            // HTML comment marks are ignored between the rules of the sheet itself; within a block
            // they are read as the start of a selector.
            ++i_;
        } else if (is(T::AtKeyword)) {
            atRule();
        } else {
            qualifiedRule();
        }
    }
}

void Parser::qualifiedRule() {
    long line = cur().line;
    // The selector is only stepped over at first. Whether it is worth reading is known once the
    // block has been walked, so its token range is remembered.
    size_t start = i_;
    if (is(T::Open, "{")) {
        add(CssFault::Syntax, line, "a { } block without a selector");
    }
    while (!is(T::End) && !is(T::Open, "{")) {
        if (is(T::Close, "}") || is(T::Semicolon)) {
            add(CssFault::Syntax, cur().line, "selector without a { } block");
            ++i_;
            return;
        }
        skipComponent();
    }
    if (is(T::End)) {
        add(CssFault::Syntax, line, "selector without a { } block");
        return;
    }
    size_t preludeEnd = i_;
    long open = cur().line;
    ++i_;
    // Rules can be reached from inside another block, through an at-rule among its declarations.
    // The outer block's display is set aside, so that neither block changes the other's result.
    bool outer = std::exchange(displayNone_, false);
    declarations(open, false);
    if (displayNone_ && conditions_ == 0) {
        keepHidingSelectors(start, preludeEnd);
    }
    displayNone_ = outer;
}

void Parser::atRule() {
    std::string name = asciiLower(cur().value);
    long line = cur().line;
    ++i_;
    size_t preludeStart = i_;
    // Stopping at '}' as well lets an at-rule without a ';' end with the block around it: in "a {
    // @x }" the '}' still closes the block of a.
    while (!is(T::End) && !is(T::Semicolon) && !is(T::Open, "{") && !is(T::Close, "}")) {
        skipComponent();
    }
    if (name == "import") {
        collectUrls(preludeStart, i_, CssUrl::Kind::Import);
    } else if (name == "namespace") {
        readNamespace(preludeStart, i_);
    }
    if (is(T::Semicolon)) {
        ++i_;
        return;
    }
    // No block follows. A '}' is left for the enclosing block, and at the end of the text the
    // three at-rules that are plain statements may lack their ';'.
    if (!is(T::Open, "{")) {
        if (is(T::End) && name != "import" && name != "charset" && name != "namespace") {
            add(CssFault::Syntax, line, "@" + name + " ends before its block or ';'");
        }
        return;
    }
    long open = cur().line;
    ++i_;
    static const std::set<std::string> kRuleBlocks = {
        "media", "supports", "container", "layer", "document", "scope", "starting-style"};
    if (kRuleBlocks.count(name)) {
        // A layer changes the order in which rules win, not whether they apply, so a hiding rule
        // directly in it still counts.
        size_t condition = name == "layer" ? 0 : 1;
        conditions_ += condition;
        ruleList(false);
        conditions_ -= condition;
        if (!is(T::End)) {
            ++i_;
        }
    } else if (name == "font-face" || name == "page" || name == "keyframes" ||
               name == "-webkit-keyframes") {
        if (name == "keyframes" || name == "-webkit-keyframes") {
            ++conditions_; // a keyframe's declarations hold only while it runs
            // Steps such as "50%" or "from" pass as selectors here, because qualifiedRule does not
            // judge what stands before the '{'.
            ruleList(false);
            --conditions_;
            if (!is(T::End)) {
                ++i_;
            }
            return;
        }
        // Unlike ruleList(), this takes the closing '}' itself, so nothing is left to step over.
        declarations(open, name == "font-face");
    } else {
        // Goes back onto the '{', so that skipComponent() sees an opener and passes the whole
        // block of an at-rule not handled here, including the brackets nested in it.
        --i_;
        skipComponent();
    }
}

// The contents of a { } block of declarations, up to and including its '}';
// true when a '}' ended it, false when the end of the text did.
bool Parser::declarations(long openLine, bool fontFace) {
    Level level(depth_);
    if (tooDeep()) {
        return false;
    }
    bool sawSource = false;
    bool closed = false;
    while (!closed) {
        skipSpace();
        if (is(T::End)) {
            break; // the end of the sheet closes the block
        }
        if (is(T::Close, "}")) {
            ++i_;
            closed = true;
            continue;
        }
        if (is(T::Semicolon)) {
            ++i_;
        } else if (is(T::AtKeyword)) {
            atRule();
        } else if (!declaration(fontFace, sawSource)) {
            // Nested rules (CSS nesting) start with a selector and own a block.
            size_t start = i_;
            // declaration() has put i_ back where it started, so the same tokens are read again
            // from the first, this time as a selector.
            while (!is(T::End) && !is(T::Semicolon) && !is(T::Open, "{") && !is(T::Close, "}")) {
                skipComponent();
            }
            if (is(T::Open, "{")) {
                long open = cur().line;
                ++i_;
                // A nested rule's selector is relative to its parent's, which
                // is not read; it hides nothing that is kept.
                bool outer = displayNone_;
                // The raised count also covers rules deeper down, such as those of a @layer inside
                // this nested rule, which would otherwise be kept.
                ++conditions_;
                declarations(open, false);
                --conditions_;
                displayNone_ = outer;
            } else {
                // The walk has stopped at the ';', the '}' or the end, and the loop goes on from
                // there; the declarations that follow are still checked.
                add(CssFault::Syntax, t_[start].line, "expected a property name followed by ':'");
            }
        }
    }
    if (fontFace && !sawSource) {
        add(CssFault::FontFaceSrc, openLine, "@font-face without a src descriptor loads no font");
    }
    return closed;
}

// Returns false with i_ back at the start if this is no declaration, so that the caller can try a
// nested rule. After true, i_ stands on the ';', the '}' or the end behind the value.
bool Parser::declaration(bool fontFace, bool& sawSource) {
    size_t at = i_;
    if (is(T::Delim, "*") && i_ + 1 < t_.size() && t_[i_ + 1].type == T::Ident) {
        ++i_; // "*zoom: 1", an old browser hack: a declaration readers drop
    }
    if (!is(T::Ident)) {
        i_ = at;
        return false;
    }
    std::string name = asciiLower(cur().value);
    ++i_;
    skipSpace();
    if (!is(T::Colon)) {
        i_ = at;
        return false;
    }
    ++i_;
    size_t from = i_;
    while (!is(T::End) && !is(T::Semicolon) && !is(T::Close, "}")) {
        if (is(T::Open, "{")) {
            // A selector such as "a:hover { }" met inside a block: a nested rule.
            i_ = at;
            return false;
        }
        skipComponent();
    }
    if (fontFace && name == "src") {
        // Set for an empty src too, so "src: ;" gets the fault for the empty value and not also
        // the one for a missing descriptor.
        sawSource = true;
        bool empty = true;
        for (size_t k = from; k < i_; ++k) {
            empty = empty && t_[k].type == T::Space;
        }
        if (empty) {
            add(CssFault::FontFaceUrlEmpty, t_[at].line,
                "@font-face src is empty: it names no font");
        }
    }
    checkDeclaration(name, from, i_, fontFace);
    return true;
}

// Takes the tokens before any '!', blanks removed. No token at all fails, several pass unjudged,
// as in calc(1em + 2px), and a single one is judged by its type: "12" fails for lack of a unit,
// while "0" and "1.2em" pass.
bool validFontSize(const std::vector<const Tok*>& value) {
    static const std::set<std::string> kKeywords = {
        "xx-small", "x-small",   "small",        "medium",  "large",   "x-large",
        "xx-large", "xxx-large", "larger",       "smaller", "inherit", "initial",
        "unset",    "revert",    "revert-layer", "math"};
    if (value.size() != 1) {
        return !value.empty(); // values built with functions or several parts: left to readers
    }
    const Tok& t = *value[0];
    switch (t.type) {
    case T::Ident:
        // Vendor keywords (-webkit-xxx-large) are the vendor's business.
        return kKeywords.count(asciiLower(t.value)) > 0 || t.value[0] == '-';
    case T::Number:
        return std::stod(t.value) == 0.0;
    case T::Dimension:
    case T::Percentage:
        // The token text keeps its sign, so the first character is enough to tell a negative
        // length or percentage.
        return t.value[0] != '-';
    default:
        return true;
    }
}

void Parser::checkDeclaration(const std::string& name, size_t from, size_t to, bool fontFace) {
    // The token before the value is the colon, so a fault is reported on its line even if the
    // value begins further down.
    long line = t_[from > 0 ? from - 1 : 0].line;
    if (name == "display" && !fontFace) {
        std::vector<const Tok*> value;
        // Stops at the '!', so "none !important" leaves the one word none and counts as hiding.
        for (size_t k = from; k < to && !(t_[k].type == T::Delim && t_[k].value == "!"); ++k) {
            if (t_[k].type != T::Space) {
                value.push_back(&t_[k]);
            }
        }
        // The last display of a block wins.
        displayNone_ = value.size() == 1 && value[0]->type == T::Ident &&
                       asciiLower(value[0]->value) == "none";
    }
    if (name == "direction" || name == "unicode-bidi") {
        add(CssFault::Direction, line,
            "the property '" + name +
                "' must not be used in a book's style sheets; mark the text direction "
                "with the dir attribute in the document");
    }
    if (name == "font-size" && !fontFace) {
        std::vector<const Tok*> value;
        for (size_t k = from; k < to; ++k) {
            if (t_[k].type == T::Delim && t_[k].value == "!") {
                break;
            }
            if (t_[k].type != T::Space) {
                value.push_back(&t_[k]);
            }
        }
        if (!validFontSize(value)) {
            std::string text;
            for (const Tok* t : value) {
                // Puts number and unit together again, so "-2" with the unit "px" is shown as
                // "-2px".
                text += t->value + t->unit;
            }
            add(CssFault::FontSize, line,
                "font-size '" + text +
                    "' is not a size (a length needs a unit, e.g. 1.2em or 12px)");
        }
    }
    // Runs whatever the property is called, so a url() in a property without a check of its own is
    // collected too. The src of a @font-face is the one place that yields font sources.
    collectUrls(from, to,
                fontFace && name == "src" ? CssUrl::Kind::FontSource : CssUrl::Kind::Other);
}

// Goes through the tokens flat, without following brackets, so a url() deep inside another
// function is found as well.
void Parser::collectUrls(size_t from, size_t to, CssUrl::Kind kind) {
    to = std::min(to, end_); // nothing past the nesting bound was read
    for (size_t k = from; k < to; ++k) {
        const Tok& t = t_[k];
        if (t.type == T::Url) {
            out_.urls.push_back({t.value, t.line, kind});
        } else if (t.type == T::Function && (t.value == "url" || t.value == "src")) {
            // The tokenizer has already taken the blanks behind "url(", but not those behind
            // "src(" or after a comment.
            size_t j = k + 1;
            while (j < to && t_[j].type == T::Space) {
                ++j;
            }
            if (j < to && t_[j].type == T::String) {
                out_.urls.push_back({t_[j].value, t.line, kind});
            }
        } else if (t.type == T::String && kind == CssUrl::Kind::Import) {
            // @import "file.css": the string is the first thing after the keyword.
            bool first = true;
            // A token other than a blank before the string rules it out. That also keeps the
            // string inside url("a.css") from being recorded a second time.
            for (size_t j = from; j < k; ++j) {
                first = first && t_[j].type == T::Space;
            }
            if (first) {
                out_.urls.push_back({t.value, t.line, kind});
            }
        }
    }
}

// @namespace [prefix] "uri" | url(uri): selectors read after it resolve the prefix.
void Parser::readNamespace(size_t from, size_t to) {
    std::string prefix;
    for (size_t k = from; k < to; ++k) {
        const Tok& t = t_[k];
        if (t.type == T::Ident && prefix.empty()) {
            prefix = t.value;
        } else if (t.type == T::String || t.type == T::Url) {
            // If no prefix was read, the key is empty and this sets the default namespace. A later
            // @namespace with the same prefix replaces the earlier one.
            namespaces_[prefix] = t.value;
            return;
        } else if (t.type == T::Function && t.value == "url") {
            // The quoted form arrives as a Function token with its string further on; an unquoted
            // url() is a Url token and was caught above.
            for (size_t j = k + 1; j < to; ++j) {
                if (t_[j].type == T::String) {
                    namespaces_[prefix] = t_[j].value;
                    return;
                }
            }
        }
    }
}

// Reads the selectors of a rule, one complex selector at a time, into
// compounds; a selector with anything else is dropped whole.
class SelectorReader {
public:
    SelectorReader(const std::vector<Tok>& t, size_t from, size_t to,
                   const std::map<std::string, std::string>& namespaces)
        : t_(t), i_(from), to_(to), namespaces_(namespaces) {}

    // Reads up to the next comma. An empty result means that this selector was dropped, not that
    // the list has ended; whether to call again is told by more alone.
    std::optional<CssSelector> next(bool& more);

private:
    // Bounded by to_ and not by the token list, so reading stops at the end of the selector and
    // does not run on into the block.
    bool at(T type, const char* value = nullptr) const {
        return i_ < to_ && t_[i_].type == type && (!value || t_[i_].value == value);
    }
    bool atBar() const { return at(T::Delim, "|"); }
    // After a prefix: "|" and a name, not "|=".
    bool barStartsName() const {
        return atBar() && i_ + 1 < to_ &&
               (t_[i_ + 1].type == T::Ident ||
                (t_[i_ + 1].type == T::Delim && t_[i_ + 1].value == "*"));
    }
    bool resolve(const std::string& prefix, std::string& ns) const {
        // Means any namespace and needs no declaration, so "*|p" resolves even in a sheet without
        // @namespace.
        if (prefix == "*") {
            ns = "*";
            return true;
        }
        auto found = namespaces_.find(prefix);
        if (found == namespaces_.end()) {
            return false; // an undeclared prefix makes the selector invalid
        }
        ns = found->second;
        return true;
    }
    bool typeSelector(CssCompound& c);
    bool attribute(CssCompound& c);
    bool compound(CssCompound& c);
    void skip();

    const std::vector<Tok>& t_;
    size_t i_;
    size_t to_;
    const std::map<std::string, std::string>& namespaces_;
};

// Reads "p", "*", "svg|a", "*|a" or "|a". It also succeeds without taking a token if no type is
// written, as in ".note", so next() has to check whether i_ moved.
bool SelectorReader::typeSelector(CssCompound& c) {
    auto def = namespaces_.find("");
    // Starts from the default namespace, or any namespace if none was declared; a prefix read
    // below replaces it.
    c.ns = def == namespaces_.end() ? "*" : def->second;
    std::string first;
    bool named = at(T::Ident) || at(T::Delim, "*");
    if (named) {
        first = t_[i_++].value;
    } else if (!barStartsName()) {
        return true; // no type: any element (of the default namespace)
    }
    if (barStartsName()) {
        ++i_;
        if (!named) {
            c.ns = ""; // "|name": in no namespace
        } else if (!resolve(first, c.ns)) {
            return false;
        }
        // The first word turned out to be the prefix, so the word behind the bar takes its place
        // as the name.
        first = t_[i_++].value;
    }
    c.type = first == "*" ? "" : first;
    return true;
}

// Expects i_ on the '['. On failure i_ may be left in the middle of the brackets; next() then
// drops the selector and skips on from there.
bool SelectorReader::attribute(CssCompound& c) {
    ++i_; // [
    auto skipSpace = [&] {
        while (at(T::Space)) {
            ++i_;
        }
    };
    skipSpace();
    CssAttrTest test;
    std::string first;
    // The default namespace is not looked up for a name without a prefix, because in CSS it
    // applies to elements and not to attributes.
    if (at(T::Ident) || at(T::Delim, "*")) {
        first = t_[i_++].value;
    }
    if (barStartsName()) {
        ++i_;
        if (first.empty()) {
            test.ns = "";
        } else if (!resolve(first, test.ns)) {
            return false;
        }
        first = t_[i_++].value;
    }
    // A test needs a definite attribute name, so "[]" and "[*]" fail here.
    if (first.empty() || first == "*") {
        return false;
    }
    test.name = first;
    skipSpace();
    // An operator such as "^=" arrives as two Delim tokens, so both are checked before either is
    // taken; the first character alone is stored, here '^'.
    if (at(T::Delim) && i_ + 1 < to_ && t_[i_].value != "=" && t_[i_ + 1].type == T::Delim &&
        t_[i_ + 1].value == "=" && std::string("~|^$*").find(t_[i_].value) != std::string::npos) {
        test.op = t_[i_].value[0];
        i_ += 2;
    } else if (at(T::Delim, "=")) {
        test.op = '=';
        ++i_;
    }
    if (test.op) {
        skipSpace();
        if (!at(T::String) && !at(T::Ident)) {
            return false;
        }
        test.value = t_[i_++].value;
        skipSpace();
        // The optional flag behind the value: "i" makes the comparison ignore case, while "s" is
        // accepted and leaves anyCase false.
        if (at(T::Ident) && (asciiLower(t_[i_].value) == "i" || asciiLower(t_[i_].value) == "s")) {
            test.anyCase = asciiLower(t_[i_++].value) == "i";
            skipSpace();
        }
    }
    if (!at(T::Close, "]")) {
        return false;
    }
    ++i_;
    c.attrs.push_back(std::move(test));
    return true;
}

bool SelectorReader::compound(CssCompound& c) {
    if (!typeSelector(c)) {
        return false;
    }
    // Ends at the first token that is no id, class or attribute test. In "a:hover" that is the
    // colon; next() then finds a part with no combinator before it and drops the selector.
    while (i_ < to_) {
        if (at(T::Hash)) {
            c.ids.push_back(t_[i_++].value);
        } else if (at(T::Delim, ".") && i_ + 1 < to_ && t_[i_ + 1].type == T::Ident) {
            c.classes.push_back(t_[i_ + 1].value);
            i_ += 2;
        } else if (at(T::Open, "[")) {
            if (!attribute(c)) {
                return false;
            }
        } else {
            break;
        }
    }
    return true;
}

// Moves past a part of a dropped selector. Brackets go as a whole, because the comma in ":is(a,
// b)" would otherwise look like the end of the selector.
void SelectorReader::skip() {
    if (!at(T::Function) && !at(T::Open)) {
        ++i_;
        return;
    }
    // A bracket or function with what it holds, commas included.
    size_t depth = 0;
    do {
        depth += at(T::Function) || at(T::Open) ? 1 : 0;
        // The loop begins on an opener, so depth is at least 1 before a closer is subtracted and
        // the unsigned count cannot wrap.
        depth -= at(T::Close) ? 1 : 0;
        ++i_;
    } while (i_ < to_ && depth > 0);
}

std::optional<CssSelector> SelectorReader::next(bool& more) {
    CssSelector out;
    bool ok = true;
    char pending = 0; // the combinator before the next compound
    while (i_ < to_ && !at(T::Comma)) {
        if (at(T::Space)) {
            ++i_;
            // A blank stands for the descendant combinator unless it comes first or another is
            // pending. In "a > b" the first blank sets ' ', the '>' replaces it, and the second
            // blank leaves the '>' in place.
            pending = out.empty() || pending ? pending : ' ';
            continue;
        }
        if (at(T::Delim, ">") || at(T::Delim, "+") || at(T::Delim, "~")) {
            // A combinator at the front, or a second one after another as in "a > > b", makes the
            // selector invalid; a pending blank may be replaced.
            ok = ok && !out.empty() && (pending == 0 || pending == ' ');
            pending = t_[i_++].value[0];
            continue;
        }
        CssCompound c;
        size_t before = i_;
        // The order of the tests matters. Once a selector has failed, its remaining parts are only
        // skipped up to the comma, and the last test catches a compound that succeeded without
        // taking a token, as at ":hover".
        if (!ok || (!out.empty() && pending == 0) || !compound(c) || i_ == before) {
            ok = false; // a pseudo-class or anything else: the selector is dropped
            skip();
            continue;
        }
        c.combinator = pending;
        out.push_back(std::move(c));
        pending = 0;
    }
    more = at(T::Comma);
    if (more) {
        ++i_;
    }
    // A pending blank is just the space before the comma or the '{'. Any other pending combinator
    // has nothing on its right side, as in "a >", and the selector is dropped.
    if (!ok || out.empty() || (pending != 0 && pending != ' ')) {
        return std::nullopt;
    }
    return out;
}

// Each selector of the list is judged by itself: for "p, a:hover" the first is kept and the second
// is dropped.
void Parser::keepHidingSelectors(size_t from, size_t to) {
    SelectorReader reader(t_, from, std::min(to, end_), namespaces_);
    bool more = true;
    while (more) {
        if (std::optional<CssSelector> selector = reader.next(more)) {
            out_.hides.push_back(std::move(*selector));
        }
    }
}

// UTF-16 style sheets are allowed (with a warning); read them as UTF-8.
std::string fromUtf16(const std::string& bytes, bool bigEndian) {
    std::string out;
    // Starts behind the two-byte order mark that decode() has found; a single byte left over at
    // the end is not read.
    for (size_t k = 2; k + 1 < bytes.size(); k += 2) {
        auto hi = static_cast<unsigned char>(bytes[bigEndian ? k : k + 1]);
        auto lo = static_cast<unsigned char>(bytes[bigEndian ? k + 1 : k]);
        uint32_t u = (hi << 8) | lo;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC splits into 0x2, 0x02 and 0x2C and gives
            // E2 82 AC.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

bool validUtf8(const std::string& s) {
    size_t k = 0;
    while (k < s.size()) {
        auto c = static_cast<unsigned char>(s[k]);
        size_t n = 0;
        // n is the number of bytes that must follow the lead byte. 0xC0 and 0xC1 are no valid
        // leads, since they could only spell ASCII characters in two bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
        } else if (c >= 0x80) {
            return false;
        }
        // The text ends before the sequence does. Checked first, so that the loop below does not
        // index past the end.
        if (k + n >= s.size() && n > 0) {
            return false;
        }
        for (size_t j = 1; j <= n; ++j) {
            // A continuation byte has the top bits 10, which leaves 2 after the shift.
            if ((static_cast<unsigned char>(s[k + j]) >> 6) != 2) {
                return false;
            }
        }
        k += n + 1;
    }
    return true;
}

// The text to tokenize, after the encoding checks a style sheet file needs.
std::string decode(const std::string& bytes, std::vector<CssIssue>& issues) {
    if (bytes.size() >= 2 &&
        (bytes.compare(0, 2, "\xFE\xFF") == 0 || bytes.compare(0, 2, "\xFF\xFE") == 0)) {
        issues.push_back(
            {1, CssFault::Utf16, "the style sheet is encoded in UTF-16; UTF-8 is recommended"});
        return fromUtf16(bytes, bytes[0] == '\xFE');
    }
    // The UTF-8 mark has to go: its bytes count as name characters and would join the first
    // selector, and "@charset" would no longer stand at the start.
    std::string text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    const std::string charset = "@charset \"";
    if (text.compare(0, charset.size(), charset) == 0) {
        size_t end = text.find('"', charset.size());
        // Without a closing quote end is npos and the count is huge, so substr takes the whole
        // rest; both tests below then refuse it.
        std::string declared = asciiLower(text.substr(charset.size(), end - charset.size()));
        if (end != std::string::npos && declared.rfind("utf-16", 0) == 0) {
            issues.push_back({1, CssFault::Encoding,
                              "the style sheet declares UTF-16 but has no UTF-16 byte order mark"});
            // Returning here, and in the next branch, passes over the UTF-8 test, so a sheet gets
            // at most one Encoding fault. Its text is scanned all the same.
            return text;
        }
        if (end != std::string::npos && declared != "utf-8") {
            issues.push_back({1, CssFault::Encoding,
                              "the style sheet declares the encoding \"" + declared +
                                  "\"; a book's style sheets must be UTF-8 (or UTF-16)"});
            return text;
        }
    }
    if (!validUtf8(text)) {
        issues.push_back(
            {1, CssFault::Encoding, "the style sheet is not valid UTF-8; save it as UTF-8"});
    }
    return text;
}

CssScan scanText(const std::string& bytes, bool file, long firstLine) {
    CssScan out;
    // Text out of a parsed document is already UTF-8, as libxml2 stores it that way, so the
    // encoding checks are for files alone.
    std::string text = file ? decode(bytes, out.issues) : bytes;
    Parser(Tokenizer(text, firstLine, out.issues).run(), out).run(false);
    return out;
}

CssScan scanDeclarations(const std::string& text, long line) {
    CssScan out;
    Parser(Tokenizer(text, line, out.issues).run(), out).run(true);
    return out;
}

// The last number is the index of the CSS text the URLs came from; together with the node it leads
// from a reference back to its source.
void addUrls(const CssScan& scan, xmlNodePtr node, RefContext context, size_t text,
             std::vector<DocRef>& refs) {
    for (const CssUrl& url : scan.urls) {
        DocRef ref;
        ref.node = node;
        ref.url = trimmed(url.url);
        ref.use = url.kind == CssUrl::Kind::Import       ? RefUse::Stylesheet
                  : url.kind == CssUrl::Kind::FontSource ? RefUse::Font
                                                         : RefUse::Image;
        ref.where = url.kind == CssUrl::Kind::Import       ? "@import"
                    : url.kind == CssUrl::Kind::FontSource ? "@font-face src"
                                                           : "url()";
        ref.context = context;
        ref.line = url.line;
        ref.cssText = text;
        refs.push_back(std::move(ref));
    }
}

void keep(CssScan&& scan, xmlNodePtr element, RefContext context, std::vector<DocRef>& refs,
          std::vector<CssText>& css) {
    // Has to run before the push: css.size() is at this point the index that the new entry will
    // get, and the references store it.
    addUrls(scan, element, context, css.size(), refs);
    css.push_back(
        {element, context, std::move(scan.issues), std::move(scan.hides), scan.hidesElement});
}

// "style" in any case; every element and attribute name goes through here,
// so no lowered copy is made.
bool isStyleName(const xmlChar* name) {
    const char* want = "style";
    for (; name && *want; ++want, ++name) {
        // Setting the bit 0x20 turns 'S' (0x53) into 's' (0x73), so just the two cases of each
        // letter match. A shorter name fails too, because its closing zero becomes 0x20.
        if ((*name | 0x20) != *want) {
            return false;
        }
    }
    // The name must end here as well, so "styles" is refused; a null name gives false.
    return name && *name == 0;
}

} // namespace

StyleSheet scanCssFile(const std::string& bytes) {
    CssScan scan = scanText(bytes, true, 1);
    StyleSheet out;
    // A file has no element and a single CSS text, hence the null node and the index 0.
    addUrls(scan, nullptr, RefContext::CssFile, 0, out.refs);
    out.issues = std::move(scan.issues);
    out.hides = std::move(scan.hides);
    return out;
}

void scanCssOf(xmlNodePtr element, std::vector<DocRef>& refs, std::vector<CssText>& css) {
    // The comparison by name comes first and spares other elements the two namespace tests. It
    // minds the case, unlike the one for the attribute below.
    if (xmlStrEqual(element->name, reinterpret_cast<const xmlChar*>("style")) &&
        (isElement(element, kXhtmlNs, "style") || isElement(element, kSvgNs, "style"))) {
        keep(scanText(textOf(element), false, lineOf(element)), element,
             RefContext::CssStyleElement, refs, css);
    }
    // XML tells "style" from "STYLE", so an element can carry both; the loop goes on after a match
    // and scans each. Attributes in a namespace are passed over.
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
        if (a->ns || !isStyleName(a->name)) {
            continue;
        }
        // libxml2 allocates this string, with entities replaced by their text, and leaves it to
        // the caller to free. It is null for an attribute without content, which is then scanned
        // as empty text.
        xmlChar* raw = xmlNodeListGetString(element->doc, a->children, 1);
        std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
        xmlFree(raw);
        keep(scanDeclarations(value, lineOf(element)), element, RefContext::CssStyleAttribute, refs,
             css);
    }
}

} // namespace pagrin
