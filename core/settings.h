#pragma once

#include <string>

#include "core/text_lines.h"

// The settings kept in the settings file besides the window's geometry: one record, held
// by the main window and handed to the Options dialog. A new setting is a field here and a
// row in the key table of settings.cpp, which alone spells the names in the file.
struct AppSettings {
    std::string packageFolder;
    std::string toolFolder;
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
// The prefix of the main window's geometry lines ("FormLeft" and so on).
inline constexpr const char* kMainFormPrefix = "Form";

// The value of the first line whose name equals `name` (case ignored, nothing trimmed);
// empty when no line matches. A line without "=" has no name.
std::string LookupValue(const TextLines& lines, const std::string& name);
// Sorts whole lines in ascending order, letter case ignored.
void SortSettingLines(TextLines& lines);
// A decimal integer with an optional sign that fits in 32 bits.
bool ParseInteger(const std::string& text, int& value);

// Reads every setting; a folder that does not exist or is relative falls back to appFolder (in
// memory only). Throws EFileError and leaves `settings` untouched when the file is unreadable.
void ReadSettings(const std::string& file, const std::string& appFolder, AppSettings& settings);
// The same with a fallback of its own for each folder setting (an installed copy's defaults).
void ReadSettings(const std::string& file, const AppSettings& fallbacks, AppSettings& settings);
// Replaces the whole file with one line per setting, sorted.
void WriteSettings(const std::string& file, const AppSettings& settings);
// The same with the four geometry lines under `prefix`, in one write: a kill never leaves
// the settings without the geometry.
void WriteSettings(const std::string& file, const AppSettings& settings, const std::string& prefix,
                   const FormGeometry& g);

// Replaces the four geometry lines under `prefix` and sorts the file; nothing happens
// when the file is missing or the prefix is empty.
void SaveFormGeometry(const std::string& file, const std::string& prefix, const FormGeometry& g);
// Applies every valid geometry value to `g` (height, left, top, width); returns false when
// it ended early (file missing, prefix empty, no lines), true when the values were applied.
bool LoadFormGeometry(const std::string& file, const std::string& prefix, FormGeometry& g);
