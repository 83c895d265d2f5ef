// How Pagrin's sources are laid out: the checks of a status family in one
// folder, documents parsed only while loading, and functions short enough to
// read. They are read from the source tree the program is built from.
#include "base/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kSources = fs::path(PAGRIN_SOURCE_DIR) / "src";

// The rules by the name the code gives them (rules::SpineRepeated).
const std::map<std::string, const pagrin::Rule*>& rulesByName() {
    static const std::map<std::string, const pagrin::Rule*> byName = {
#define PAGRIN_RULE(name, ...) {#name, &pagrin::rules::name},
#define PAGRIN_ACCESSIBILITY_RULE(name, ...) {#name, &pagrin::rules::name},
#include "base/rules.def"
#undef PAGRIN_ACCESSIBILITY_RULE
#undef PAGRIN_RULE
    };
    return byName;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every C++ source under src/, by its path relative to src/.
std::map<std::string, std::string> sources() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSources)) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
            files[fs::relative(entry.path(), kSources).string()] = readAll(entry.path());
        }
    }
    return files;
}

std::string folderOf(const std::string& relative) {
    std::string folder = fs::path(relative).parent_path().string();
    return folder.empty() ? "." : folder;
}

} // namespace

// A reader who looks for the checks behind a status code finds them all in
// one place: every rule of a family is named only in files of its folder.
TEST(Structure, EachStatusFamilyLivesInOneFolder) {
    const std::regex named(R"(rules::([A-Za-z0-9]+))");
    std::map<pagrin::Status, std::map<std::string, std::set<std::string>>> folders;
    size_t seen = 0;
    for (const auto& [path, text] : sources()) {
        for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
            auto rule = rulesByName().find((*it)[1].str());
            if (rule == rulesByName().end()) {
                continue; // rules::name in the registry's own macros
            }
            folders[rule->second->family][folderOf(path)].insert(path);
            ++seen;
        }
    }
    ASSERT_GT(seen, rulesByName().size() / 2) << "rules:: names not found under " << kSources;
    for (const auto& [family, where] : folders) {
        const pagrin::Family* home = pagrin::familyOf(family);
        ASSERT_NE(home, nullptr) << "a rule of status " << static_cast<int>(family)
                                 << " has no family";
        std::string astray;
        for (const auto& [folder, files] : where) {
            for (const std::string& file : files) {
                astray += folder == home->folder ? "" : "  " + file + "\n";
            }
        }
        EXPECT_EQ(astray, "") << pagrin::statusCode(family) << " belongs in " << home->folder
                              << "/, and is also checked in:\n"
                              << astray;
    }
}

// The pipeline runs one way: the loader records what the checks read and
// calls none of them, so nothing it reads depends on a check having run.
TEST(Structure, TheLoaderIncludesNoCheck) {
    const std::regex include(R"(#\s*include\s*"checks/[^"]*")");
    const std::string planted = "#include \"checks/families.h\"\n#  include \"checks/x/y.h\"\n";
    ASSERT_EQ(std::distance(std::sregex_iterator(planted.begin(), planted.end(), include),
                            std::sregex_iterator()),
              2)
        << "the pattern no longer finds an include";
    std::string found;
    size_t loaders = 0;
    for (const auto& [path, text] : sources()) {
        if (!path.starts_with("load/")) {
            continue;
        }
        ++loaders;
        for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
            found += "  " + path + ": " + it->str() + "\n";
        }
    }
    EXPECT_GT(loaders, 0u) << "no sources found under load/";
    EXPECT_EQ(found, "") << "load/ includes checks:\n" << found;
}

// The library's sources are listed by name: a glob would take in a stray
// file, and a source left out of the list is a test failure here rather than
// an undefined symbol in some later build.
TEST(Structure, EverySourceIsListedByName) {
    const std::string lists = readAll(kSources.parent_path() / "CMakeLists.txt");
    ASSERT_NE(lists.find("add_library(pagrin_lib"), std::string::npos);
    EXPECT_EQ(lists.find("GLOB"), std::string::npos) << "pagrin/CMakeLists.txt globs its sources";
    const std::set<std::string> outsideTheLibrary = {"run/main.cpp", "base/pause_on.cpp",
                                                     "base/pause_off.cpp"};
    std::string unlisted;
    for (const auto& [path, text] : sources()) {
        if (path.ends_with(".cpp") && !outsideTheLibrary.count(path) &&
            lists.find("src/" + path + "\n") == std::string::npos) {
            unlisted += "  " + path + "\n";
        }
    }
    EXPECT_EQ(unlisted, "") << "sources missing from pagrin/CMakeLists.txt:\n" << unlisted;
}

// The folder families.def gives each family is where its checks are.
TEST(Structure, EveryFamilysFolderExists) {
    for (const pagrin::Family& family : pagrin::allFamilies()) {
        EXPECT_TRUE(fs::is_directory(kSources / family.folder))
            << family.statusLine << ": no folder " << family.folder;
    }
}

// Documents are parsed once, by the loader; a check that parsed one again
// would pay for it on every book and could see it differently.
TEST(Structure, DocumentsAreParsedOnlyWhileLoading) {
    const std::regex call(R"(([A-Za-z_]*\s*)XmlDoc::(parse|readProlog)\s*\()");
    std::string outside;
    size_t inLoad = 0;
    for (const auto& [path, text] : sources()) {
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            if ((*it)[1].str().starts_with("Xml")) {
                continue; // the parser's own definitions
            }
            if (path.starts_with("load/")) {
                ++inLoad;
            } else {
                outside += "  " + path + "\n";
            }
        }
    }
    EXPECT_GT(inLoad, 0u) << "no parse found in load/: the pattern no longer matches the code";
    EXPECT_EQ(outside, "") << "documents parsed outside load/:\n" << outside;
}

// What a document declares is read from the parser, never searched for in
// its text: a search finds a declaration quoted in a comment or a string
// just as well as a real one. Nowhere, load/ included.
TEST(Structure, NoDocumentTextIsSearchedForMarkup) {
    const std::regex search(
        R"(\b(find|rfind|compare|starts_with|ends_with|contains|search|regex_search)\s*\()"
        R"([^;{}]*"[^"]*(<!DOCTYPE|<!ENTITY|<!ELEMENT|<!ATTLIST|<!\[CDATA\[|<\?xml|encoding|standalone))");
    const std::string planted = "size_t at = data.find(\"<!DOCTYPE\");\n"
                                "if (data.compare(0, 5, \"<?xml\") == 0) {}\n"
                                "size_t e = data.find(\"encoding\", 0);\n";
    ASSERT_EQ(std::distance(std::sregex_iterator(planted.begin(), planted.end(), search),
                            std::sregex_iterator()),
              3)
        << "the pattern no longer finds a text search";
    std::string found;
    for (const auto& [path, text] : sources()) {
        for (std::sregex_iterator it(text.begin(), text.end(), search), end; it != end; ++it) {
            found += "  " + path + ": " + it->str() + "\n";
        }
    }
    EXPECT_EQ(found, "") << "markup searched for in raw text:\n" << found;
}

// Style sheets, <style> elements and style attributes are scanned once, by
// the loader, into the references and issues the checks read: a check that
// scanned again would pay for it on every book and could find other url()s.
TEST(Structure, StyleSheetsAreScannedOnlyWhileLoading) {
    const std::regex call(R"(\bscanCss[A-Za-z]*\s*\()");
    std::string outside;
    size_t inLoad = 0;
    for (const auto& [path, text] : sources()) {
        size_t calls = std::distance(std::sregex_iterator(text.begin(), text.end(), call),
                                     std::sregex_iterator());
        if (path.starts_with("load/")) {
            inLoad += calls;
        } else if (calls > 0) {
            outside += "  " + path + "\n";
        }
    }
    EXPECT_GT(inLoad, 0u) << "no CSS scan found in load/: the pattern no longer matches the code";
    EXPECT_EQ(outside, "") << "CSS scanned outside load/:\n" << outside;
}

// Long work is split into named steps. clang-format puts a definition's
// first line and its closing brace at the left margin and indents its body,
// so a function runs from the last line at the margin before a "}" there.
TEST(Structure, NoFunctionIsLongerThan80Lines) {
    std::string tooLong;
    size_t functions = 0;
    for (const auto& [path, text] : sources()) {
        std::istringstream in(text);
        std::string line, name;
        long number = 0, start = 0;
        while (std::getline(in, line)) {
            ++number;
            if (line == "}") {
                if (start != 0) {
                    ++functions;
                    if (number - start + 1 > 80) {
                        tooLong += "  " + path + ":" + std::to_string(start);
                        tooLong += " (" + std::to_string(number - start + 1) + " lines) ";
                        tooLong += name + "\n";
                    }
                }
                start = 0;
            } else if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0])) &&
                       !line.starts_with("namespace")) {
                start = number;
                name = line;
            }
        }
    }
    EXPECT_GT(functions, 100u) << "few functions found: the pattern no longer matches the code";
    EXPECT_EQ(tooLong, "") << "functions over 80 lines:\n" << tooLong;
}
