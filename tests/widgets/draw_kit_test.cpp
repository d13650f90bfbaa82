#include "widgets/draw_kit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "framework/gui/painter.h"
#include "tests/widgets/painting_helpers.h"
#include "widgets/control_shell.h"

namespace {
constexpr QRgb kGround = 0xFF000000;
const QColor kPen(10, 200, 30), kBrush(250, 0, 0);

QImage Canvas() {
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(kGround);
    return image;
}

// The pixels of the canvas by what covers them: 'p' pen, 'b' brush, '.' untouched.
std::string Map(const QImage& image, const QRect& area) {
    std::string out;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            out += c == kPen.rgb() ? 'p' : c == kBrush.rgb() ? 'b' : c == kGround ? '.' : '?';
        }
        out += '/';
    }
    return out;
}
} // namespace

// GDI's rectangle: the frame on the first and last covered pixels, right and bottom not
// covered; either part can be left out; an empty rectangle draws nothing.
TEST(DrawKit, RectangleCoversLeftToRightMinusOne) {
    struct Case {
        int l, t, r, b;
        QColor pen, brush;
        const char* map; // of x 1..5, y 1..4
    };
    const Case cases[] = {
        {2, 2, 5, 4, kPen, kBrush, "...../.ppp./.ppp./...../"},
        {1, 1, 6, 5, kPen, kBrush, "ppppp/pbbbp/pbbbp/ppppp/"},
        {1, 1, 6, 5, kPen, QColor(), "ppppp/p...p/p...p/ppppp/"},
        {1, 1, 6, 5, QColor(), kBrush, "bbbbb/bbbbb/bbbbb/bbbbb/"},
        {2, 2, 3, 3, kPen, kBrush, "...../.p.../...../...../"}, // one pixel: the frame
        {3, 1, 3, 5, kPen, kBrush, "...../...../...../...../"}, // no width
        {4, 1, 2, 5, kPen, kBrush, "...../...../...../...../"}, // right before left
    };
    for (const Case& c : cases) {
        QImage image = Canvas();
        {
            QPainter p(&image);
            drawkit::Rectangle(p, c.l, c.t, c.r, c.b, c.pen, c.brush);
        }
        EXPECT_EQ(Map(image, QRect(1, 1, 5, 4)), c.map)
            << c.l << "," << c.t << "," << c.r << "," << c.b;
    }
}

// Lines go from the first point towards the second, which is left out, in every direction;
// the painter's own pen is left as it was.
TEST(DrawKit, LinesLeaveOutTheirEndPoint) {
    struct Case {
        int x1, y1, x2, y2;
        const char* map; // of x 1..5, y 1..3
    };
    const Case cases[] = {
        {1, 2, 4, 2, "...../ppp../...../"}, {4, 2, 1, 2, "...../.ppp./...../"},
        {3, 1, 3, 3, "..p../..p../...../"}, {3, 3, 3, 1, "...../..p../..p../"},
        {2, 2, 2, 2, "...../...../...../"}, {1, 1, 4, 4, "p..../.p.../..p../"},
    };
    for (const Case& c : cases) {
        QImage image = Canvas();
        {
            QPainter p(&image);
            p.setPen(QPen(Qt::blue, 3));
            drawkit::Line(p, c.x1, c.y1, c.x2, c.y2, kPen);
            EXPECT_EQ(p.pen(), QPen(Qt::blue, 3));
        }
        EXPECT_EQ(Map(image, QRect(1, 1, 5, 3)), c.map)
            << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

// The kit on a canvas: through the canvas's own painter, into the back buffer its window
// shows, with GDI's edges.
TEST(DrawKit, DrawsLikeGdiIntoACanvasBackBuffer) {
    QWidget window;
    window.resize(120, 60);
    rg_painter c;
    ASSERT_TRUE(c.CreateInWidget(&window, QRect(0, 0, 100, 50), 101));
    c.backColour = 0xFFFFFF;
    c.Clear();
    {
        const auto p = c.BeginPaint();
        drawkit::Rectangle(*p, 10, 10, 20, 15, QColor(255, 0, 0), QColor(0, 255, 0));
        drawkit::Line(*p, 30, 5, 40, 5, QColor(0, 0, 0));
        drawkit::Line(*p, 50, 20, 50, 30, QColor(0, 0, 0));
    }
    const QImage& img = c.BackBuffer();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(19, 14), QColor(255, 0, 0)) << "outline covers right-1, bottom-1";
    EXPECT_EQ(img.pixelColor(20, 14), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(19, 15), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(15, 12), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(30, 5), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(39, 5), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(40, 5), QColor(255, 255, 255)) << "the end point is left out";
    EXPECT_EQ(img.pixelColor(50, 29), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(50, 30), QColor(255, 255, 255));
}

TEST(DrawKit, ColoursOfTheDrawnControls) {
    using painting::Rgb;
    EXPECT_EQ(drawkit::Colour(0x0080FF).rgb(), Rgb(0x0080FF));
    EXPECT_EQ(drawkit::Colour(kColourButtonFace).rgb(), Rgb(painting::ButtonFace()));
    EXPECT_EQ(drawkit::Colour(kColourParent).rgb(), Rgb(painting::ButtonFace()));
    EXPECT_EQ(drawkit::ColourOrNone(0).rgb(), Rgb(0));
    EXPECT_EQ(drawkit::ColourOrNone(0xC06000).rgb(), Rgb(0xC06000));
    EXPECT_FALSE(drawkit::ColourOrNone(-1).isValid());
    EXPECT_FALSE(drawkit::ColourOrNone(kColourParent).isValid());
}
