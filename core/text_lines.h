#pragma once

#include <string>
#include <string_view>
#include <vector>

using TextLines = std::vector<std::string>;

// Splits stored text into lines: CR LF, a lone LF and a lone CR each end a line,
// and everything from the first NUL on is ignored.
TextLines SplitLines(std::string_view text);
// Joins lines, each followed by CR LF.
std::string JoinLines(const TextLines& lines);

// Reads a whole text file as lines; throws EFileError "Cannot open file ...".
TextLines LoadLines(const std::string& path);
// Writes lines as the whole content of the file, through a temporary file in the same
// folder renamed over the target, so the old content survives any failure; the file, then
// its folder, is fsynced, so the new content survives a power cut once this returns;
// throws EFileError "Cannot create file ..." when the old content is still in place, and
// EFileNotDurable when the new content is in place but its folder could not be synced.
void SaveLines(const std::string& path, const TextLines& lines);
// The same atomic replacement for raw bytes.
void SaveBytes(const std::string& path, std::string_view bytes);
