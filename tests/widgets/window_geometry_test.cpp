#include <QWidget>
#include <gtest/gtest.h>

#include "framework/gui/gui_app.h"
#include "widgets/window_geometry.h"

TEST(Dpi, ScaleByDpiTruncates) {
    SetGuiDpiFactor(1.5);
    EXPECT_EQ(ScaleByDpi(17), 25);
    EXPECT_EQ(ScaleByDpi(1), 1);
    SetGuiDpiFactor(1.25);
    EXPECT_EQ(ScaleByDpi(3), 3);
    SetGuiDpiFactor(0.5); // never below 1
    EXPECT_EQ(GuiDpiFactor(), 1.0);
    EXPECT_EQ(ScaleByDpi(17), 17);
    ResetDpiScale();
    EXPECT_GE(GuiDpiFactor(), 1.0);
    // One factor for the whole program: the drawn controls' truncating scale and the
    // framework's rounding one for designer rectangles both follow it.
    SetGuiDpiFactor(1.75);
    EXPECT_EQ(ScaleByDpi(10), 17);
    EXPECT_EQ(ScaleDesigner(10), 18);
    SetGuiDpiFactor(2.0);
    EXPECT_EQ(ScaleByDpi(10), 20);
    EXPECT_EQ(ScaleDesigner(10), 20);
    SetGuiDpiFactor(1.0);
}

TEST(WindowGeometry, ChildRectangles) {
    QWidget parent;
    parent.setGeometry(100, 50, 300, 200);
    QWidget child(&parent);
    child.setGeometry(10, 20, 30, 40);
    EXPECT_EQ(GetWindowRectangle(&child, false, true), (rg_JuXingLei{10, 20, 40, 60}));
    EXPECT_EQ(GetWindowRectangle(&child, true, true), (rg_JuXingLei{10, 20, 40, 60}));
    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(GetWindowRectangle(&child, false, false),
              (rg_JuXingLei{origin.x() + 10, origin.y() + 20, origin.x() + 40, origin.y() + 60}));
    EXPECT_EQ(GetWindowRectangle(nullptr, false, false), rg_JuXingLei{});
    EXPECT_EQ(RectangleFromRect(QRect(1, 2, 3, 4)), (rg_JuXingLei{1, 2, 4, 6}));
}
