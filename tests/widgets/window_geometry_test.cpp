/*
 * Tests the program-wide DPI factor and the window rectangle helpers. SetDpiScale clamps the
 * factor at 1. ResetDpiScale goes back to the primary screen's logical DPI divided by 96.
 * ScaleByDpi truncates while ScaleDesigner rounds with the same factor. GetWindowRectangle and
 * RectangleFromRect give left, top, right and bottom.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

#include "framework/gui/gui_app.h"
#include "widgets/window_geometry.h"

TEST(Dpi, ScaleByDpiTruncates) {
    SetDpiScale(1.5);
    // 17 × 1.5 = 25.5 truncates to 25.
    EXPECT_EQ(ScaleByDpi(17), 25);
    EXPECT_EQ(ScaleByDpi(1), 1);
    SetDpiScale(1.25);
    // 3 × 1.25 = 3.75 truncates to 3.
    EXPECT_EQ(ScaleByDpi(3), 3);
    SetDpiScale(0.5); // never below 1
    EXPECT_EQ(DpiScale(), 1.0);
    EXPECT_EQ(ScaleByDpi(17), 17);
    SetDpiScale(2.0);
    ResetDpiScale(); // the screen's own again
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(DpiScale(), std::max(1.0, screen->logicalDotsPerInchY() / 96.0));
    // One factor for the whole program: the drawn controls' truncating scale and the
    // framework's rounding one for designer rectangles both follow it.
    SetDpiScale(1.75);
    // 10 × 1.75 = 17.5 truncates to 17 here but rounds to 18 in ScaleDesigner.
    EXPECT_EQ(ScaleByDpi(10), 17);
    EXPECT_EQ(ScaleDesigner(10), 18);
    SetDpiScale(2.0);
    EXPECT_EQ(ScaleByDpi(10), 20);
    EXPECT_EQ(ScaleDesigner(10), 20);
    // Restores the factor of 1 so that later tests see unscaled sizes.
    SetDpiScale(1.0);
}

TEST(WindowGeometry, ChildRectangles) {
    QWidget parent;
    parent.setGeometry(100, 50, 300, 200);
    QWidget child(&parent);
    child.setGeometry(10, 20, 30, 40);
    // Right is 10 + 30 = 40 and bottom is 20 + 40 = 60; with the third argument true the rectangle
    // is relative to the parent.
    EXPECT_EQ(GetWindowRectangle(&child, false, true), (rg_JuXingLei{10, 20, 40, 60}));
    EXPECT_EQ(GetWindowRectangle(&child, true, true), (rg_JuXingLei{10, 20, 40, 60}));
    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(GetWindowRectangle(&child, false, false),
              (rg_JuXingLei{origin.x() + 10, origin.y() + 20, origin.x() + 40, origin.y() + 60}));
    // A null widget gives an empty rectangle.
    EXPECT_EQ(GetWindowRectangle(nullptr, false, false), rg_JuXingLei{});
    EXPECT_EQ(RectangleFromRect(QRect(1, 2, 3, 4)), (rg_JuXingLei{1, 2, 4, 6}));
}
