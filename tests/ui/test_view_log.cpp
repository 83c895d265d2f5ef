/*
 * Checks the log viewer dialog both as a widget filled directly and through ShowLog, which is run
 * as a modal call. The direct tests read its public controls for content, read-only behaviour and
 * fixed layout. The ShowLog tests register a callback first, since it has to act on the dialog
 * before the call returns.
 */
#include <string>
#include <vector>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "controls/HotLabel.h"
#include "ModalDriver.h"
#include "dialogs/ViewLog01.h"

namespace {
using Strings = std::vector<std::string>;

Strings Lines(const QPlainTextEdit* edit) {
    Strings lines;
    // A text ending in a line break has one more, empty block after it, so "a\n" gives {"a", ""}.
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    return lines;
}

TEST(ViewLog, ShowsNameAndTextLineByLine) {
    // CRLF, LF and a lone CR must each count as one break: "one\r\n\r\nthree" gives three lines,
    // not five.
    const struct {
        std::string text;
        Strings lines;
    } cases[] = {
        {"[ERROR_XML]\r\nline 2\r\n", {"[ERROR_XML]", "line 2", ""}},
        {"[ERROR_XML]\nline 2\n", {"[ERROR_XML]", "line 2", ""}},
        {"[ERROR_XML]\rline 2", {"[ERROR_XML]", "line 2"}},
        {"one\r\n\r\nthree", {"one", "", "three"}},
    };
    for (const auto& c : cases) {
        TViewLog viewer;
        viewer.Fill("Notes.opf", c.text);
        EXPECT_EQ(viewer.lblLogName->text().toStdString(), "Notes.opf");
        EXPECT_EQ(Lines(viewer.Memo1), c.lines);
    }
}

TEST(ViewLog, TheTextCannotBeEdited) {
    TViewLog viewer;
    viewer.Fill("log", "text\r\n");
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.Memo1->setFocus();
    QTest::keyClicks(viewer.Memo1, "typed");
    // toPlainText joins blocks with "\n", so the CRLF passed to Fill reads back as a bare LF.
    EXPECT_EQ(viewer.Memo1->toPlainText().toStdString(), "text\n");
}

TEST(ViewLog, ControlsKeepTheirPlacesWhenResized) {
    TViewLog viewer;
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    const QRect memo = viewer.Memo1->geometry(), close = viewer.hbClose->geometry();
    viewer.resize(900, 700);
    // Lets pending resize and layout events run before the positions are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.Memo1->geometry(), memo);
    EXPECT_EQ(viewer.hbClose->geometry(), close);
}

TEST(ShowLog, CloseCommandEndsTheViewer) {
    std::string shownName;
    Strings shownLines;
    WhenModalShown([&](QDialog* d) {
        auto* viewer = qobject_cast<TViewLog*>(d);
        ASSERT_NE(viewer, nullptr);
        shownName = viewer->lblLogName->text().toStdString();
        shownLines = Lines(viewer->Memo1);
        QTest::mouseClick(viewer->hbClose, Qt::LeftButton, {}, viewer->hbClose->rect().center());
    });
    ShowLog(nullptr, "Broken", "[ERROR_OPF]\r\nmissing spine\r\n");
    EXPECT_EQ(shownName, "Broken");
    EXPECT_EQ(shownLines, (Strings{"[ERROR_OPF]", "missing spine", ""}));
}

TEST(ShowLog, CloseBoxEndsTheViewer) {
    // Without this flag the test would also pass if no dialog had appeared.
    bool answered = false;
    WhenModalShown([&](QDialog* d) {
        answered = true;
        d->close();
    });
    ShowLog(nullptr, "Broken", "x\r\n");
    EXPECT_TRUE(answered);
}
} // namespace
