/*
 * Reads JSON text into a tree of JsonValue nodes and writes such trees back as text. ParseJson
 * runs a Parser once over the text: a recursive descent around one shared cursor, in which a
 * failing step records its message and false travels back up to Document. On the way out,
 * WriteJsonDocument lays out the top level and hands nested values to WriteInline. A number stays
 * as its literal text in both directions and is converted when NumberOr asks for it. JsonString
 * and the Parser's escape handling are two halves of one byte-preserving scheme, so a change to
 * one needs the matching change in the other.
 */
#include "core/json_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0.
size_t Utf8Length(std::string_view s, size_t i) {
    // Bytes are compared as unsigned, since plain char may be signed and 0xC2 would then be
    // negative.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    unsigned min = 0;
    unsigned cp = 0;
    // 0xC0 and 0xC1 are left out because they could only start an overlong form of an ASCII
    // character. Each branch also sets the smallest code point its length may encode, for the
    // check at the end.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1Fu, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0Fu, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to n - 1 bytes past `i` without a bounds check of
    // its own.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0u) != 0x80u)
            return 0;
        cp = (cp << 6) | (b(i + k) & 0x3Fu);
    }
    // Refuses overlong forms, values past the Unicode range and encoded surrogates. E0 80 80, for
    // example, decodes to 0, below the three-byte minimum of 0x800, and ED A0 80 decodes to
    // 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Six characters and the terminator fit the buffer as long as the value has at most four hex
// digits; callers here pass a single byte or 0xDC00 plus a byte.
std::string Hex4(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", value);
    return buf;
}

// Appends one code point in the shortest UTF-8 form; 0x20AC takes the three-byte branch and gives
// E2 82 AC. It does not refuse surrogates, so Unicode sorts them out before calling.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reports nest a few levels; the bound keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 64;

// One instance parses one text. The methods return false on failure and pass it on at once, which
// leaves the cursor close to the fault for the error message.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<JsonValue> Document(std::string& error) {
        JsonValue value;
        if (Value(value, 0)) {
            Blanks();
            if (i_ == s_.size())
                return value;
            Fail("text after the document");
        }
        error = error_ + " at byte " + std::to_string(i_);
        return std::nullopt;
    }

private:
    // Keeps the first message. It returns false so that a caller can report and leave in one
    // statement.
    bool Fail(const char* what) {
        if (error_.empty())
            error_ = what;
        return false;
    }
    void Blanks() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // Blanks are skipped even when the character then does not match; a mismatch is no error here,
    // and the caller decides.
    bool Take(char c) {
        Blanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Compares just the word's own length, so in "truex" the word is accepted and the x is refused
    // by whatever reads next.
    bool Word(std::string_view word) {
        if (s_.substr(i_, word.size()) != word)
            return Fail("unknown word");
        i_ += word.size();
        return true;
    }

    // `v` must be a fresh value, as the branches fill it without clearing it. The document itself
    // is depth 0 and each array or object passes depth + 1 to its contents, so depth 64 is still
    // accepted and 65 fails.
    bool Value(JsonValue& v, int depth) {
        if (depth > kMaxDepth)
            return Fail("nested too deeply");
        Blanks();
        if (i_ >= s_.size())
            return Fail("unexpected end");
        const char c = s_[i_];
        if (c == '{')
            return Object(v, depth);
        if (c == '[')
            return Array(v, depth);
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            return String(v.text);
        }
        if (c == 't' || c == 'f') {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = c == 't';
            return Word(v.boolean ? "true" : "false");
        }
        // The kind needs no setting, since a new JsonValue is already Null.
        if (c == 'n')
            return Word("null");
        return Number(v);
    }

    // Checks the shape and keeps the characters as written, so 1.50 stays "1.50" and no digits are
    // lost to a conversion to double.
    bool Number(JsonValue& v) {
        const size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-')
            ++i_;
        const auto digits = [this] {
            const size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
                ++i_;
            return i_ > from;
        };
        if (!digits())
            return Fail("not a value");
        // The comma expression steps over the point and then demands a digit, so "1." fails.
        if (i_ < s_.size() && s_[i_] == '.' && (++i_, !digits()))
            return Fail("bad number");
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            if (!digits())
                return Fail("bad number");
        }
        v.kind = JsonValue::Kind::Number;
        v.text = std::string(s_.substr(start, i_ - start));
        return true;
    }

    bool Hex(unsigned& value) {
        if (i_ + 4 > s_.size())
            return Fail("bad escape");
        value = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_++];
            value <<= 4;
            if (h >= '0' && h <= '9')
                value |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                value |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                value |= static_cast<unsigned>(h - 'A' + 10);
            else
                return Fail("bad escape");
        }
        return true;
    }

    // \uXXXX: a pair gives its character; a lone \udc80..\udcff gives back the byte that
    // JsonString escaped; other lone surrogates are no text at all.
    bool Unicode(std::string& out) {
        unsigned cp = 0;
        if (!Hex(cp))
            return false;
        if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
            // If the second escape turns out not to be a low half, the cursor returns here. The
            // high half is then refused below, with the error offset just after it.
            const size_t back = i_;
            i_ += 2;
            unsigned low = 0;
            if (!Hex(low))
                return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            i_ = back;
        }
        if (cp >= 0xDC80 && cp <= 0xDCFF)
            out += static_cast<char>(cp - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            return Fail("lone surrogate");
        else
            AppendUtf8(out, cp);
        return true;
    }

    // Expects the cursor on the opening quote and appends to `out`. Bytes from 0x80 up are taken
    // without a UTF-8 check; JsonString escapes the invalid ones when the text is written again.
    bool String(std::string& out) {
        ++i_; // the opening quote
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"')
                return true;
            // Without the cast, bytes from 0x80 up would count as control characters where char is
            // signed.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported as an unterminated
            // string.
            if (i_ >= s_.size())
                break;
            const char e = s_[i_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (!Unicode(out))
                    return false;
                break;
            default:
                return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }

    // The empty array is settled first, because the loop demands a value after the bracket and
    // after each comma; "[1,]" therefore fails.
    bool Array(JsonValue& v, int depth) {
        ++i_;
        v.kind = JsonValue::Kind::Array;
        if (Take(']'))
            return true;
        do {
            JsonValue item;
            if (!Value(item, depth + 1))
                return false;
            v.items.push_back(std::move(item));
        } while (Take(','));
        return Take(']') || Fail("expected , or ]");
    }

    bool Object(JsonValue& v, int depth) {
        ++i_;
        v.kind = JsonValue::Kind::Object;
        if (Take('}'))
            return true;
        do {
            Blanks();
            std::string key;
            if (i_ >= s_.size() || s_[i_] != '"')
                return Fail("expected a member name");
            if (!String(key))
                return false;
            if (!Take(':'))
                return Fail("expected :");
            JsonValue value;
            if (!Value(value, depth + 1))
                return false;
            // Repeated names are all kept, in order; Find returns the first of them.
            v.members.emplace_back(std::move(key), std::move(value));
        } while (Take(','));
        return Take('}') || Fail("expected , or }");
    }

    // A view, not a copy: the text must outlive the parser.
    std::string_view s_;
    // Must not pass s_.size(), since substr throws when it starts beyond the end.
    size_t i_ = 0;
    std::string error_;
};

void WriteInline(const JsonValue& v, std::string& out) {
    switch (v.kind) {
    case JsonValue::Kind::Null:
        out += "null";
        break;
    case JsonValue::Kind::Bool:
        out += v.boolean ? "true" : "false";
        break;
    case JsonValue::Kind::Number:
        out += v.text;
        break;
    case JsonValue::Kind::String:
        out += JsonString(v.text);
        break;
    case JsonValue::Kind::Array:
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i) {
            out += i == 0 ? "" : ", ";
            WriteInline(v.items[i], out);
        }
        out += ']';
        break;
    case JsonValue::Kind::Object:
        out += '{';
        for (size_t i = 0; i < v.members.size(); ++i) {
            out += i == 0 ? "" : ", ";
            out += JsonString(v.members[i].first) + ": ";
            WriteInline(v.members[i].second, out);
        }
        out += '}';
        break;
    }
}

} // namespace

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

JsonValue JsonValue::Null() {
    return {};
}

JsonValue JsonValue::Bool(bool value) {
    JsonValue v;
    v.kind = Kind::Bool;
    v.boolean = value;
    return v;
}

// JSON has no infinity or NaN, so these are written as 0. The value is rounded to `decimals`
// places here, for good: 12.345 with one decimal is stored as "12.3".
JsonValue JsonValue::Number(double value, int decimals) {
    JsonValue v;
    v.kind = Kind::Number;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::isfinite(value) ? value : 0.0);
    v.text = buf;
    return v;
}

JsonValue JsonValue::String(std::string bytes) {
    JsonValue v;
    v.kind = Kind::String;
    v.text = std::move(bytes);
    return v;
}

JsonValue JsonValue::StringOrNull(std::string bytes) {
    return bytes.empty() ? Null() : String(std::move(bytes));
}

JsonValue JsonValue::Array() {
    JsonValue v;
    v.kind = Kind::Array;
    return v;
}

JsonValue JsonValue::Object() {
    JsonValue v;
    v.kind = Kind::Object;
    return v;
}

// Neither looks for an existing member of that name nor changes the kind. Start from Object(), or
// the writers will ignore the members.
JsonValue& JsonValue::Add(std::string key, JsonValue value) {
    members.emplace_back(std::move(key), std::move(value));
    return *this;
}

// The pointer leads into `members`, so a later Add may leave it dangling.
const JsonValue* JsonValue::Find(std::string_view key) const {
    for (const auto& [name, value] : members)
        if (name == key)
            return &value;
    return nullptr;
}

// The kind is checked first: a string "5" gives the fallback, not 5.
double JsonValue::NumberOr(std::string_view key, double fallback) const {
    const JsonValue* v = Find(key);
    return v && v->kind == Kind::Number ? std::strtod(v->text.c_str(), nullptr) : fallback;
}

std::string JsonValue::StringOr(std::string_view key, const std::string& fallback) const {
    const JsonValue* v = Find(key);
    return v && v->kind == Kind::String ? v->text : fallback;
}

std::string JsonString(std::string_view bytes) {
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += Hex4(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const size_t n = Utf8Length(bytes, i); n > 0) {
            out.append(bytes.substr(i, n));
            // Moves past the whole sequence; `continue` then skips the single step at the end of
            // the loop.
            i += n;
            continue;
        } else {
            // `c` is at least 0x80 here, so the result lies in 0xDC80..0xDCFF, the range that
            // Unicode turns back into a byte. Just this one byte is consumed, and the next is
            // judged afresh.
            out += Hex4(0xDC00u + c);
        }
        ++i;
    }
    return out + "\"";
}

// `error` is left untouched on success, so test the returned optional rather than the string.
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error) {
    return Parser(text).Document(error);
}

// Line breaks go in at two levels only: between the top members and between the elements of a
// top-level array. Any other document than an object is written on one line.
std::string WriteJsonDocument(const JsonValue& document) {
    std::string out;
    if (document.kind != JsonValue::Kind::Object) {
        WriteInline(document, out);
        return out + "\n";
    }
    out += "{";
    for (size_t i = 0; i < document.members.size(); ++i) {
        const auto& [key, value] = document.members[i];
        out += i == 0 ? "\n" : ",\n";
        out += JsonString(key) + ": ";
        if (value.kind != JsonValue::Kind::Array) {
            WriteInline(value, out);
            continue;
        }
        out += "[";
        for (size_t k = 0; k < value.items.size(); ++k) {
            out += k == 0 ? "\n" : ",\n";
            WriteInline(value.items[k], out);
        }
        // An empty array also gets this line break, so its brackets stand on two lines.
        out += "\n]";
    }
    return out + "\n}\n";
}
