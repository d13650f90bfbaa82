/*
 * Tests the heading label's painting and its widget. Most tests fill a LabelFields, render it with
 * PaintLabel into an image and probe pixels at positions derived from the measured text height:
 * the bar is a fifth of that height wide, and the band it heads is the height plus three tenths of
 * it. The last test shows the label in a window, checks that its picture equals a direct
 * PaintLabel of the same fields, and checks that clicks and moves raise its events.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "support/wait_until.h"
#include "widgets/heading_label.h"

#include "tests/widgets/painting_helpers.h"

using painting::Height;
using painting::Width;

namespace {
QRgb At(const QImage& img, int x, int y) {
    // Full alpha is forced so pixels compare by colour alone.
    return img.pixel(x, y) | 0xFF000000u;
}
QRgb Rgb(int32_t c) {
    return painting::Rgb(c);
}
QImage Paint(const LabelFields& f, int w = 300, int h = 80) {
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    PaintLabel(f, canvas);
    return canvas;
}
// Scans column by column from the left and returns the first x with any non-background pixel in
// rows y0 up to y1, or -1 if there is none; this is where the caption's ink begins.
int LeftmostInk(const QImage& img, int y0, int y1, QRgb background) {
    for (int x = 0; x < img.width(); ++x)
        for (int y = y0; y < y1; ++y)
            if (At(img, x, y) != background) return x;
    return -1;
}
bool HasColour(const QImage& img, QRect area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (At(img, x, y) == colour) return true;
    return false;
}
LabelFields Fields() {
    LabelFields f;
    // The text height is measured from the default font on the running machine, so the expected
    // positions scale with it and are not fixed pixels.
    f.TextHeight = Height(DefaultFontText(), HeightProbeText());
    return f;
}
} // namespace

TEST(HeadingLabel, BarAndCaptionPositionsFollowTheTextHeight) {
    LabelFields f = Fields();
    // Worked example: a text height of 20 gives B = 4 and H = 26, so the bar fills x 0..3 and y
    // 0..25, and the rule lies on row 26.
    const int TH = f.TextHeight, B = int(0.2 * TH), H = TH + int(0.3 * TH);
    const QRgb accent = Rgb(0x663399), face = Rgb(painting::ButtonFace());
    const QImage img = Paint(f);
    EXPECT_EQ(At(img, 0, 0), accent);
    EXPECT_EQ(At(img, B - 1, H - 1), accent);
    EXPECT_EQ(At(img, B, 0), face);
    EXPECT_EQ(At(img, 0, H), accent); // the rule line below
    EXPECT_EQ(At(img, 299, H), accent);
    EXPECT_EQ(At(img, 0, H + 1), face);
    EXPECT_EQ(At(img, 150, 0), face); // no upper rule in style 0
    // The search starts right of the bar, so ink counts from B; the caption is expected one bar
    // width past the bar, with 3 pixels of slack.
    const int ink = LeftmostInk(img.copy(B, 0, 300 - B, H), 0, H, face);
    EXPECT_GE(ink + B, B + B);
    EXPECT_LE(ink + B, B + B + 3);
    // The caption is drawn in the accent colour while its own colour is unset.
    EXPECT_TRUE(HasColour(img, QRect(B + 1, 1, 200, H - 2), accent));
}

TEST(HeadingLabel, NoBarWhenWidthIsMinusOne) {
    LabelFields f = Fields();
    f.BarWidth = -1;
    // With no bar, the caption still starts about a fifth of the text height from the left edge.
    const int fifth = int(0.2 * f.TextHeight), H = f.TextHeight + int(0.3 * f.TextHeight);
    const QImage img = Paint(f);
    const QRgb face = Rgb(painting::ButtonFace());
    EXPECT_EQ(At(img, 0, 0), face);
    const int ink = LeftmostInk(img, 0, H, face);
    EXPECT_GE(ink, fifth);
    EXPECT_LE(ink, fifth + 3);
}

TEST(HeadingLabel, UpperRuleStopsAfterTheCaption) {
    LabelFields f = Fields();
    f.Style = 2;
    f.TopLineToCaption = 1;
    f.BarWidth = 3;
    const int fifth = int(0.2 * f.TextHeight), H = f.TextHeight + int(0.3 * f.TextHeight);
    // The upper rule ends where the caption ends: bar width 3, then a fifth of the text height as
    // a gap, then the caption's width.
    const int end = Width(DefaultFontText(), f.Caption) + 3 + fifth;
    const QImage img = Paint(f);
    const QRgb accent = Rgb(0x663399), face = Rgb(painting::ButtonFace());
    EXPECT_EQ(At(img, end - 1, 0), accent);
    EXPECT_EQ(At(img, end, 0), face);
    EXPECT_EQ(At(img, 299, H), accent);
    f.TopLineToCaption = 0;
    // Without TopLineToCaption the upper rule runs to the right edge.
    EXPECT_EQ(At(Paint(f), 299, 0), accent);
}

TEST(HeadingLabel, GuideLineColoursAndKinds) {
    LabelFields f = Fields();
    f.TextColour = 0x00FF00;
    const int H = f.TextHeight + int(0.3 * f.TextHeight);
    const QRgb accent = Rgb(0x663399), face = Rgb(painting::ButtonFace());
    EXPECT_EQ(At(Paint(f), 299, H + 10), face); // -1: none
    // Once the caption has its own colour, it is no longer drawn in the accent.
    EXPECT_FALSE(HasColour(Paint(f), QRect(10, 1, 200, H - 2), accent));
    f.GuideLine = 1;
    // GuideLine 1 draws a solid line in grey by default; LineColour -2 turns it to the accent.
    EXPECT_EQ(At(Paint(f), 299, H + 10), Rgb(0xC0C0C0));
    f.LineColour = -2;
    EXPECT_EQ(At(Paint(f), 299, H + 10), accent);
    f.GuideLine = 0;
    const QImage dotted = Paint(f);
    // GuideLine 0 is dotted: the column at half the bar width shows accent further down but
    // nothing in the gap just under the rule.
    const int x = int(0.2 * f.TextHeight) / 2;
    EXPECT_TRUE(HasColour(dotted, QRect(x, H + int(0.3 * H), 1, 10), accent));
    EXPECT_FALSE(HasColour(dotted, QRect(x, H + 1, 1, int(0.3 * H) - 1), accent));
}

TEST(HeadingLabel, DrawsOnlyAfterFirstShowAndRaisesEvents) {
    QWidget window;
    window.resize(400, 100);
    rg_VelmarBiaoQian3 label;
    label.SetText("日志");
    label.CreateInContainer(&window, 0, 0, 300, 60);
    // Before the window is shown the label has no picture; drawing waits for the first show,
    // signalled by f.Shown becoming 1.
    EXPECT_TRUE(label.ViewPicture().isNull());
    int pressed = 0, moved = 0;
    label.LabelPressed.Bind([&](rg_VelmarBiaoQian3&, int, int) { return ++pressed, 0; });
    label.LabelMouseMoved.Bind([&](rg_VelmarBiaoQian3&, int, int, int) { return ++moved, 0; });
    window.show();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return label.f.Shown == 1; }));
    QImage reference(300, 60, QImage::Format_ARGB32_Premultiplied);
    PaintLabel(label.f, reference);
    EXPECT_EQ(label.ViewPicture(), reference);
    // Mouse input goes to the window at points inside the label's rectangle, so it reaches the
    // label through normal event routing.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(window.windowHandle(), QPoint(30, 20));
    EXPECT_EQ(pressed, 1);
    EXPECT_GE(moved, 1);
}
