// The node buffer: record bytes, queries, edits and their events and repaints.
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "model_fixture.h"

using namespace treetest;

namespace {

// Parameter for the layout test. A two-unit caption takes 4 bytes and the marker takes 4, so a
// full record is 4 + 4 + 26 = 34 bytes and a compact one is 4 + 4 + 18 = 26.
struct LayoutCase {
    bool compact;
    int recordSize; // for a two-unit caption
};

// Runs the same checks once per LayoutCase, so every offset below holds in both layouts.
class RecordLayout : public ::testing::TestWithParam<LayoutCase> {};

// A record is the caption's UTF-16 bytes, then the four marker bytes, then the fixed part. Every
// field of the fixed part is read at a fixed distance from the marker.
TEST_P(RecordLayout, FieldsSitAtTheirOffsets) {
    const LayoutCase c = GetParam();
    RecordingModel m;
    ASSERT_EQ(m.SetCompactRecords(c.compact), 1);
    // The 8 bytes between 18 and 26 are the two colour ints, and only the full layout writes them.
    EXPECT_EQ(m.FixedPartLength(), c.compact ? 18 : 26);
    // Arguments in order: caption, icon, selected icon, value, state, check, text colour, back
    // colour, level. The checks below show that the selected icon, the check and both colours do
    // not reach the record.
    m.AddNode(QStringLiteral("ab"), 7, 55, 9, 1, 3, 0x123456, 0x654321, 0);
    const QByteArray& b = m.NodeBuffer();
    ASSERT_EQ(b.size(), c.recordSize);
    // "ab" is stored as little-endian UTF-16 units with no length prefix, so the marker is the
    // only thing that shows where the caption ends.
    EXPECT_EQ(b.left(4), Bytes({'a', 0, 'b', 0}));
    EXPECT_EQ(b.mid(4, 4), Bytes({1, 2, 3, 4}));
    // 4 caption bytes plus 4 marker bytes give 8.
    const int f = 8;                  // first byte after the marker
    EXPECT_EQ(IntAt(b, f + 0), 0);    // level
    EXPECT_EQ(IntAt(b, f + 4), 7);    // icon
    EXPECT_EQ(IntAt(b, f + 8), -1);   // selected icon: AddNode ignores its argument
    EXPECT_EQ(IntAt(b, f + 12), 9);   // value
    EXPECT_EQ(uint8_t(b[f + 16]), 1); // state
    EXPECT_EQ(uint8_t(b[f + 17]), 0); // check: AddNode ignores its argument
    if (!c.compact) {
        // In the full layout both colour ints hold -1, even though AddNode was given two other
        // colours.
        EXPECT_EQ(IntAt(b, f + 18), -1);
        EXPECT_EQ(IntAt(b, f + 22), -1);
    }
    NodeLocator l;
    // The first getter fills the empty locator, and the later getters reuse it without locating
    // the node again.
    EXPECT_EQ(m.GetNodeState(0, l), 1);
    EXPECT_EQ(m.GetNodeValue(0, l), 9);
    EXPECT_EQ(m.GetNodeType(0, l), 7);
    EXPECT_EQ(m.GetNodeTextColour(0, l), -1);
    // The first two fields are the record's first and last byte: 0 and 33 full, 0 and 25 compact.
    EXPECT_EQ(l, (NodeLocator{0, c.recordSize - 1, 0, 3}));
    // The check byte at +17 is there in compact records too.
    ASSERT_EQ(m.SetCheckState(0, 1, 0, l, 1), 1);
    EXPECT_EQ(uint8_t(m.NodeBuffer()[f + 17]), 1);
    EXPECT_EQ(m.GetNodeCheck(0, l), 1);
    QList<int> checked;
    // Node 0 now has check value 1, so it is the one node counted.
    EXPECT_EQ(m.CollectCheckedNodes(checked, nullptr, nullptr, nullptr), 1);
    // The event carries the record's fields.
    ASSERT_EQ(m.added.size(), 1u);
    EXPECT_EQ(m.added[0], std::make_pair(QStringLiteral("ab"), 0));
    EXPECT_TRUE(m.paints.empty()); // AddNode never repaints
}

// The record sizes follow from the two fixed-part lengths: 34 = 8 + 26 and 26 = 8 + 18.
INSTANTIATE_TEST_SUITE_P(FullAndCompact, RecordLayout,
                         ::testing::Values(LayoutCase{false, 34}, LayoutCase{true, 26}));

// A record written out by hand, byte by byte in its documented layout.
struct HandFields {
    // Ints are written in host byte order through put, which matches how IntAt reads them back.
    int32_t level, icon, selectedIcon, value;
    uint8_t state, check;
    int32_t textColour, backColour; // written unless compact
};

// Writes the caption bytes, the marker, then the fields in layout order. Both colours are dropped
// when compact, so the fixed part is 26 or 18 bytes.
QByteArray HandRecord(const QByteArray& captionBytes, const HandFields& f, bool compact) {
    QByteArray b = captionBytes + Bytes({1, 2, 3, 4});
    const auto put = [&b](int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    put(f.level);
    put(f.icon);
    put(f.selectedIcon);
    put(f.value);
    b.append(char(f.state));
    b.append(char(f.check));
    if (!compact) {
        put(f.textColour);
        put(f.backColour);
    }
    return b;
}

TEST(RecordReader, ReadsHandBuiltRecordsFieldByField) {
    // The second caption is empty, so its record starts at its marker. The third is two bytes that
    // form the single unit given in texts.
    const QByteArray captions[] = {Bytes({'a', 0, 'b', 0}), QByteArray(), Bytes({0x2D, 0x4E})};
    // The first value's bytes are a marker: a search from the record's end never meets it.
    const HandFields fields[] = {{0, 7, 5, 0x04030201, 3, 1, 0x112233, 0x445566},
                                 {1, -1, -1, 42, 0, 2, -1, -1},
                                 {1, 2, 8, -7, 2, 3, 5, 6}};
    const QString texts[] = {QStringLiteral("ab"), QString(), U(u"中")};
    for (const bool compact : {false, true}) {
        // Must match the layout HandRecord writes, or the Reader would look for each marker in the
        // wrong place.
        const int fixedPart = compact ? 18 : 26;
        QByteArray buffer;
        // Three record starts plus the buffer's end, so that starts[k + 1] is the end of record k.
        int starts[4];
        for (int k = 0; k < 3; ++k) {
            starts[k] = int(buffer.size());
            buffer += HandRecord(captions[k], fields[k], compact);
        }
        starts[3] = int(buffer.size());
        // The captions take 4 + 0 + 2 = 6 bytes, and each record adds 4 marker bytes plus the
        // fixed part. That gives 3 * 30 + 6 = 96 full and 3 * 22 + 6 = 72 compact.
        ASSERT_EQ(starts[3], 3 * (4 + fixedPart) + 6) << compact;

        // Starts at offset 0. Each Next() takes one whole record and exposes its start, marker,
        // last byte and end.
        treerec::Reader reader(buffer, fixedPart);
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(reader.Next()) << compact << k;
            const HandFields& f = fields[k];
            EXPECT_EQ(reader.Start(), starts[k]) << compact << k;
            // The marker sits right after the caption bytes, so for the empty caption Marker()
            // equals Start().
            EXPECT_EQ(reader.Marker(), starts[k] + captions[k].size()) << compact << k;
            EXPECT_EQ(reader.Last(), starts[k + 1] - 1) << compact << k;
            EXPECT_EQ(reader.End(), starts[k + 1]) << compact << k;
            EXPECT_EQ(reader.Caption(), texts[k]) << compact << k;
            EXPECT_EQ(reader.Level(), f.level) << compact << k;
            EXPECT_EQ(reader.Int(treerec::kIcon), f.icon) << compact << k;
            EXPECT_EQ(reader.Int(treerec::kSelectedIcon), f.selectedIcon) << compact << k;
            EXPECT_EQ(reader.Int(treerec::kValue), f.value) << compact << k;
            EXPECT_EQ(reader.Byte(treerec::kState), f.state) << compact << k;
            EXPECT_EQ(reader.Byte(treerec::kCheck), f.check) << compact << k;
            if (!compact) {
                EXPECT_EQ(reader.Int(treerec::kTextColour), f.textColour) << k;
                EXPECT_EQ(reader.Int(treerec::kBackColour), f.backColour) << k;
            }
        }
        // After the third record nothing is left, so Next() fails and AtEnd() holds.
        EXPECT_FALSE(reader.Next()) << compact;
        EXPECT_TRUE(reader.AtEnd()) << compact;

        // From a record start inside the buffer.
        treerec::Reader later(buffer, fixedPart, starts[1]);
        ASSERT_TRUE(later.Next()) << compact;
        EXPECT_EQ(later.Start(), starts[1]) << compact;
        EXPECT_EQ(later.Int(treerec::kValue), 42) << compact;

        // The model reads the same bytes the same way.
        TreeBoxModel m;
        // Same buffer, count 3 and compact flag, so the model and the Reader both see three
        // records.
        ASSERT_TRUE(m.AdoptStreamedNodes(buffer, 3, compact ? 1 : 0, false)) << compact;
        QList<int> checked, values, offsets;
        QStringList checkedCaptions;
        // Only a check value of 1 counts as checked. Node 1 (check 2) and node 2 (check 3) are
        // left out, and the one offset is node 0's record start.
        EXPECT_EQ(m.CollectCheckedNodes(checked, &checkedCaptions, &values, &offsets), 1);
        EXPECT_EQ(checked, QList<int>{0});
        EXPECT_EQ(checkedCaptions, QStringList{QStringLiteral("ab")});
        EXPECT_EQ(values, QList<int>{0x04030201});
        EXPECT_EQ(offsets, QList<int>{0});
    }
}

// Next() takes only a whole record: a fixed part one byte short, or bytes with no marker,
// end the walk where that record would start.
TEST(RecordReader, StopsWhereNoWholeRecordFollows) {
    const HandFields f{0, 1, -1, 9, 2, 0, -1, -1};
    // 2 caption bytes + 4 marker + 26 = 32 bytes.
    const QByteArray one = HandRecord(Bytes({'x', 0}), f, false);
    const struct {
        const char* what;
        QByteArray bytes;
        int records;
        bool atEnd;
    } cases[] = {
        {"whole records", one + one, 2, true},
        {"the second one byte short", one + one.chopped(1), 1, false},
        {"bytes without a marker after", one + Bytes({'y', 0, 1, 2, 3}), 1, false},
        {"nothing", QByteArray(), 0, true},
    };
    // Counts the whole records Next() accepts. End() stays at the end of the last accepted one,
    // which is records * 32.
    for (const auto& c : cases) {
        treerec::Reader reader(c.bytes, 26);
        int read = 0;
        while (reader.Next())
            ++read;
        EXPECT_EQ(read, c.records) << c.what;
        // The 5 trailing bytes contain 1, 2, 3 but no following 4, so no marker is found and End()
        // stops at 32.
        EXPECT_EQ(reader.End(), c.records * one.size()) << c.what;
        EXPECT_EQ(reader.AtEnd(), c.atEnd) << c.what;
        // RecordsFormTree agrees with AtEnd here: it holds only when the given count of records
        // covers every byte, which includes an empty buffer with count 0.
        EXPECT_EQ(TreeBoxModel::RecordsFormTree(c.bytes, c.records, 26), c.atEnd) << c.what;
    }
}

// With no caption bytes the record begins with its marker at offset 0, and the locator's start
// must still be 0.
TEST(NodeBuffer, EmptyCaptionRecordStartsAtZero) {
    TreeBoxModel m;
    m.AddNode(QString(), 0, -1, 0, 0, 0, -1, -1, 0);
    EXPECT_EQ(m.NodeBuffer().left(4), Bytes({1, 2, 3, 4}));
    NodeLocator l;
    // LocateNode reports success with 1 and a bad node with 0.
    ASSERT_EQ(m.LocateNode(0, l, 0), 1);
    EXPECT_EQ(l.start, 0);
    EXPECT_EQ(m.GetNodeText(0, l), QString());
}

// The layout can only be chosen while the buffer is empty. After one node the call returns 0 and
// the fixed part stays 26.
TEST(NodeBuffer, CompactModeOnlyBeforeTheFirstNode) {
    TreeBoxModel m;
    m.AddNode(QStringLiteral("x"), 0, -1, 0, 0, 0, -1, -1, 0);
    EXPECT_EQ(m.SetCompactRecords(1), 0);
    EXPECT_EQ(m.FixedPartLength(), 26);
}

// Node counts 2 and 99 lie at or past NodeCount() and -1 lies below it. Each getter then returns
// its fixed fallback, such as 255 for state and check.
TEST(NodeBuffer, BadNodesGiveTheDefaultResults) {
    TreeBoxModel m;
    AddLevels(m, {0, 1});
    for (int bad : {-1, 2, 99}) {
        NodeLocator l;
        EXPECT_EQ(m.GetNodeText(bad, l), QString());
        EXPECT_EQ(m.GetNodeLevel(bad, l), -1);
        EXPECT_EQ(m.GetNodeType(bad, l), -1);
        EXPECT_EQ(m.GetNodeValue(bad, l), 0);
        EXPECT_EQ(m.GetNodeState(bad, l), 255);
        EXPECT_EQ(m.GetNodeTextColour(bad, l), -1);
        EXPECT_EQ(m.GetNodeCheck(bad, l), 255);
        NodeLocator out;
        EXPECT_EQ(m.GetSubtreeRange(bad, l, out, 0), -1);
        EXPECT_EQ(m.SetNode(bad, QStringLiteral("x"), 0, 0, 0, -1, -1, 0, 0, l, 0), 0);
        EXPECT_EQ(m.LocateNode(bad, l, 0), 0);
    }
    // A filled locator whose marker lies beyond its last byte reads as a bad node.
    NodeLocator broken;
    // Start 0 and last 3 leave no room for the 26-byte fixed part after any marker.
    broken.Set(0, 3, 0);
    EXPECT_EQ(m.GetNodeLevel(0, broken), -1);
}

// Tree: 0, 1, 2 and 3 under 0, then 4 alone.
TEST(NodeBuffer, SubtreeRangeAndLocators) {
    TreeBoxModel m;
    AddLevels(m, {0, 1, 2, 1, 0});
    NodeLocator l0, l1, l4;
    m.LocateNode(0, l0, 0);
    m.LocateNode(1, l1, 0);
    m.LocateNode(4, l4, 0);
    NodeLocator l3;
    m.LocateNode(3, l3, 0);
    NodeLocator out;
    NodeLocator l = l0;
    // Mode 0 excludes the node itself. The range runs from the byte after node 0 through the last
    // byte of node 3 and holds 3 nodes. Mode 1 starts at node 0's own start and holds 4.
    EXPECT_EQ(m.GetSubtreeRange(0, l, out, 0), 3);
    EXPECT_EQ(out, (NodeLocator{l0.last + 1, l3.last, 1, 3}));
    EXPECT_EQ(m.GetSubtreeRange(0, l, out, 1), 4);
    EXPECT_EQ(out, (NodeLocator{l0.start, l3.last, 1, 3}));
    // No descendants: end -1, or the node's own last byte with the node included.
    l = l4;
    // With no descendants, 0 nodes come back and last is -1, so last - start + 1 is 0 or less.
    EXPECT_EQ(m.GetSubtreeRange(4, l, out, 0), 0);
    EXPECT_EQ(out, (NodeLocator{l4.last + 1, -1, 1, 3}));
    EXPECT_EQ(m.GetSubtreeRange(4, l, out, 1), 1);
    EXPECT_EQ(out, (NodeLocator{l4.start, l4.last, 1, 3}));
    // Walking on from a filled locator.
    NodeLocator walk = l0;
    // A locator already filled for node 0 lets LocateNode move forward to node 1, and the result
    // equals locating node 1 from scratch.
    ASSERT_EQ(m.LocateNode(1, walk, 0), 1);
    EXPECT_EQ(walk, l1);
    NodeLocator range;
    range.Set(l1.start, l3.last, 0);
    // Counts the records whose bytes lie from node 1's start to node 3's last byte, which are
    // nodes 1, 2 and 3.
    EXPECT_EQ(m.CountNodesInRange(range), 3);
    NodeLocator byOffset;
    // Looking a node up by a byte offset that is a record start gives the same locator as looking
    // it up by number.
    m.GetNodeLocator(l1.start, byOffset);
    EXPECT_EQ(byOffset, l1);
}

TEST(NodeBuffer, InsertNodeNumbersAndPlaces) {
    RecordingModel m;
    NodeLocator l;
    // Parent -1 appends at the top level, and the return value is the new node's number.
    EXPECT_EQ(m.InsertNode(-1, QStringLiteral("root"), 1, 2, 3, 0, 0, 0, 0, l, 0), 0);
    EXPECT_EQ(m.NodeCount(), 1);
    NodeLocator r;
    EXPECT_EQ(m.GetNodeLevel(0, r), 0);
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(m.paints, std::vector<int>{-1}); // repaint from the first row

    // Under a childless node: right after it.
    l.Clear();
    // The trailing 1 suppresses the repaint. A childless parent's new child is placed directly
    // after it, at number 1.
    EXPECT_EQ(m.InsertNode(0, QStringLiteral("c"), 0, -1, 0, 0, 0, 0, 0, l, 1), 1);
    EXPECT_EQ(m.paints.size(), 1u); // no-repaint honoured
    // Under a node with three descendants: parent + 4.
    TreeBoxModel t;
    AddLevels(t, {0, 1, 2, 1, 0});
    l.Clear();
    // Node 0 owns 1, 2 and 3, so the new child goes after them at 4 with level 1, and the old node
    // 4 becomes 5.
    EXPECT_EQ(t.InsertNode(0, QStringLiteral("new"), 0, -1, 0, 0, 0, 0, 0, l, 0), 4);
    NodeLocator k;
    EXPECT_EQ(t.GetNodeText(4, k), QStringLiteral("new"));
    k.Clear();
    EXPECT_EQ(t.GetNodeLevel(4, k), 1);
    k.Clear();
    EXPECT_EQ(t.GetNodeText(5, k), QStringLiteral("n4"));
    l.Clear();
    // A parent past the end fails with -1 and adds nothing: 5 + 1 = 6 nodes remain.
    EXPECT_EQ(t.InsertNode(9, QStringLiteral("x"), 0, -1, 0, 0, 0, 0, 0, l, 0), -1);
    EXPECT_EQ(t.NodeCount(), 6);
}

TEST(NodeBuffer, InsertRecordsModes) {
    // levels 0 1 2 1 0 1; node 0 expanded and bold (3)
    RecordingModel m;
    // The return value of InsertRecords is the number of nodes removed. Here that is node 0 and
    // its descendants 1, 2 and 3.
    AddLevels(m, {0, 1, 2, 1, 0, 1}, {3, 0, 0, 0, 2, 0});
    m.SelectedNode = 5;
    QByteArray batch;
    m.AppendRecord(batch, QStringLiteral("A"), 4, 5, 0, 0, 0, 0, 0, 0);
    m.AppendRecord(batch, QStringLiteral("B"), 4, 5, 0, 0, 0, 0, 0, 1);
    NodeLocator l;
    // Mode 0 replaces node 0 and its three descendants; the first record takes its state.
    EXPECT_EQ(m.InsertRecords(0, 0, batch, 2, l), 4);
    // 6 - 4 + 2 = 4 nodes: A, B, n4, n5.
    EXPECT_EQ(m.NodeCount(), 4);
    NodeLocator k;
    EXPECT_EQ(m.GetNodeText(0, k), QStringLiteral("A"));
    EXPECT_EQ(m.GetNodeState(0, k), 3);
    EXPECT_EQ(m.paints, std::vector<int>{-1});
    // The selection (5) is gone: reset, and NodeSelected reports it with cause 0.
    ASSERT_EQ(m.selected.size(), 1u);
    // The NodeSelected event reports node -1, the reset selection.
    EXPECT_EQ(m.selected[0], std::make_pair(-1, 0));

    // Mode 2 on a node without descendants (node 3, "n5"): inserted after it, no repaint,
    // no event, returns 0, states untouched.
    QByteArray children;
    m.AppendRecord(children, QStringLiteral("A"), 4, 5, 0, 0, 0, 0, 0, 2);
    m.AppendRecord(children, QStringLiteral("B"), 4, 5, 0, 0, 0, 0, 0, 3);
    m.paints.clear();
    m.selected.clear();
    l.Clear();
    // Mode 2 removes nothing, so it returns 0 and the count becomes 4 + 2 = 6.
    EXPECT_EQ(m.InsertRecords(3, 2, children, 2, l), 0);
    EXPECT_EQ(m.NodeCount(), 6);
    k.Clear();
    EXPECT_EQ(m.GetNodeText(4, k), QStringLiteral("A"));
    // Mode 2 keeps the batch's own state (0), unlike mode 0, which gave its first record the
    // replaced node's state.
    EXPECT_EQ(m.GetNodeState(4, k), 0);
    EXPECT_TRUE(m.paints.empty());
    EXPECT_TRUE(m.selected.empty());

    // Mode 0 with an empty batch on the last top-level node (n4 with its child, "A", "B").
    l.Clear();
    // Removes n4, n5 and the two records just inserted below n5, so the count is 4 and 6 - 4 = 2
    // nodes remain.
    EXPECT_EQ(m.InsertRecords(2, 0, QByteArray(), 0, l), 4);
    EXPECT_EQ(m.NodeCount(), 2);
    k.Clear();
    EXPECT_EQ(m.GetNodeText(1, k), QStringLiteral("B"));
    // Exactly two markers remain, so no bytes of the removed records were left behind.
    EXPECT_EQ(CountMarkers(m.NodeBuffer()), 2);

    // Mode 1 with an empty batch removes only the descendants.
    l.Clear();
    // Only B, A's one descendant, is removed, so the return value is 1.
    EXPECT_EQ(m.InsertRecords(0, 1, QByteArray(), 0, l), 1);
    EXPECT_EQ(m.NodeCount(), 1);
    // Out of range: nothing.
    EXPECT_EQ(m.InsertRecords(1, 0, batch, 2, l), 0);
    EXPECT_EQ(m.NodeCount(), 1);
}

TEST(NodeBuffer, InsertRecordsWithAStaleLocatorChangesNothing) {
    RecordingModel m;
    AddLevels(m, {0, 1, 0});
    NodeLocator stale;
    // The locator is filled for node 2 while the tree still has three nodes.
    m.LocateNode(2, stale, 0);
    // The buffer shrinks: the trusted locator now points past the end.
    NodeLocator l;
    m.InsertRecords(1, 0, QByteArray(), 0, l);
    const QByteArray before = m.NodeBuffer();
    m.paints.clear();
    m.selected.clear();
    QByteArray batch;
    m.AppendRecord(batch, QStringLiteral("z"), 0, -1, 0, 0, 0, 0, 0, 1);
    // Mode 2 with the stale locator must fail without touching the bytes, the count, the repaints
    // or the events.
    EXPECT_EQ(m.InsertRecords(1, 2, batch, 1, stale), 0);
    EXPECT_EQ(m.NodeBuffer(), before);
    EXPECT_EQ(m.NodeCount(), 2);
    EXPECT_TRUE(m.paints.empty());
    EXPECT_TRUE(m.selected.empty());
}

TEST(NodeBuffer, StateTogglesAndExpansionKeepBold) {
    RecordingModel m;
    // States 1, 3 and 7 for nodes 0, 1 and 2.
    AddLevels(m, {0, 0, 0}, {1, 3, 7});
    struct {
        int node, state, want;
    } toggles[] = {{0, -2, 3}, {0, -2, 1}, {2, -2, 7}, {2, -1, 7}, {2, 5, 5}};
    for (auto t : toggles) {
        NodeLocator l;
        // The nullopt caption keeps the caption. The trailing 1 suppresses the repaint.
        ASSERT_EQ(m.SetNode(t.node, std::nullopt, 0, 0, 0, t.state, -1, 0, 0, l, 1), 1);
        EXPECT_EQ(m.GetNodeState(t.node, l), t.want);
    }
    struct {
        int node, expand, toggle, want;
    } expands[] = {{1, 0, 0, 1}, {1, 1, 0, 3}, {0, 1, 0, 3}, {0, 0, 1, 1}, {2, 1, 0, 2}};
    for (auto e : expands) {
        NodeLocator l;
        ASSERT_EQ(m.SetExpanded(e.node, e.expand, e.toggle, l), 1);
        EXPECT_EQ(m.GetNodeState(e.node, l), e.want);
    }
}

// Each short form against the long call it stands for, on the same tree with a current
// row table: the same result, bytes, rows, repaints and events, full and compact.
TEST(NodeBuffer, ShortFormsDoWhatTheirLongFormsDo) {
    using Edit = std::function<int(RecordingModel&)>;
    struct Case {
        const char* name;
        Edit longForm, shortForm;
    };
    const QString text = QStringLiteral("a longer caption");
    // Each case pairs a long-argument call with the short form that should be equivalent to it.
    // The bad-node cases check that both forms fail in the same way.
    const Case cases[] = {
        {"add",
         [](RecordingModel& m) {
             m.AddNode(QStringLiteral("new"), 4, -1, 9, 3, 0, -1, -1, 1);
             return 0;
         },
         [](RecordingModel& m) {
             m.AddNode(
                 {.caption = QStringLiteral("new"), .icon = 4, .value = 9, .state = 3, .level = 1});
             return 0;
         }},
        {"append",
         [](RecordingModel& m) {
             QByteArray batch;
             m.AppendRecord(batch, QStringLiteral("b"), 5, 4, 0, 0, 0, -1, -1, 2);
             NodeLocator l;
             return m.InsertRecords(1, 1, batch, 1, l);
         },
         [](RecordingModel& m) {
             QByteArray batch;
             m.AppendRecord(
                 batch, {.caption = QStringLiteral("b"), .icon = 5, .selectedIcon = 4, .level = 2});
             NodeLocator l;
             return m.InsertRecords(1, 1, batch, 1, l);
         }},
        {"insert under a node, repainting",
         [](RecordingModel& m) {
             NodeLocator l;
             return m.InsertNode(0, QStringLiteral("c"), 6, 4, 12, 0, 0, -1, -1, l, 0);
         },
         [](RecordingModel& m) {
             NodeLocator l;
             return m.InsertNode(
                 0, {.caption = QStringLiteral("c"), .icon = 6, .selectedIcon = 4, .value = 12}, l,
                 0);
         }},
        {"insert at the end, no repaint",
         [](RecordingModel& m) {
             NodeLocator l;
             return m.InsertNode(-1, QStringLiteral("top"), 1, -1, 0, 0, 0, -1, -1, l, 1);
         },
         [](RecordingModel& m) {
             NodeLocator l;
             return m.InsertNode(-1, {.caption = QStringLiteral("top"), .icon = 1}, l, 1);
         }},
        {"insert under a bad parent",
         [](RecordingModel& m) {
             NodeLocator l;
             return m.InsertNode(9, QStringLiteral("x"), 0, -1, 0, 0, 0, -1, -1, l, 0);
         },
         [](RecordingModel& m) {
             NodeLocator l;
             return m.InsertNode(9, {.caption = QStringLiteral("x")}, l, 0);
         }},
        {"caption only",
         [&](RecordingModel& m) {
             NodeLocator l;
             return m.SetNode(1, text, -1, -1, 0, -1, -1, -1, -1, l, 0);
         },
         [&](RecordingModel& m) {
             NodeLocator l;
             return m.SetNodeCaption(1, text, l, 0);
         }},
        {"caption of a bad node",
         [&](RecordingModel& m) {
             NodeLocator l;
             return m.SetNode(7, text, -1, -1, 0, -1, -1, -1, -1, l, 0);
         },
         [&](RecordingModel& m) {
             NodeLocator l;
             return m.SetNodeCaption(7, text, l, 0);
         }},
        {"collapse a bold node by its state",
         [](RecordingModel& m) {
             NodeLocator l;
             return m.SetNode(0, std::nullopt, -1, -1, 0, 1, -1, -1, -1, l, 1);
         },
         [](RecordingModel& m) {
             NodeLocator l;
             return m.SetNodeState(0, 1, l, 1);
         }},
        {"toggle open a collapsed node",
         [](RecordingModel& m) {
             NodeLocator l;
             return m.SetNode(3, std::nullopt, -1, -1, 0, -2, -1, -1, -1, l, 0);
         },
         [](RecordingModel& m) {
             NodeLocator l;
             return m.ToggleExpansion(3, l, 0);
         }},
    };
    // Both layouts, because the fixed-part length changes every record's size and offsets.
    for (bool compact : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compact ? ", compact" : ""));
            // Two identical trees, one for each form, so that the bytes, the rows and the events
            // can be compared directly.
            RecordingModel a, b;
            for (RecordingModel* m : {&a, &b}) {
                ASSERT_EQ(m->SetCompactRecords(compact), 1);
                // Node 0 open and bold with two children (the second checked), node 3
                // closed with one child.
                AddLevels(*m, {0, 1, 1, 0, 1}, {3, 0, 0, 0, 0});
                NodeLocator l;
                // The 0 sets check 1 on node 2 directly, and the trailing 1 suppresses the
                // repaint.
                m->SetCheckState(2, 1, 0, l, 1);
                // Builds the row table first, so each comparison can also tell whether the edit
                // kept or dropped it.
                m->LayoutAndPaint(-1);
                ASSERT_TRUE(m->IsRowTableCurrent());
                // Clears the setup's records so that only the edit's own repaints and events are
                // compared.
                m->paints.clear();
                m->added.clear();
            }
            EXPECT_EQ(c.longForm(a), c.shortForm(b));
            EXPECT_EQ(a.NodeBuffer(), b.NodeBuffer());
            EXPECT_EQ(a.NodeCount(), b.NodeCount());
            EXPECT_EQ(a.IsRowTableCurrent(), b.IsRowTableCurrent());
            EXPECT_EQ(a.VisibleRowTable(), b.VisibleRowTable());
            EXPECT_EQ(a.paints, b.paints);
            EXPECT_EQ(a.added, b.added);
            EXPECT_EQ(a.selected, b.selected);
        }
    }
}

TEST(NodeBuffer, CheckCycles) {
    struct {
        int cycleSetting, start;
        std::vector<int> want;
    } cases[] = {{2, 0, {1, 0, 1}}, {3, 0, {1, 2, 0}}, {2, 3, {3, 3}}, {3, 2, {0, 1}}};
    for (const auto& c : cases) {
        RecordingModel m;
        m.CheckCycle = c.cycleSetting;
        AddLevels(m, {0});
        NodeLocator l;
        // The 0 writes the start directly, and the trailing 1 suppresses the repaint.
        m.SetCheckState(0, c.start, 0, l, 1);
        for (int want : c.want) {
            // The third argument 1 advances the check one step through the cycle, and the 0 allows
            // a repaint.
            ASSERT_EQ(m.SetCheckState(0, 0, 1, l, 0), 1);
            EXPECT_EQ(m.GetNodeCheck(0, l), want);
        }
        EXPECT_EQ(m.paints.size(), c.want.size()); // each repaints, the first did not
    }
}

TEST(NodeBuffer, FamilyQueries) {
    // 0 a, 1 a.b, 2 a.b.c, 3 a.d, 4 e, 5 e.f
    TreeBoxModel m;
    AddLevels(m, {0, 1, 2, 1, 0, 1});
    struct {
        int node, parent, top, prev, next, hasChildren;
    } rows[] = {{0, -1, -1, -1, 4, 1}, {1, 0, 0, -1, 3, 1},   {2, 1, 0, -1, -1, 0},
                {3, 0, 0, 1, -1, 0},   {4, -1, -1, 0, -1, 1}, {5, 4, 4, -1, -1, 0}};
    // No index, all four, and each of 1, 3 and 4 missing: every path answers alike.
    for (int missing : {0, -1, 1, 3, 4}) {
        SCOPED_TRACE(missing);
        if (missing == 0) {
            m.MarkIndexStale(1);
            m.MarkIndexStale(2);
            m.MarkIndexStale(3);
            m.MarkIndexStale(4);
        } else {
            m.BuildIndexesNow();
            if (missing > 0) m.MarkIndexStale(missing);
        }
        ASSERT_EQ(m.IsIndex4Current(), missing == 0 || missing == 4 ? 0 : 1);
        for (auto r : rows) {
            SCOPED_TRACE(r.node);
            NodeLocator l;
            EXPECT_EQ(m.GetParentNode(r.node, l, nullptr, 0, nullptr), r.parent);
            EXPECT_EQ(m.GetTopAncestor(r.node, l), r.top);
            EXPECT_EQ(m.GetPreviousSibling(r.node, l, nullptr, 0, nullptr), r.prev);
            EXPECT_EQ(m.GetNextSibling(r.node, l, nullptr, 0, nullptr), r.next);
            EXPECT_EQ(m.HasChildren(r.node, l), r.hasChildren);
            // The locator found through m must match one from a separate tree that never built
            // indexes.
            NodeLocator fresh, scanned;
            m.LocateNode(r.node, fresh, 0);
            TreeBoxModel plain;
            AddLevels(plain, {0, 1, 2, 1, 0, 1});
            plain.LocateNode(r.node, scanned, 0);
            EXPECT_EQ(fresh, scanned);
            NodeLocator sib, want;
            // Only nodes 0 and 1 have a next sibling. The cases with -1 are skipped.
            if (r.next > 0) {
                NodeLocator k;
                m.GetNextSibling(r.node, k, &sib, 0, nullptr);
                plain.LocateNode(r.next, want, 0);
                EXPECT_EQ(sib, want);
            }
        }
        // 3 (last child of 0) has no next sibling although 5 has its level under 4.
        NodeLocator l3, out;
        EXPECT_EQ(m.GetNextSibling(3, l3, &out, 0, nullptr), -1);
        NodeLocator l1;
        int32_t marker = 99;
        // The fifth argument receives the parent's marker offset.
        EXPECT_EQ(m.GetParentNode(2, l1, &out, 0, &marker), 1);
        NodeLocator want;
        m.LocateNode(1, want, 0);
        EXPECT_EQ(out, want);
        // The marker starts 26 + 4 - 1 bytes before the record's last byte. For node 1 (start 34,
        // last 67) that is 67 - 26 - 4 + 1 = 38, which is 34 plus its 4 caption bytes.
        EXPECT_EQ(marker, want.last - 26 - 4 + 1);
    }
}

TEST(NodeBuffer, CollectChildrenAndChecked) {
    TreeBoxModel m;
    AddLevels(m, {0, 1, 2, 1, 0, 1});
    QList<int> nodes, offsets;
    // The list is node 0's children, 1 and 3, and offsets holds their record starts.
    EXPECT_EQ(m.CollectChildren(-1, &nodes, &offsets, 0), 2);
    EXPECT_EQ(nodes, (QList<int>{1, 3}));
    NodeLocator l3;
    m.LocateNode(3, l3, 0);
    EXPECT_EQ(offsets.at(1), l3.start);
    EXPECT_EQ(m.CollectChildren(1, &nodes, nullptr, -1), 3);
    EXPECT_EQ(nodes, (QList<int>{1, 3, 5}));
    EXPECT_EQ(m.CollectChildren(1, &nodes, nullptr, 4), 1);
    EXPECT_EQ(nodes, QList<int>{5});

    for (int n : {2, 4}) {
        NodeLocator l;
        m.SetCheckState(n, 1, 0, l, 1);
    }
    NodeLocator l;
    // Check 3 is not counted as checked, so only nodes 2 and 4 are collected.
    m.SetCheckState(5, 3, 0, l, 1);
    QList<int> checked, values;
    QStringList captions;
    EXPECT_EQ(m.CollectCheckedNodes(checked, &captions, &values, nullptr), 2);
    EXPECT_EQ(checked, (QList<int>{2, 4}));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("n2"), QStringLiteral("n4")}));
    // AddLevels gives each node the value 100 + i.
    EXPECT_EQ(values, (QList<int>{102, 104}));
}

TEST(NodeBuffer, FavouritesGroupIsTheFirstTopLevelOfIconTwo) {
    TreeBoxModel m;
    m.AddNode(QStringLiteral("a"), 2, -1, 0, 0, 0, -1, -1, 0);
    m.AddNode(QStringLiteral("b"), 2, -1, 0, 0, 0, -1, -1, 1); // icon 2 but level 1
    // The icon-2 node at level 1 does not count, so the answer is node 0.
    EXPECT_EQ(m.FindFavouritesGroup(), 0);
    TreeBoxModel n;
    n.AddNode(QStringLiteral("a"), 1, -1, 0, 0, 0, -1, -1, 0);
    n.AddNode(QStringLiteral("b"), 2, -1, 0, 0, 0, -1, -1, 1);
    // Node 0 has icon 1 and node 1 is not top-level, so no group is found and the answer is -1.
    EXPECT_EQ(n.FindFavouritesGroup(), -1);
    n.AddNode(QStringLiteral("c"), 2, -1, 0, 0, 0, -1, -1, 0);
    EXPECT_EQ(n.FindFavouritesGroup(), 2);
}

TEST(CaptionCleaning, MarkerBytesNeverSurviveAtAnyAlignment) {
    // U+FFFD replaces just one unit of each marker, which leaves the four bytes broken.
    const QChar fffd(0xFFFD);
    struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        // aligned: units 0201 0403
        {U(u"a\u0201\u0403b"), U(u"a") + fffd + U(u"\u0403b")},
        // one byte off: 01xx 0302 xx04
        {U(u"\u0141\u0302\u6604"), U(u"\u0141") + fffd + U(u"\u6604")},
        // near misses stay
        {U(u"\u0201\u0404"), U(u"\u0201\u0404")},
        {U(u"\u0141\u0302\u6605"), U(u"\u0141\u0302\u6605")},
        {U(u"\u0201\u0403\u0201\u0403"), fffd + U(u"\u0403") + fffd + U(u"\u0403")},
    };
    // A caption cannot contain the marker bytes, otherwise reading backwards to a record's marker
    // could stop inside a caption.
    for (const auto& c : cases)
        EXPECT_EQ(CleanCaption(c.in), c.out) << c.in.toStdString();
}

// Long captions are searched several units at a time: a marker of either form is found
// wherever it lies, across and at the ends of those steps, and the units around it stay.
TEST(CaptionCleaning, MarkerFoundAtEveryPlaceOfALongCaption) {
    const QChar fffd(0xFFFD);
    struct Form {
        std::u16string units;
        int hit; // the unit replaced
    };
    // Four bytes at an even offset span two units, and the first one is replaced. At an odd offset
    // they span three units, and the middle one is replaced.
    const Form forms[] = {{u"\u0201\u0403", 0}, {u"\u0141\u0302\u6604", 1}};
    for (const Form& form : forms) {
        // Lengths just under, at and over multiples of 8, so that a marker falls on every step
        // boundary.
        for (int length : {3, 7, 8, 9, 16, 17, 31, 40}) {
            for (int at = 0; at + int(form.units.size()) <= length; ++at) {
                // Filler whose bytes contain none of 1, 2, 3 and 4, so the planted marker is the
                // only match.
                QString in(length, QChar(0x4E2D));
                for (size_t i = 0; i < form.units.size(); ++i)
                    in[at + int(i)] = QChar(form.units[i]);
                QString out = in;
                out[at + form.hit] = fffd;
                EXPECT_EQ(CleanCaption(in), out) << "length " << length << ", at " << at;
            }
        }
    }
}

TEST(CaptionCleaning, EveryCaptionWriteIsCleaned) {
    // Holds a marker of each form, at even and at odd alignment.
    const QString evil = U(u"x\u0201\u0403y\u0141\u0302\u6604z");
    const QString clean = CleanCaption(evil);
    ASSERT_NE(clean, evil);
    RecordingModel m;
    m.AddNode(evil, 0, -1, 0, 2, 0, -1, -1, 0);
    NodeLocator l;
    m.InsertNode(0, evil, 0, -1, 0, 0, 0, 0, 0, l, 1);
    QByteArray batch;
    // A batch record at level 2 becomes node 2, under node 1, which sits at level 1.
    m.AppendRecord(batch, evil, 0, -1, 0, 0, 0, 0, 0, 2);
    l.Clear();
    m.InsertRecords(1, 2, batch, 1, l);
    m.AddNode(QStringLiteral("plain"), 0, -1, 0, 0, 0, -1, -1, 0);
    l.Clear();
    // Renames the plain top-level node, so the rename path is cleaned too. Node 3 keeps level 0.
    m.SetNode(3, evil, 0, 0, 0, -1, -1, 0, 0, l, 1);
    ASSERT_EQ(m.NodeCount(), 4);
    // Four records with one real marker each: any marker left in a caption would raise the count.
    EXPECT_EQ(CountMarkers(m.NodeBuffer()), 4);
    // The NodeAdded event carries the cleaned caption, not the one passed in.
    EXPECT_EQ(m.added.at(0).first, clean);
    for (int n = 0; n < 4; ++n) {
        NodeLocator k;
        EXPECT_EQ(m.GetNodeText(n, k), clean);
        EXPECT_EQ(m.GetNodeLevel(n, k), n == 3 ? 0 : n);
    }
}

TEST(NodeBuffer, RenameMovesLaterRecordsAndKeepsTheLocatorUsable) {
    RecordingModel m;
    AddLevels(m, {0, 1, 0});
    const uint64_t before = m.Generation();
    NodeLocator l;
    // The longer caption shifts every later record. The generation changes, and the passed locator
    // stays usable for the next reads.
    ASSERT_EQ(m.SetNode(1, QStringLiteral("a longer caption"), 0, 0, 0, -1, 1, 0, 0, l, 0), 1);
    EXPECT_NE(m.Generation(), before);
    EXPECT_EQ(m.GetNodeCheck(1, l), 1);
    EXPECT_EQ(m.GetNodeText(1, l), QStringLiteral("a longer caption"));
    NodeLocator k;
    EXPECT_EQ(m.GetNodeText(2, k), QStringLiteral("n2"));
    // Same length: no offsets move, the generation stays.
    const uint64_t after = m.Generation();
    l.Clear();
    // "m2" has the same length as "n2", so no record moves and the generation stays the same.
    m.SetNode(2, QStringLiteral("m2"), 0, 0, 0, -1, -1, 0, 0, l, 0);
    EXPECT_EQ(m.Generation(), after);
}

TEST(NodeBuffer, ClearNodesEmptiesEverything) {
    TreeBoxModel m;
    AddLevels(m, {0, 1});
    m.SelectedNode = 1;
    m.TopNode = 1;
    // The row table is built so that ClearNodes has one to drop.
    m.EnsureRowTable();
    m.ClearNodes();
    EXPECT_EQ(m.NodeCount(), 0);
    EXPECT_TRUE(m.NodeBuffer().isEmpty());
    EXPECT_EQ(m.SelectedNode, -1);
    // The selection goes back to -1 and the top node to 0.
    EXPECT_EQ(m.TopNode, 0);
    EXPECT_FALSE(m.IsRowTableCurrent());
}

} // namespace
