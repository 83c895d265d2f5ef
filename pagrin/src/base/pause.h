// Named points of a run where a test can stop the process and signal it
// there, instead of guessing when a run gets there. The program links
// pause_off.cpp, where they do nothing; only the copy the tests build links
// pause_on.cpp, so nothing from outside can change what a released program does.
#pragma once

namespace pagrin {

// The points, in the order a run reaches them: half of the book's entries
// written; the book complete and on the disk; the logs staged and the book not
// yet in place; the book in place and the status log not yet.
inline constexpr const char* kPausePacking = "packing";
inline constexpr const char* kPausePacked = "packed";
inline constexpr const char* kPausePlacing = "placing";
inline constexpr const char* kPausePlaced = "placed";

void pausePoint(const char* name);

} // namespace pagrin
