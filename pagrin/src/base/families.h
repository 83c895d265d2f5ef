// The status families, from base/families.def: the status code each gives,
// where its checks live and which of them decides the status of a run.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pagrin {

// The value is the exit code of a run with that status.
enum class Status {
    None = 0,
#define PAGRIN_FAMILY(name, exitCode, line, word, folder, precedence, epub3Only, meaning)          \
    name = (exitCode), // NOLINT(bugprone-macro-parentheses): an enumerator's name
#include "base/families.def"
#undef PAGRIN_FAMILY
};

struct Family {
    Status status;
    std::string_view statusLine; // "[ERROR_SPINE]"
    std::string_view word;       // every rule id of the family starts with it and '-'
    std::string_view folder;     // beneath pagrin/src, where its checks live
    int precedence;              // 1 decides first
    bool epub3Only;              // its checks skip OPF 2.0 and Open eBook 1.x packages
    std::string_view meaning;    // what gives the status, for pagrin/README.md
};

// Every family, in the order of families.def.
std::span<const Family> allFamilies();

// The family of a status; null for Status::None.
const Family* familyOf(Status status);

const char* statusCode(Status status);

// Whether an error of `a` decides the status over one of `b`.
bool precedes(Status a, Status b);

// The table of status codes of pagrin/README.md, as Markdown.
std::string statusTable();

} // namespace pagrin
