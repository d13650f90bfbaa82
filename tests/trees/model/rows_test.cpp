// The visible-row table, its in-place patch, the selection and scrolling a node into view.
#include <gtest/gtest.h>

#include "model_fixture.h"

using namespace treetest;

namespace {

std::vector<int> Rows(const TreeBoxModel& m) {
    std::vector<int> rows;
    for (int r = 1; r <= m.VisibleRowCount(); ++r)
        rows.push_back(m.NodeAtRow(r));
    return rows;
}

TEST(VisibleRows, TableBytesAndLookups) {
    TreeBoxModel m;
    // 0 (open) 1 2, 3 (closed) 4 (open) 5 6
    AddLevels(m, {0, 1, 1, 0, 1, 2, 2}, {2, 0, 0, 0, 2, 0, 0});
    NodeLocator l;
    EXPECT_EQ(m.CountVisibleRows(-1, l, nullptr), 4);
    EXPECT_TRUE(m.IsRowTableCurrent());
    QByteArray want;
    for (int n : {0, 1, 2, 3})
        want.append(Bytes({3, 4, n, 0, 0, 0}));
    want.append(Bytes({3, 4}));
    EXPECT_EQ(m.VisibleRowTable(), want);
    EXPECT_EQ(m.NodeAtRow(0), -1);
    EXPECT_EQ(m.NodeAtRow(4), 3);
    EXPECT_EQ(m.NodeAtRow(5), -1);
    EXPECT_EQ(m.FindRowEntry(3), 18);
    EXPECT_EQ(m.FindRowEntry(5), -1);
    EXPECT_EQ(m.RowOfNode(3), 4);
    EXPECT_EQ(m.RowOfNode(5), 1); // hidden
    // The rows node 3 would add: 4, 5, 6 (4 is open).
    QByteArray out;
    NodeLocator l3;
    EXPECT_EQ(m.CountVisibleRows(3, l3, &out), 3);
    EXPECT_EQ(out, Bytes({3, 4, 4, 0, 0, 0, 3, 4, 5, 0, 0, 0, 3, 4, 6, 0, 0, 0}));
    NodeLocator l6;
    EXPECT_EQ(m.CountVisibleRows(6, l6, &out), 0);
}

// The state byte is read as signed: 2 and up shows the children, below 2 hides them.
TEST(VisibleRows, StateBytesOutsideZeroToThreeCountAsSigned) {
    const std::pair<int, bool> cases[] = {{4, true},    {5, true},    {127, true},
                                          {128, false}, {200, false}, {255, false}};
    for (auto [state, expanded] : cases) {
        SCOPED_TRACE(state);
        const std::vector<int> open = {0, 1, 2, 3}, shut = {0, 3};
        TreeBoxModel m;
        m.Redraw = 0;
        AddLevels(m, {0, 1, 2, 0}, {state, 2, 2, 0});
        m.EnsureRowTable();
        EXPECT_EQ(Rows(m), expanded ? open : shut);
        NodeLocator l;
        EXPECT_EQ(m.CountVisibleRows(0, l, nullptr), 2); // what opening it shows
        // Toggling leaves such a byte as it is; the patched table still matches it.
        l.Clear();
        m.ToggleExpansion(0, l, 0);
        EXPECT_EQ(m.VisibleRowCount(), expanded ? 4 : 2);
        // Setting 0 or 2 over it patches the rows by the same rule.
        l.Clear();
        m.SetNodeState(0, expanded ? 0 : 2, l, 0);
        EXPECT_TRUE(m.IsRowTableCurrent());
        EXPECT_EQ(Rows(m), expanded ? shut : open);
        l.Clear();
        m.SetNodeState(0, state, l, 0);
        EXPECT_EQ(Rows(m), expanded ? open : shut);
    }
}

TEST(VisibleRows, ExpandAndCollapsePatchInPlace) {
    TreeBoxModel m;
    m.Redraw = 0; // no paint, so nothing but the patch can change the table
    // 0 (closed) with five visible descendants once open, then 6.
    AddLevels(m, {0, 1, 1, 2, 1, 1, 0}, {0, 0, 2, 0, 0, 0, 0});
    m.EnsureRowTable();
    ASSERT_EQ(m.VisibleRowCount(), 2);
    NodeLocator l;
    m.SetExpanded(0, 1, 0, l);
    EXPECT_TRUE(m.IsRowTableCurrent());
    EXPECT_EQ(m.VisibleRowCount(), 7);
    EXPECT_EQ(Rows(m), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // Closing 2 hides 3; SetNode patches too.
    l.Clear();
    m.ToggleExpansion(2, l, 0);
    EXPECT_EQ(Rows(m), (std::vector<int>{0, 1, 2, 4, 5, 6}));
    l.Clear();
    m.SetExpanded(0, 0, 0, l);
    EXPECT_EQ(Rows(m), (std::vector<int>{0, 6}));
    EXPECT_EQ(m.VisibleRowTable().size(), 6 * 2 + 2);
    // The bold bit alone changes nothing.
    l.Clear();
    m.SetNodeState(6, 1, l, 0);
    EXPECT_EQ(Rows(m), (std::vector<int>{0, 6}));
}

TEST(VisibleRows, ExpandingAHiddenNodeGivesUpThePatch) {
    TreeBoxModel m;
    m.Redraw = 0;
    AddLevels(m, {0, 1, 2}, {0, 0, 0});
    m.EnsureRowTable();
    m.BuildIndexesNow();
    NodeLocator l;
    m.SetExpanded(1, 1, 0, l);
    EXPECT_FALSE(m.IsRowTableCurrent());
    EXPECT_EQ(m.IsIndex1Current(), 0);
    EXPECT_EQ(m.IndexBuiltFor(1), -1);
    m.EnsureRowTable();
    EXPECT_EQ(Rows(m), std::vector<int>{0});
}

TEST(Selection, GetSelectedNodeResetsAnInvalidSelection) {
    TreeBoxModel m;
    AddLevels(m, {0, 0});
    m.SelectedNode = 1;
    EXPECT_EQ(m.GetSelectedNode(), 1);
    m.SelectedNode = 2;
    EXPECT_EQ(m.GetSelectedNode(), -1);
    EXPECT_EQ(m.SelectedNode, -1);
    m.SelectedNode = -5;
    EXPECT_EQ(m.GetSelectedNode(), -1);
}

TEST(Selection, SelectNodeRaisesWithTheCauseAndResetsIt) {
    RecordingModel m;
    AddLevels(m, {0, 1});
    m.selectResult = 7;
    m.SelectCause = 2;
    EXPECT_EQ(m.SelectNode(1), 7);
    EXPECT_EQ(m.SelectedNode, 1);
    EXPECT_EQ(m.SelectCause, 0);
    EXPECT_EQ(m.SelectNode(9), 7);
    EXPECT_EQ(m.SelectedNode, -1);
    ASSERT_EQ(m.selected.size(), 2u);
    EXPECT_EQ(m.selected[0], std::make_pair(1, 2));
    EXPECT_EQ(m.selected[1], std::make_pair(-1, 0));
    // An invalid node only repaints.
    EXPECT_EQ(m.paints.back(), -1);
}

// Ten open top-level rows, then A (closed) > B (closed) > C.
class ScrollFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<int> levels(10, 0), states(10, 2);
        levels.insert(levels.end(), {0, 1, 2});
        states.insert(states.end(), {0, 0, 0});
        AddLevels(m, levels, states);
        m.pageRows = 3;
        m.LayoutAndPaint(-1);
        m.paints.clear();
    }
    RecordingModel m;
    const int A = 10, B = 11, C = 12;
};

TEST_F(ScrollFixture, ExpandsCollapsedAncestorsAndMakesTheNodeTheLastFullRow) {
    NodeLocator l;
    m.ScrollIntoView(C, l);
    NodeLocator la, lb;
    EXPECT_EQ(m.GetNodeState(A, la), 2);
    EXPECT_EQ(m.GetNodeState(B, lb), 2);
    EXPECT_EQ(m.RowOfNode(C), 13);
    // (o - 6r + 6) / 6 + 1 with o = 72, r = 3: rows 11-13 on the page.
    EXPECT_EQ(m.positionsSet, std::vector<int>{11});
    EXPECT_TRUE(m.PageShowsNode(C, 3));
    EXPECT_EQ(m.NodeAtRow(m.barPosition + 2), C);
}

TEST_F(ScrollFixture, ANodeOnThePageOnlyRepaints) {
    NodeLocator l;
    m.ScrollIntoView(1, l);
    EXPECT_TRUE(m.positionsSet.empty());
    EXPECT_EQ(m.paints, std::vector<int>{-1});
}

TEST_F(ScrollFixture, ANodeAmongTheFirstRowsScrollsToTheTop) {
    m.barPosition = 6;
    NodeLocator l;
    m.ScrollIntoView(1, l);
    EXPECT_EQ(m.positionsSet, std::vector<int>{1});
}

TEST_F(ScrollFixture, AnInvalidNodeOnlyRepaints) {
    NodeLocator l;
    m.ScrollIntoView(99, l);
    EXPECT_TRUE(m.positionsSet.empty());
    EXPECT_EQ(m.paints, std::vector<int>{-1});
}

// The bar already stands where the node is the last full row but the page has not been
// painted there yet: moving to the top would hide the node again.
TEST_F(ScrollFixture, TheWantedPositionAlreadySetOnlyRepaints) {
    class StalePage : public RecordingModel {
    public:
        bool PageShowsNode(int32_t, int32_t) const override { return false; }
    };
    StalePage s;
    std::vector<int> levels(13, 0);
    AddLevels(s, levels);
    s.pageRows = 3;
    s.barPosition = 11;
    NodeLocator l;
    s.ScrollIntoView(12, l);
    EXPECT_TRUE(s.positionsSet.empty());
    EXPECT_EQ(s.barPosition, 11);
    EXPECT_EQ(s.paints.back(), -1);
}

// Nodes added without a paint: the positions come from a table that describes them.
TEST_F(ScrollFixture, AStaleTableIsRebuiltBeforeItGivesAPosition) {
    m.Redraw = 0;
    for (int i = 0; i < 5; ++i) {
        NodeLocator l;
        m.InsertNode(-1, {.caption = QStringLiteral("late")}, l, 1);
    }
    m.Redraw = 1;
    ASSERT_FALSE(m.IsRowTableCurrent());
    NodeLocator l;
    m.ScrollIntoView(15, l); // row 14 + ... : rows are 0-9, A, 13, 14, 15, 16, 17
    EXPECT_EQ(m.RowOfNode(15), 14);
    EXPECT_EQ(m.positionsSet, std::vector<int>{12});
}

} // namespace
