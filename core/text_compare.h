#pragma once

#include <string>
#include <string_view>

// The one comparison for "alphabetical, letter case ignored": the C library's locale
// collation on A-Z-folded text, ties broken by the folded bytes, so that 0 means equal
// without regard to case. Used by the settings file and both lists.
int CompareTextNoCase(std::string_view a, std::string_view b);

// A sort key with the same order as CompareTextNoCase under plain byte comparison;
// worth it where one text is compared many times (the lists).
std::string CollationKey(std::string_view text);
