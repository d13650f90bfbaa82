#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "support/wait_until.h"
#include "widgets/scroll_bar.h"

TEST(ScrollBarShell, RightPressOnEndBoxesAndWheelReportClampedPositions) {
    QWidget window;
    window.resize(300, 100);
    rg_VelmarGunDongTiao1 bar;
    std::vector<int> reported;
    bar.PositionChanged.Bind(
        [&](rg_VelmarGunDongTiao1&, int p) { return reported.push_back(p), 0; });
    bar.CreateInContainer(&window, 0, 0, 200, 16);
    EXPECT_EQ(bar.f.Length, 200);
    EXPECT_EQ(bar.f.Thickness, 16);
    EXPECT_EQ(reported, std::vector<int>{1}); // the first drawing reports position 1
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    bar.OnCanvasRightDown(103, 195, 8, 0); // last end box
    EXPECT_EQ(bar.f.Position, 100);
    EXPECT_EQ(bar.f.PressedPart, 2);
    bar.OnCanvasRightUp(103, 195, 8, 0);
    EXPECT_EQ(bar.f.PressedPart, 0);
    bar.OnCanvasRightDown(103, 100, 8, 0); // track: nothing changes
    EXPECT_EQ(bar.f.Position, 100);
    bar.OnCanvasRightDown(103, 3, 8, 0); // first end box
    EXPECT_EQ(bar.f.Position, 1);
    bar.OnCanvasWheel(103, 2, 0, 0, 0); // wheel up from 1 stays at 1
    EXPECT_EQ(bar.f.Position, 1);
    bar.SetPosition(1000);
    EXPECT_EQ(bar.f.Position, 100);
    bar.OnCanvasWheel(103, -3, 0, 0, 0);
    EXPECT_EQ(bar.f.Position, 100);
    bar.OnCanvasWheel(103, 3, 0, 0, 0);
    EXPECT_EQ(reported, (std::vector<int>{1, 100, 1, 100, 97}));
}

TEST(ScrollBarShell, FieldsCompareWithToleranceAndStream) {
    ScrollBarFields a, b;
    b.PixelsPerStep = 1e-7;
    EXPECT_EQ(a, b);
    b.PixelsPerStep = 1e-5;
    EXPECT_FALSE(a == b);
    CObjectStream out;
    b.SaveToStream(out);
    CObjectStream in(out.Bytes());
    ScrollBarFields c;
    c.LoadFromStream(in);
    EXPECT_EQ(c, b);
}
