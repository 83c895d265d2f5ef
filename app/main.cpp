#include <clocale>
#include <string>
#include <vector>

#include <QApplication>

#include "dialogs/DialogService.h"
#include "app/Unit1.h"
#include "core/app_paths.h"
#include "core/compiler.h"
#include "core/platform.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // What the toolkit leaves of the command line are the files and folders to open, as a
    // file manager hands them over; made whole here, before any scan moves the current folder.
    std::vector<std::string> toOpen;
    for (int i = 1; i < argc; ++i)
        toOpen.push_back(WholePath(argv[i]));
    // Sorting without regard to case follows the user's locale.
    std::setlocale(LC_COLLATE, "");
    QApplication::setApplicationName(QStringLiteral("Folvane"));
    TDialogService dialogs;
    // Where the settings, the failure logs and the default tool folder live is decided once,
    // here: beside the program when its folder is writable, else in the user's own folders.
    const AppPaths paths = DecideAppPaths(AppPathsInputForThisProcess());
    PrepareAppPaths(paths, kCompilerName);
    TForm1 form(dialogs, paths);
    form.show();
    form.OpenPaths(toOpen);
    return QApplication::exec();
}
