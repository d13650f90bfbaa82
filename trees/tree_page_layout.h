#pragma once
// The tree box's page layout: where each visible row's expand box, check box, icon and
// caption go, and the tree lines between them, worked out from the model, the box's
// settings and the caption fonts' metrics without a canvas or a window. The painter draws
// only this list; the input side finds what a click hits in it.
#include <QFontMetrics>
#include <QHash>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "trees/tree_model.h"

// Check values 0 to 2 have a box; higher values are drawn without one.
inline bool TreeCheckHasBox(int check) {
    return check >= 0 && check <= 2;
}

struct TreeRowLayout {
    int32_t node = -1;
    NodeLocator loc;
    int level = 0;
    int state = 0; // the node's state: expanded or not, bold or not
    int x = 0;     // left of the row's expand column
    int y = 0;     // top of the row
    // Selection fills in GDI rectangle form (right and bottom not covered); empty: none.
    // The row band lies behind everything, the caption band over the icon column.
    QRect rowBand, captionBand;
    QRect expandBox; // empty: none
    QRect checkBox;  // empty: none
    int check = 0;
    bool hasIcon = false;
    QPoint iconAt; // top-left of the icon cell, IconSize square
    int icon = -1;
    QString caption;
    int textX = 0, textTop = 0, textRight = 0, baseline = 0, textHeight = 0;
    int fontIndex = 0; // plain, bold, underlined, both
    uint32_t textColour = 0;
    int32_t textBack = -1;           // behind the caption; -1 none
    int spanLeft = 0, spanRight = 0; // what a click or hover on the row takes as its caption

    // x strictly inside the box's columns (its rows do not count).
    bool OnExpandBox(int px) const { return Inside(expandBox, px); }
    bool OnCheckBox(int px) const { return Inside(checkBox, px); }
    bool OnCaption(int px) const { return spanLeft < px && px < spanRight; }

private:
    static bool Inside(const QRect& box, int px) {
        return !box.isEmpty() && box.x() < px && int64_t(px) < int64_t(box.x()) + box.width();
    }
};

struct TreePageLayout {
    int32_t back = 0xFFFFFF; // the page's background colour
    int margin = 0, pitch = 0;
    int contentWidth = 0; // the widest caption's right end plus the margin
    std::vector<TreeRowLayout> rows;
    std::vector<QLine> lines; // tree lines, each without its end point

    // The page row of a y (the top margin belongs to row 0); rows past the page count on.
    // -1 before any layout.
    int RowAt(int y) const { return pitch > 0 ? (y - margin) / pitch : -1; }
    bool IsRow(int row) const { return row >= 0 && row < int(rows.size()); }
};

// The longest caption a row shows (longer ones are cut and end in "..").
inline constexpr int kTreeCaptionLimit = 1000;
// The selected caption's background unless the owner gives another.
inline constexpr uint32_t kTreeSelectionBack = 0xC06000;
// The page's background while the box looks disabled.
inline constexpr int32_t kTreeDisabledBack = 0xECECEC;

// The rows' tooltips for a view that shows the canvas from x = -left, view pixels wide:
// a row whose caption the view cuts gets the caption, every other row an empty text.
QHash<int, QString> TreeCutCaptionTips(const TreePageLayout& page, int left, int view);

// What the layout reads of the tree box's settings and metrics; lengths in pixels,
// colours as COLORREF.
struct TreeLayoutSettings {
    int margin = 6;
    int rowGap = 3;
    int rowHeight = 0;
    int textHeight = 0; // one line in the plain caption font
    int boxSize = 0;    // the side of an expand or check box
    int expandColumnWidth = 0;
    int checkColumnWidth = 0; // 0: no check boxes
    int iconSize = 0;         // 0: no icons
    int rowsPerPage = 0;
    int leftIndent = 0;     // before every level
    int levelOneIndent = 0; // more before level 1
    int noCheckLevel = -1;  // the level without a check column
    int countLevel = -1;    // the level whose captions end in their subtree's size
    int32_t hoverNode = -1;
    bool hoverUnderline = false;
    bool fullRowSelect = false;
    bool disabledLook = false;
    bool showLines = true;
    int32_t backColour = 0xFFFFFF;
    int colourMode = 0; // 0 the nodes' own, 1 dimmed, 2 the selection's family, 3 its branch
    int32_t textColour = 0;
    int32_t textBackColour = -1;
    int32_t dimColour = 0x808080;
    int32_t highlightColour = -1;
};

// The owner's say in a layout. Each is optional.
struct TreeLayoutHooks {
    // Asked before every row and every row's lines: true ends the layout unfinished, as a
    // newer one is wanted.
    std::function<bool()> stop;
    // May rewrite a node's caption.
    std::function<void(int32_t node, QString& caption)> caption;
    // The text colour to use for a node, given the one chosen.
    std::function<int32_t(int32_t node, int32_t colour)> nodeColour;
    // The caption background of the selected node, given the usual one.
    std::function<int32_t(int32_t node, int32_t back)> selectedBack;
};

// What one layout leaves for the next: the top row's locator (good while the tree's
// generation is the same) and the last text colour given, which a colour mode without a
// rule of its own keeps.
struct TreeLayoutMemory {
    NodeLocator topLocator;
    uint64_t topGeneration = 0;
    int32_t lastTextColour = 0;
};

// Lays out one page of the tree from the model's top node. Reads the model through its
// locating and field calls (which may build the visible-row table), never a widget.
class TreePageLayouter {
public:
    // The caption fonts' metrics: plain, bold, underlined, bold and underlined.
    using CaptionFonts = std::array<const QFontMetrics*, 4>;

    TreePageLayouter(TreeBoxModel& model, const TreeLayoutSettings& settings,
                     const CaptionFonts& fonts, TreeLayoutHooks hooks = {});

    // The rows, then their tree lines; false when stopped (the page is then partial).
    bool LayOut(TreePageLayout& page, TreeLayoutMemory& memory, int canvasWidth, int canvasHeight);
    // Up to rowsPerPage rows from the model's top node, on a canvas this wide.
    bool LayOutRows(TreePageLayout& page, TreeLayoutMemory& memory, int canvasWidth);
    // The tree lines of the rows laid out, down to bottom; none unless showLines.
    bool LayOutLines(TreePageLayout& page, int bottom);

    // One row's geometry from its node's level, state, caption, check and icon (already
    // in row), as page row pageRow: its boxes, icon cell, caption place, selection bands
    // and click span.
    void PlaceRow(TreeRowLayout& row, int pageRow, bool selected, bool hasChildren,
                  int canvasWidth) const;

    // The rows a canvas of this height shows, the last one possibly in part.
    static int RowsOnPage(int height, int pitch) {
        return pitch > 0 ? (height + pitch - 1) / pitch : 0;
    }

private:
    QString CaptionOf(int32_t node, NodeLocator& loc, int level);
    uint32_t CaptionColours(int32_t node, NodeLocator& loc, int32_t& background,
                            int32_t& lastColour);

    TreeBoxModel& model_;
    TreeLayoutSettings s_;
    CaptionFonts fonts_;
    TreeLayoutHooks hooks_;
};
