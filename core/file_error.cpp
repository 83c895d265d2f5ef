#include "core/file_error.h"

void ThrowCannotOpen(const std::string& path) {
    throw EFileError("Cannot open file " + path);
}

void ThrowCannotCreate(const std::string& path) {
    throw EFileError("Cannot create file " + path);
}
