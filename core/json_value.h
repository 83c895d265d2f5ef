#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A JSON document as the reports need it: members keep their order, numbers keep the text
// they were written with, and strings hold bytes (see JsonString), so a record read from one
// report is written into another unchanged, fields this program does not know included.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text; // a number's literal, or a string's bytes
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // Out of line: a pair needs the whole type, which is only complete after the class.
    JsonValue();
    JsonValue(const JsonValue&);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(const JsonValue&);
    JsonValue& operator=(JsonValue&&) noexcept;
    ~JsonValue();

    static JsonValue Null();
    static JsonValue Bool(bool value);
    static JsonValue Number(double value, int decimals = 0);
    static JsonValue String(std::string bytes);
    static JsonValue StringOrNull(std::string bytes); // null for an empty text
    static JsonValue Array();
    static JsonValue Object();

    // Appends a member to an object and returns this object.
    JsonValue& Add(std::string key, JsonValue value);
    // The member's value, or nullptr when there is none (or this is no object).
    const JsonValue* Find(std::string_view key) const;
    // The member's value as a number, or `fallback`.
    double NumberOr(std::string_view key, double fallback) const;
    // The member's string, or `fallback`.
    std::string StringOr(std::string_view key, const std::string& fallback) const;
};

// `bytes` as a JSON string, quotes included. Paths are bytes, not always UTF-8: a byte that
// is not part of valid UTF-8 is written as the lone surrogate \udc80..\udcff (the common
// "surrogate escape"), so the path can be given back exactly.
std::string JsonString(std::string_view bytes);

// The document, or nullopt with `error` set to what is wrong and where (a byte offset).
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error);

// A report's layout: an object's members one per line, and the elements of an array member
// one per line; everything deeper on the line of its member.
std::string WriteJsonDocument(const JsonValue& document);
