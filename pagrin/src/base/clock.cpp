/*
 * Turns the text of a clock value into seconds. The text is trimmed and split at its colons, which
 * chooses one of two paths: without a colon it is a number with an optional unit, with one or two
 * colons it is minutes and seconds with optional hours. Both paths read their numbers through
 * decimal, and a part that fails its test makes the result empty.
 */
#include "base/clock.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace pagrin {

namespace {

bool allDigits(const std::string& s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// "12" or "12.345": digits, then an optional fraction that has digits.
std::optional<double> decimal(const std::string& s) {
    // Without a dot find gives npos, so whole is the entire text; "5." and ".5" fail because each
    // side needs a digit.
    size_t dot = s.find('.');
    std::string whole = s.substr(0, dot);
    if (!allDigits(whole)) {
        return std::nullopt;
    }
    if (dot != std::string::npos && !allDigits(s.substr(dot + 1))) {
        return std::nullopt;
    }
    // strtod, unlike stod, gives infinity for a huge count instead of throwing.
    return std::strtod(s.c_str(), nullptr);
}

std::optional<double> timecount(const std::string& s) {
    static const std::pair<const char*, double> kMetrics[] = {
        {"ms", 0.001}, {"min", 60.0}, {"h", 3600.0}, {"s", 1.0}};
    // The order matters: "120ms" also ends in "s", and trying that first would leave "120m", which
    // is no number. As it stands, 120 * 0.001 gives 0.12.
    for (const auto& [suffix, scale] : kMetrics) {
        std::string metric = suffix;
        if (s.size() > metric.size() &&
            s.compare(s.size() - metric.size(), metric.size(), metric) == 0) {
            auto v = decimal(s.substr(0, s.size() - metric.size()));
            return v ? std::optional<double>(*v * scale) : std::nullopt;
        }
    }
    return decimal(s);
}

} // namespace

std::optional<double> parseClockValue(const std::string& raw) {
    size_t b = raw.find_first_not_of(" \t\r\n");
    size_t e = raw.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return std::nullopt;
    }
    std::string text = raw.substr(b, e - b + 1);
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1) {
        parts.push_back(text.substr(start, colon - start));
    }
    parts.push_back(text.substr(start));
    if (parts.size() == 1) {
        return timecount(text);
    }
    if (parts.size() > 3) {
        return std::nullopt;
    }
    // Minutes and seconds are two digits below 60; hours may be any count.
    auto seconds = decimal(parts.back());
    std::string minutes = parts[parts.size() - 2];
    // The length and digit tests come before stoi, so it sees two digits and cannot throw. The dot
    // test refuses "01:2.5", whose seconds have one digit.
    if (!seconds || parts.back().find('.') == 1 || parts.back().size() < 2 || *seconds >= 60.0 ||
        minutes.size() != 2 || !allDigits(minutes) || std::stoi(minutes) >= 60) {
        return std::nullopt;
    }
    // "0:01:02.5" gives 2.5 + 60 * 1 here, and its zero hours leave 62.5.
    double total = *seconds + 60.0 * std::stoi(minutes);
    if (parts.size() == 3) {
        if (!allDigits(parts[0])) {
            return std::nullopt;
        }
        total += 3600.0 * std::strtod(parts[0].c_str(), nullptr);
    }
    return total;
}

} // namespace pagrin
