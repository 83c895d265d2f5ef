#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// N copies of a book folder under root/books/, named 0000, 0001, ... (five digits from
// 10,000 on), whose files are hard links of the first copy's: the compiler only reads them
// and writes each book as a new file beside its own package. Returns the package paths.
inline std::vector<std::string> MakeBookTree(const std::filesystem::path& root,
                                             const std::filesystem::path& book, int copies,
                                             const std::string& packageName) {
    namespace fs = std::filesystem;
    const char* format = copies > 10000 ? "%05d" : "%04d";
    std::vector<std::string> packages;
    fs::create_directories(root / "books");
    for (int i = 0; i < copies; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, format, i);
        const fs::path copy = root / "books" / name;
        if (i == 0)
            fs::copy(book, copy, fs::copy_options::recursive);
        else
            fs::copy(fs::path(packages.front()).parent_path(), copy,
                     fs::copy_options::recursive | fs::copy_options::create_hard_links);
        packages.push_back((copy / packageName).string());
    }
    return packages;
}
