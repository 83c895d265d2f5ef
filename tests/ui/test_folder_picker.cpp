/*
 * Drives the modal folder picker with real mouse and key events and checks the path string it
 * hands back. A test registers a lambda with WhenModalShown first and only then calls PickFolder,
 * which returns once the dialog has ended; the lambda runs in between, works on the open dialog's
 * tree and finishes by dismissing it. What a lambda observes leaves it through captured locals,
 * which are checked after PickFolder returns. The fixture supplies a fresh temporary folder as the
 * start folder.
 */
#include <string>

#include <QTest>

#include <gtest/gtest.h>

#include "controls/DirTree.h"
#include "controls/HotLabel.h"
#include "ModalDriver.h"
#include "dialogs/OpenDirPath01.h"
#include "tests/support/TempDir.h"

namespace {
TOpenDirPathForm* AsPicker(QDialog* dialog) {
    return qobject_cast<TOpenDirPathForm*>(dialog);
}

void Click(THotLabel* label) {
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
}

// Clicks a node of the tree the way a user does, on its icon.
void ClickNode(TDirTree* tree, QTreeWidgetItem* node) {
    // The rectangle below is in viewport coordinates, so the node has to be scrolled into view
    // before it is measured; a click outside the viewport would miss it.
    tree->scrollToItem(node);
    const QRect r = tree->visualItemRect(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
}

// Looks only at the direct children of the top node and compares whole paths, so "/" finds the
// root drive. Gives nullptr when no drive matches.
QTreeWidgetItem* DriveNode(TDirTree* tree, const std::string& path) {
    for (int i = 0; i < tree->TopNode()->childCount(); ++i)
        if (TDirTree::PathOf(tree->TopNode()->child(i)) == path)
            return tree->TopNode()->child(i);
    return nullptr;
}

class FolderPicker : public ::testing::Test {
protected:
    TempDir dir;
    // Relies on dir being declared first, as members are initialised in that order. A path of
    // "/tmp/x/" becomes "/tmp/x".
    std::string root = dir.Path().substr(0, dir.Path().size() - 1); // no trailing separator
};
} // namespace

TEST_F(FolderPicker, OkUntouchedReturnsTheStartFolderWithOneSeparator) {
    for (const std::string& start : {root, root + "/"}) {
        WhenModalShown([](QDialog* d) { Click(AsPicker(d)->HotLabel1); });
        EXPECT_EQ(PickFolder(nullptr, "Add Folder", start), root + "/") << start;
    }
}

TEST_F(FolderPicker, OpensTheTreeAtTheStartFolder) {
    dir.MakeDir("Books/Autumn");
    std::string highlighted;
    WhenModalShown([&](QDialog* d) {
        // The path is copied out as a string while the dialog is still open.
        highlighted = TDirTree::PathOf(AsPicker(d)->DirTree->currentItem());
        Click(AsPicker(d)->hbCancel);
    });
    PickFolder(nullptr, "Add Folder", root + "/Books/Autumn/");
    EXPECT_EQ(highlighted, root + "/Books/Autumn");
}

TEST_F(FolderPicker, ChoosingAFolderNodeReturnsItsPathPlusOneSeparator) {
    dir.MakeDir("Books/Winter");
    WhenModalShown([](QDialog* d) {
        TDirTree* tree = AsPicker(d)->DirTree;
        tree->currentItem()->setExpanded(true);
        QTreeWidgetItem* winter = tree->ChildNamed(tree->currentItem(), "Winter");
        ASSERT_NE(winter, nullptr);
        ClickNode(tree, winter);
        Click(AsPicker(d)->HotLabel1);
    });
    EXPECT_EQ(PickFolder(nullptr, "Add Folder", root + "/Books"), root + "/Books/Winter/");
}

TEST_F(FolderPicker, ChoosingTheRootDriveReturnsOneSeparator) {
    WhenModalShown([](QDialog* d) {
        TDirTree* tree = AsPicker(d)->DirTree;
        // The drive's own path is already "/", so adding a separator without looking would give
        // "//".
        QTreeWidgetItem* rootDrive = DriveNode(tree, "/");
        ASSERT_NE(rootDrive, nullptr);
        ClickNode(tree, rootDrive);
        Click(AsPicker(d)->HotLabel1);
    });
    EXPECT_EQ(PickFolder(nullptr, "Add Folder", root), "/");
}

TEST_F(FolderPicker, ChoosingTheTopNodeReturnsDrivesPlusSeparator) {
    WhenModalShown([](QDialog* d) {
        TDirTree* tree = AsPicker(d)->DirTree;
        ClickNode(tree, tree->TopNode());
        Click(AsPicker(d)->HotLabel1);
    });
    EXPECT_EQ(PickFolder(nullptr, "Add Folder", root), "Drives/");
}

TEST_F(FolderPicker, CancelAndCloseBoxReturnNothingEvenAfterAnEarlierOk) {
    // A successful pick comes first so that a result carried over from it would show up below as
    // the root path instead of "".
    WhenModalShown([](QDialog* d) { Click(AsPicker(d)->HotLabel1); });
    ASSERT_EQ(PickFolder(nullptr, "Add Folder", root), root + "/");

    WhenModalShown([](QDialog* d) { Click(AsPicker(d)->hbCancel); });
    EXPECT_EQ(PickFolder(nullptr, "Add Folder", root), "");

    WhenModalShown([](QDialog* d) { d->close(); });
    EXPECT_EQ(PickFolder(nullptr, "Add Folder", root), "");
}

TEST_F(FolderPicker, EscapeDoesNotClose) {
    bool stillOpen = false;
    WhenModalShown([&](QDialog* d) {
        QTest::keyClick(AsPicker(d)->DirTree, Qt::Key_Escape);
        // Visibility is read before the Cancel click, which is what ends the modal call.
        stillOpen = d->isVisible();
        Click(AsPicker(d)->hbCancel);
    });
    PickFolder(nullptr, "", root);
    EXPECT_TRUE(stillOpen);
}

TEST_F(FolderPicker, CaptionIsTheCallersOrTheDesignedOne) {
    const struct {
        std::string given, shown;
    } cases[] = {
        {"Add Folder", "Add Folder"},
        {"Pagrin Folder", "Pagrin Folder"},
        {"", "Select Directory Dialog"},
    };
    for (const auto& c : cases) {
        QString title;
        WhenModalShown([&](QDialog* d) {
            title = d->windowTitle();
            Click(AsPicker(d)->hbCancel);
        });
        PickFolder(nullptr, c.given, root);
        EXPECT_EQ(title.toStdString(), c.shown);
    }
}

TEST_F(FolderPicker, StartFolderThatDoesNotExistIsReturnedByOkAndTheTreeStaysAtDrives) {
    const std::string missing = root + "/no such folder";
    QTreeWidgetItem* highlighted = nullptr;
    QTreeWidgetItem* top = nullptr;
    WhenModalShown([&](QDialog* d) {
        highlighted = AsPicker(d)->DirTree->currentItem();
        top = AsPicker(d)->DirTree->TopNode();
        Click(AsPicker(d)->HotLabel1);
    });
    EXPECT_EQ(PickFolder(nullptr, "Add Folder", missing), missing + "/");
    // Both pointers come from a dialog that has ended, so they are only compared and not
    // dereferenced.
    EXPECT_EQ(highlighted, top);
}

TEST_F(FolderPicker, TreeHasTheFocusWhenOpened) {
    QWidget* focused = nullptr;
    TDirTree* tree = nullptr;
    WhenModalShown([&](QDialog* d) {
        focused = d->focusWidget();
        tree = AsPicker(d)->DirTree;
        Click(AsPicker(d)->hbCancel);
    });
    PickFolder(nullptr, "Add Folder", root);
    EXPECT_EQ(focused, tree);
}
