/*
 * Turns the text of an INI file into a Settings value, line by line. parseSettings trims each line
 * and passes it to parseLine, which hands a key and its value to applySetting. A non-empty string
 * coming back is a fault; it is reported with its line number and the scan goes on, so one run
 * shows the faults of the whole file. Settings from good lines stay applied even when the result
 * is false.
 */
#include "run/settings.h"

#include "base/paths.h"
#include "base/registry.h"
#include "base/text.h"

#include <algorithm>
#include <set>

namespace pagrin {

namespace {

// A settings file is a few lines; anything larger is not one.
constexpr size_t kMaxSettingsBytes = 64u << 10;

// Keys and values are matched without regard to case, as INI files written
// by hand on any system spell them either way.
bool applySetting(const std::string& key, const std::string& value, Settings& settings,
                  std::string& why) {
    if (asciiLower(key) != "accessibilityfailures") {
        why = "unknown key \"" + key + "\" (known: AccessibilityFailures)";
        return false;
    }
    if (asciiLower(value) == "error") {
        settings.accessibilityErrors = true;
    } else if (asciiLower(value) == "warning") {
        settings.accessibilityErrors = false;
    } else {
        why = "AccessibilityFailures takes Error or Warning, not \"" + value + "\"";
        return false;
    }
    return true;
}

// Empty when the line is fine; otherwise what is wrong with it.
std::string parseLine(const std::string& line, std::set<std::string>& seen, Settings& settings) {
    if (line.empty() || line[0] == ';' || line[0] == '#') {
        return "";
    }
    // One character cannot be both brackets, so the line has at least two and the length below
    // cannot wrap around. The header sets no state: keys are accepted before it or without it.
    if (line.front() == '[' && line.back() == ']') {
        std::string section = trimmed(line.substr(1, line.size() - 2));
        return asciiLower(section) == "pagrin"
                   ? ""
                   : "unknown section [" + section + "] (the file takes only [Pagrin])";
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
        return "expected KEY=VALUE, a comment (; or #) or [Pagrin]";
    }
    std::string key = trimmed(line.substr(0, eq));
    std::string why;
    if (!applySetting(key, trimmed(line.substr(eq + 1)), settings, why)) {
        return why;
    }
    // Lower case makes "KEY" and "key" the same entry. The second value has already been applied
    // by now, but the fault makes parseSettings return false. A line refused above is not
    // remembered, so a correct one after it is no duplicate.
    if (!seen.insert(asciiLower(key)).second) {
        return key + " is given twice";
    }
    return "";
}

} // namespace

bool parseSettings(const std::string& text, const std::string& shownName, Settings& settings,
                   Report& report) {
    bool ok = true;
    std::set<std::string> seen;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (long number = 1; start < text.size(); ++number) {
        // Without a further newline find returns npos, the largest size_t, and min turns it into
        // the end of the text. trimmed also drops the '\r' of a CRLF line.
        size_t end = std::min(text.find('\n', start), text.size());
        std::string why = parseLine(trimmed(text.substr(start, end - start)), seen, settings);
        if (!why.empty()) {
            report.add(rules::UsageSettings, shownName, number, why);
            ok = false;
        }
        start = end + 1;
    }
    return ok;
}

bool readSettings(const std::string& folder, Settings& settings, Report& report) {
    const std::string path = folder + "/Pagrin.ini";
    std::string text;
    std::string why;
    switch (readFile(path, kMaxSettingsBytes, text, why)) {
    case ReadResult::Ok:
        return parseSettings(text, path, settings, report);
    case ReadResult::Missing:
        return true;
    case ReadResult::TooLarge:
        why = "is larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KB";
        break;
    default:
        break;
    }
    report.add(rules::UsageSettings, path, 0, "cannot read the settings: " + why);
    return false;
}

} // namespace pagrin
