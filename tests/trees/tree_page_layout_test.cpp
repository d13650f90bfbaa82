// The page layouter on its own: a plain tree model, settings and font metrics, and no
// widget or window anywhere.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <tuple>
#include <vector>

#include "trees/tree_model.h"
#include "trees/tree_page_layout.h"

namespace {

// Plain, bold, underlined, bold and underlined.
struct Fonts {
    std::vector<QFontMetrics> metrics;
    Fonts() {
        for (int i = 0; i < 4; ++i) {
            QFont font;
            font.setPixelSize(13);
            font.setBold(i & 1);
            font.setUnderline(i & 2);
            metrics.emplace_back(font);
        }
    }
    TreePageLayouter::CaptionFonts Pointers() const {
        return {&metrics[0], &metrics[1], &metrics[2], &metrics[3]};
    }
    int Width(const QString& text, int index = 0) const {
        return metrics[size_t(index)].horizontalAdvance(text);
    }
};

// Margin 6, rows 20 high with 3 between (pitch 23), boxes 15, expand column on, no check
// column or icons, ten rows.
TreeLayoutSettings Settings() {
    TreeLayoutSettings s;
    s.rowHeight = 20;
    s.textHeight = 16;
    s.boxSize = 15;
    s.expandColumnWidth = 15;
    s.rowsPerPage = 10;
    return s;
}

struct Node {
    int level;
    int state = 2; // expanded
};

void Fill(TreeBoxModel& model, std::initializer_list<Node> nodes) {
    int i = 0;
    for (const Node& n : nodes)
        model.AddNode({.caption = QStringLiteral("n%1").arg(i++),
                       .icon = -1,
                       .state = n.state,
                       .level = n.level});
}

std::vector<int32_t> NodesOf(const TreePageLayout& page) {
    std::vector<int32_t> nodes;
    for (const TreeRowLayout& row : page.rows)
        nodes.push_back(row.node);
    return nodes;
}

} // namespace

// One row's geometry from its level and the columns the settings turn on (margin 6, boxes
// 15, the gap after the expand column 4): where it starts, its check box, its icon cell,
// where its caption starts and what a click takes as its caption.
TEST(TreePageLayouter, RowGeometryPerLevelAndColumn) {
    struct Case {
        const char* name;
        int leftIndent, levelOneIndent, checkColumn, iconSize, noCheckLevel;
        int level, state;
        int x, checkX, iconX, textX, spanLeft, font; // checkX and iconX -1: none
    };
    const Case cases[] = {
        {"top level", 0, 0, 0, 0, -1, 0, 2, 6, -1, -1, 25, 25, 0},
        {"level 2", 0, 0, 0, 0, -1, 2, 2, 48, -1, -1, 67, 67, 0},
        {"indents at level 1", 10, 5, 0, 0, -1, 1, 2, 42, -1, -1, 61, 61, 0},
        {"indents at level 2", 10, 5, 0, 0, -1, 2, 2, 58, -1, -1, 77, 77, 0},
        {"check column", 0, 0, 15, 0, -1, 1, 2, 27, 46, -1, 67, 67, 0},
        {"level without check column", 0, 0, 15, 0, 1, 1, 2, 27, 46, -1, 46, 46, 0},
        {"icon", 0, 0, 0, 16, -1, 0, 2, 6, -1, 25, 47, 25, 0},
        {"check column and icon", 0, 0, 15, 16, -1, 0, 3, 6, 25, 46, 68, 46, 1},
        {"bold", 0, 0, 0, 0, -1, 0, 1, 6, -1, -1, 25, 25, 1},
    };
    const Fonts fonts;
    TreeBoxModel model; // the geometry asks nothing of it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeLayoutSettings s = Settings();
        s.leftIndent = c.leftIndent;
        s.levelOneIndent = c.levelOneIndent;
        s.checkColumnWidth = c.checkColumn;
        s.iconSize = c.iconSize;
        s.noCheckLevel = c.noCheckLevel;
        const TreePageLayouter layouter(model, s, fonts.Pointers());
        TreeRowLayout row;
        row.node = 7;
        row.level = c.level;
        row.state = c.state;
        row.caption = QStringLiteral("Caption");
        layouter.PlaceRow(row, 2, false, true, 300);

        const int y = 2 * 23 + 6;
        EXPECT_EQ(row.y, y);
        EXPECT_EQ(row.x, c.x);
        // Boxes sit in the middle of the 20-pixel row, the half pixel rounded down the row.
        EXPECT_EQ(row.expandBox, QRect(c.x, y + 3, 15, 15));
        EXPECT_EQ(row.checkBox, c.checkX < 0 ? QRect() : QRect(c.checkX, y + 3, 15, 15));
        EXPECT_EQ(row.hasIcon, c.iconX >= 0);
        if (c.iconX >= 0) {
            EXPECT_EQ(row.iconAt, QPoint(c.iconX, y + 2));
        }
        EXPECT_EQ(row.fontIndex, c.font);
        EXPECT_EQ(row.textX, c.textX);
        EXPECT_EQ(row.textRight, c.textX + fonts.Width(row.caption, c.font));
        EXPECT_EQ(row.spanLeft, c.spanLeft);
        EXPECT_EQ(row.spanRight, row.textRight);
        EXPECT_TRUE(row.rowBand.isEmpty() && row.captionBand.isEmpty());
    }

    // A row without children has no expand box; a hovered caption is underlined unless it
    // is the selected one.
    TreeLayoutSettings s = Settings();
    s.hoverNode = 7;
    s.hoverUnderline = true;
    const TreePageLayouter layouter(model, s, fonts.Pointers());
    for (const bool selected : {false, true}) {
        TreeRowLayout row;
        row.node = 7;
        layouter.PlaceRow(row, 0, selected, false, 300);
        EXPECT_TRUE(row.expandBox.isEmpty());
        EXPECT_EQ(row.fontIndex, selected ? 0 : 2) << selected;
        EXPECT_EQ(row.captionBand.isEmpty(), !selected);
    }
}

// Which nodes take the page's rows: from the top node on, past the descendants of a
// collapsed node, no further than the page or the tree; each row a pitch below the one
// before. Both with the offset indexes built and without.
TEST(TreePageLayouter, RowsFromTheTopNodeAtTheirPitch) {
    struct Case {
        int32_t top;
        int rows;
        std::vector<int32_t> nodes;
    };
    const Case cases[] = {
        {0, 10, {0, 1, 2, 3, 6, 7, 8, 9, 10, 11}}, // 4 and 5 lie under collapsed 3
        {2, 4, {2, 3, 6, 7}},                      // nodes above the top are not laid out
        {4, 3, {4, 5, 6}},                         // a top node inside a collapsed subtree
        {17, 10, {17, 18, 19}},                    // the tree ends before the page
        {20, 10, {}},                              // past the last node
    };
    const Fonts fonts;
    for (const bool indexed : {false, true}) {
        TreeBoxModel model;
        Fill(model, {{0}, {1}, {2}, {1, 0}, {2}, {3}, {1}, {0}, {0}, {0},
                     {0}, {0}, {0}, {0},    {0}, {0}, {0}, {0}, {0}, {0}});
        if (indexed) model.BuildIndexesNow();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "indexed " << indexed << ", top " << c.top);
            TreeLayoutSettings s = Settings();
            s.rowsPerPage = c.rows;
            s.rowGap = 5;
            model.TopNode = c.top;
            TreePageLayout page;
            TreeLayoutMemory memory;
            TreePageLayouter layouter(model, s, fonts.Pointers());
            ASSERT_TRUE(layouter.LayOut(page, memory, 300, 200));
            EXPECT_EQ(NodesOf(page), c.nodes);
            EXPECT_EQ(page.pitch, 25);
            EXPECT_EQ(page.margin, 6);
            for (size_t i = 0; i < page.rows.size(); ++i) {
                const TreeRowLayout& row = page.rows[i];
                EXPECT_EQ(row.y, 6 + int(i) * 25) << i;
                EXPECT_EQ(row.x, 6 + row.level * 21) << i;
                EXPECT_EQ(row.caption, QStringLiteral("n%1").arg(row.node)) << i;
            }
        }
    }
}

// A tree millions of levels deep, or deep enough with the widest boxes a load takes: a
// level's indent passes what an int holds, yet its rows, their captions and the lines of
// their ancestors lie right of the canvas, beyond the shallower ones, never to its left.
TEST(TreePageLayouter, RowsDeeperThanAnIntCanIndentStayRightOfTheCanvas) {
    struct Case {
        const char* name;
        int margin, boxSize, leftIndent;
        bool chain; // a chain of nodes, indexed; else one node set two million levels deep
    };
    const Case cases[] = {
        {"a level two million deep, the widest margin and indent", 1000, 15, 10000, false},
        {"a chain of 66 000 levels, the widest boxes", 1000, 0x7FFF, 0, true},
    };
    constexpr int kCanvas = 300, kDepth = 66000;
    const Fonts fonts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeBoxModel model;
        if (c.chain) {
            // The deepest node first on the page, then the next sibling of its parent; the
            // grandparent's next sibling is below the page, so its line runs through it.
            for (int level = 0; level < kDepth; ++level)
                model.AddNode(
                    {.caption = QStringLiteral("n"), .icon = -1, .state = 2, .level = level});
            for (int level : {kDepth - 2, kDepth - 3})
                model.AddNode({.caption = QStringLiteral("n"), .icon = -1, .level = level});
            model.BuildIndexesNow();
            model.TopNode = kDepth - 1;
        } else {
            Fill(model, {{0}, {2'200'000}});
        }
        TreeLayoutSettings s = Settings();
        s.margin = c.margin;
        s.boxSize = c.boxSize;
        s.expandColumnWidth = c.boxSize;
        s.leftIndent = c.leftIndent;
        s.rowsPerPage = 2;
        TreePageLayout page;
        TreeLayoutMemory memory;
        TreePageLayouter layouter(model, s, fonts.Pointers());
        ASSERT_TRUE(layouter.LayOut(page, memory, kCanvas, 200));
        ASSERT_EQ(page.rows.size(), 2u);
        const bool deepFirst = page.rows[0].level > page.rows[1].level;
        const TreeRowLayout& deep = page.rows[deepFirst ? 0 : 1];
        const TreeRowLayout& shallow = page.rows[deepFirst ? 1 : 0];
        EXPECT_GT(deep.x, kCanvas);
        EXPECT_GE(deep.x, shallow.x);
        EXPECT_GT(deep.textX, deep.x);
        EXPECT_GT(deep.textRight, deep.textX);
        EXPECT_GE(page.contentWidth, deep.textRight);
        for (const QLine& line : page.lines)
            EXPECT_TRUE(line.x1() >= 0 && line.x2() >= 0) << line.x1() << " " << line.x2();
        if (c.chain) { // the grandparent's line from the top of the page to its bottom
            EXPECT_TRUE(std::any_of(page.lines.begin(), page.lines.end(), [&](const QLine& l) {
                return l.x1() == l.x2() && l.x1() > kCanvas && l.y1() == 0 && l.y2() == 200;
            }));
        }
    }
}

// A canvas takes a row for every pitch its height begins (the top margin not counted), so
// the last one may be cut off; the line to a sibling below the page runs to the canvas
// bottom.
TEST(TreePageLayouter, LastRowPartlyOnTheCanvas) {
    const std::pair<int, int> heights[] = {{0, 0}, {1, 1}, {46, 2}, {47, 3}, {69, 3}, {70, 4}};
    const Fonts fonts;
    TreeBoxModel model;
    Fill(model, {{0}, {1}, {1}, {1}, {1}, {1}, {1}, {1}});
    for (auto [height, rows] : heights) {
        SCOPED_TRACE(height);
        EXPECT_EQ(TreePageLayouter::RowsOnPage(height, 23), rows);
        TreeLayoutSettings s = Settings();
        s.rowsPerPage = TreePageLayouter::RowsOnPage(height, 23);
        TreePageLayout page;
        TreeLayoutMemory memory;
        TreePageLayouter layouter(model, s, fonts.Pointers());
        ASSERT_TRUE(layouter.LayOut(page, memory, 300, height));
        ASSERT_EQ(int(page.rows.size()), rows);
        if (rows < 2) continue;
        // The last row's next sibling is below the page: its line goes down to the bottom.
        const TreeRowLayout& last = page.rows.back();
        const QLine down(last.x - 6, last.y + 10, last.x - 6, height);
        EXPECT_EQ(std::count(page.lines.begin(), page.lines.end(), down), 1);
    }
    EXPECT_EQ(TreePageLayouter::RowsOnPage(100, 0), 0);
}

// What the owner has a say in: captions it rewrites (measured as rewritten), the selected
// caption's background, and a stop that leaves the page unfinished. Captions lose their
// line breaks, and the count level shows the subtree's size.
TEST(TreePageLayouter, OwnerHooksAndCaptions) {
    const Fonts fonts;
    TreeBoxModel model;
    model.AddNode({.caption = QStringLiteral("top\r\nnode"), .icon = -1, .state = 2});
    for (int i = 0; i < 3; ++i)
        model.AddNode({.caption = QStringLiteral("child"), .icon = -1, .level = 1});
    model.SelectedNode = 2;

    TreeLayoutSettings s = Settings();
    s.countLevel = 0;
    int stopAsked = 0, stopAt = 0;
    TreeLayoutHooks hooks;
    hooks.stop = [&] { return ++stopAsked == stopAt; };
    hooks.caption = [](int32_t n, QString& caption) {
        if (n == 1) caption = QStringLiteral("renamed by the owner");
    };
    hooks.selectedBack = [](int32_t, int32_t back) { return back == 0xC06000 ? 0x00FF00 : -2; };

    TreePageLayout page;
    TreeLayoutMemory memory;
    TreePageLayouter layouter(model, s, fonts.Pointers(), hooks);
    ASSERT_TRUE(layouter.LayOut(page, memory, 300, 200));
    ASSERT_EQ(page.rows.size(), 4u);
    EXPECT_EQ(page.rows[0].caption, QStringLiteral("topnode (3)"));
    const TreeRowLayout& renamed = page.rows[1];
    EXPECT_EQ(renamed.caption, QStringLiteral("renamed by the owner"));
    EXPECT_EQ(renamed.textRight, renamed.textX + fonts.Width(renamed.caption));
    EXPECT_EQ(page.contentWidth, renamed.textRight + 6);
    EXPECT_EQ(page.rows[2].textBack, 0x00FF00);
    EXPECT_EQ(page.rows[2].textColour, 0xFFFFFFu);
    EXPECT_FALSE(page.rows[2].captionBand.isEmpty());

    // Asked before every row tried (the fifth finds no node), then before each row's lines.
    for (const auto& [at, rows, lines] :
         {std::tuple{3, 2u, false}, std::tuple{6, 4u, false}, std::tuple{0, 4u, true}}) {
        SCOPED_TRACE(at);
        stopAsked = 0;
        stopAt = at;
        EXPECT_EQ(layouter.LayOut(page, memory, 300, 200), lines);
        EXPECT_EQ(page.rows.size(), rows);
    }
}

// A row's caption is its tooltip where the view cuts it: on the right past the view's
// width, on the left where the canvas is scrolled past its start.
TEST(TreePageLayouter, TooltipsOfCutCaptions) {
    TreePageLayout page;
    TreeRowLayout& row = page.rows.emplace_back();
    row.caption = QStringLiteral("a caption");
    row.textX = 25;
    row.textRight = 100;
    const std::tuple<int, int, bool> cases[] = {
        {0, 100, false}, {0, 99, true}, {-25, 200, false}, {-26, 200, true}};
    for (auto [left, view, cut] : cases) {
        const QHash<int, QString> tips = TreeCutCaptionTips(page, left, view);
        ASSERT_EQ(tips.size(), 1);
        EXPECT_EQ(tips.value(0), cut ? row.caption : QString()) << left << " " << view;
    }
}
