/*
 * Checks the button painter and the layout behind it. It paints ButtonFields onto fixed-size
 * images and compares single pixels with expected colours, and it calls LayoutButton directly to
 * compare icon and mark rectangles and caption line positions. Expected positions are worked out
 * here from the same font measurements, Width and Height, with content centred but never left of
 * the default padding of 5. Some tests check which derived values PaintButton writes back into the
 * fields they are given. The last test round-trips the fields through CObjectStream and reads a
 * truncated copy.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "widgets/button.h"
#include "widgets/check_box.h"

#include "tests/widgets/painting_helpers.h"

using painting::Height;
using painting::Width;

namespace {
// The canvas is never filled here, so every pixel a test reads must have been written by
// PaintButton itself.
QImage Paint(ButtonFields f, int w, int h) {
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    PaintButton(f, canvas);
    return canvas;
}
// Expected colours in the cases go through painting::Rgb, so they compare directly with pixels
// read by At.
QRgb Rgb(int32_t colorRef) {
    return painting::Rgb(colorRef);
}
// Forcing the alpha byte to 0xFF means a pixel equals qRgb(r, g, b) whatever alpha the painter
// left there.
QRgb At(const QImage& img, int x, int y) {
    return img.pixel(x, y) | 0xFF000000u;
}

// Leftmost column in [fromX, width - 1) of rows [y0, y1) whose pixel differs from the
// background (the last column is the frame).
int LeftmostInk(const QImage& img, int fromX, int y0, int y1, QRgb background) {
    // The scan stops before the last column so the right frame line is never taken for ink. It
    // returns -1 when nothing differs, and also when y0 >= y1. For a width of 240, x runs up to
    // 238.
    for (int x = fromX; x + 1 < img.width(); ++x)
        for (int y = y0; y < y1; ++y)
            if (At(img, x, y) != background) return x;
    return -1;
}

// Every pixel is exactly c, so any icon pixel read back from a canvas must equal c.
QImage SolidIcon(int w, int h, QColor c) {
    QImage icon(w, h, QImage::Format_ARGB32_Premultiplied);
    icon.fill(c);
    return icon;
}
} // namespace

// Each case paints a 60 x 30 button. It reads the centre for the background, the two outer corners
// for the border, and (1, 1) to see that the border is only one pixel wide.
TEST(ButtonPainter, StateColoursAndFallbacks) {
    struct Case {
        const char* name;
        std::function<void(ButtonFields&)> setup;
        int32_t back, border;
    };
    const Case cases[] = {
        {"normal", [](ButtonFields&) {}, 0xECECEC, 0xC0C0C0},
        {"hover", [](ButtonFields& f) { f.State = 1; }, 0xFBF1E5, 0xDB8417},
        {"pressed border falls back to normal", [](ButtonFields& f) { f.State = 2; }, 0xFBF1E5,
         0xC0C0C0},
        {"disabled back falls back to normal", [](ButtonFields& f) { f.State = 3; }, 0xECECEC,
         0xC0C0C0},
        {"all unset: default back, border takes caption colour",
         [](ButtonFields& f) {
             // With the normal and disabled colours both set to -2, the case still expects the
             // default 0xECECEC background and the 0xC0C0C0 border.
             f.State = 3;
             f.BackColourNormal = f.BackColourDisabled = -2;
             f.BorderColourNormal = f.BorderColourDisabled = -2;
         },
         0xECECEC, 0xC0C0C0},
        {"parent colour resolves to ParentColour",
         [](ButtonFields& f) {
             // kColourParent takes the background from ParentColour. The next case leaves
             // ParentColour unset and expects the button face.
             f.BackColourNormal = kColourParent;
             f.ParentColour = 0x123456;
         },
         0x123456, 0xC0C0C0},
        {"parent colour -1 is the button face",
         [](ButtonFields& f) { f.BackColourNormal = kColourParent; }, painting::ButtonFace(),
         0xC0C0C0},
        {"checked toggle paints hover as pressed",
         [](ButtonFields& f) {
             // A checked toggle that is hovered (State 1) must paint BackColourPressed, so the
             // pressed colour is set to something distinct.
             f.ToggleMode = 1;
             f.Checked = 1;
             f.State = 1;
             f.BackColourPressed = 0x00AA00;
         },
         0x00AA00, 0xC0C0C0},
    };
    // Every case starts from default-constructed fields, so each setup only states how it differs
    // from the normal state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonFields f;
        c.setup(f);
        const QImage img = Paint(f, 60, 30);
        EXPECT_EQ(At(img, 30, 15), Rgb(c.back));
        EXPECT_EQ(At(img, 0, 0), Rgb(c.border));
        EXPECT_EQ(At(img, 59, 29), Rgb(c.border));
        EXPECT_EQ(At(img, 1, 1), Rgb(c.back));
    }
}

TEST(ButtonPainter, ColourPresetsSetNormalAndHoverBackgrounds) {
    struct Case {
        int preset;
        QString caption;
        int32_t accent, back, hoverBack;
    };
    // With a caption the hover background equals the normal one. With an empty caption it is
    // white. In every case the border at (0, 0) is the accent, which also becomes
    // TextColourNormal.
    const Case cases[] = {{0, "OK", 0x000080, 0xF4EAFF, 0xF4EAFF},
                          {1, "OK", 0x008000, 0xEAFFEA, 0xEAFFEA},
                          {0, "", 0x000080, 0xF4EAFF, 0xFFFFFF},
                          {1, "", 0x008000, 0xEAFFEA, 0xFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        rg_VelmarAnNiu1 button;
        button.SetText(c.caption);
        button.ApplyColourPreset(c.preset);
        EXPECT_EQ(button.f.TextColourNormal, c.accent);
        ButtonFields f = button.f;
        QImage img = Paint(f, 200, 40);
        EXPECT_EQ(At(img, 1, 1), Rgb(c.back));
        EXPECT_EQ(At(img, 0, 0), Rgb(c.accent));
        f.State = 1;
        img = Paint(f, 200, 40);
        EXPECT_EQ(At(img, 1, 1), Rgb(c.hoverBack));
        EXPECT_EQ(At(img, 0, 0), Rgb(c.accent));
    }
    // An unknown preset number leaves the fields equal to a default-constructed ButtonFields.
    rg_VelmarAnNiu1 other;
    other.ApplyColourPreset(7);
    EXPECT_EQ(other.f, ButtonFields());
}

TEST(ButtonPainter, IconAloneIsCentredButNeverLeftOfPadding) {
    ButtonFields f;
    f.IconNormal = SolidIcon(10, 10, Qt::red);
    const QRgb red = qRgb(255, 0, 0), back = Rgb(0xECECEC);
    // Wide: X = (100 - 0 - 0 - 10) / 2 = 45, y = (40 - 10) / 2 = 15.
    QImage img = Paint(f, 100, 40);
    // The 10 x 10 icon covers x 45..54 and y 15..24, and the probes just outside it must show the
    // background.
    EXPECT_EQ(At(img, 45, 15), red);
    EXPECT_EQ(At(img, 54, 24), red);
    EXPECT_EQ(At(img, 44, 15), back);
    EXPECT_EQ(At(img, 55, 24), back);
    EXPECT_EQ(At(img, 45, 14), back);
    // Narrow: the centred X of 2 is below the padding of 5.
    img = Paint(f, 14, 40);
    EXPECT_EQ(At(img, 5, 20), red);
    EXPECT_EQ(At(img, 4, 20), back);
    // Not centred: at the padding, drawn at the given draw size.
    f.CentreContent = 0;
    f.Padding = 8;
    f.IconDrawWidth = 4;
    f.IconDrawHeight = 6;
    img = Paint(f, 100, 40);
    EXPECT_EQ(At(img, 8, 17), red);
    EXPECT_EQ(At(img, 11, 22), red);
    EXPECT_EQ(At(img, 12, 20), back);
    EXPECT_EQ(At(img, 8, 16), back);
}

TEST(ButtonPainter, IconAndCaptionFormOneCentredGroup) {
    ButtonFields f;
    f.Caption = "Start";
    f.IconNormal = SolidIcon(12, 12, Qt::red);
    const int W = 240, H = 50;
    const int TW = Width(DefaultFontText(), f.Caption);
    const int TH = Height(DefaultFontText(), f.Caption);
    // The group is the 12-pixel icon, a 5-pixel gap and the caption. Its left edge is the centred
    // position, clamped at 5.
    const int X = std::max((W - 5 - TW - 12) / 2, 5);
    const QImage img = Paint(f, W, H);
    EXPECT_EQ(At(img, X, (H - 12) / 2), qRgb(255, 0, 0));
    EXPECT_EQ(At(img, X - 1, (H - 12) / 2), Rgb(0xECECEC));
    const int textY = (H - TH) / 2;
    const int ink = LeftmostInk(img, X + 12, textY, textY + TH, Rgb(0xECECEC));
    // Glyphs can start a few pixels right of the caption's box, so ink is accepted from X + 17 up
    // to X + 20.
    EXPECT_GE(ink, X + 12 + 5);
    EXPECT_LE(ink, X + 12 + 5 + 3);
    // Nothing of the caption above or below its line box.
    EXPECT_EQ(LeftmostInk(img, X + 12, 1, textY, Rgb(0xECECEC)), -1);
}

TEST(ButtonPainter, MultiLineCaptionLinesCentredOrAligned) {
    ButtonFields f;
    f.Caption = "ab\r\nwider line";
    f.MultiLine = 1;
    const QString font = DefaultFontText();
    const int w0 = Width(font, "ab"), w1 = Width(font, "wider line");
    const int h0 = Height(font, "ab");
    // The block height is the two line heights plus one pixel between the lines. The block is as
    // wide as the widest line, w1.
    const int TH = h0 + Height(font, "wider line") + 1;
    const int W = 300, H = 80;
    const int x = std::max((W - w1) / 2, 5), y = (H - TH) / 2;
    const QRgb back = Rgb(0xECECEC);
    QImage img = Paint(f, W, H);
    const int firstInk = LeftmostInk(img, 1, y, y + h0, back);
    // Centred lines shift the shorter first line right by half the width difference, (w1 - w0) /
    // 2, within the block.
    EXPECT_GE(firstInk, x + (w1 - w0) / 2);
    EXPECT_LE(firstInk, x + (w1 - w0) / 2 + 3);
    f.CentreLines = 0;
    img = Paint(f, W, H);
    const int aligned = LeftmostInk(img, 1, y, y + h0, back);
    EXPECT_GE(aligned, x);
    // With CentreLines off, the first line starts at the block's left edge. It stays strictly left
    // of the centred position, which needs w1 > w0.
    EXPECT_LT(aligned, x + (w1 - w0) / 2);
}

TEST(ButtonPainter, CheckBoxBoxIsAsHighAsTheProbeText) {
    rg_VelmarXuanZhongKuang1 box;
    ButtonFields f = box.f;
    // The box side is TextHeight. The test sets it from the probe text, so S is known without a
    // shown window.
    f.TextHeight = Height(DefaultFontText(), HeightProbeText());
    const int S = f.TextHeight, H = 60;
    const int y0 = (H - S) / 2, mid = y0 + S / 2;
    const QRgb face = Rgb(painting::ButtonFace()), outline = Rgb(0xAD9EB1);
    QImage img = Paint(f, 100, H);
    // The square box sits at x = 0, centred vertically. Its outline is 0xAD9EB1, the face shows
    // around it and the inside is white when unchecked.
    EXPECT_EQ(At(img, 0, mid), outline);
    EXPECT_EQ(At(img, S - 1, mid), outline);
    EXPECT_EQ(At(img, S, mid), face);
    EXPECT_EQ(At(img, S / 2, y0), outline);
    EXPECT_EQ(At(img, S / 2, y0 - 1), face);
    EXPECT_EQ(At(img, S / 2, y0 + S - 1), outline);
    EXPECT_EQ(At(img, S / 2, y0 + S), face);
    EXPECT_EQ(At(img, S / 2, mid), qRgb(255, 255, 255));
    f.Checked = 1;
    img = Paint(f, 100, H);
    EXPECT_EQ(At(img, S / 2, mid), Rgb(0x6666FF));
    f.State = 1; // hover outline (a checked box paints pressed, but hovers red)
    img = Paint(f, 100, H);
    // Hovering a checked box turns its outline to the checked fill colour, 0x6666FF.
    EXPECT_EQ(At(img, 0, mid), Rgb(0x6666FF));
}

TEST(ButtonPainter, RoundMarkIsDrawnInPlaceWithoutErasingTheCorner) {
    ButtonFields f;
    f.ToggleMode = 1;
    f.MarkKind = 2;
    f.RoundMark = 1;
    f.Checked = 1;
    f.Caption = "A";
    const QImage img = Paint(f, 200, 120);
    const QRgb border = Rgb(0xC0C0C0);
    // The frame must still be intact at the corner and along both edges after the round mark is
    // drawn.
    EXPECT_EQ(At(img, 0, 0), border);
    EXPECT_EQ(At(img, 50, 0), border);
    EXPECT_EQ(At(img, 0, 50), border);
    EXPECT_EQ(At(img, 99, 0), border);
    EXPECT_EQ(f.GpReady, 0); // the painter works on its own copy here
    const int TW = Width(DefaultFontText(), "A");
    const int S = Height(DefaultFontText(), "A");
    // The box, of side S, takes the place an icon would have. The group is box + 5 + caption,
    // centred but clamped at 5, and the mark colour shows at the box centre.
    const int X = std::max((200 - 5 - TW - S) / 2, 5);
    EXPECT_EQ(At(img, X + S / 2, (120 - S) / 2 + S / 2), Rgb(0x6666FF));
}

TEST(ButtonPainter, HoverIconDerivedOnceFromTheNormalIcon) {
    ButtonFields f;
    f.IconNormal = SolidIcon(8, 4, QColor(100, 100, 100));
    f.State = 1;
    f.HoverBrightness = 40;
    f.HoverEffect = 3;
    QImage canvas(60, 30, QImage::Format_ARGB32_Premultiplied);
    PaintButton(f, canvas);
    ASSERT_FALSE(f.IconHover.isNull());
    EXPECT_EQ(f.IconHover.size(), QSize(8, 4)); // brightened, not turned
    // A brightness of 40 lifts the grey 100 to 140. HoverEffect 3 keeps the 8 x 4 size.
    EXPECT_EQ(At(f.IconHover, 3, 2), qRgb(140, 140, 140));
    // Turned by the in-memory bitmap, whose rotation truncates the turned box: 8 x 4 by 90
    // degrees gives 3 x 7.
    EXPECT_EQ(DeriveHoverIcon(f.IconNormal, 0, 1).size(), QSize(3, 7));
    // The 0, 9 arguments give no image, so a null result means nothing is derived.
    EXPECT_TRUE(DeriveHoverIcon(f.IconNormal, 0, 9).isNull());
    // With no derivation the normal icon is drawn in hover.
    ButtonFields g;
    g.IconNormal = SolidIcon(10, 10, Qt::red);
    g.State = 1;
    PaintButton(g, canvas);
    EXPECT_TRUE(g.IconHover.isNull());
    EXPECT_EQ(At(canvas, 25, 10), qRgb(255, 0, 0));
}

// The layout alone, without a canvas: the icon or the check-mark box, the gap and the
// caption form one group, centred but never left of the padding.
TEST(ButtonLayout, IconOrBoxThenCaptionAsOneGroup) {
    const QString font = DefaultFontText();
    const int tw = Width(font, "Start"), th = Height(font, "Start");
    const int aw = Width(font, "A"), ah = Height(font, "A");
    const int w0 = Width(font, "ab"), w1 = Width(font, "wider line"), h0 = Height(font, "ab");
    const int blockHeight = h0 + Height(font, "wider line") + 1;
    // Each expected left edge is a centred position clamped at the padding of 5: caption + gap +
    // icon, caption + gap + box, or the widest line of the block.
    const int centredLeft = std::max((240 - 5 - tw - 12) / 2, 5);
    const int boxLeft = std::max((200 - 5 - aw - ah) / 2, 5);
    const int blockLeft = std::max((300 - w1) / 2, 5), blockTop = (80 - blockHeight) / 2;
    struct Case {
        const char* name;
        std::function<void(ButtonFields&)> setup;
        QSize client;
        QRect icon, mark;
        QList<QPoint> lines;
    };
    // In the first case y = (50 - 12) / 2 = 19. In the box case the client height 30 less the gap
    // 5 gives a side of 25, with top (30 - 25) / 2 = 2 and left (100 - 25) / 2 = 37.
    const Case cases[] = {
        {"icon and caption centred",
         [](ButtonFields& f) {
             f.Caption = "Start";
             f.IconNormal = SolidIcon(12, 12, Qt::red);
         },
         QSize(240, 50),
         QRect(centredLeft, 19, 12, 12),
         QRect(),
         {QPoint(centredLeft + 12 + 5, (50 - th) / 2)}},
        {"icon alone kept at the padding",
         [](ButtonFields& f) { f.IconNormal = SolidIcon(10, 10, Qt::red); },
         QSize(14, 40),
         QRect(5, 15, 10, 10),
         QRect(),
         {}},
        {"not centred, at the draw size",
         [](ButtonFields& f) {
             f.Caption = "Start";
             f.IconNormal = SolidIcon(10, 10, Qt::red);
             f.CentreContent = 0;
             f.Padding = 8;
             f.IconDrawWidth = 4;
             f.IconDrawHeight = 6;
         },
         QSize(100, 40),
         QRect(8, 17, 4, 6),
         QRect(),
         {QPoint(8 + 4 + 5, (40 - th) / 2)}},
        {"caption alone centred",
         [](ButtonFields& f) { f.Caption = "Start"; },
         QSize(200, 40),
         QRect(),
         QRect(),
         {QPoint(std::max((200 - tw) / 2, 5), (40 - th) / 2)}},
        {"box of the client height less the gap",
         [](ButtonFields& f) {
             f.ToggleMode = 1;
             f.MarkKind = 1;
             f.IconNormal = SolidIcon(10, 10, Qt::red); // a box takes the image's place
         },
         QSize(100, 30),
         QRect(),
         QRect(37, 2, 25, 25),
         {}},
        {"box as high as the caption",
         [](ButtonFields& f) {
             f.ToggleMode = 1;
             f.MarkKind = 2;
             f.Caption = "A";
         },
         QSize(200, 120),
         QRect(),
         QRect(boxLeft, (120 - ah) / 2, ah, ah),
         {QPoint(boxLeft + ah + 5, (120 - ah) / 2)}},
        {"lines centred in their block",
         [](ButtonFields& f) {
             f.Caption = "ab\r\nwider line";
             f.MultiLine = 1;
         },
         QSize(300, 80),
         QRect(),
         QRect(),
         {QPoint(blockLeft + (w1 - w0) / 2, blockTop), QPoint(blockLeft, blockTop + h0 + 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonFields f;
        c.setup(f);
        const ButtonLayout l = LayoutButton(f, c.client);
        // iconRect is compared only when an icon is chosen, and markBox only when hasMark, so
        // unused rectangles are not compared.
        EXPECT_EQ(l.icon.isNull() ? QRect() : l.iconRect, c.icon);
        EXPECT_EQ(l.hasMark ? l.markBox : QRect(), c.mark);
        QList<QPoint> lines;
        for (const ButtonLayout::CaptionLine& line : l.captionLines)
            lines.append(line.topLeft);
        EXPECT_EQ(lines, c.lines);
    }
}

// What a paint keeps in the fields comes from the layout: the hover icon derived once, the
// round box's tools made once and only for a box that is drawn.
TEST(ButtonLayout, PaintKeepsWhatTheLayoutDerived) {
    ButtonFields f;
    f.IconNormal = SolidIcon(8, 4, QColor(100, 100, 100));
    f.State = kStateHover;
    f.HoverBrightness = 40;
    // The layout works on a const view of the fields. It returns the derived hover icon as the
    // icon to draw, and the fields keep IconHover null.
    const ButtonLayout first = LayoutButton(f, QSize(60, 30));
    ASSERT_FALSE(first.derivedHoverIcon.isNull());
    EXPECT_EQ(first.icon, first.derivedHoverIcon);
    EXPECT_TRUE(f.IconHover.isNull()) << "laying out changes no field";
    QImage canvas(60, 30, QImage::Format_ARGB32_Premultiplied);
    PaintButton(f, canvas);
    // Painting stores the derived icon in IconHover. A later layout then finds it and derives
    // nothing, which the null derivedHoverIcon shows.
    EXPECT_EQ(f.IconHover, first.derivedHoverIcon);
    EXPECT_TRUE(LayoutButton(f, QSize(60, 30)).derivedHoverIcon.isNull());

    struct Case {
        const char* name;
        int round, clientHeight, gpReady;
    } cases[] = {
        {"round box", 1, 30, 1}, {"square box", 0, 30, 0}, {"round box of no size", 1, 5, 0}};
    // GpReady becomes 1 only for a round box that is drawn. A client height of 5 less the gap of 5
    // leaves a box of side 0, so GpReady stays 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonFields g;
        g.ToggleMode = 1;
        g.MarkKind = 1;
        g.RoundMark = c.round;
        QImage box(60, c.clientHeight, QImage::Format_ARGB32_Premultiplied);
        PaintButton(g, box);
        EXPECT_EQ(g.GpReady, c.gpReady);
    }

    // A picture fill covers the client and leaves out the caption; a checked toggle looks
    // pressed.
    ButtonFields fill;
    fill.PictureFill = 1;
    fill.Caption = "Start";
    fill.IconNormal = SolidIcon(4, 4, Qt::red);
    fill.ToggleMode = 1;
    fill.Checked = 1;
    fill.State = kStateHover;
    const ButtonLayout filled = LayoutButton(fill, QSize(50, 20));
    EXPECT_TRUE(filled.pictureFill);
    // A picture fill stretches the icon over the whole 50 x 20 client and lays out no caption
    // lines. A checked toggle that is hovered is painted as pressed.
    EXPECT_EQ(filled.iconRect, QRect(0, 0, 50, 20));
    EXPECT_TRUE(filled.captionLines.isEmpty());
    EXPECT_EQ(filled.paintState, kStatePressed);
}

TEST(ButtonFields, StreamRoundTripAndShortRead) {
    ButtonFields f;
    f.Caption = "合并保存";
    // The value is wider than 32 bits, so the round trip also covers the 64-bit field.
    f.LastDownTick = 0x123456789ULL;
    f.SvgHover = "<svg/>";
    f.IconNormal = SolidIcon(3, 2, Qt::blue);
    f.BorderColourDisabled = 0x010203;
    CObjectStream out;
    f.SaveToStream(out);
    CObjectStream in(out.Bytes());
    ButtonFields g;
    g.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(g, f);
    // Dropping the last two bytes makes the load run short, and the stream reports status -3.
    CObjectStream cut(out.Bytes().left(out.Bytes().size() - 2));
    ButtonFields h;
    h.LoadFromStream(cut);
    EXPECT_EQ(cut.Status(), -3);
}
