#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "controls/WindowPlacement.h"

namespace {
// What is restored before the window is shown is saved again unchanged while it is shown and
// after it has been closed, at scale 1 and on wide screens: the file stays the same from one
// start to the next.
TEST(WindowPlacement, RestoredGeometryIsSavedBackUnchanged) {
    const struct {
        FormGeometry g;
        double scale;
        QSize own;
    } cases[] = {
        {{432, 130, 97, 597}, 1.0, {597, 432}}, {{432, -4, 50, 597}, 1.0, {597, 432}},
        {{432, 40, 30, 597}, 2.0, {1194, 864}}, {{432, 0, 0, 597}, 1.6, {955, 691}},
        {{453, 10, 20, 599}, 1.0, {599, 453}},
    };
    for (const auto& c : cases) {
        QWidget window;
        RestoreGeometry(&window, c.g, c.scale);
        EXPECT_EQ(window.size(), c.own);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const char* when : {"shown", "closed"}) {
            const FormGeometry back = SavedGeometryOf(&window, c.scale);
            EXPECT_EQ(back.left, c.g.left) << when;
            EXPECT_EQ(back.top, c.g.top) << when;
            EXPECT_EQ(back.width, c.g.width) << when << " scale " << c.scale;
            EXPECT_EQ(back.height, c.g.height) << when << " scale " << c.scale;
            window.close();
        }
    }
}
} // namespace
