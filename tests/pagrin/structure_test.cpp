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

// Where each status family is checked: the stages of reading (run/, load/,
// base/ for the bounds of reading), then one folder per check family.
const std::map<pagrin::Status, std::string> kFolder = {
    {pagrin::Status::Usage, "run"},
    {pagrin::Status::Stopped, "run"},
    {pagrin::Status::Internal, "run"},
    {pagrin::Status::Limit, "base"},
    {pagrin::Status::PackageXml, "load"},
    {pagrin::Status::ContentXml, "load"},
    {pagrin::Status::MissingFile, "load"},
    {pagrin::Status::Read, "load"},
    {pagrin::Status::UnsafePath, "load"},
    {pagrin::Status::Metadata, "checks/metadata"},
    {pagrin::Status::Manifest, "checks/manifest"},
    {pagrin::Status::Spine, "checks/spine"},
    {pagrin::Status::Navigation, "checks/navigation"},
    {pagrin::Status::Reference, "checks/reference"},
    {pagrin::Status::Resource, "checks/resource"},
    {pagrin::Status::Property, "checks/property"},
    {pagrin::Status::Css, "checks/css"},
    {pagrin::Status::ReadingOrder, "checks/readingorder"},
    {pagrin::Status::Markup, "checks/markup"},
    {pagrin::Status::Layout, "checks/layout"},
    {pagrin::Status::MediaOverlay, "checks/overlay"},
    {pagrin::Status::Accessibility, "checks/accessibility"},
    {pagrin::Status::Write, "write"},
};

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
        auto home = kFolder.find(family);
        ASSERT_NE(home, kFolder.end()) << pagrin::statusCode(family) << " has no folder here";
        std::string astray;
        for (const auto& [folder, files] : where) {
            for (const std::string& file : files) {
                astray += folder == home->second ? "" : "  " + file + "\n";
            }
        }
        EXPECT_EQ(astray, "") << pagrin::statusCode(family) << " belongs in " << home->second
                              << "/, and is also checked in:\n"
                              << astray;
    }
}

// Documents are parsed once, by the loader; a check that parsed one again
// would pay for it on every book and could see it differently.
TEST(Structure, DocumentsAreParsedOnlyWhileLoading) {
    const std::regex call(R"(([A-Za-z_]*\s*)XmlDoc::parse\s*\()");
    std::string outside;
    size_t inLoad = 0;
    for (const auto& [path, text] : sources()) {
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            if ((*it)[1].str().starts_with("XmlDoc")) {
                continue; // the parser's own definition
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
