#include "core/text_compare.h"

#include <clocale>
#include <cstring>

#include "core/platform.h"

namespace {
// strcoll and strxfrm stop at a NUL; the texts here (paths, setting lines) hold none.
std::string Transform(const std::string& folded) {
    std::string out(folded.size() * 4 + 16, '\0');
    size_t n = strxfrm(out.data(), folded.c_str(), out.size());
    if (n >= out.size()) {
        out.assign(n + 1, '\0');
        n = strxfrm(out.data(), folded.c_str(), out.size());
    }
    out.resize(n);
    return out;
}
} // namespace

int CompareTextNoCase(std::string_view a, std::string_view b) {
    const std::string fa = FoldAZ(a), fb = FoldAZ(b);
    int c = strcoll(fa.c_str(), fb.c_str());
    if (c == 0)
        c = fa.compare(fb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
// Under the C or POSIX collation strxfrm is the identity, so the folded text alone is the
// key: half the bytes to compare, which shows on a queue of 100,000 paths.
bool PlainCollation() {
    const char* name = setlocale(LC_COLLATE, nullptr);
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}
} // namespace

std::string CollationKey(std::string_view text) {
    std::string folded = FoldAZ(text);
    if (PlainCollation())
        return folded;
    // The collation bytes decide; the folded text after a separator breaks ties. strxfrm
    // output holds no NUL, so "\0" keeps the two parts apart.
    std::string key = Transform(folded);
    key += '\0';
    key += folded;
    return key;
}
