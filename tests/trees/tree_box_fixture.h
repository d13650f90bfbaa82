#pragma once
// A shown tree box in a window, and what the tree box tests compute their expected
// positions and colours from: the same font and measuring the box paints with.
#include <QFontMetrics>
#include <QTest>
#include <QWidget>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "trees/tree_box.h"
#include "widgets/window_geometry.h"

namespace treetest {

inline QRgb Rgb(int32_t colorRef) {
    return ColorFromColorRef(uint32_t(colorRef)).rgb();
}

// The height of one caption line in the tree box's default font.
inline int CaptionHeight() {
    return QFontMetrics(FontFromDescription(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0")))
        .height();
}

inline int CaptionWidth(const QString& text, bool bold = false) {
    QFont font = FontFromDescription(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
    font.setBold(bold);
    return QFontMetrics(font).horizontalAdvance(text);
}

struct Node {
    const char* caption;
    int level;
    int state = 2; // expanded
};

class ShownTree {
public:
    QWidget window;
    rg_VelmarShuXingKuang box;

    explicit ShownTree(int width = 300, int height = 200) {
        window.resize(width + 40, height + 40);
        box.CreateInWidget(&window, QRect(10, 10, width, height), 0);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // Replaces the tree and paints it from the first row.
    void Build(std::initializer_list<Node> nodes) {
        box.Redraw = 0;
        box.ClearNodes();
        for (const Node& n : nodes)
            box.AddNode({.caption = QString::fromUtf8(n.caption),
                         .icon = -1,
                         .state = n.state,
                         .level = n.level});
        box.Redraw = 1;
        box.LayoutAndPaint(0);
    }
    // n top-level leaves "node 0" ... "node n-1".
    void BuildFlat(int n) {
        box.Redraw = 0;
        box.ClearNodes();
        for (int i = 0; i < n; ++i)
            box.AddNode({.caption = QStringLiteral("node %1").arg(i), .icon = -1});
        box.Redraw = 1;
        box.LayoutAndPaint(0);
    }
    QRgb Pixel(int x, int y) const { return box.ViewCanvas.BackBuffer().pixel(x, y) | 0xFF000000u; }
    int Pitch() const { return box.RowHeight + box.RowGap; }
    int RowY(int row) const { return row * Pitch() + box.Margin; }
    // A point inside the caption span of a painted row.
    QPoint OnCaption(int row) const {
        return QPoint(box.PageSpanLeft[row] + 2, RowY(row) + box.RowHeight / 2);
    }
};

} // namespace treetest
