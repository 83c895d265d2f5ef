#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

// A tool folder holding the scriptable stand-in compiler (see tests/fixtures).
class FakeCompiler {
public:
    FakeCompiler() {
        std::filesystem::copy_file(FAKE_COMPILER_PATH, dir_ / "Pagrin.exe");
        std::filesystem::permissions(dir_ / "Pagrin.exe", std::filesystem::perms::owner_all);
    }
    const std::string& Folder() const { return dir_.Path(); }
    // Lines "PATTERN<TAB>ACTIONS"; the first line that matches a package wins.
    void Script(const std::string& lines) const { dir_.Write("script.txt", lines); }
    // One entry per call: the package argument and the working folder.
    struct Call {
        std::vector<std::string> args;
        std::string cwd;
    };
    std::vector<Call> Calls() const {
        std::vector<Call> calls;
        std::istringstream in(dir_.Read("journal.txt"));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::string field;
            // Runs one step past the end so the last field, which no tab follows, is stored too.
            // Unescaping after the split keeps an escaped tab inside its field.
            for (size_t i = 0; i <= line.size(); ++i) {
                if (i == line.size() || line[i] == '\t') {
                    fields.push_back(Unescape(field));
                    field.clear();
                } else {
                    field += line[i];
                }
            }
            Call c;
            c.cwd = fields.back();
            // The first field is dropped and the last is the folder: "x", "book", "/tmp" gives
            // args {"book"} and cwd "/tmp". A line needs at least two fields.
            c.args.assign(fields.begin() + 1, fields.end() - 1);
            calls.push_back(c);
        }
        return calls;
    }
    std::vector<std::string> Packages() const {
        std::vector<std::string> out;
        // A call without arguments still adds an empty string, keeping indexes in step with
        // Calls().
        for (const auto& c : Calls())
            out.push_back(c.args.empty() ? std::string() : c.args[0]);
        return out;
    }
    const TempDir& Dir() const { return dir_; }

private:
    static std::string Unescape(const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 1 < s.size()) {
                const char n = s[++i];
                out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
            } else {
                out += s[i];
            }
        }
        return out;
    }
    TempDir dir_;
};
