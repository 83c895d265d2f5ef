/*
 * Drives the About dialog through simulated keys and clicks and checks its text, layout, focus and
 * ways of closing. The fixture fills the box, swaps its web opener for one that records the
 * address, then shows the box and waits until it is active. The tests act on that box and read its
 * focus, visibility, result and the recorded addresses. The last test goes through ShowAbout
 * instead, with a callback that measures the modal box and closes it.
 */
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "dialogs/AboutBox01.h"
#include "ModalDriver.h"
#include "core/misc_funcs.h"

namespace {
const std::string kProduct = "Folvane 1.0";
const std::string kDescription = "A bulk compiler of Reader ebooks.";
const std::string kCredits = "Line one\r\nLine two\r\nLine three";
const std::string kUrl = "https://folvane.example.org/view.php?software=Folvane";

// Gives one string per text block, so blank lines come out as empty strings and a line end at the
// very end shows up as one more empty entry.
std::vector<std::string> Lines(const QPlainTextEdit* edit) {
    std::vector<std::string> lines;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    return lines;
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        box.Fill(kProduct, kDescription, kCredits, kUrl);
        // Recording the address keeps the tests from starting a real browser, and the false result
        // lets them check that the box stays open when opening fails.
        box.OpenUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return false; // as when no browser is there
        };
        box.show();
        box.activateWindow();
        // Focus and key tests depend on an active window. A fatal failure in SetUp keeps the test
        // body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    }
    TAboutBox box;
    std::vector<QUrl> opened;
};

TEST_F(AboutBox, CaptionAndBodyLines) {
    EXPECT_EQ(box.windowTitle().toStdString(), "About Folvane 1.0");
    // Seven blocks are expected: the description, a blank, the three credit lines and two blanks.
    // The CR LF pairs of the credits must leave no stray CR in a line.
    EXPECT_EQ(Lines(box.reProduct), (std::vector<std::string>{kDescription, "", "Line one",
                                                              "Line two", "Line three", "", ""}));
}

TEST_F(AboutBox, PictureIsShownAtTheLeft) {
    ASSERT_FALSE(box.Image1->pixmap().isNull());
    EXPECT_EQ(box.Image1->pixmap().size(), QSize(100, 191));
    EXPECT_EQ(box.Image1->geometry(), QRect(0, 0, 100, 191));
}

TEST_F(AboutBox, PaintingGivesTheFocusToTheHiddenEditBox) {
    box.btnClose->setFocus();
    ASSERT_EQ(box.focusWidget(), box.btnClose);
    // repaint() paints at once, without the event loop, so the move of the focus can be checked on
    // the next line.
    box.repaint();
    EXPECT_EQ(box.focusWidget(), box.ebDummy);
}

TEST_F(AboutBox, EscapeClosesOnReleaseWhereverTheFocusIs) {
    const std::vector<QWidget*> targets = {box.btnClose, box.ebDummy, box.btnWebpage,
                                           box.reProduct};
    for (QWidget* target : targets) {
        // The round before has closed the box, so it is shown again for each target.
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        target->setFocus();
        QTest::keyPress(target, Qt::Key_Escape);
        // The press alone must leave the box open; only the release closes it.
        EXPECT_TRUE(box.isVisible()) << target->objectName().toStdString();
        QTest::keyRelease(target, Qt::Key_Escape);
        EXPECT_FALSE(box.isVisible()) << target->objectName().toStdString();
        // Escape in a plain QDialog gives Rejected, but this box reports Accepted, as its Close
        // button does.
        EXPECT_EQ(box.result(), QDialog::Accepted);
    }
}

TEST_F(AboutBox, OtherKeysDoNotClose) {
    box.ebDummy->setFocus();
    // Each keyClick is a press and a release, so a close tied to either half would be noticed.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A})
        QTest::keyClick(box.ebDummy, key);
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(opened.empty());
}

TEST_F(AboutBox, WebpageOpensTheAddressAndTheBoxStays) {
    QTest::mouseClick(box.btnWebpage, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QString::fromStdString(kUrl)));
    EXPECT_TRUE(box.isVisible());
}

TEST_F(AboutBox, EnterPressesAButtonReachedWithTab) {
    QTest::keyClick(&box, Qt::Key_Tab);
    ASSERT_EQ(box.focusWidget(), box.btnWebpage);
    QTest::keyClick(box.btnWebpage, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_Tab);
    ASSERT_EQ(box.focusWidget(), box.btnClose);
    QTest::keyClick(box.btnClose, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(AboutBox, CloseButtonCloses) {
    QTest::mouseClick(box.btnClose, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(ShowAbout, IsPlacedByCenterOverTheOwnerAndClosesWithEscape) {
    QWidget owner;
    owner.setGeometry(200, 150, 600, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QRect placed;
    QString title;
    // ShowAbout returns only after the box has closed, so the callback must be in place before the
    // call. It takes the frame and the title while the box still exists, then sends Escape to end
    // the modal loop.
    WhenModalShown([&](QDialog* d) {
        placed = d->frameGeometry();
        title = d->windowTitle();
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
    });
    ShowAbout(&owner, kProduct, kDescription, kCredits, kUrl);
    EXPECT_EQ(title.toStdString(), "About Folvane 1.0");
    const QRect o = owner.frameGeometry();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const WindowRect expected =
        CenterOver({o.left(), o.top(), o.width(), o.height()},
                   {0, 0, placed.width(), placed.height()}, screen.width(), screen.height());
    EXPECT_EQ(placed.topLeft(), QPoint(expected.left, expected.top));
}
} // namespace
