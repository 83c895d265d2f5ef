// The queue list with 100,000 entries in the shown main window (offscreen platform): how
// long filling, painting, scrolling, selecting and deleting take. Usage: bench_listbox [N]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QScrollBar>

#include "bench/BenchTiming.h"
#include "dialogs/DialogService.h"
#include "controls/SortedListBox.h"
#include "app/Unit1.h"

// Times a fixed chain of operations on the list of a real TForm1, printing one line for each. The
// steps share that list and run in order, each starting from the rows, scroll position and
// selection the one before left. Paths are built before the first clock starts, so making the
// strings is not measured.
int main(int argc, char** argv) {
    // Qt picks its platform while QApplication is constructed, so the variable must be set first.
    // A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string dir = "/tmp/folvane-bench-listbox/";
    // The window keeps its settings file in its folder, which must be there to start.
    std::filesystem::create_directories(dir);
    TDialogService dialogs;
    TForm1 form(dialogs, dir);
    form.show();
    QApplication::processEvents();

    std::vector<std::string> paths;
    // The author number jumps about (0, 2919, 838 for the first three), so the paths do not arrive
    // sorted; the title number keeps each one unique.
    for (int i = 0; i < n; ++i)
        paths.push_back("/home/reader/Library/Shelf" + std::to_string(i % 7) + "/Author" +
                        std::to_string(i * 7919 % 5000) + "/Title-" + std::to_string(i) + ".opf");
    TSortedListBox* list = form.lbPackages;
    auto step = [](const char* what, double s) { std::printf("%-40s %8.1f ms\n", what, s * 1e3); };

    // repaint() paints before it returns, so the drawing falls inside the measured time; update()
    // would leave it to the event loop.
    step("add all (one batch) and repaint", Seconds([&] {
             list->AddUnique(paths);
             list->repaint();
         }));
    step("scroll to the end and repaint", Seconds([&] {
             list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
             list->repaint();
         }));
    step("page up 100 times, repainting each", Seconds([&] {
             for (int i = 0; i < 100; ++i) {
                 QScrollBar* bar = list->verticalScrollBar();
                 bar->setValue(bar->value() - bar->pageStep());
                 list->repaint();
             }
         }));
    step("select all and repaint", Seconds([&] {
             list->selectAll();
             list->repaint();
         }));
    step("clear, select 1,000 scattered, repaint", Seconds([&] {
             list->clearSelection();
             // With 100,000 entries the step is 100, which selects rows 0, 100 and so on up to
             // 99,900.
             for (int i = 0; i < n; i += n / 1000)
                 list->SetSelected(i, true);
             list->repaint();
         }));
    step("delete the scattered selection", Seconds([&] {
             form.PerformCommand(&TForm1::DeletePackages1);
             list->repaint();
         }));
    step("remove the first entry 1,000 times", Seconds([&] {
             for (int i = 0; i < 1000; ++i)
                 list->Delete(0);
             list->repaint();
         }));
    // For 100,000 entries, 1,000 deleted by selection and 1,000 one by one should leave 98,000.
    std::printf("entries left: %d\n", list->Count());
    return 0;
}
