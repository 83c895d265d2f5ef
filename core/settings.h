#pragma once

#include <string>

#include "core/text_lines.h"

// The three settings kept in the settings file besides the window's geometry.
struct AppSettings {
    std::string packageFolder; // "Path"
    std::string toolFolder;    // "PagrinPath"
    bool includeSubfolders = true;
};

// A window's outer geometry in pixels, as the settings file stores it.
struct FormGeometry {
    int height = 0;
    int left = 0;
    int top = 0;
    int width = 0;
};

inline constexpr const char* kSettingsFileName = "Folvane.ini";

// The value of the first line whose name equals `name` (case ignored, nothing trimmed);
// empty when no line matches. A line without "=" has no name.
std::string LookupValue(const TextLines& lines, const std::string& name);
// Sorts whole lines in ascending order, letter case ignored.
void SortSettingLines(TextLines& lines);
// A decimal integer with an optional sign that fits in 32 bits.
bool ParseInteger(const std::string& text, int& value);

// Reads the three settings; a folder that does not exist falls back to appFolder (in
// memory only). Throws EFileError and leaves `settings` untouched when the file is unreadable.
void ReadSettings(const std::string& file, const std::string& appFolder, AppSettings& settings);
// Replaces the whole file with the three settings lines, sorted.
void WriteSettings(const std::string& file, const AppSettings& settings);

// Replaces the four geometry lines under `prefix` and sorts the file; nothing happens
// when the file is missing or the prefix is empty.
void SaveFormGeometry(const std::string& file, const std::string& prefix, const FormGeometry& g);
// Applies every valid geometry value to `g` (height, left, top, width); returns false when
// it ended early (file missing, prefix empty, no lines), true when the values were applied.
bool LoadFormGeometry(const std::string& file, const std::string& prefix, FormGeometry& g);
