#include <clocale>

#include <QApplication>

#include "dialogs/DialogService.h"
#include "app/Unit1.h"
#include "core/platform.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Sorting without regard to case follows the user's locale.
    std::setlocale(LC_COLLATE, "");
    QApplication::setApplicationName(QStringLiteral("Folvane"));
    TDialogService dialogs;
    TForm1 form(dialogs, ExecutableFolder());
    form.show();
    return QApplication::exec();
}
