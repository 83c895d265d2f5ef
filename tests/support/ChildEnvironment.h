#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

// The environment of a child, made before the fork. A forked copy of a program with threads
// may only call what is safe after fork until it execs: another thread of the test may have held
// the allocator's lock at the moment of the fork, and the child would wait for it forever.
class ChildEnvironment {
public:
    // This process's environment with `name` set to `value`.
    ChildEnvironment(const std::string& name, const std::string& value)
        : entry_(name + "=" + value) {
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, entry_.c_str(), name.size() + 1) != 0)
                vars_.push_back(*e);
        }
        vars_.push_back(entry_.data());
        vars_.push_back(nullptr);
    }
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    char* const* get() const { return vars_.data(); }

private:
    std::string entry_;
    std::vector<char*> vars_;
};
