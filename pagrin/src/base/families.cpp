/*
 * Builds the table of status families at compile time and answers from it which family a status
 * has, what its status line is and which of two errors decides a run. The lookups go through
 * familyOf, whose null for a status without a family becomes "[ERROR_NONE]" in statusCode and the
 * lowest rank in precedes.
 */
#include "base/families.h"

#include <array>

namespace pagrin {

namespace {

// Each PAGRIN_FAMILY entry of families.def expands to one Family here; exitCode is left out
// because Status::name already has it as its value.
constexpr std::array kAll = {
#define PAGRIN_FAMILY(name, exitCode, line, word, folder, precedence, epub3Only, meaning)          \
    Family{Status::name, line, word, folder, precedence, epub3Only, meaning},
#include "base/families.def"
#undef PAGRIN_FAMILY
};

constexpr bool precedencesAreDistinct() {
    for (size_t i = 0; i < kAll.size(); ++i) {
        for (size_t j = i + 1; j < kAll.size(); ++j) {
            if (kAll[i].precedence == kAll[j].precedence) {
                return false;
            }
        }
    }
    return true;
}
// Two families of one precedence would let run order decide between them again.
static_assert(precedencesAreDistinct());

} // namespace

std::span<const Family> allFamilies() {
    return kAll;
}

const Family* familyOf(Status status) {
    for (const Family& family : kAll) {
        if (family.status == status) {
            return &family;
        }
    }
    return nullptr;
}

const char* statusCode(Status status) {
    const Family* family = familyOf(status);
    // Every statusLine is a literal of families.def, so it ends in a NUL.
    return family ? family->statusLine.data() : "[ERROR_NONE]";
}

// A status without a family loses to one with a family and precedes nothing; a status does not
// precede itself.
bool precedes(Status a, Status b) {
    const Family* fa = familyOf(a);
    const Family* fb = familyOf(b);
    return fa && (!fb || fa->precedence < fb->precedence);
}

std::string statusTable() {
    std::string out = "| exit | status line | precedence | EPUB 3 only | meaning |\n";
    out += "|---:|---|---:|---|---|\n";
    out += "| 0 | `[ERROR_NONE]` | | | book written (warnings may follow) |\n";
    for (const Family& family : kAll) {
        out += "| " + std::to_string(static_cast<int>(family.status)) + " | `" +
               std::string(family.statusLine) + "` | " + std::to_string(family.precedence) + " | " +
               (family.epub3Only ? "yes" : "") + " | " + std::string(family.meaning) + " |\n";
    }
    return out;
}

} // namespace pagrin
