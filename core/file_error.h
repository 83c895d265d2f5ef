#pragma once

#include <stdexcept>
#include <string>

// A file operation that failed; the text is what the user reads in the error report.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot open file <path>".
[[noreturn]] void ThrowCannotOpen(const std::string& path);
// "Cannot create file <path>".
[[noreturn]] void ThrowCannotCreate(const std::string& path);
