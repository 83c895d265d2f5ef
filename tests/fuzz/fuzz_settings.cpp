// The settings file from any bytes: reading the settings and the window geometry must not
// fail on content, integers are taken exactly when they are valid 32-bit decimals, and
// what the program writes back reads back as the same values.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "core/settings.h"
#include "core/text_lines.h"

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}

// A folder of its own on a memory file system when there is one: the settings are written
// through a temporary file, a rename and an fsync on every input.
const std::string& WorkFolder() {
    static const std::string folder = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string templ = std::string(base) + "/folvane-fuzz-XXXXXX";
            if (access(base, W_OK) == 0 && mkdtemp(templ.data()))
                return templ + "/";
        }
        std::abort();
    }();
    return folder;
}

bool ReferenceInteger(std::string_view text, int& value) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& folder = WorkFolder();
    const std::string file = folder + "Folvane.ini";
    SaveBytes(file, bytes);

    AppSettings settings;
    ReadSettings(file, folder, settings);
    // Folders come back with their trailing separator or as the program's folder.
    Check(!settings.packageFolder.empty() && settings.packageFolder.back() == '/');
    Check(!settings.toolFolder.empty() && settings.toolFolder.back() == '/');

    FormGeometry geometry{11, 22, 33, 44};
    const FormGeometry before = geometry;
    LoadFormGeometry(file, "Form", geometry);
    const TextLines lines = SplitLines(bytes);
    const char* names[] = {"FormHeight", "FormLeft", "FormTop", "FormWidth"};
    const int* got[] = {&geometry.height, &geometry.left, &geometry.top, &geometry.width};
    const int* old[] = {&before.height, &before.left, &before.top, &before.width};
    for (int i = 0; i < 4; ++i) {
        const std::string value = LookupValue(lines, names[i]);
        int expected = *old[i];
        if (!lines.empty())
            ReferenceInteger(value, expected);
        Check(*got[i] == expected);
        int parsed = 0, reference = 0;
        Check(ParseInteger(value, parsed) == ReferenceInteger(value, reference));
        Check(parsed == reference);
    }

    // What the program writes, it reads back.
    WriteSettings(file, settings);
    SaveFormGeometry(file, "Form", geometry);
    AppSettings again;
    ReadSettings(file, folder, again);
    Check(again.packageFolder == settings.packageFolder);
    Check(again.toolFolder == settings.toolFolder);
    Check(again.includeSubfolders == settings.includeSubfolders);
    FormGeometry back{};
    Check(LoadFormGeometry(file, "Form", back));
    Check(back.height == geometry.height && back.left == geometry.left &&
          back.top == geometry.top && back.width == geometry.width);
    Check(LoadLines(file).size() == 7);
    return 0;
}
