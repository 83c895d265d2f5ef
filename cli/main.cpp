#include <clocale>
#include <string>
#include <vector>

#include "cli/publish_command.h"
#include "core/app_paths.h"
#include "core/compiler.h"

int main(int argc, char* argv[]) {
    // The queue sorts as the window's does, by the user's collation.
    std::setlocale(LC_COLLATE, "");
    // The same start-up decision as the window's: settings, failure logs and the default
    // tool folder beside the program when its folder is writable, else in the user's own.
    const AppPaths paths = DecideAppPaths(AppPathsInputForThisProcess());
    PrepareAppPaths(paths, kCompilerName);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunPublishCommand(args, paths);
}
