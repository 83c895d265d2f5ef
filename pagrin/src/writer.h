// Writes the finished book.
#pragma once

#include "package.h"

namespace pagrin {

struct WriteStats {
    size_t entries = 0;
    size_t bytesIn = 0;
    size_t bytesOut = 0;
};

// Folder inside the container that holds the package and its files; keeping
// them below it means no manifest path can collide with mimetype or META-INF.
inline constexpr const char* kContentFolder = "OEBPS/";

// Name of the package inside the container: its own name when that is
// portable, otherwise a plain one.
std::string packageEntryName(const Package& pkg);

bool writeEpub(const Package& pkg, const std::string& outPath, Report& report, WriteStats& stats);

} // namespace pagrin
