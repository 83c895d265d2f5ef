// Linked only into the copy of the program that the tests build.
#include "base/pause.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace pagrin {

// Stops the whole process when PAGRIN_PAUSE_AT names this point; the test
// sees it stopped (waitpid with WUNTRACED, or /proc), sends its signal and
// lets it go on with SIGCONT.
void pausePoint(const char* name) {
    const char* at = std::getenv("PAGRIN_PAUSE_AT");
    if (at && std::strcmp(at, name) == 0) {
        std::raise(SIGSTOP);
    }
}

} // namespace pagrin
