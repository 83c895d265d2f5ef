#include <vector>

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "controls/FramePlacer.h"

namespace {
QPoint CentreOn500By300(const QSize& outer) {
    return {500 - outer.width() / 2, 300 - outer.height() / 2};
}

// Whatever frame was guessed before the window was shown, once it is shown it sits where its
// outer size, frame included, puts it (the offscreen platform draws a frame of its own).
TEST(FramePlacer, AShownWindowIsPlacedByItsRealOuterSize) {
    for (const QMargins guess : {QMargins(), QMargins(1, 20, 1, 1), QMargins(4, 23, 4, 4)}) {
        QWidget window;
        window.resize(300, 200);
        std::vector<QSize> asked;
        TFramePlacer::Attach(
            &window,
            [&asked](const QSize& outer) {
                asked.push_back(outer);
                return CentreOn500By300(outer);
            },
            guess);
        ASSERT_FALSE(asked.empty()) << "placed before it is shown";
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect outer = window.frameGeometry();
        EXPECT_EQ(asked.back(), outer.size());
        EXPECT_EQ(outer.topLeft(), CentreOn500By300(outer.size()));
        EXPECT_EQ(window.size(), QSize(300, 200));
    }
}

// Asked for before the window is shown (where a window manager has not framed it yet), the
// corner is where the frame lands once it is.
TEST(FramePlacer, MoveFrameToPutsTheFramesCornerThere) {
    for (const QPoint corner : {QPoint(130, 97), QPoint(-4, 50), QPoint(0, 0)}) {
        QWidget window;
        window.resize(200, 100);
        MoveFrameTo(&window, corner);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.frameGeometry().topLeft(), corner);
        EXPECT_EQ(window.size(), QSize(200, 100));
    }
}
} // namespace
