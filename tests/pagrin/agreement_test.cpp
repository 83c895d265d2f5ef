// The compiler's verdict against the verdict in each conformance case's folder
// name: -valid and -warning must compile, -error and -fatal must be refused.
// Guards the agreement reached so far; raise the figures as checks are added.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

using namespace pagrin_test;

namespace {

// Agreeing cases per thousand, as last measured; a drop below is a regression.
constexpr int kReachedEpub3PerMille = 1000;
constexpr int kReachedEpub2PerMille = 972;

struct CaseResult {
    std::string name; // area/case
    std::string expected;
    std::string status;
    bool compiled = false;
    bool listsWarning = false;
};

std::string verdictOf(const std::string& folder) {
    size_t dash = folder.rfind('-');
    std::string suffix = dash == std::string::npos ? "" : folder.substr(dash + 1);
    for (const char* v : {"valid", "warning", "error", "fatal"}) {
        if (suffix == v) {
            return suffix;
        }
    }
    return "valid";
}

// The package a reader would open: the first rootfile named by the container.
std::string rootfileOf(const fs::path& caseDir) {
    std::string container = readAll(caseDir / "META-INF" / "container.xml");
    const std::string key = "full-path=\"";
    size_t at = container.find(key);
    if (at == std::string::npos) {
        return "";
    }
    size_t end = container.find('"', at + key.size());
    return end == std::string::npos ? "" : container.substr(at + key.size(), end - at - key.size());
}

CaseResult runCase(const Sandbox& box, const fs::path& source, const std::string& name) {
    CaseResult out;
    out.name = name;
    out.expected = verdictOf(source.filename().string());
    fs::path copy = box.root() / "case";
    fs::remove_all(copy);
    fs::copy(source, copy, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    std::string opf = rootfileOf(copy);
    if (opf.empty() || !fs::is_regular_file(copy / opf)) {
        out.status = "(no package)";
        return out;
    }
    RunResult r = box.compile(copy / opf);
    fs::path book = (copy / opf).replace_extension(".epub");
    out.status = r.firstLine();
    out.compiled = out.status == "[ERROR_NONE]" && fs::is_regular_file(book);
    out.listsWarning = r.mentions(": warning [");
    return out;
}

bool agrees(const CaseResult& c) {
    bool accept = c.expected == "valid" || c.expected == "warning";
    return accept == c.compiled;
}

// Every case below `suite`, one folder level of areas when `areas` is set.
std::vector<CaseResult> runSuite(const fs::path& suite, bool areas) {
    std::vector<std::pair<fs::path, std::string>> cases;
    auto collect = [&](const fs::path& folder, const std::string& prefix) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_directory()) {
                cases.emplace_back(entry.path(), prefix + entry.path().filename().string());
            }
        }
    };
    if (areas) {
        for (const auto& area : fs::directory_iterator(suite)) {
            if (area.is_directory()) {
                collect(area.path(), area.path().filename().string() + "/");
            }
        }
    } else {
        collect(suite, "");
    }
    std::sort(cases.begin(), cases.end());
    Sandbox box;
    std::vector<CaseResult> results;
    for (const auto& [path, name] : cases) {
        results.push_back(runCase(box, path, name));
    }
    return results;
}

// Checks the suite and names every case that differs, so a regression says
// which package changed its verdict.
void expectAgreement(const std::vector<CaseResult>& results, int reachedPerMille) {
    ASSERT_FALSE(results.empty());
    std::ostringstream refused, differing;
    int agreeing = 0;
    for (const CaseResult& c : results) {
        if (agrees(c)) {
            ++agreeing;
            continue;
        }
        differing << "  " << c.name << ": " << c.status << "\n";
        if (!c.compiled) {
            refused << "  " << c.name << ": " << c.status << "\n";
        }
    }
    EXPECT_EQ(refused.str(), "") << "valid packages refused:\n" << refused.str();
    int perMille = agreeing * 1000 / static_cast<int>(results.size());
    EXPECT_GE(perMille, reachedPerMille)
        << agreeing << " of " << results.size() << " agree; differing:\n"
        << differing.str();
}

fs::path corpus() {
    return fs::path(PAGRIN_CORPUS);
}

TEST(Agreement, Epub3CasesGetTheirFolderVerdict) {
    fs::path suite = corpus() / "epubcheck-epub3";
    if (!fs::is_directory(suite)) {
        GTEST_SKIP() << "no corpus at " << suite;
    }
    expectAgreement(runSuite(suite, true), kReachedEpub3PerMille);
}

TEST(Agreement, Epub2CasesGetTheirFolderVerdict) {
    fs::path suite = corpus() / "epubcheck-epub2";
    if (!fs::is_directory(suite)) {
        GTEST_SKIP() << "no corpus at " << suite;
    }
    std::vector<CaseResult> results = runSuite(suite, false);
    // The container cases are about a container the compiler writes itself.
    std::erase_if(results, [](const CaseResult& c) { return c.name.rfind("ocf-", 0) == 0; });
    expectAgreement(results, kReachedEpub2PerMille);
}

// The cases named in the pending list, one "area/case" a line; '#' starts a
// comment.
std::set<std::string> pendingCases(const fs::path& list) {
    std::set<std::string> names;
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty()) {
            names.insert(line);
        }
    }
    return names;
}

// Every difference must be listed as pending and every listed case must still
// differ, so the list only shrinks as checks are added.
void expectOnlyPendingDiffer(const std::vector<CaseResult>& results,
                             const std::set<std::string>& pending) {
    ASSERT_FALSE(results.empty());
    std::ostringstream unlisted, nowAgreeing;
    std::set<std::string> seen;
    for (const CaseResult& c : results) {
        seen.insert(c.name);
        bool listed = pending.count(c.name) > 0;
        if (!agrees(c) && !listed) {
            unlisted << "  " << c.name << " (" << c.expected << "): " << c.status << "\n";
        } else if (agrees(c) && listed) {
            nowAgreeing << "  " << c.name << "\n";
        }
    }
    std::ostringstream stale;
    for (const std::string& name : pending) {
        if (!seen.count(name)) {
            stale << "  " << name << "\n";
        }
    }
    EXPECT_EQ(unlisted.str(), "") << "cases that differ and are not pending:\n" << unlisted.str();
    EXPECT_EQ(nowAgreeing.str(), "")
        << "pending cases that agree now (remove them from the list):\n"
        << nowAgreeing.str();
    EXPECT_EQ(stale.str(), "") << "pending cases not in the corpus:\n" << stale.str();
}

TEST(Agreement, DocumentCasesGetTheirFolderVerdictOrArePending) {
    fs::path suite = corpus() / "epubcheck-epub3-documents";
    if (!fs::is_directory(suite)) {
        GTEST_SKIP() << "no corpus at " << suite;
    }
    std::set<std::string> pending =
        pendingCases(fs::path(PAGRIN_TESTS_DIR) / "documents-pending.txt");
    expectOnlyPendingDiffer(runSuite(suite, true), pending);
}

} // namespace
