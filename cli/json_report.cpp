/*
 * Builds the JSON text for a list of package records and hands it to SaveBytes as one piece.
 * RecordsToJson lays out the objects and sends their text fields through JsonString, which relies
 * on Utf8Length to decide whether to copy a character or escape a single byte.
 */
#include "cli/json_report.h"

#include <cstdio>

#include "core/text_lines.h"

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    unsigned min = 0;
    unsigned cp = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 would pass U+10FFFF, so
    // none of them is accepted as a first byte.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1Fu, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0Fu, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0u) != 0x80u)
            return 0;
        cp = (cp << 6) | (b(i + k) & 0x3Fu);
    }
    // Rejects overlong forms: E0 80 AF decodes to 0x2F, below 0x800. Encoded surrogates must fail
    // too, or ED B2 80 (U+DC80) could be confused with the escape for a raw byte 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

std::string Hex4(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", value);
    return buf;
}

std::string Seconds(double s) {
    char buf[32];
    // The decimal sign follows LC_NUMERIC, so that category must stay at a locale with a dot; a
    // comma would break the JSON.
    std::snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

std::string OrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

} // namespace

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
            i += n;
            continue;
        } else {
            out += Hex4(0xDC00u + c);
        }
        ++i;
    }
    return out + "\"";
}

std::string RecordsToJson(const std::vector<PackageRecord>& records) {
    std::string out = "[";
    for (size_t i = 0; i < records.size(); ++i) {
        const PackageRecord& r = records[i];
        // The separator goes before each record except the first, so no comma trails; an empty
        // list still gives a valid array.
        out += i == 0 ? "\n" : ",\n";
        out += "{\"path\": " + JsonString(r.path) + ", \"outcome\": " + JsonString(r.outcome) +
               ", \"status\": " + OrNull(r.status) + ", \"failure_log\": " + OrNull(r.failureLog) +
               ", \"seconds\": " + Seconds(r.seconds) + "}";
    }
    return out + "\n]\n";
}

void WriteJsonReport(const std::string& file, const std::vector<PackageRecord>& records) {
    SaveBytes(file, RecordsToJson(records));
}
