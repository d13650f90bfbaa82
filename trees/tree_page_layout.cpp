// The page layout of the tree box: which nodes take the page's rows, walking the model from
// the top node past collapsed subtrees, and where each row's parts and the tree lines go.
#include "trees/tree_page_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {
// A level's indent, summed wide: a tree may be millions of levels deep. Past this bound a
// row lies far right of any canvas (and still inside a painter's fixed-point range), so a
// deeper one is placed at it and the columns and caption added after it stay inside int.
constexpr int64_t kFarthestX = int64_t(1) << 24;

// Adds the indent in 64 bits and clamps it to plus or minus kFarthestX before narrowing to int.
// For example, base 20, level 3 and perLevel 12 give 56.
int LevelX(int64_t base, int level, int perLevel) {
    return int(std::clamp(base + int64_t(level) * perLevel, -kFarthestX, kFarthestX));
}

// Vertical centring of an item of height h in a row, halves rounded up.
int Centre(int rowHeight, int h) {
    // Rounds half a unit up with floor(x + 0.5). Row 17 and item 12 give 2.5, so 3. An item taller
    // than the row gives a negative offset: row 10 and item 13 give -1.5, so -1.
    return int(std::floor((rowHeight - h) * 0.5 + 0.5));
}

// Removes the line breaks first, so they never count against the limit. A longer text is cut to
// kTreeCaptionLimit characters and then gets "..", so the result can be two characters over the
// limit.
QString PlainCaption(QString text) {
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    if (text.size() > kTreeCaptionLimit) text = text.left(kTreeCaptionLimit) + QStringLiteral("..");
    return text;
}
} // namespace

// With the page scrolled by left, a caption is cut when it runs past the view width or starts left
// of the view. Every row index gets a key. Rows that are not cut map to an empty string, so a
// caller can look up any row without first checking for the key.
QHash<int, QString> TreeCutCaptionTips(const TreePageLayout& page, int left, int view) {
    QHash<int, QString> tips;
    for (int r = 0; r < int(page.rows.size()); ++r) {
        const TreeRowLayout& row = page.rows[size_t(r)];
        const bool cut = row.textRight + left > view || row.textX < -left;
        tips[r] = cut ? row.caption.left(kTreeCaptionLimit) : QString();
    }
    return tips;
}

TreePageLayouter::TreePageLayouter(TreeBoxModel& model, const TreeLayoutSettings& settings,
                                   const CaptionFonts& fonts, TreeLayoutHooks hooks)
    : model_(model), s_(settings), fonts_(fonts), hooks_(std::move(hooks)) {}

// The line pass runs only if the row pass finished, because it reads page.rows. A false result
// means the stop hook ended a pass, and the page is then only partly built.
bool TreePageLayouter::LayOut(TreePageLayout& page, TreeLayoutMemory& memory, int canvasWidth,
                              int canvasHeight) {
    return LayOutRows(page, memory, canvasWidth) && LayOutLines(page, canvasHeight);
}

bool TreePageLayouter::LayOutRows(TreePageLayout& page, TreeLayoutMemory& memory, int canvasWidth) {
    // The cached locator of the top node is dropped when EnsureRowTable reports true or the
    // model's generation differs from the one stored with it. This keeps a locator from an older
    // table from being reused.
    if (model_.EnsureRowTable() || memory.topGeneration != model_.Generation())
        memory.topLocator.Clear();
    page.back = s_.disabledLook ? kTreeDisabledBack : s_.backColour;
    page.margin = s_.margin;
    page.pitch = s_.rowHeight + s_.rowGap;
    page.contentWidth = 0;
    page.rows.clear();
    page.lines.clear();

    // prev and prevLoc hold the row just placed, so the next lookup can start from it instead of
    // from the start.
    NodeLocator prevLoc;
    int32_t prev = -1;
    int32_t n = model_.TopNode;
    for (int i = 0; i < s_.rowsPerPage; ++i) {
        // The stop hook is asked before each row, and answering true abandons the page as it is.
        if (hooks_.stop && hooks_.stop()) return false;
        NodeLocator loc;
        // The first row reuses the cached top locator. Otherwise it locates TopNode from scratch
        // and caches the result with the current generation.
        if (i == 0) {
            if (!memory.topLocator.IsEmpty()) {
                loc = memory.topLocator;
            } else {
                if (!model_.LocateNode(n, loc, 0)) break;
                memory.topLocator = loc;
                memory.topGeneration = model_.Generation();
            }
        } else if (n == prev + 1 || !model_.IsIndex1Current()) {
            loc = prevLoc; // from the previous row onwards
            if (!model_.LocateNode(n, loc, prev)) break;
        } else if (!model_.LocateNode(n, loc, 0)) { // past a collapsed subtree: index 1 answers
            break;
        }
        TreeRowLayout& row = page.rows.emplace_back();
        row.node = n;
        row.level = model_.GetNodeLevel(n, loc);
        row.state = model_.GetNodeState(n, loc);
        const bool selected = n == model_.SelectedNode;
        row.caption = CaptionOf(n, loc, row.level);
        // Children are looked up only when there is an expand column to draw a box in.
        const bool hasChildren = s_.expandColumnWidth >= 1 && model_.HasChildren(n, loc);
        if (s_.checkColumnWidth >= 1) row.check = model_.GetNodeCheck(n, loc);
        if (s_.iconSize > 0) {
            // The selected icon wins when the node is selected. A -1 from it falls back to the
            // node's type.
            int icon = selected ? model_.GetNodeSelectedIcon(n, loc) : -1;
            if (icon == -1) icon = model_.GetNodeType(n, loc);
            row.icon = icon;
        }
        // Fills textBack and updates lastTextColour, which lives in memory and so carries from row
        // to row and from page to page.
        row.textColour = CaptionColours(n, loc, row.textBack, memory.lastTextColour);
        row.loc = loc;
        PlaceRow(row, i, selected, hasChildren, canvasWidth);
        page.contentWidth = std::max(page.contentWidth, row.textRight + s_.margin);

        prev = n;
        prevLoc = loc;
        // A collapsed node's descendants are skipped, with a negative range counted as none. For
        // example, node 10 with 4 descendants leads to node 15.
        if (!IsExpandedState(row.state)) { // collapsed: past its descendants
            NodeLocator range;
            n = n + 1 + std::max(0, model_.GetSubtreeRange(n, loc, range, 0));
        } else {
            n = n + 1;
        }
    }
    return true;
}

void TreePageLayouter::PlaceRow(TreeRowLayout& row, int pageRow, bool selected, bool hasChildren,
                                int canvasWidth) const {
    const int margin = s_.margin, rowHeight = s_.rowHeight, boxSize = s_.boxSize;
    const int iconSize = s_.iconSize;
    const int halfGap = s_.rowGap / 2;
    const int expandGap = s_.expandColumnWidth ? int(margin * 0.8) : 0;
    const int iconMargin = iconSize ? margin : 0;
    // For example, row height 16, gap 4 and margin 3 put page row 2 at y = 2 * 20 + 3 = 43.
    const int y = pageRow * (rowHeight + s_.rowGap) + margin;
    // QRect built from two points includes both corners, hence the -1. The band covers the whole
    // canvas width and half the gap above and below the row.
    if (s_.fullRowSelect && selected)
        row.rowBand =
            QRect(QPoint(0, y - halfGap), QPoint(canvasWidth - 1, y + rowHeight + halfGap - 1));

    // Only level 1 gets the extra levelOneIndent. The sum is widened here so that LevelX can clamp
    // it.
    const int64_t indent =
        int64_t(margin) + s_.leftIndent + (row.level == 1 ? s_.levelOneIndent : 0);
    const int x = LevelX(indent, row.level, margin + boxSize);
    // Bit 0 of the font index is bold (state 1 or 3) and bit 1 is the hover underline, which
    // selected rows never get. Together they pick one of four fonts.
    const bool bold = row.state == 1 || row.state == 3;
    const bool underline = row.node == s_.hoverNode && !selected && s_.hoverUnderline;
    const int fontIndex = (bold ? 1 : 0) | (underline ? 2 : 0);
    const QFontMetrics& fm = *fonts_[size_t(fontIndex)];
    // The level equal to noCheckLevel gets a zero-width check column, so its icon and text move
    // left.
    const int checkColumn = row.level == s_.noCheckLevel ? 0 : s_.checkColumnWidth;
    const int checkMargin = checkColumn ? margin : 0;
    // From left to right: expand column, expandGap (80 percent of the margin, rounded down), check
    // column and margin, icon and margin, then text. For example, x 27, expand 9, margin 3, check
    // 13 and icon 16 give checkX 38 and textX 38 + 13 + 3 + 16 + 3 = 73.
    const int checkX = x + s_.expandColumnWidth + expandGap;
    const int textX = checkX + checkColumn + checkMargin + iconSize + iconMargin;
    const int textRight = textX + fm.horizontalAdvance(row.caption);

    if (hasChildren && s_.expandColumnWidth >= 1)
        row.expandBox = QRect(x, y + Centre(rowHeight, boxSize), boxSize, boxSize);
    // A level without a check column still has its box, where the column would be.
    if (s_.checkColumnWidth >= 1 && TreeCheckHasBox(row.check))
        row.checkBox = QRect(checkX, y + Centre(rowHeight, boxSize), boxSize, boxSize);
    row.hasIcon = iconSize > 0;
    if (row.hasIcon)
        row.iconAt = QPoint(checkX + checkColumn + checkMargin, y + Centre(rowHeight, iconSize));
    // Without full-row select, the span starts at the icon's left edge, which is the same point as
    // iconAt.x.
    if (s_.fullRowSelect) {
        row.spanLeft = 0;
        row.spanRight = canvasWidth;
    } else {
        row.spanLeft = textX - iconSize - iconMargin;
        row.spanRight = textRight;
    }
    // The caption band reaches 2 pixels left of the text and 1 pixel right of it. It is never
    // drawn with the disabled look.
    if (selected && !s_.fullRowSelect && !s_.disabledLook)
        row.captionBand = QRect(QPoint(textX - 2, y - halfGap),
                                QPoint(textRight + 1, y + rowHeight + halfGap - 1));
    // Centring uses the textHeight setting, but the row records the chosen font's own height, and
    // the baseline follows from that font's ascent.
    row.textTop = y + Centre(rowHeight, s_.textHeight);
    row.textHeight = fm.height();
    row.baseline = row.textTop + fm.ascent();
    row.fontIndex = fontIndex;
    row.x = x;
    row.y = y;
    row.textX = textX;
    row.textRight = textRight;
}

// The count suffix is added after PlainCaption has cut the text, so it is never cut itself. The
// caption hook sees the finished caption and has the last word.
QString TreePageLayouter::CaptionOf(int32_t n, NodeLocator& loc, int level) {
    QString caption = PlainCaption(model_.GetNodeText(n, loc));
    if (level == s_.countLevel) {
        NodeLocator range;
        const int k = model_.GetSubtreeRange(n, loc, range, 0);
        if (k > 0) caption += QStringLiteral(" (") + QString::number(k) + QLatin1Char(')');
    }
    if (hooks_.caption) hooks_.caption(n, caption);
    return caption;
}

// Precedence is the disabled look (grey, background -1), then the selected node (white on the
// selection colour, which the hook may change), then colourMode. An unknown mode keeps the
// previous row's colour.
uint32_t TreePageLayouter::CaptionColours(int32_t n, NodeLocator& loc, int32_t& background,
                                          int32_t& lastColour) {
    if (s_.disabledLook) {
        background = -1;
        return 0x808080;
    }
    if (n == model_.SelectedNode) {
        background = hooks_.selectedBack ? hooks_.selectedBack(n, int32_t(kTreeSelectionBack))
                                         : int32_t(kTreeSelectionBack);
        return 0xFFFFFF;
    }
    int32_t colour = lastColour;
    switch (s_.colourMode) {
    case 0:
        colour = model_.GetNodeTextColour(n, loc);
        if (hooks_.nodeColour) colour = hooks_.nodeColour(n, colour);
        break;
    case 1:
        colour = s_.dimColour;
        break;
    // p is the selected node's parent, or the selected node itself when it has no parent. Nodes
    // whose parent is p, and p itself, are highlighted. For example, if 7 is selected under 3,
    // then 3 and every child of 3 are highlighted.
    case 2: { // the selected node's parent and its children
        const int32_t sel = model_.GetSelectedNode();
        int32_t p = -1;
        if (sel >= 0) {
            NodeLocator sl;
            p = model_.GetParentNode(sel, sl, nullptr, 0, nullptr);
            if (p < 0) p = sel;
        }
        // The lookup works on a copy, so the row's own locator stays on n.
        NodeLocator pl = loc;
        const int32_t parent = model_.GetParentNode(n, pl, nullptr, 0, nullptr);
        colour = parent == p || n == p ? s_.highlightColour : s_.dimColour;
        break;
    }
    // a is the selected node's top ancestor, or the node itself when that lookup is negative.
    // Every node under the same top ancestor, and a itself, is highlighted.
    case 3: { // the selected node's top-level branch
        const int32_t sel = model_.GetSelectedNode();
        int32_t a = -1;
        if (sel >= 0) {
            NodeLocator sl;
            a = model_.GetTopAncestor(sel, sl);
            if (a < 0) a = sel;
        }
        NodeLocator tl = loc;
        colour = model_.GetTopAncestor(n, tl) == a || n == a ? s_.highlightColour : s_.dimColour;
        break;
    }
    default:
        break;
    }
    // In modes 1 to 3 the colour hook applies only to highlighted rows. A -1 falls back first to
    // the node's own colour and then to the textColour setting.
    if (s_.colourMode != 0) {
        if (hooks_.nodeColour && colour == s_.highlightColour)
            colour = hooks_.nodeColour(n, colour);
        if (colour == -1) colour = model_.GetNodeTextColour(n, loc);
    }
    if (colour == -1) colour = s_.textColour;
    lastColour = colour;
    background = model_.GetNodeBackColour(n, loc);
    if (background == -1) background = s_.textBackColour;
    return uint32_t(colour);
}

bool TreePageLayouter::LayOutLines(TreePageLayout& page, int bottom) {
    if (!s_.showLines) return true;
    const std::vector<TreeRowLayout>& rows = page.rows;
    std::vector<QLine>& lines = page.lines;
    if (rows.empty()) return true;
    const int m = s_.margin, h = s_.rowHeight / 2, boxSize = s_.boxSize;
    const int32_t first = rows.front().node, last = rows.back().node;
    // A row's line column lies a margin left of its expand column, at its middle.
    auto lineX = [&](const TreeRowLayout& r) { return r.x - m; };
    auto middleY = [&](const TreeRowLayout& r) { return r.y + h; };
    auto line = [&](int x1, int y1, int x2, int y2) { lines.emplace_back(x1, y1, x2, y2); };
    // From the line column to the expand box, or past the expand column when there is none.
    auto connector = [&](const TreeRowLayout& r) {
        line(lineX(r), middleY(r), r.x + (r.expandBox.isEmpty() ? boxSize : 0), middleY(r));
    };
    // When the level goes back up, the deeper entries are cleared. This keeps cousins under
    // different parents from being joined as siblings.
    std::vector<int> lastAt; // per level: the last page row seen there, -1 none
    int prevLevel = -1;
    for (int r = 0; r < int(rows.size()); ++r) {
        if (hooks_.stop && hooks_.stop()) return false;
        const TreeRowLayout& row = rows[size_t(r)];
        const int level = row.level;
        if (level < 0) continue;
        if (int(lastAt.size()) <= level) lastAt.resize(size_t(level) + 1, -1);
        if (level < prevLevel)
            for (int l = level + 1; l <= prevLevel && l < int(lastAt.size()); ++l)
                lastAt[size_t(l)] = -1;
        prevLevel = level;
        // There is no earlier row at this level under the same parent on this page. If a previous
        // sibling exists with a node number below the first row, it lies above the page, so the
        // line starts at y = 0.
        if (lastAt[size_t(level)] < 0) {
            if (level > 0) { // a sibling above the page: the line comes from the top
                NodeLocator loc = row.loc, sibling;
                const int32_t s = model_.GetPreviousSibling(row.node, loc, &sibling, 0, nullptr);
                if (s >= 0 && s < first) {
                    line(lineX(row), 0, lineX(row), middleY(row));
                    connector(row);
                }
            }
        } else if (level > 0) {
            // Joins this row to the last row at the same level and draws both rows' connectors.
            const TreeRowLayout& j = rows[size_t(lastAt[size_t(level)])];
            line(lineX(j), middleY(j), lineX(row), middleY(row));
            connector(j);
            connector(row);
        }
        lastAt[size_t(level)] = r;
        if (level > 0) { // a sibling below the page: the line goes on to the bottom
            NodeLocator loc = row.loc, sibling;
            const int32_t s = model_.GetNextSibling(row.node, loc, &sibling, 0, nullptr);
            // A next sibling numbered past the last row lies below the page.
            if (s >= 0 && s > last) {
                line(lineX(row), middleY(row), lineX(row), bottom);
                connector(row);
            }
        }
    }
    // Lines of ancestors whose next sibling lies below the page, through the whole page. A
    // parent sits one level above its child.
    if (!model_.IsIndex3Current() || !model_.IsIndex4Current()) return true;
    // The walk climbs from the first row's parent, one level per step, until the parent is
    // negative. For example, a first row at level 3 visits ancestors at levels 2, 1 and 0, and
    // level 0 never gets a line. Each line's x is LevelX with base 0.
    int level = rows.front().level;
    for (int32_t parent = model_.ParentAndNextSibling(first).parent; parent >= 0;) {
        --level;
        const TreeNodeKin kin = model_.ParentAndNextSibling(parent);
        if (level > 0 && kin.next > last) {
            const int x = LevelX(0, level, boxSize + m);
            line(x, 0, x, bottom);
        }
        parent = kin.parent;
    }
    return true;
}
