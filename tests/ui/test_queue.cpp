/*
 * Tests how packages get into the queue and out of it: through the file dialog, through a folder
 * scan, and through the delete command. The answers of the dialogs are scripted in FakeDialogs
 * before a command is performed, and the list, the command states and the form's PackageFolder are
 * read afterwards. PackageFolder links one command to the next, because the folder of one answer
 * is where the next dialog starts. The AddFolder tests extend the basic fixture with a real folder
 * tree. No test here starts a run, so there is no compiler.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "FakeDialogs.h"
#include "controls/HotLabel.h"
#include "controls/SortedListBox.h"
#include "tests/support/AsNobody.h"
#include "tests/support/TempDir.h"
#include "app/Unit1.h"

namespace {
class Queue : public ::testing::Test {
protected:
    TempDir app;
    FakeDialogs dialogs;
    TForm1 form{dialogs, app.Path()};
};

TEST_F(Queue, AddedFilesGoToTheirSortedPlaceWithoutDuplicates) {
    // One inner list is used up per command. In the second, ALPHA.OPF and mid.opf differ from
    // queued paths only in letter case, so beta.opf alone is new and the queue ends with 3 + 1 = 4
    // entries.
    dialogs.fileAnswers = {{"/b/Zeta.opf", "/b/alpha.opf", "/a/Mid.opf"},
                           {"/B/ALPHA.OPF", "/c/beta.opf", "/a/mid.opf"}};
    form.PerformCommand(&TForm1::AddPackages1);
    form.PerformCommand(&TForm1::AddPackages1);
    EXPECT_EQ(form.lbPackages->Texts(), (std::vector<std::string>{"/a/Mid.opf", "/b/alpha.opf",
                                                                  "/b/Zeta.opf", "/c/beta.opf"}));
    // The folder of the first file the dialog returned, even when it was already queued.
    EXPECT_EQ(form.PackageFolder, "/B/");
    // The first dialog starts in the program's folder, as no other is known yet, the second in the
    // folder of the first answer.
    EXPECT_EQ(dialogs.openStarts, (std::vector<std::string>{app.Path(), "/b/"}));
    EXPECT_TRUE(dialogs.infos.empty());
    EXPECT_TRUE(form.hbPublish->isEnabled());
    EXPECT_TRUE(form.DeletePackages1->isEnabled());
}

TEST_F(Queue, CancellingTheDialogChangesNothing) {
    form.PackageFolder = "/keep/";
    form.PerformCommand(&TForm1::AddPackages1); // no answer queued: cancelled
    EXPECT_EQ(form.PackageFolder, "/keep/");
    EXPECT_EQ(form.lbPackages->Count(), 0);
    EXPECT_FALSE(form.hbPublish->isEnabled());
}

TEST_F(Queue, DeleteRemovesExactlyTheSelectedEntries) {
    dialogs.fileAnswers = {{"/q/1.opf", "/q/2.opf", "/q/3.opf", "/q/4.opf", "/q/5.opf"}};
    form.PerformCommand(&TForm1::AddPackages1);
    form.PerformCommand(&TForm1::DeletePackages1); // nothing selected
    EXPECT_EQ(form.lbPackages->Count(), 5);
    // Deleting shifts the later entries: with 1.opf gone, index 2 would mean 4.opf instead of
    // 3.opf. The check below fails if the indexes are used one after another from the top without
    // allowing for that.
    for (int i : {0, 2, 4})
        form.lbPackages->SetSelected(i, true);
    form.PerformCommand(&TForm1::DeletePackages1);
    EXPECT_EQ(form.lbPackages->Texts(), (std::vector<std::string>{"/q/2.opf", "/q/4.opf"}));
    EXPECT_TRUE(form.hbDeletePackages->isEnabled());
    form.lbPackages->selectAll();
    form.PerformCommand(&TForm1::DeletePackages1);
    EXPECT_EQ(form.lbPackages->Count(), 0);
    EXPECT_FALSE(form.hbDeletePackages->isEnabled());
    EXPECT_FALSE(form.Publish1->isEnabled());
}

TEST_F(Queue, DeleteOfAWidelyScatteredSelectionKeepsTheRestAndTheFocus) {
    std::vector<std::string> paths;
    // Starting at 1000 gives every name four digits, so text order equals number order and
    // paths[i] is entry i of the list.
    for (int i = 0; i < 300; ++i)
        paths.push_back("/q/" + std::to_string(1000 + i) + ".opf");
    dialogs.fileAnswers = {paths};
    form.PerformCommand(&TForm1::AddPackages1);
    // Selecting every second entry leaves no two selected neighbours, so nothing can be removed as
    // one block.
    for (int i = 0; i < 300; i += 2)
        form.lbPackages->SetSelected(i, true);
    form.lbPackages->SetCurrentIndex(101);
    form.PerformCommand(&TForm1::DeletePackages1);
    ASSERT_EQ(form.lbPackages->Count(), 150);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(form.lbPackages->Item(i), paths[2 * i + 1]);
    // Entry 101 is not selected and survives. The 51 even indexes from 0 to 100 are removed ahead
    // of it, so it ends at 101 - 51 = 50.
    EXPECT_EQ(form.lbPackages->CurrentIndex(), 50);
    EXPECT_EQ(form.lbPackages->SelectedCount(), 0);
}

class AddFolder : public Queue {
protected:
    TempDir tree;
    // Besides real packages at several depths the tree holds things a scan has to pass over:
    // another file type, a hidden file, and a package inside a hidden folder. The folder old.opf
    // looks like a package by name but must only be searched, not queued.
    void SetUp() override {
        tree.Write("top.opf", "");
        tree.Write("UPPER.OPF", "");
        tree.Write("notes.txt", "");
        tree.Write(".hidden.opf", "");
        tree.Write("sub/deep/inner.opf", "");
        tree.Write("old.opf/inside.opf", "");
        tree.Write(".secret/hidden-folder.opf", "");
    }
    // Turns names relative to the tree into the full paths the list shows; the caller gives them
    // in list order.
    std::vector<std::string> Expect(std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        for (const char* n : names)
            out.push_back(tree / n);
        return out;
    }
};

TEST_F(AddFolder, QueuesPackagesOfTheFolderAndWithTheSettingItsSubfolders) {
    form.IncludeSubfolders = false;
    dialogs.folderAnswers = {tree.Path()};
    form.PerformCommand(&TForm1::AddFolder1);
    EXPECT_EQ(form.lbPackages->Texts(), Expect({"top.opf", "UPPER.OPF"}));
    ASSERT_EQ(dialogs.picks.size(), 1u);
    EXPECT_EQ(dialogs.picks[0].caption, "Add Folder");
    EXPECT_EQ(dialogs.picks[0].start, app.Path());
    EXPECT_EQ(form.PackageFolder, tree.Path());

    form.IncludeSubfolders = true;
    dialogs.folderAnswers = {tree.Path()};
    form.PerformCommand(&TForm1::AddFolder1);
    // top.opf and UPPER.OPF were queued by the first scan and do not appear twice.
    EXPECT_EQ(form.lbPackages->Texts(),
              Expect({"old.opf/inside.opf", "sub/deep/inner.opf", "top.opf", "UPPER.OPF"}));
    EXPECT_EQ(dialogs.picks[1].start, tree.Path());
    EXPECT_TRUE(dialogs.infos.empty());
    // The compiler later inherits the chosen folder as its working folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // getcwd returns the path without a closing slash, while the folder values here end in one.
    EXPECT_EQ(std::string(cwd) + "/", tree.Path());
}

// A folder the scan cannot read is counted in the note under the list, and what could be
// read is queued all the same; the next scan that reads everything clears the note.
TEST_F(AddFolder, FoldersThatCannotBeReadAreCountedAndTheRestIsQueued) {
    // Root can read folders whatever their permission bits say, so as root the locked folders
    // would not count as unreadable.
    RUN_AS_NOBODY_WHEN_ROOT();
    tree.Write("locked/l.opf", "");
    tree.Write("sub/shut/s.opf", "");
    for (const char* folder : {"locked", "sub/shut"})
        ASSERT_EQ(chmod((tree / folder).c_str(), 0), 0);
    form.IncludeSubfolders = true;
    dialogs.folderAnswers = {tree.Path()};
    form.PerformCommand(&TForm1::AddFolder1);
    EXPECT_EQ(form.lbPackages->Texts(),
              Expect({"old.opf/inside.opf", "sub/deep/inner.opf", "top.opf", "UPPER.OPF"}));
    EXPECT_EQ(form.lblDropStatus->text().toStdString(), "2 folders or packages could not be read.");
    EXPECT_TRUE(dialogs.infos.empty()) << "a subfolder that cannot be read asks nothing";
    // The permissions are given back so that the next scan can read everything and the tree can be
    // removed.
    for (const char* folder : {"locked", "sub/shut"})
        chmod((tree / folder).c_str(), 0755);
    dialogs.folderAnswers = {tree.Path()};
    form.PerformCommand(&TForm1::AddFolder1);
    // The four packages from before plus l.opf and s.opf.
    EXPECT_EQ(form.lbPackages->Count(), 6);
    EXPECT_EQ(form.lblDropStatus->text().toStdString(), "");
}

TEST_F(AddFolder, CancelLeavesTheFolderAndAnUnreachableFolderIsReportedOnce) {
    form.PackageFolder = "/keep/";
    // No folder answer has been scripted at this point, which counts as cancelling.
    form.PerformCommand(&TForm1::AddFolder1);
    EXPECT_EQ(form.PackageFolder, "/keep/");

    for (const bool deep : {true, false}) {
        dialogs.infos.clear();
        form.IncludeSubfolders = deep;
        // The full path comes first: it is kept as PackageFolder although it cannot be reached.
        // The relative answer after it must leave that value alone.
        for (const std::string& folder : {tree / "missing/", std::string("Drives/")}) {
            dialogs.infos.clear();
            dialogs.folderAnswers = {folder};
            form.PerformCommand(&TForm1::AddFolder1);
            EXPECT_EQ(dialogs.infos,
                      (std::vector<std::string>{"Drive is not ready or unavailable."}))
                << folder << " deep " << deep;
            // A relative result is never kept as a folder value.
            EXPECT_EQ(form.PackageFolder, folder == "Drives/" ? tree / "missing/" : folder);
            EXPECT_EQ(form.lbPackages->Count(), 0);
        }
    }
}

// The picker's top node gives "Drives/"; with folders of that name (and others) in the
// current directory, holding packages, a relative answer still queues nothing.
TEST_F(AddFolder, ARelativeAnswerQueuesNothingEvenWithSuchAFolderAtHand) {
    TempDir cwd;
    for (const char* name : {"Drives/a.opf", "Drives/sub/b.opf", "books/c.opf"})
        cwd.Write(name, "");
    // Makes the relative answers below point at real folders with packages in them, so an empty
    // list shows that they were refused and not merely missing.
    ASSERT_EQ(chdir(cwd.Path().c_str()), 0);
    form.PackageFolder = tree.Path();
    for (const bool deep : {true, false}) {
        form.IncludeSubfolders = deep;
        for (const char* answer : {"Drives/", "books/", "./Drives/"}) {
            dialogs.infos.clear();
            dialogs.folderAnswers = {answer};
            form.PerformCommand(&TForm1::AddFolder1);
            EXPECT_EQ(dialogs.infos,
                      (std::vector<std::string>{"Drive is not ready or unavailable."}))
                << answer;
            EXPECT_EQ(form.lbPackages->Count(), 0) << answer;
            EXPECT_EQ(form.PackageFolder, tree.Path()) << answer;
            EXPECT_FALSE(form.hbPublish->isEnabled());
        }
    }
    // The same folder by its full path is queued.
    form.IncludeSubfolders = true;
    // The counterpart to the loop: the packages can be found, so it was the form of the answer
    // that kept them out.
    dialogs.folderAnswers = {cwd / "Drives/"};
    form.PerformCommand(&TForm1::AddFolder1);
    EXPECT_EQ(form.lbPackages->Texts(),
              (std::vector<std::string>{cwd / "Drives/a.opf", cwd / "Drives/sub/b.opf"}));
    // The current directory is shared by the whole process, so it is moved out of the temporary
    // folder.
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(AddFolder, ASecondAddFolderDuringADeepScanIsTurnedAway) {
    tree.Write("a/x.opf", "");
    tree.Write("b/y.opf", "");
    int nested = 0;
    // Events handled by the scan before each subfolder can reach the command again.
    QMetaObject::invokeMethod(
        &form,
        [&] {
            ++nested;
            // Gives the nested command an answer to use, so that if it did open a picker, this
            // would show as a second entry in picks.
            dialogs.folderAnswers.push_back(tree.Path());
            form.PerformCommand(&TForm1::AddFolder1);
        },
        Qt::QueuedConnection);
    dialogs.folderAnswers = {tree.Path()};
    form.PerformCommand(&TForm1::AddFolder1);
    // Nothing handles events after the command returns, so a count of 1 shows that the nested call
    // came in the middle of the scan.
    EXPECT_EQ(nested, 1);
    // The nested click never reached the picker.
    EXPECT_EQ(dialogs.picks.size(), 1u);
    // The outer scan has to carry on to the later subfolders after turning the nested call away.
    EXPECT_EQ(form.lbPackages->IndexOf(tree / "b/y.opf") >= 0, true);
}
} // namespace
