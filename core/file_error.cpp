/*
 * Gives file errors their text for the user; the three throwing functions fix the wording and
 * carry the errno along, which WithCause puts into words unless it is 0.
 */
#include "core/file_error.h"

#include <cstring>

std::string EFileError::WithCause() const {
    std::string text = what();
    if (cause_ != 0)
        text += std::string(": ") + std::strerror(cause_);
    return text;
}

void ThrowCannotOpen(const std::string& path, int cause) {
    throw EFileError("Cannot open file " + path, cause);
}

void ThrowCannotCreate(const std::string& path, int cause) {
    throw EFileError("Cannot create file " + path, cause);
}

void ThrowNotDurable(const std::string& path, int cause) {
    throw EFileNotDurable("File " + path + " is written, but may not survive a power cut", cause);
}
