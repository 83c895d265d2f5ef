#include <clocale>
#include <string>
#include <vector>

#include "cli/publish_command.h"
#include "core/platform.h"

int main(int argc, char* argv[]) {
    // The queue sorts as the window's does, by the user's collation.
    std::setlocale(LC_COLLATE, "");
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunPublishCommand(args, ExecutableFolder());
}
