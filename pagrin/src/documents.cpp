/*
 * Prefixes package paths with the folder of the path the package was named by, and sorts fragments
 * by their punctuation.
 */
#include "documents.h"

namespace pagrin {

std::string shownPath(const Package& pkg, const std::string& relPath) {
    std::string dir = dirName(pkg.argPath);
    return dir == "." ? relPath : dir + "/" + relPath;
}

bool isElementFragment(const std::string& fragment) {
    return fragment.find('(') == std::string::npos && fragment.find('=') == std::string::npos;
}

} // namespace pagrin
