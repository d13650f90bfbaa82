// The node buffer's limit: an add, insert, rename or load that would take the buffer past it
// fails as one of a bad node does, and the tree stays as it was and goes on working.
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "model_fixture.h"

using namespace treetest;

namespace {

// Lowers the limit for one scope and sets the one before back after it.
class LimitGuard {
public:
    explicit LimitGuard(qsizetype bytes)
        : before_(TreeBoxModel::SetNodeBufferLimitForTesting(bytes)) {}
    ~LimitGuard() { TreeBoxModel::SetNodeBufferLimitForTesting(before_); }
    LimitGuard(const LimitGuard&) = delete;
    LimitGuard& operator=(const LimitGuard&) = delete;

private:
    qsizetype before_;
};

// Bytes left under the limit in every case: enough that a growth past it would be served by
// the buffer a cleared tree leaves for reuse.
constexpr qsizetype kRoom = qsizetype(64) << 10;

// A caption whose record takes `bytes` bytes in m's layout (every size here is even).
QString CaptionTaking(const TreeBoxModel& m, qsizetype bytes) {
    return QString((bytes - m.MarkerLength() - m.FixedPartLength()) / 2, QChar(u'w'));
}

// A batch of one record of `bytes` bytes at `level`.
QByteArray BatchTaking(const TreeBoxModel& m, qsizetype bytes, int level) {
    QByteArray batch;
    m.AppendRecord(batch, {.caption = CaptionTaking(m, bytes), .level = level});
    return batch;
}

// The bytes of node's subtree, the node itself too when `withNode`.
qsizetype SubtreeBytes(RecordingModel& m, int node, bool withNode) {
    NodeLocator l, range;
    m.GetSubtreeRange(node, l, range, withNode ? 1 : 0);
    return range.last - range.start + 1;
}

struct OverLimit {
    const char* name;
    // The edit on the tree below, kRoom bytes under the limit; its result.
    std::function<int(RecordingModel&)> edit;
    int failure; // the result a failed edit gives
};

TEST(NodeBufferLimit, AnEditPastTheLimitChangesNothing) {
    const OverLimit cases[] = {
        {"add at the end",
         [](RecordingModel& m) {
             m.AddNode({.caption = CaptionTaking(m, kRoom + 2), .level = 1});
             return 0;
         },
         0},
        {"insert under a node",
         [](RecordingModel& m) {
             NodeLocator l;
             return m.InsertNode(1, {.caption = CaptionTaking(m, kRoom + 2)}, l, 0);
         },
         -1},
        {"insert at the top level",
         [](RecordingModel& m) {
             NodeLocator l;
             return m.InsertNode(-1, {.caption = CaptionTaking(m, kRoom + 2)}, l, 0);
         },
         -1},
        {"insert a batch under a childless node",
         [](RecordingModel& m) {
             // The first record would fit: a batch goes in whole or not at all.
             QByteArray batch = BatchTaking(m, kRoom, 3);
             m.AppendRecord(batch, {.caption = QString(), .level = 3});
             NodeLocator l;
             return m.InsertRecords(2, 2, batch, 2, l);
         },
         0},
        {"replace a node and its subtree",
         [](RecordingModel& m) {
             const qsizetype old = SubtreeBytes(m, 0, true);
             NodeLocator l;
             return m.InsertRecords(0, 0, BatchTaking(m, old + kRoom + 2, 0), 1, l);
         },
         0},
        {"replace a node's descendants",
         [](RecordingModel& m) {
             const qsizetype old = SubtreeBytes(m, 0, false);
             NodeLocator l;
             return m.InsertRecords(0, 1, BatchTaking(m, old + kRoom + 2, 1), 1, l);
         },
         0},
        {"rename to a longer caption",
         [](RecordingModel& m) {
             NodeLocator l;
             const QString longer = m.GetNodeText(1, l) + QString((kRoom + 2) / 2, QChar(u'w'));
             return m.SetNodeCaption(1, longer, l, 0);
         },
         0},
        {"load a tree past the limit",
         [](RecordingModel& m) {
             QByteArray bytes;
             {
                 const qsizetype bigger = TreeBoxModel::NodeBufferLimit() + 2;
                 LimitGuard real(0);
                 TreeBoxModel other;
                 other.SetCompactRecords(m.CompactRecords());
                 other.AddNode({.caption = CaptionTaking(m, bigger)});
                 bytes = other.NodeBuffer();
             }
             return m.AdoptStreamedNodes(bytes, 1, m.CompactRecords(), true) ? 1 : 0;
         },
         0},
    };
    for (const bool compact : {false, true}) {
        for (const OverLimit& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compact ? ", compact" : ""));
            // A cleared tree leaves its buffer for reuse; no edit below may take it.
            {
                TreeBoxModel cleared;
                AddLevels(cleared, std::vector<int>(4000, 0));
                cleared.ClearNodes();
            }
            RecordingModel m;
            ASSERT_EQ(m.SetCompactRecords(compact), 1);
            m.NoIndexing = 1; // the indexes are built here, not by jobs
            AddLevels(m, {0, 1, 2, 1, 0}, {3, 2, 0, 0, 0});
            m.SelectedNode = 3;
            m.LayoutAndPaint(-1);
            m.BuildIndexesNow();
            m.paints.clear();
            m.added.clear();
            const QByteArray& buffer = m.NodeBuffer();
            LimitGuard lowered(buffer.size() + kRoom);
            const QByteArray bytes(buffer.constData(), buffer.size()); // a copy of its own
            const char* data = buffer.constData();
            const qsizetype capacity = buffer.capacity();
            const uint64_t generation = m.Generation();
            const QByteArray rows = m.VisibleRowTable();

            EXPECT_EQ(c.edit(m), c.failure);
            EXPECT_EQ(m.NodeBuffer(), bytes);
            EXPECT_EQ(m.NodeBuffer().constData(), data);
            EXPECT_EQ(m.NodeBuffer().capacity(), capacity);
            EXPECT_EQ(m.NodeCount(), 5);
            EXPECT_EQ(m.Generation(), generation);
            EXPECT_EQ(m.IsIndex1Current() + m.IsIndex2Current() + m.IsIndex3Current() +
                          m.IsIndex4Current(),
                      4);
            EXPECT_TRUE(m.IsRowTableCurrent());
            EXPECT_EQ(m.VisibleRowTable(), rows);
            EXPECT_EQ(m.SelectedNode, 3);
            EXPECT_TRUE(m.paints.empty());
            EXPECT_TRUE(m.added.empty());
            EXPECT_TRUE(m.selected.empty());

            // The tree still works: an add may fill it to the limit exactly, and no further.
            const QString last = CaptionTaking(m, kRoom);
            m.AddNode({.caption = last});
            EXPECT_EQ(m.NodeCount(), 6);
            EXPECT_EQ(m.NodeBuffer().size(), TreeBoxModel::NodeBufferLimit());
            NodeLocator l;
            EXPECT_EQ(m.GetNodeText(5, l), last);
            l.Clear();
            EXPECT_EQ(m.GetNodeText(3, l), QStringLiteral("n3"));
            m.AddNode({.caption = QString()});
            EXPECT_EQ(m.NodeCount(), 6);
            EXPECT_EQ(m.NodeBuffer().size(), TreeBoxModel::NodeBufferLimit());
            EXPECT_EQ(m.added.size(), 1u);
        }
    }
}

} // namespace
