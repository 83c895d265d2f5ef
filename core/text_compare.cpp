#include "text_compare.h"

#include <cstring>

#include "platform.h"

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

std::string CollationKey(std::string_view text) {
    const std::string folded = FoldAZ(text);
    // The collation bytes decide; the folded text after a separator breaks ties. strxfrm
    // output holds no NUL, so "\0" keeps the two parts apart.
    std::string key = Transform(folded);
    key += '\0';
    key += folded;
    return key;
}
