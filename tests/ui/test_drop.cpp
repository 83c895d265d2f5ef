/*
 * Sends drag and drop events with file manager data to the main window and checks what ends up in
 * the package list. Drop plays the enter, move and drop steps and then runs the event loop,
 * because the window queues the paths only after it has answered. UrlOf and UriList build the
 * data, and the fixture supplies a tool folder, a folder of books, fake dialogs and the form.
 * Paths from the command line are checked against the same rules at the end.
 */
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "FakeCompiler.h"
#include "FakeDialogs.h"
#include "controls/HotLabel.h"
#include "controls/SortedListBox.h"
#include "tests/support/TempDir.h"
#include "app/Unit1.h"

namespace {
using Strings = std::vector<std::string>;

// A drag and drop as a file manager makes it: real "text/uri-list" data, lines ended by
// CR LF, entered, moved over the target, then dropped. Returns whether the drop was taken.
bool Drop(QWidget* target, const QByteArray& uriList, QPoint at = {-1, -1}) {
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), uriList);
    // The point (-1, -1) stands for no position given and is replaced by the middle of the target.
    if (at == QPoint(-1, -1))
        at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refuses the enter event gets no move or drop, as in a real drag.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The window queues what was dropped once it has answered the drop.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// The URL a file manager gives a local path: percent-escapes for blanks, non-ASCII bytes
// and "%" itself.
QByteArray UrlOf(const std::string& path) {
    // The path is read as UTF-8, so the umlauts in the tests come out as percent-escaped UTF-8
    // bytes.
    return QUrl::fromLocalFile(QString::fromUtf8(path)).toEncoded();
}

QByteArray UriList(const std::vector<QByteArray>& lines) {
    QByteArray list;
    for (const QByteArray& line : lines)
        list += line + "\r\n";
    return list;
}

class Drops : public ::testing::Test {
protected:
    TempDir app;
    TempDir books;
    FakeDialogs dialogs;
    TForm1 form{dialogs, app.Path()};

    // A scrolling list receives its mouse and drop events on the viewport, so that is where the
    // drops go.
    QWidget* Packages() { return form.lbPackages->viewport(); }
};

TEST_F(Drops, PackageFilesAreQueuedSortedOnceWithPackageFolderAtTheFirst) {
    const std::string blank = books.Write("with blank/my book.opf", "x");
    const std::string umlaut = books.Write("Bücher/Ärger.opf", "x");
    const std::string percent = books.Write("odd/100% done.OPF", "x");
    form.lbPackages->Add(books / "with blank/MY BOOK.opf");
    // In the row written by hand, "%" is escaped before the blanks. The other way round, the "%20"
    // made from a blank would itself turn into "%2520".
    const struct {
        const char* what;
        std::vector<QByteArray> lines;
    } cases[] = {
        {"as a file manager encodes them", {UrlOf(umlaut), UrlOf(blank), UrlOf(percent)}},
        {"escapes written out by hand, a comment line",
         {"# dragged from a file manager",
          QByteArray("file://") + QUrl::toPercentEncoding(QString::fromUtf8(umlaut), "/"),
          "file://" + QByteArray::fromStdString(blank).replace(" ", "%20"),
          "file://" + QByteArray::fromStdString(percent).replace("%", "%25").replace(" ", "%20")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.lbPackages->Clear();
        // The same book is already queued in another spelling of case. The dropped "my book.opf"
        // must not be added beside it, and the spelling queued first stays.
        form.lbPackages->Add(books / "with blank/MY BOOK.opf");
        ASSERT_TRUE(Drop(Packages(), UriList(c.lines)));
        EXPECT_EQ(form.lbPackages->Texts(),
                  (Strings{umlaut, percent, books / "with blank/MY BOOK.opf"}));
        // The folder comes from the first file dropped, not the first in the sorted list; the
        // comment line in the second row does not count as a file.
        EXPECT_EQ(form.PackageFolder, books / "Bücher/");
        EXPECT_TRUE(form.hbPublish->isEnabled());
        EXPECT_TRUE(dialogs.infos.empty());
    }
}

TEST_F(Drops, FoldersAreQueuedLikeAddFolderUnderIncludeSubfolders) {
    const std::string top = books.Write("shelf/top.opf", "x");
    const std::string deep = books.Write("shelf/inner/deep.opf", "x");
    books.Write("shelf/.hidden/secret.opf", "x");
    books.Write("shelf/readme.txt", "x");
    for (const bool include : {false, true}) {
        form.lbPackages->Clear();
        form.IncludeSubfolders = include;
        ASSERT_TRUE(Drop(Packages(), UriList({UrlOf(books / "shelf")})));
        // Without subfolders only top.opf is taken, with them deep.opf too. The hidden folder and
        // the text file stay out both times.
        EXPECT_EQ(form.lbPackages->Texts(), include ? (Strings{deep, top}) : (Strings{top}));
        EXPECT_EQ(form.PackageFolder, books / "shelf/");
        EXPECT_TRUE(dialogs.picks.empty()) << "a drop asks for no folder";
    }
}

TEST_F(Drops, MixedDropsDoBothAndCountWhatWasLeftOut) {
    const std::string loose = books.Write("loose/a.opf", "x");
    const std::string inShelf = books.Write("shelf/b.opf", "x");
    const std::string text = books.Write("loose/notes.txt", "x");
    // In the second row the text file, the web address and the missing file make 3 ignored items.
    // The last row has one, which also changes the wording to the singular.
    const struct {
        std::vector<QByteArray> lines;
        Strings queued;
        std::string status;
    } cases[] = {
        {{UrlOf(loose), UrlOf(books / "shelf")}, {loose, inShelf}, ""},
        {{UrlOf(text), UrlOf(loose), "https://example.org/c.opf", UrlOf(books / "gone.opf")},
         {loose},
         "3 dropped items ignored: not package files or folders."},
        {{UrlOf(text)}, {}, "1 dropped item ignored: not a package file or folder."},
    };
    for (const auto& c : cases) {
        form.lbPackages->Clear();
        // The result of the drop is left unchecked here; the queue and the status text are what
        // count.
        Drop(Packages(), UriList(c.lines));
        EXPECT_EQ(form.lbPackages->Texts(), c.queued);
        EXPECT_EQ(form.lblDropStatus->text().toStdString(), c.status);
    }
}

TEST_F(Drops, TheFailureListRefusesDrops) {
    const std::string pkg = books.Write("a.opf", "x");
    // The list names the package and also the folder that holds it, so the accepted drop at the
    // end also shows that it is queued once.
    const QByteArray list = UriList({UrlOf(pkg), UrlOf(books.Path())});
    for (QWidget* target : {static_cast<QWidget*>(form.lbLogs), form.lbLogs->viewport()})
        EXPECT_FALSE(Drop(target, list));
    // The window's client area, where drops arrive, takes them over the package list only.
    QWidget* client = form.centralWidget();
    // The geometry of a list or label is given in its parent's coordinates, so its centre serves
    // directly as a drop point on the client area.
    EXPECT_FALSE(Drop(client, list, form.lbLogs->geometry().center()));
    EXPECT_FALSE(Drop(client, list, form.lblTime->geometry().center()));
    EXPECT_EQ(form.lbPackages->Count(), 0);
    EXPECT_EQ(form.lbLogs->Count(), 0);
    EXPECT_TRUE(Drop(client, list, form.lbPackages->geometry().center()));
    EXPECT_EQ(form.lbPackages->Texts(), (Strings{pkg}));
}

TEST_F(Drops, ADropDuringARunIsQueuedAndPublishedByThatRun) {
    FakeCompiler compiler;
    form.ToolFolder = compiler.Folder();
    // The delay on b.opf keeps the run going long enough for the timer to drop more packages into
    // it.
    compiler.Script("b.opf\tsleep 200\n");
    form.lbPackages->Add(books.Write("b.opf", "x"));
    form.UpdatePackageCommands();
    const std::string a = books.Write("a.opf", "x");
    const std::string z = books.Write("more/z.opf", "x");
    bool publishWhileRunning = true;
    auto* timer = new QTimer(&form);
    timer->setInterval(5);
    // Polls every 5 ms and does nothing until the compiler has been called, so the drop falls
    // inside the run. It stops itself first, because Drop runs the event loop and a further tick
    // could drop everything a second time.
    QObject::connect(timer, &QTimer::timeout, &form, [&, timer] {
        if (compiler.Calls().empty())
            return;
        timer->stop();
        Drop(Packages(), UriList({UrlOf(a), UrlOf(books / "more")}));
        publishWhileRunning = form.hbPublish->isEnabled() || form.hbDeletePackages->isEnabled();
    });
    timer->start();
    // This call blocks until the run is over, so the timer can fire only from the event loop
    // inside it, and the locals captured by reference are still alive.
    form.PerformCommand(&TForm1::Publish1);
    EXPECT_FALSE(publishWhileRunning);
    // b.opf comes first because it was already compiling when the others arrived; a.opf and z.opf
    // follow in the same run.
    EXPECT_EQ(compiler.Packages(), (Strings{books / "b.opf", a, z}));
    EXPECT_EQ(form.lbPackages->Count(), 0);
}
} // namespace

namespace {
// "Open with": what a file manager hands over on the command line is taken as a drop, once
// the window's start-up sequence has run, and a path that is gone shows no message box.
TEST_F(Drops, PathsFromTheCommandLineAreQueuedAsADropWouldQueueThem) {
    const std::string pkg = books.Write("loose/One.opf", "x");
    books.Write("shelf/a.opf", "x");
    books.Write("shelf/deep/b.OPF", "x");
    books.Write("shelf/notes.txt", "x");
    // The folder is given first, so it sets PackageFolder below even though One.opf sorts ahead of
    // its contents.
    form.OpenPaths({books / "shelf", pkg, books / "gone.opf"});
    EXPECT_EQ(form.lbPackages->Count(), 0) << "taken up from the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(form.lbPackages->Texts(),
              (Strings{pkg, books / "shelf/a.opf", books / "shelf/deep/b.OPF"}));
    EXPECT_EQ(form.PackageFolder, books / "shelf/");
    // Only the missing path is counted. notes.txt lies inside a given folder and was not itself
    // handed over, so it is passed by without being reported.
    EXPECT_EQ(form.lblDropStatus->text().toStdString(),
              "1 dropped item ignored: not a package file or folder.");
    EXPECT_TRUE(dialogs.infos.empty());
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(form.hbPublish->isEnabled());
}
} // namespace
