/*
 * Turns settings and window geometry into "Name=value" lines and back. The key table drives both
 * directions for the settings, so reading and writing use the same names. Writers build the full
 * set of lines, sort it and hand it to SaveLines in one call. SaveFormGeometry loads the file
 * first, so that the settings lines in it survive, while WriteSettings starts from the record
 * alone.
 */
#include "core/settings.h"

#include <algorithm>
#include <charconv>

#include "core/app_paths.h"
#include "core/platform.h"
#include "core/text_compare.h"

namespace {
// The order is shared: AppendGeometry and LoadFormGeometry pair these names by position with their
// own arrays of height, left, top and width, so a change here must be made in both.
const char* const kGeometryNames[] = {"Height", "Left", "Top", "Width"};

// A folder setting falls back to the program's folder; a switch is off only when the file
// says exactly "False".
struct SettingKey {
    const char* name;
    std::string AppSettings::*folder;
    bool AppSettings::*flag;
};

// Each row sets exactly one of the two member pointers. The code tests `folder` alone and, when it
// is null, follows `flag` without a further test.
const SettingKey kSettingKeys[] = {
    {"Path", &AppSettings::packageFolder, nullptr},
    {"PagrinPath", &AppSettings::toolFolder, nullptr},
    {"IncludeSubfolders", nullptr, &AppSettings::includeSubfolders},
};

// The name ends at the first "=", so "A=b=c" is named "A" and its value keeps the second sign.
// `name` points into `line` and is valid only while that string lives unchanged.
bool NameOf(const std::string& line, std::string_view& name) {
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    name = std::string_view(line).substr(0, eq);
    return true;
}

TextLines SettingLines(const AppSettings& settings) {
    TextLines lines;
    for (const SettingKey& key : kSettingKeys) {
        const std::string value =
            key.folder ? settings.*key.folder : (settings.*key.flag ? "True" : "False");
        lines.push_back(std::string(key.name) + "=" + value);
    }
    return lines;
}

void AppendGeometry(TextLines& lines, const std::string& prefix, const FormGeometry& g) {
    const int values[] = {g.height, g.left, g.top, g.width};
    for (int i = 0; i < 4; ++i)
        lines.push_back(prefix + kGeometryNames[i] + "=" + std::to_string(values[i]));
}

std::string FolderOrFallback(const std::string& value, const std::string& fallback) {
    // Folders are held with their trailing separator; a value that names no folder (an empty
    // one included) gives way to the fallback. A relative value ("Drives/" from the folder
    // picker's top node) would name a folder only by chance of the current directory, so it
    // names none.
    return IsAbsoluteFolder(value) && DirectoryExists(value) ? FolderPath(value).Str() : fallback;
}
} // namespace

std::string LookupValue(const TextLines& lines, const std::string& name) {
    for (const auto& line : lines) {
        std::string_view lineName;
        if (NameOf(line, lineName) && CompareTextNoCase(lineName, name) == 0)
            return line.substr(lineName.size() + 1);
    }
    return {};
}

void SortSettingLines(TextLines& lines) {
    // Whole lines are compared, values included. Stability keeps lines that differ only in case in
    // their old order, so LookupValue still finds the same one of them first.
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return CompareTextNoCase(a, b) < 0;
    });
}

bool ParseInteger(const std::string& text, int& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const bool plus = first != last && *first == '+';
    if (plus)
        ++first;
    // from_chars reads a "-" of its own, so after a "+" no second sign may follow.
    if (first == last || *first == '+' || (plus && *first == '-'))
        return false;
    int parsed = 0;
    const auto [end, ec] = std::from_chars(first, last, parsed);
    // Both tests are needed: "2147483648" sets ec as out of range, while "12px" parses as 12 but
    // stops before the end. `value` is assigned only after both pass, so a failed parse leaves the
    // caller's number alone.
    if (ec != std::errc() || end != last)
        return false;
    value = parsed;
    return true;
}

void ReadSettings(const std::string& file, const std::string& appFolder, AppSettings& settings) {
    ReadSettings(file, AppSettings{appFolder, appFolder, true}, settings);
}

void ReadSettings(const std::string& file, const AppSettings& fallbacks, AppSettings& settings) {
    // Loading comes before the first assignment, so an exception here cannot leave `settings` half
    // filled.
    const TextLines lines = LoadLines(file);
    for (const SettingKey& key : kSettingKeys) {
        const std::string value = LookupValue(lines, key.name);
        if (key.folder)
            settings.*key.folder = FolderOrFallback(value, fallbacks.*key.folder);
        else
            settings.*key.flag = value != "False";
    }
}

void WriteSettings(const std::string& file, const AppSettings& settings) {
    TextLines lines = SettingLines(settings);
    SortSettingLines(lines);
    SaveLines(file, lines);
}

void WriteSettings(const std::string& file, const AppSettings& settings, const std::string& prefix,
                   const FormGeometry& g) {
    TextLines lines = SettingLines(settings);
    AppendGeometry(lines, prefix, g);
    SortSettingLines(lines);
    SaveLines(file, lines);
}

void SaveFormGeometry(const std::string& file, const std::string& prefix, const FormGeometry& g) {
    if (prefix.empty() || !FileExists(file))
        return;
    TextLines lines = LoadLines(file);
    for (const char* suffix : kGeometryNames) {
        const std::string name = prefix + suffix;
        auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            std::string_view lineName;
            return NameOf(line, lineName) && CompareTextNoCase(lineName, name) == 0;
        });
        // Taking the old line out before AppendGeometry adds the new one keeps LookupValue, which
        // returns the first match, from finding the outdated number.
        if (it != lines.end())
            lines.erase(it);
    }
    AppendGeometry(lines, prefix, g);
    SortSettingLines(lines);
    SaveLines(file, lines);
}

bool LoadFormGeometry(const std::string& file, const std::string& prefix, FormGeometry& g) {
    if (prefix.empty() || !FileExists(file))
        return false;
    const TextLines lines = LoadLines(file);
    if (lines.empty())
        return false;
    int* targets[] = {&g.height, &g.left, &g.top, &g.width};
    for (int i = 0; i < 4; ++i)
        ParseInteger(LookupValue(lines, prefix + kGeometryNames[i]), *targets[i]);
    return true;
}
