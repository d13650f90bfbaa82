// The tree box's page layout on its own: rows, boxes, captions and tree lines as plain
// numbers, from a box that has a window but is never shown, so nothing is ever painted.
#include <gtest/gtest.h>

#include <QWidget>

#include "support/wait_until.h"
#include "tests/trees/tree_box_fixture.h"
#include "trees/tree_page_layout.h"

using namespace treetest;

namespace {
struct UnshownTree {
    QWidget window;
    rg_VelmarShuXingKuang box;
    explicit UnshownTree(std::initializer_list<Node> nodes) {
        window.resize(340, 240);
        box.CreateInWidget(&window, QRect(10, 10, 300, 200), 0);
        for (const Node& n : nodes)
            box.AddNode(QString::fromUtf8(n.caption), -1, -1, 0, n.state, 0, -1, -1, n.level);
    }
};

std::vector<QLine> Lines(const TreePageLayout& page) {
    return page.lines;
}
} // namespace

TEST(TreeBoxPageLayout, RowsBoxesAndCaptionsWithoutPainting) {
    UnshownTree t({{"Alpha", 0}, {"Beta", 1}, {"Gamma", 1}, {"Delta", 2}, {"Omega", 0, 0}});
    t.box.ShowCheckBoxes = 1;
    t.box.NoCheckLevel = 2;
    const QImage before = t.box.ViewCanvas.BackBuffer();
    ASSERT_TRUE(t.box.LayOutPage(300, 200));
    const TreePageLayout& page = t.box.PageLayout();
    EXPECT_TRUE(t.box.ViewCanvas.BackBuffer() == before); // nothing was drawn

    const int rh = std::max(CaptionHeight(), 15), pitch = rh + 3, boxTop = (rh - 15 + 1) / 2;
    EXPECT_EQ(page.pitch, pitch);
    ASSERT_EQ(page.rows.size(), 5u);
    // level: left of the expand column, whether it has a box, the caption's left (expand
    // 15, gap 4, check box 15 and margin 6 unless the level has none).
    struct Want {
        int node, x;
        bool expandBox;
        int textX;
    };
    const Want want[] = {{0, 6, true, 46},
                         {1, 27, false, 67},
                         {2, 27, true, 67},
                         {3, 48, false, 67},
                         {4, 6, false, 46}};
    for (int r = 0; r < 5; ++r) {
        const TreeRowLayout& row = page.rows[r];
        const int y = r * pitch + 6;
        SCOPED_TRACE(r);
        EXPECT_EQ(row.node, want[r].node);
        EXPECT_EQ(row.y, y);
        EXPECT_EQ(row.x, want[r].x);
        EXPECT_EQ(row.expandBox, want[r].expandBox ? QRect(row.x, y + boxTop, 15, 15) : QRect());
        // Level 2 has no check column, yet its box still sits where the column would be.
        EXPECT_EQ(row.checkBox, QRect(row.x + 15 + 4, y + boxTop, 15, 15));
        EXPECT_EQ(row.textX, want[r].textX);
        EXPECT_EQ(row.spanLeft, row.textX);
        EXPECT_EQ(row.textRight, row.textX + CaptionWidth(row.caption));
        EXPECT_EQ(row.spanRight, row.textRight);
        EXPECT_TRUE(row.rowBand.isEmpty() && row.captionBand.isEmpty());
    }
    // The stored page lists say the same.
    EXPECT_EQ(t.box.PageRowNodes, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(t.box.PageExpandX, (QList<int>{6, t.box.kNoBox, 27, t.box.kNoBox, t.box.kNoBox}));
    EXPECT_EQ(t.box.PageSpanLeft, (QList<int>{46, 67, 67, 67, 46}));

    // Siblings Beta and Gamma are joined at x 27 - 6, each with a connector to its caption's
    // column (past the expand column when it has no box); top-level rows are not joined.
    const int h = rh / 2, y1 = pitch + 6 + h, y2 = 2 * pitch + 6 + h;
    EXPECT_EQ(Lines(page), (std::vector<QLine>{QLine(21, y1, 21, y2), QLine(21, y1, 42, y1),
                                               QLine(21, y2, 27, y2)}));

    // A selected caption gets its band, two pixels wider on each side; a full-row selection
    // the whole canvas width, and its span too.
    t.box.SelectedNode = 1;
    ASSERT_TRUE(t.box.LayOutPage(300, 200));
    const TreeRowLayout& selected = t.box.PageLayout().rows[1];
    EXPECT_EQ(selected.captionBand, QRect(QPoint(selected.textX - 2, selected.y - 1),
                                          QPoint(selected.textRight + 1, selected.y + rh)));
    t.box.FullRowSelect = 1;
    ASSERT_TRUE(t.box.LayOutPage(280, 200));
    const TreeRowLayout& full = t.box.PageLayout().rows[1];
    EXPECT_EQ(full.rowBand, QRect(0, full.y - 1, 280, rh + 2));
    EXPECT_TRUE(full.captionBand.isEmpty());
    EXPECT_EQ(full.spanLeft, 0);
    EXPECT_EQ(full.spanRight, 280);
}

// The lines of ancestors whose next sibling lies below the page run through the whole page,
// at their level's column, once the parent and sibling indexes are built.
TEST(TreeBoxPageLayout, AncestorLinesRunThroughThePageWhileTheirSiblingsLieBelow) {
    for (const bool outerSibling : {true, false}) {
        SCOPED_TRACE(outerSibling);
        UnshownTree t({{"Root", 0}, {"Outer", 1}, {"Inner", 2}});
        for (int i = 0; i < 40; ++i)
            t.box.AddNode(QStringLiteral("leaf %1").arg(i), -1, -1, 0, 2, 0, -1, -1, 3);
        t.box.AddNode(QStringLiteral("Inner's sibling"), -1, -1, 0, 2, 0, -1, -1, 2);
        if (outerSibling) t.box.AddNode(QStringLiteral("Outer's"), -1, -1, 0, 2, 0, -1, -1, 1);
        t.box.RefreshIndexes();
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            t.box.RefreshIndexes();
            return t.box.IsIndex3Current() && t.box.IsIndex4Current();
        }));
        t.box.TopNode = 10; // a leaf: its ancestors are above the page
        ASSERT_TRUE(t.box.LayOutPage(300, 200));
        const TreePageLayout& page = t.box.PageLayout();
        ASSERT_EQ(page.rows.front().node, 10);
        ASSERT_LT(page.rows.back().node, 43);
        auto through = [&](int x) {
            return std::count(page.lines.begin(), page.lines.end(), QLine(x, 0, x, 200));
        };
        EXPECT_EQ(through(2 * (15 + 6)), 1); // Inner (level 2)
        EXPECT_EQ(through(15 + 6), outerSibling ? 1 : 0);
        EXPECT_EQ(through(0), 0); // Root's level draws none
    }
}

// Which part of a row an x falls on: strictly inside a box's columns, strictly inside the
// caption span, nothing where a row has no box.
TEST(TreeBoxPageLayout, HitTestingOfARow) {
    TreeRowLayout row;
    row.expandBox = QRect(6, 2, 15, 15);
    row.spanLeft = 40;
    row.spanRight = 90;
    const std::tuple<int, bool, bool> cases[] = {
        {6, false, false},  {7, true, false},  {20, true, false}, {21, false, false},
        {40, false, false}, {41, false, true}, {89, false, true}, {90, false, false}};
    for (auto [x, box, caption] : cases) {
        EXPECT_EQ(row.OnExpandBox(x), box) << x;
        EXPECT_EQ(row.OnCaption(x), caption) << x;
        EXPECT_FALSE(row.OnCheckBox(x)) << x;
    }
    TreePageLayout page;
    EXPECT_EQ(page.RowAt(50), -1); // nothing laid out yet
    page.margin = 6;
    page.pitch = 20;
    const std::pair<int, int> rows[] = {{-13, 0}, {0, 0}, {25, 0}, {26, 1}, {-14, -1}};
    for (auto [y, r] : rows)
        EXPECT_EQ(page.RowAt(y), r) << y;
}
