#pragma once

#include <stdexcept>
#include <string>

// A file operation that failed; the text is what the user reads in the error report. The
// window shows the text alone, as it always has; the command adds the system's reason.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const std::string& text, int cause = 0)
        : std::runtime_error(text), cause_(cause) {}
    // The errno of the call that failed; 0 when no system call gave one.
    int Cause() const { return cause_; }
    // The text followed by ": " and the system's words for the cause, when there is one.
    std::string WithCause() const;

private:
    int cause_;
};

// A file that was written and put in place whose folder could not be synced to the disk: it is
// there now, but a power cut may still take it. Neither of the two file errors: the file was
// created, and saying it could not be would send the user to look for a failure that is not.
class EFileNotDurable : public EFileError {
public:
    using EFileError::EFileError;
};

// "Cannot open file <path>", with the errno that made it fail (0: none known).
[[noreturn]] void ThrowCannotOpen(const std::string& path, int cause = 0);
// "Cannot create file <path>", with the errno that made it fail (0: none known).
[[noreturn]] void ThrowCannotCreate(const std::string& path, int cause = 0);
// "File <path> is written, but may not survive a power cut", with the errno of the sync.
[[noreturn]] void ThrowNotDurable(const std::string& path, int cause);
