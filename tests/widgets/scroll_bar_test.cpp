#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "support/gui_xdotool.h"
#include "support/wait_until.h"
#include "tests/widgets/painting_helpers.h"
#include "widgets/cursor_pos.h"
#include "widgets/scroll_bar.h"

namespace {
ScrollBarFields Bar(int length, int thickness, int maximum, int extent = 0) {
    ScrollBarFields f;
    f.Length = length;
    f.Thickness = thickness;
    f.Maximum = maximum;
    f.Extent = extent;
    return f;
}

QRgb At(const QImage& img, int x, int y) {
    return img.pixel(x, y) | 0xFF000000u;
}

// A bar whose drawings the test can count.
class CountingBar : public rg_VelmarGunDongTiao1 {
public:
    std::vector<std::pair<int, int>> drawn;

protected:
    void DrawBody(int part, int pressed) override {
        drawn.emplace_back(part, pressed);
        rg_VelmarGunDongTiao1::DrawBody(part, pressed);
    }
};

// The mouse as the hold tick sees it.
struct FakeMouse {
    bool held = true;
    QPoint at{0, 0};
    FakeMouse() {
        SetLeftButtonHookForTesting([this] { return held; });
        SetScreenCursorHookForTesting([this] { return at; });
    }
    ~FakeMouse() {
        SetLeftButtonHookForTesting(nullptr);
        SetScreenCursorHookForTesting(nullptr);
    }
};
} // namespace

TEST(ScrollBarMetrics, TrackThumbAndStepFromTheFigures) {
    struct Case {
        const char* name;
        ScrollBarFields f;
        int position;
        double dpi;
        int thumbLength;
        double pixelsPerStep;
        int thumbStart;
    };
    const Case cases[] = {
        // Track 200 - 32 - 2 = 166; 166 - 100 * 5 is below the thickness.
        {"shrinking thumb at its floor", Bar(200, 16, 100), 100, 1.0, 16, 150.0 / 99, 167},
        {"first position", Bar(200, 16, 100), 1, 1.0, 16, 150.0 / 99, 17},
        {"proportional thumb", Bar(200, 16, 100, 400), 1, 1.0, 166 * 300 / 400, (166.0 - 124) / 99,
         17},
        {"shrinking thumb with room", Bar(200, 16, 10), 4, 1.0, 116, 50.0 / 9, 34},
        {"step scaled and truncated", Bar(200, 16, 10), 1, 1.5, 166 - 10 * 7, 70.0 / 9, 17},
        // Nothing to step through: no division by the step.
        {"maximum 1", Bar(200, 16, 1), 1, 1.0, 161, 0.0, 17},
        {"no slack",
         [] {
             auto f = Bar(200, 16, 100);
             f.ThumbStep = 0;
             return f;
         }(),
         50, 1.0, 166, 0.0, 17},
        // A negative maximum leaves nothing to scroll: the thumb fills the track, whether
        // the length comes out infinite (no extent), past any int, or not a number at all.
        {"negative maximum, no extent", Bar(200, 16, -3), 1, 1.0, 166, 0.0, 17},
        {"negative maximum, extent 1", Bar(200, 16, INT32_MIN + 1, 1), 1, 1.0, 166, 0.0, 17},
        {"negative maximum, not proportional", Bar(200, 16, -1000000000, -1000000000), 1, 1.0, 166,
         0.0, 17},
        {"negative maximum, no track, no extent", Bar(34, 16, -3), 1, 1.0, 16, 0.0, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollBarFields f = c.f;
        f.Position = c.position;
        ComputeScrollBarMetrics(f, c.dpi);
        EXPECT_EQ(f.ThumbLength, c.thumbLength);
        EXPECT_NEAR(f.PixelsPerStep, c.pixelsPerStep, 1e-9);
        EXPECT_EQ(f.ThumbStart, c.thumbStart);
        EXPECT_EQ(f.Position, std::clamp(c.position, 1, std::max(1, f.Maximum)));
    }
}

TEST(ScrollBarMetrics, TrackJumpRoundsUpAndIgnoresAThumbThatCannotMove) {
    ScrollBarFields f = Bar(200, 16, 100);
    f.Position = 50;
    ComputeScrollBarMetrics(f, 1.0); // thumb at 17 + round(49 * 150 / 99) = 91
    ASSERT_EQ(f.ThumbStart, 91);
    EXPECT_EQ(ScrollBarTrackJump(f, 40), 16);  // (40 - 17) / 1.5151 = 15.18
    EXPECT_EQ(ScrollBarTrackJump(f, 150), 78); // (150 - 33) / 1.5151 = 77.22
    f.ThumbStep = 0;
    ComputeScrollBarMetrics(f, 1.0);
    EXPECT_EQ(f.PixelsPerStep, 0.0);
    EXPECT_EQ(ScrollBarTrackJump(f, 10), 50);
}

TEST(ScrollBarPainter, ColoursOfBoxesTrackAndThumb) {
    using painting::Rgb;
    ScrollBarFields f = Bar(200, 16, 100);
    f.Position = 100;
    QImage img(200, 16, QImage::Format_ARGB32_Premultiplied);
    ComputeScrollBarMetrics(f, 1.0);
    PaintScrollBar(f, kBarEndBox, 1, img);
    EXPECT_EQ(At(img, 0, 0), Rgb(0xB99D7F));   // first box frame
    EXPECT_EQ(At(img, 15, 15), Rgb(0xB99D7F)); // its last pixel: the box is 16 wide
    EXPECT_EQ(At(img, 184, 0), Rgb(0x8050FF)); // the pressed end box is lit
    EXPECT_EQ(At(img, 186, 2), Rgb(0x8050FF)); // ...with its inset squares (16 / 8 = 2)
    EXPECT_EQ(At(img, 1, 1), Rgb(0xEEF5FF));   // box fill
    EXPECT_EQ(At(img, 60, 8), Rgb(0xECECEC));  // track
    EXPECT_EQ(At(img, 168, 8), Rgb(0xEEF5FF)); // thumb at 167..182
    EXPECT_EQ(At(img, 175, 3), Rgb(0xB99D7F)); // a grip line at the thumb's centre
    EXPECT_EQ(At(img, 175, 15), Rgb(0xB99D7F));

    f.Vertical = 1;
    f.Position = 1;
    QImage tall(16, 200, QImage::Format_ARGB32_Premultiplied);
    ComputeScrollBarMetrics(f, 1.0);
    PaintScrollBar(f, kBarThumb, 1, tall);
    EXPECT_EQ(At(tall, 8, 17), Rgb(0x8050FF)); // lit thumb frame at the top of the track
    EXPECT_EQ(At(tall, 8, 100), Rgb(0xECECEC));
    EXPECT_EQ(At(tall, 0, 199), Rgb(0xB99D7F)); // last box at the bottom
}

TEST(ScrollBar, RightPressOnEndBoxesAndWheelReportClampedPositions) {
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
    bar.SetPosition(0);
    EXPECT_EQ(reported, (std::vector<int>{1, 100, 1, 100, 97, 1}));
    // The visible canvas shows the drawing.
    EXPECT_EQ(bar.ViewPicture().pixel(60, 8) | 0xFF000000u, painting::Rgb(0xECECEC));
}

TEST(ScrollBar, LeftPressesOnBoxesTrackAndThumb) {
    FakeMouse mouse;
    QWidget window;
    rg_VelmarGunDongTiao1 bar;
    bar.CreateInContainer(&window, 0, 0, 200, 16);
    std::vector<int> positions, presses;
    int finished = 0;
    bar.PositionChanged.Bind(
        [&](rg_VelmarGunDongTiao1&, int p) { return positions.push_back(p), 0; });
    bar.BarPressed.Bind([&](rg_VelmarGunDongTiao1& b, int x, int, int) {
        presses.push_back(x);
        EXPECT_EQ(b.f.PressedPart, x < 16 ? 1 : x > 184 ? 2 : b.f.PressedPart);
        return 0;
    });
    bar.DragFinished.Bind([&](rg_VelmarGunDongTiao1&) { return ++finished, 0; });
    bar.f.ArrowStep = 3;

    bar.OnCanvasLeftDown(103, 190, 8, 0); // end box: +3 and a hold
    EXPECT_EQ(bar.f.Position, 4);
    EXPECT_EQ(bar.f.PressedPart, 2);
    EXPECT_EQ(bar.HoldTimerInterval(), 30);
    bar.OnHoldTimer(); // still held: an end box does not repeat
    EXPECT_EQ(bar.f.Position, 4);
    mouse.held = false;
    bar.OnHoldTimer();
    EXPECT_EQ(bar.HoldTimerInterval(), 0);
    EXPECT_EQ(bar.f.PressedPart, 0);
    EXPECT_EQ(finished, 0);

    bar.OnCanvasLeftDown(103, 5, 8, 0); // start box: -3
    EXPECT_EQ(bar.f.Position, 1);
    bar.OnHoldTimer();

    bar.OnCanvasLeftDown(103, 120, 8, 0); // track after the thumb: (120 - 33) / (150 / 99)
    EXPECT_EQ(bar.f.Position, 58);
    EXPECT_EQ(bar.HoldTimerInterval(), 0); // no hold
    EXPECT_EQ(bar.f.ThumbStart, 17 + 86);
    bar.OnCanvasLeftDown(103, 50, 8, 0); // track before the thumb: (50 - 17) / 1.5151 = 21.8
    EXPECT_EQ(bar.f.Position, 22);

    // A thumb click released without moving: pressed, finished, no new position.
    positions.clear();
    mouse.held = true;
    bar.OnCanvasLeftDown(103, bar.f.ThumbStart + 3, 8, 0);
    EXPECT_EQ(bar.f.PressedPart, 3);
    bar.OnHoldTimer();
    mouse.held = false;
    bar.OnHoldTimer();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(presses.size(), 5u);
}

TEST(ScrollBar, ThumbDragFollowsTheCursorAndStaysInRange) {
    FakeMouse mouse;
    mouse.at = QPoint(500, 300);
    QWidget window;
    rg_VelmarGunDongTiao1 bar;
    bar.f.Vertical = 1;
    bar.CreateInContainer(&window, 0, 0, 16, 200);
    bar.SetPosition(10);
    int finished = 0;
    bar.DragFinished.Bind([&](rg_VelmarGunDongTiao1&) { return ++finished, 0; });
    bar.OnCanvasLeftDown(103, 8, bar.f.ThumbStart + 2, 0);
    ASSERT_EQ(bar.f.PressedPart, 3);
    mouse.at.ry() += 15; // 15 / 1.5151 = 9.9 → 10 steps
    bar.OnHoldTimer();
    EXPECT_EQ(bar.f.Position, 20);
    EXPECT_EQ(bar.f.DragTarget, 20);
    mouse.at.ry() -= 1000;
    bar.OnHoldTimer();
    EXPECT_EQ(bar.f.Position, 1);
    mouse.at.ry() += 5000;
    bar.OnHoldTimer();
    EXPECT_EQ(bar.f.Position, 100);
    mouse.held = false;
    bar.OnHoldTimer();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(bar.f.ThumbDragged, 0);
    EXPECT_EQ(bar.f.Holding, 0);

    // With no slack the thumb neither jumps nor drags, and nothing divides by zero.
    bar.f.ThumbStep = 0;
    bar.SetPosition(50);
    EXPECT_EQ(bar.f.PixelsPerStep, 0.0);
    mouse.held = true;
    bar.OnCanvasLeftDown(103, 8, bar.f.ThumbStart + 2, 0);
    mouse.at.ry() += 40;
    bar.OnHoldTimer();
    EXPECT_EQ(bar.f.Position, 50);
    bar.f.Maximum = 1;
    bar.OnHoldTimer();
    bar.Redraw(0, 0, 1);
    EXPECT_EQ(bar.f.Position, 1);
}

TEST(ScrollBar, RequestsMadeWhileDrawingAreMergedAndDrawnAfter) {
    QWidget window;
    CountingBar bar;
    bar.CreateInContainer(&window, 0, 0, 200, 16);
    bar.drawn.clear();
    bool first = true;
    bar.PositionChanged.Bind([&](rg_VelmarGunDongTiao1& b, int) {
        if (first) {
            first = false;
            b.Redraw(0, 0, 0);
            b.Redraw(2, 1, 0);
            b.Redraw(0, 0, 0);
            EXPECT_EQ(b.RedrawQueue.size(), 3); // queued, not drawn inside the drawing
        }
        return 0;
    });
    bar.SetPosition(7);
    EXPECT_EQ(bar.drawn, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {2, 1}}));
    EXPECT_TRUE(bar.RedrawQueue.isEmpty());
    EXPECT_EQ(bar.f.QueueBusy, 0);
    bar.f.PaintEnabled = 0;
    bar.SetPosition(9);
    EXPECT_EQ(bar.drawn.size(), 3u);
    EXPECT_EQ(bar.f.LastRaisedPosition, 7);
}

TEST(ScrollBar, AHandlerMayDestroyTheBarDuringARedraw) {
    QWidget window;
    // Destroyed by a window event that the request's pump delivers.
    auto* bar = new rg_VelmarGunDongTiao1;
    bar->CreateInContainer(&window, 0, 0, 200, 16);
    QTimer::singleShot(0, &window, [&] { delete bar, bar = nullptr; });
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        if (bar) bar->SetPosition(3);
        return bar == nullptr;
    }));
    // Destroyed by the owner's PositionChanged handler while the queue is drained.
    auto* other = new rg_VelmarGunDongTiao1;
    other->CreateInContainer(&window, 0, 20, 200, 16);
    other->PositionChanged.Bind([&](rg_VelmarGunDongTiao1& b, int) {
        b.Redraw(1, 0, 0);
        delete other, other = nullptr;
        return 0;
    });
    other->SetPosition(5);
    EXPECT_EQ(other, nullptr);
}

TEST(ScrollBar, FieldsCompareWithToleranceAndStream) {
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

// On a real X display (skipped offscreen): the user drags the thumb with the mouse; the
// hold tick follows the real cursor and button.
TEST(ScrollBar, MouseDragsTheThumbOnX11) {
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    QWidget window;
    window.resize(240, 60);
    rg_VelmarGunDongTiao1 bar;
    bar.CreateInContainer(&window, 10, 10, 200, 16);
    int finished = 0;
    bar.DragFinished.Bind([&](rg_VelmarGunDongTiao1&) { return ++finished, 0; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint thumb = bar.Window()->mapToGlobal(QPoint(bar.f.ThumbStart + 4, 8));
    ASSERT_TRUE(testsupport::XdotoolMove(thumb));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QCursor::pos() == thumb; }));
    ASSERT_TRUE(testsupport::Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return bar.f.PressedPart == 3; }));
    ASSERT_TRUE(testsupport::XdotoolMove(thumb + QPoint(60, 0)));
    // 60 / (150 / 99) = 39.6: 40 steps from 1.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return bar.f.Position == 41; }));
    ASSERT_TRUE(testsupport::Xdotool({"mouseup", "1"}));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return finished == 1; }));
    EXPECT_EQ(bar.f.PressedPart, 0);
}
