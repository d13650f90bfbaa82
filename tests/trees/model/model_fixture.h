#pragma once
// A tree model that records what it asks of its view, and small builders for test trees.
#include <QByteArray>
#include <QString>
#include <cstring>
#include <utility>
#include <vector>

#include "trees/tree_model.h"

namespace treetest {

struct PaintCall {
    int start;
};

// Stands in for the tree box: records repaints and events, and plays a page of
// `pageRows` rows over the visible-row table with a vertical bar whose position is the top
// row (1 = first).
class RecordingModel : public TreeBoxModel {
public:
    std::vector<int> paints;                    // start of every LayoutAndPaint
    std::vector<std::pair<int, int>> selected;  // (node, cause) of every NodeSelected
    std::vector<std::pair<QString, int>> added; // (caption, level) of every NodeAdded
    int selectResult = 0;
    int pageRows = 0; // 0: no view
    int barPosition = 1;
    std::vector<int> positionsSet;

    void LayoutAndPaint(int32_t start) override {
        paints.push_back(start);
        TreeBoxModel::LayoutAndPaint(start);
    }
    int RaiseNodeEvent(int32_t node, int32_t cause, int32_t) override {
        selected.emplace_back(node, cause);
        return selectResult;
    }
    void RaiseNodeAdded(const QString& caption, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, int32_t level) override {
        added.emplace_back(caption, level);
    }
    int FullyVisibleRowCount() const override { return pageRows; }
    bool PageShowsNode(int32_t node, int32_t rows) const override {
        if (pageRows == 0) return false;
        for (int r = 0; r < rows; ++r)
            if (NodeAtRow(barPosition + r) == node) return true;
        return false;
    }
    int VerticalBarPosition() const override { return barPosition; }
    int VerticalBarMaximum() const override {
        return pageRows == 0 ? 0 : std::max(1, VisibleRowCount() - pageRows + 1);
    }
    void SetVerticalBarPosition(int32_t position) override {
        positionsSet.push_back(position);
        barPosition = position;
    }
};

// Adds nodes with the given levels; captions "n<i>", icon i, value 100 + i, state 2
// (expanded) unless states are given.
inline void AddLevels(TreeBoxModel& m, const std::vector<int>& levels,
                      const std::vector<int>& states = {}) {
    for (size_t i = 0; i < levels.size(); ++i)
        m.AddNode({.caption = QStringLiteral("n%1").arg(i),
                   .icon = int(i),
                   .value = int(100 + i),
                   .state = states.empty() ? 2 : states[i],
                   .level = levels[i]});
}

inline QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

inline int32_t IntAt(const QByteArray& b, int offset) {
    int32_t v;
    std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

inline QByteArray Bytes(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int x : bytes)
        b.append(char(uint8_t(x)));
    return b;
}

// Number of marker occurrences at any alignment.
inline int CountMarkers(const QByteArray& b) {
    int count = 0;
    for (qsizetype i = 0; i + 4 <= b.size(); ++i)
        if (b[i] == 1 && b[i + 1] == 2 && b[i + 2] == 3 && b[i + 3] == 4) ++count;
    return count;
}

} // namespace treetest
