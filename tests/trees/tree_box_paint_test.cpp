#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <map>

#include "tests/trees/tree_box_fixture.h"

using namespace treetest;

namespace {
QByteArray PngOf(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Whether some pixel of the rectangle has exactly this colour.
bool Holds(const ShownTree& t, QRect r, QRgb colour) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (t.Pixel(x, y) == colour) return true;
    return false;
}

QRect CaptionCell(const ShownTree& t, int row) {
    return QRect(t.box.PageSpanLeft[row], t.RowY(row),
                 t.box.PageSpanRight[row] - t.box.PageSpanLeft[row], t.box.RowHeight);
}
} // namespace

TEST(TreeBoxLayout, BoxSizePerDpi) {
    const std::pair<double, int> cases[] = {{1.0, 15}, {1.25, 19}, {1.5, 23}, {2.0, 31}};
    for (auto [factor, size] : cases)
        EXPECT_EQ(TreeBoxSize(factor), size) << factor;
    // A paint takes the factor of the run: boxes and the expand column grow with it.
    SetDpiScale(1.25);
    {
        ShownTree t;
        t.Build({{"Alpha", 0}, {"Beta", 1}});
        EXPECT_EQ(t.box.BoxSize, 19);
        EXPECT_EQ(t.box.PageSpanLeft[0], 6 + 19 + 4);
    }
    SetDpiScale(1.0);
}

TEST(TreeBoxLayout, RowsAndCaptionsFromTheMeasuredTextHeight) {
    ShownTree t;
    t.Build({{"Alpha", 0}, {"Beta", 1}, {"Delta", 1}, {"Gamma", 0, 1}});
    const int th = CaptionHeight();
    EXPECT_EQ(t.box.TextHeight, th);
    EXPECT_EQ(t.box.BoxSize, 15);
    EXPECT_EQ(t.box.RowHeight, std::max(th, 15));
    ASSERT_EQ(t.box.PageRowNodes, (QList<int>{0, 1, 2, 3}));
    // A top-level node's expand box at 6, its caption at 6 + 15 + 4; a child's at 46.
    EXPECT_EQ(t.box.PageExpandX, (QList<int>{6, t.box.kNoBox, t.box.kNoBox, t.box.kNoBox}));
    EXPECT_EQ(t.box.PageSpanLeft, (QList<int>{25, 46, 46, 25}));
    EXPECT_EQ(t.box.PageSpanRight[0], 25 + CaptionWidth("Alpha"));
    EXPECT_EQ(t.box.PageSpanRight[3], 25 + CaptionWidth("Gamma", true)); // state 1: bold
    EXPECT_EQ(t.box.RowsPerPage, (200 + t.Pitch() - 1) / t.Pitch());

    // Expand box: frame 0xFF8080, a black minus sign, no vertical stroke when expanded.
    const int top = t.RowY(0) + (t.box.RowHeight - 15 + 1) / 2;
    EXPECT_EQ(t.Pixel(6 + 2, top + 2), Rgb(0xFF8080));
    EXPECT_EQ(t.Pixel(6 + 4, top + 7), Rgb(0));
    EXPECT_EQ(t.Pixel(6 + 7, top + 5), Rgb(0xFFFFFF));
    // Tree lines: the siblings Beta and Delta are joined at x = 27 - 6 and each has a
    // connector to its caption's column.
    const int mid1 = t.RowY(1) + t.box.RowHeight / 2, mid2 = t.RowY(2) + t.box.RowHeight / 2;
    EXPECT_EQ(t.Pixel(21, mid1 + 1), Rgb(0xC0C0C0));
    EXPECT_EQ(t.Pixel(21, mid2 - 1), Rgb(0xC0C0C0));
    EXPECT_EQ(t.Pixel(30, mid2), Rgb(0xC0C0C0));
    EXPECT_EQ(t.Pixel(21, mid2 + 2), Rgb(0xFFFFFF)); // Delta is the last child

    // A collapsed node shows a plus sign; its child row is gone.
    NodeLocator loc;
    t.box.SetExpanded(0, 0, 0, loc);
    EXPECT_EQ(t.box.PageRowNodes, (QList<int>{0, 3}));
    EXPECT_EQ(t.Pixel(6 + 7, top + 5), Rgb(0));
}

// A state byte beyond 0-3 opens or closes a node in the painted rows just as in the row
// table the scroll bar counts: read as signed, 2 and up is open.
TEST(TreeBoxLayout, PaintedRowsFollowTheSignedStateByteLikeTheRowTable) {
    ShownTree t;
    t.Build({{"Open", 0, 5},
             {"Shown", 1},
             {"Wide", 0, 127},
             {"Also", 1},
             {"Shut", 0, 200},
             {"Hidden", 1},
             {"Last", 0, 0}});
    EXPECT_EQ(t.box.PageRowNodes, (QList<int>{0, 1, 2, 3, 4, 6}));
    ASSERT_EQ(t.box.VisibleRowCount(), t.box.PageRowNodes.size());
    for (int r = 0; r < t.box.PageRowNodes.size(); ++r)
        EXPECT_EQ(t.box.NodeAtRow(r + 1), t.box.PageRowNodes[r]) << r;
    // Open rows show a minus sign, the closed one a plus: the vertical stroke's middle.
    const int top = (t.box.RowHeight - 15 + 1) / 2 + 5;
    EXPECT_EQ(t.Pixel(6 + 7, t.RowY(0) + top), Rgb(0xFFFFFF));
    EXPECT_EQ(t.Pixel(6 + 7, t.RowY(2) + top), Rgb(0xFFFFFF));
    EXPECT_EQ(t.Pixel(6 + 7, t.RowY(4) + top), Rgb(0));
}

TEST(TreeBoxLayout, SelectionDisabledLookAndHookColours) {
    ShownTree t;
    t.Build({{"Alpha", 0}, {"Beta", 1}, {"Gamma", 0}});
    t.box.SelectedNode = 1;
    t.box.LayoutAndPaint(-1);
    const int y1 = t.RowY(1);
    const int textX = t.box.PageSpanLeft[1];
    EXPECT_EQ(t.Pixel(textX - 2, y1), Rgb(0xFFFFFF)); // outlined in the back colour
    EXPECT_EQ(t.Pixel(textX - 1, y1), Rgb(0xC06000));
    EXPECT_TRUE(Holds(t, CaptionCell(t, 1), Rgb(0xFFFFFF))); // white text
    EXPECT_FALSE(Holds(t, CaptionCell(t, 1), Rgb(0)));       // no black on the highlight

    t.box.FullRowSelect = 1;
    t.box.LayoutAndPaint(-1);
    EXPECT_EQ(t.Pixel(1, y1), Rgb(0xC06000));
    EXPECT_EQ(t.box.PageSpanLeft[1], 0);
    t.box.FullRowSelect = 0;

    // A hook without a handler gives colour 0: the selected caption's ground turns black.
    t.box.SelectedBackHook = 1;
    t.box.LayoutAndPaint(-1);
    EXPECT_EQ(t.Pixel(textX, t.RowY(1) + (t.box.RowHeight - t.box.TextHeight + 1) / 2), Rgb(0));
    EXPECT_EQ(t.Pixel(textX - 1, y1), Rgb(0xC06000)); // the rectangle keeps 0xC06000
    t.box.SelectedBackHook = 0;
    t.box.NodeColourHook = 1;
    t.box.NodeColourQuery.Bind(
        [](rg_VelmarShuXingKuang&, int node, int colour) { return node == 2 ? 0x0000FF : colour; });
    t.box.LayoutAndPaint(-1);
    EXPECT_TRUE(Holds(t, CaptionCell(t, 2), Rgb(0x0000FF)));
    EXPECT_FALSE(Holds(t, CaptionCell(t, 0), Rgb(0x0000FF)));
    t.box.NodeColourHook = 0;

    // Disabled look: grey ground, grey captions, no highlight for the selection.
    t.box.DisabledLook = 1;
    t.box.LayoutAndPaint(-1);
    EXPECT_EQ(t.Pixel(250, 150), Rgb(0xECECEC));
    EXPECT_EQ(t.Pixel(textX - 1, y1), Rgb(0xECECEC));
    EXPECT_TRUE(Holds(t, CaptionCell(t, 1), Rgb(0x808080)));
    EXPECT_FALSE(Holds(t, CaptionCell(t, 1), Rgb(0xFFFFFF)));
}

TEST(TreeBoxLayout, CaptionTextRules) {
    ShownTree t;
    std::map<int, QString> seen; // the last paint's caption per node (a paint may start over)
    t.box.CaptionHook = 1;
    t.box.CaptionQuery.Bind([&](rg_VelmarShuXingKuang&, int node, QString& caption) {
        seen[node] = caption;
        if (node == 5) caption = QStringLiteral("Z");
        return 0;
    });
    t.box.CountLevel = 0;
    const QByteArray longCaption(1001, 'x');
    t.Build({{"a\r\nb", 0}, {"c", 1}, {"d", 2}, {"e", 1}, {longCaption.constData(), 0}, {"f", 0}});
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], QStringLiteral("ab (3)"));
    EXPECT_EQ(seen[1], QStringLiteral("c"));
    EXPECT_EQ(seen[4], QString(1000, QLatin1Char('x')) + QStringLiteral(".."));
    EXPECT_EQ(seen[5], QStringLiteral("f")); // no descendants: no count
    EXPECT_EQ(t.box.PageSpanRight[5] - t.box.PageSpanLeft[5], CaptionWidth("Z"));
    // The long caption runs past the view: its row carries it, cut to 1000, as the tooltip.
    EXPECT_TRUE(t.box.RowTooltips.value(4) == QString(1000, QLatin1Char('x')));
    EXPECT_EQ(t.box.RowTooltips.value(5), QString());
}

TEST(TreeBoxLayout, IconsShareTheSquareOfTheLastAdded) {
    ShownTree t;
    EXPECT_EQ(t.box.AddIcon(PngOf(16, 16, Qt::red)), 0);
    EXPECT_EQ(t.box.AddIcon(PngOf(24, 20, Qt::green)), 1);
    EXPECT_EQ(t.box.IconSize, 24);
    t.box.Redraw = 0;
    t.box.AddNode({.caption = QStringLiteral("Alpha")});
    t.box.Redraw = 1;
    t.box.LayoutAndPaint(0);
    // The icon square follows the expand column and its gap; the 16 x 16 icon is centred.
    const int iconX = 6 + 15 + 4, top = t.RowY(0) + (t.box.RowHeight - 24 + 1) / 2;
    EXPECT_EQ(t.box.PageSpanLeft[0], iconX);
    EXPECT_EQ(t.Pixel(iconX + 4, top + 4), Rgb(0x0000FF)); // COLORREF of red
    EXPECT_EQ(t.Pixel(iconX + 3, top + 3), Rgb(0xFFFFFF));
    EXPECT_EQ(t.box.AddIcon(QByteArray()), -1);
    EXPECT_TRUE(t.box.IconList.isEmpty());
    EXPECT_EQ(t.box.IconSize, 0);
}

TEST(TreeBoxLayout, ScrollBarsFollowThePage) {
    ShownTree t;
    t.Build({});
    EXPECT_TRUE(t.box.PageRowNodes.isEmpty());
    EXPECT_EQ(t.box.VerticalBarShown, 0);
    t.box.TopNode = 3; // an empty tree repaints from node 0
    t.box.LayoutAndPaint(-1);
    EXPECT_EQ(t.box.TopNode, 0);

    t.BuildFlat(50);
    EXPECT_EQ(t.box.VerticalBarShown, 1);
    EXPECT_TRUE(t.box.VerticalBar.IsVisible());
    EXPECT_EQ(t.box.VerticalBar.f.Maximum, 2 - t.box.RowsPerPage + 50);
    EXPECT_EQ(t.box.VerticalBar.f.Extent, 50);
    // One wheel notch towards the user moves the view down by one row.
    t.box.OnWheel(&t.box.ViewCanvas, -1);
    EXPECT_EQ(t.box.TopNode, 1);
    EXPECT_EQ(t.box.PageRowNodes.first(), 1);
    t.box.VerticalBar.SetPosition(10);
    EXPECT_EQ(t.box.TopNode, 9);
}

TEST(TreeBoxLayout, APaintAskedForDuringAPaintRestartsItFromItsTopNode) {
    ShownTree t;
    bool asked = false;
    t.box.CaptionHook = 1;
    t.box.CaptionQuery.Bind([&](rg_VelmarShuXingKuang& b, int, QString&) {
        if (!asked) {
            asked = true;
            b.LayoutAndPaint(3);
        }
        return 0;
    });
    t.BuildFlat(30);
    EXPECT_TRUE(asked);
    EXPECT_EQ(t.box.TopNode, 3);
    EXPECT_EQ(t.box.PageRowNodes.first(), 3);
    EXPECT_EQ(t.box.PaintGuard.Claimed, 0);
}
