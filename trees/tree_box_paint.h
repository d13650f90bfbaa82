#pragma once
// The tree box's page layout: where each visible row's expand box, check box, icon and
// caption go, and the tree lines between them, worked out from the model and the box's
// settings without a canvas. The painter draws only this list; the input side finds what
// a click hits in it.
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

#include "trees/tree_model.h"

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
