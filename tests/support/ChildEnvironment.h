#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

// The environment of a child, made before the fork. A forked copy of a program with threads
// may only call what is safe after fork until it execs: another thread of the test may have held
// the allocator's lock at the moment of the fork, and the child would wait for it forever.
class ChildEnvironment {
public:
    // This process's environment with `name` set to `value`.
    ChildEnvironment(const std::string& name, const std::string& value)
        : ChildEnvironment({{name, value}}) {}
    // This process's environment with each name set to its value.
    explicit ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& set) {
        for (const auto& [name, value] : set)
            entries_.push_back(name + "=" += value);
        for (char** e = environ; *e; ++e) {
            bool replaced = false;
            for (const auto& [name, value] : set)
                replaced = replaced || (std::strncmp(*e, name.c_str(), name.size()) == 0 &&
                                        (*e)[name.size()] == '=');
            if (!replaced)
                vars_.push_back(*e);
        }
        for (std::string& entry : entries_)
            vars_.push_back(entry.data());
        vars_.push_back(nullptr);
    }
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    char* const* get() const { return vars_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> vars_;
};
