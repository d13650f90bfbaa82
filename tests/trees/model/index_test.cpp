// The four offset indexes: their arrays, the jobs that build them, and when they count as
// current.
#include <gtest/gtest.h>

#include "core/thread_pool.h"
#include "model_fixture.h"
#include "support/wait_until.h"

using namespace treetest;

namespace {

bool AllCurrent(TreeBoxModel& m) {
    return m.IsIndex1Current() && m.IsIndex2Current() && m.IsIndex3Current() && m.IsIndex4Current();
}

bool NoneCurrent(TreeBoxModel& m) {
    return !m.IsIndex1Current() && !m.IsIndex2Current() && !m.IsIndex3Current() &&
           !m.IsIndex4Current();
}

std::vector<int32_t> Ints(const std::vector<int32_t>& v) {
    return v;
}

TEST(OffsetIndexes, ArraysOfASmallTree) {
    TreeBoxModel m;
    AddLevels(m, {0, 1, 1, 0, 1}); // every record 4 + 4 + 26 = 34 bytes
    m.BuildIndexesNow();
    ASSERT_TRUE(AllCurrent(m));
    QByteArray starts;
    for (int s : {0, 34, 68, 102, 136}) {
        starts.append(Bytes({3, 4}));
        starts.append(Bytes({s, 0, 0, 0}));
    }
    starts.append(Bytes({3, 4}));
    EXPECT_EQ(m.PublishedIndex(1)->starts, starts);
    EXPECT_EQ(m.PublishedIndex(2)->subtreeEnd, Ints({2, 0, 0, 4, 0}));
    EXPECT_EQ(m.PublishedIndex(3)->parent, Ints({-1, 0, 0, -1, 3}));
    using F = TreeOffsetIndex::Family; // start, level, parent, next sibling
    EXPECT_EQ(m.PublishedIndex(3)->family,
              (std::vector<F>{
                  {0, 0, -1, 3}, {34, 1, 0, 2}, {68, 1, 0, 0}, {102, 0, -1, 0}, {136, 1, 3, 0}}));
    using K = TreeNodeKin; // parent, next sibling
    EXPECT_EQ(m.PublishedIndex(3)->kin,
              (std::vector<K>{{-1, 3}, {0, 2}, {0, -1}, {-1, -1}, {3, -1}}));
    EXPECT_EQ(m.PublishedIndex(4)->previous, Ints({-1, -1, 1, 0, -1}));
    EXPECT_EQ(m.PublishedIndex(4)->next, Ints({3, 2, 0, 0, 0}));
    EXPECT_EQ(m.ReadIndex1Entry(3), 102);
    EXPECT_EQ(m.ReadIndex1Entry(5), -1);
    EXPECT_EQ(m.ReadIndex3Entry(4), 3);
    EXPECT_EQ(m.ReadIndex3Entry(-1), -1);
}

// The one-step answer stays right across edits and gives nothing for a bad node, with the
// indexes current or not.
TEST(OffsetIndexes, ParentAndNextSiblingInOneStep) {
    TreeBoxModel m;
    AddLevels(m, {0, 1, 1, 0, 1});
    for (int indexed : {0, 1}) {
        SCOPED_TRACE(indexed);
        if (indexed) m.BuildIndexesNow();
        EXPECT_EQ(m.ParentAndNextSibling(1), (TreeNodeKin{0, 2}));
        EXPECT_EQ(m.ParentAndNextSibling(0), (TreeNodeKin{-1, 3}));
        for (int bad : {-1, 5, INT32_MIN})
            EXPECT_EQ(m.ParentAndNextSibling(bad), (TreeNodeKin{-1, -1})) << bad;
    }
    // A new last child of node 0: the answer read before the edit is not used again.
    NodeLocator l;
    ASSERT_EQ(m.InsertNode(0, {.caption = QStringLiteral("x")}, l, 1), 3);
    EXPECT_EQ(m.ParentAndNextSibling(2), (TreeNodeKin{0, 3}));
    EXPECT_EQ(m.ParentAndNextSibling(0), (TreeNodeKin{-1, 4}));
    EXPECT_EQ(m.ParentAndNextSibling(5), (TreeNodeKin{4, -1}));
    m.BuildIndexesNow();
    EXPECT_EQ(m.ParentAndNextSibling(2), (TreeNodeKin{0, 3}));
    m.MarkIndexStale(3);
    EXPECT_EQ(m.ParentAndNextSibling(3), (TreeNodeKin{0, -1}));
}

TEST(OffsetIndexes, OneNode) {
    TreeBoxModel m;
    m.AddNode({.caption = QStringLiteral("only")});
    m.BuildIndexesNow();
    ASSERT_TRUE(AllCurrent(m));
    EXPECT_EQ(m.PublishedIndex(1)->starts, Bytes({3, 4, 0, 0, 0, 0, 3, 4}));
    EXPECT_EQ(m.PublishedIndex(2)->subtreeEnd, Ints({0}));
    EXPECT_EQ(m.PublishedIndex(3)->parent, Ints({-1}));
    EXPECT_EQ(m.PublishedIndex(4)->previous, Ints({-1}));
    EXPECT_EQ(m.PublishedIndex(4)->next, Ints({0}));
}

TEST(OffsetIndexes, FindInIndex1) {
    TreeBoxModel m;
    AddLevels(m, {0, 1, 1, 0, 1});
    EXPECT_EQ(m.FindInIndex1(68, 0, 0), 5); // not current: node count
    m.BuildIndexesNow();
    struct {
        int offset, from, backwards, want;
    } cases[] = {
        {68, 0, 0, 2}, {68, -1, 0, 2}, {68, 2, 0, 2},  {68, 3, 0, 5},  // forwards from entry
        {68, 2, 1, 2}, {68, 4, 1, 2},  {68, 1, 1, 5},  {68, -1, 1, 2}, // backwards
        {69, 0, 0, 5}, {0, 0, 0, 0},   {170, 0, 0, 5},                 // no record start
    };
    for (auto c : cases)
        EXPECT_EQ(m.FindInIndex1(c.offset, c.from, c.backwards), c.want)
            << c.offset << " " << c.from << " " << c.backwards;
}

TEST(OffsetIndexes, AnEmptyBufferNeverGetsAnIndex) {
    TreeBoxModel m;
    EXPECT_EQ(m.IndexBuiltFor(1), -1);
    m.RefreshIndexes();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return m.IndexJobsIdle(); }));
    EXPECT_TRUE(NoneCurrent(m));
    m.BuildIndexesNow();
    EXPECT_TRUE(NoneCurrent(m));
}

TEST(OffsetIndexes, BrokenLevelsLeaveTheIndexesNotReady) {
    for (const std::vector<int>& levels :
         {std::vector<int>{0, 2, 1}, std::vector<int>{1, 2}, std::vector<int>{0, -1, 0}}) {
        TreeBoxModel m;
        AddLevels(m, levels);
        for (int w = 1; w <= 4; ++w)
            EXPECT_EQ(TreeBoxModel::BuildIndex(w, m.NodeBuffer(), m.NodeCount(),
                                               m.FixedPartLength(), m.Generation()),
                      nullptr);
        m.RefreshIndexes();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return m.IndexJobsIdle(); }));
        EXPECT_TRUE(NoneCurrent(m));
        // The scanning paths still answer.
        NodeLocator l;
        EXPECT_EQ(m.GetNodeText(1, l), QStringLiteral("n1"));
    }
    // A count that disagrees with the records is refused too.
    TreeBoxModel m;
    AddLevels(m, {0, 1});
    EXPECT_EQ(TreeBoxModel::BuildIndex(1, m.NodeBuffer(), 3, 26, 1), nullptr);
}

// The fault of keying validity on the byte size: an edit that keeps the size but changes
// the shape must not leave the old index current.
TEST(OffsetIndexes, AnEditOfTheSameSizeMakesThemStale) {
    TreeBoxModel m;
    m.NoIndexing = 1; // no jobs from the repaints: only what BuildIndexesNow publishes
    AddLevels(m, {0, 1, 1, 0});
    m.BuildIndexesNow();
    ASSERT_TRUE(AllCurrent(m));
    ASSERT_EQ(m.ReadIndex3Entry(2), 0);
    const qsizetype size = m.NodeBuffer().size();
    // Replace node 0 and its two children by three records of the same sizes, as a chain.
    QByteArray batch;
    for (int level : {0, 1, 2})
        m.AppendRecord(batch, {.caption = QStringLiteral("c%1").arg(level), .level = level});
    NodeLocator l;
    ASSERT_EQ(m.InsertRecords(0, 0, batch, 3, l), 3);
    ASSERT_EQ(m.NodeBuffer().size(), size);
    EXPECT_TRUE(NoneCurrent(m));
    EXPECT_EQ(m.ReadIndex3Entry(2), -1);
    NodeLocator k;
    EXPECT_EQ(m.GetParentNode(2, k, nullptr, 0, nullptr), 1);
    m.BuildIndexesNow();
    k.Clear();
    EXPECT_EQ(m.GetParentNode(2, k, nullptr, 0, nullptr), 1);
    EXPECT_EQ(m.ReadIndex3Entry(2), 1);
}

// Both ways of running jobs end with all four current for the newest buffer.
TEST(OffsetIndexes, JobsOnTheirOwnThreadsAndOnThePool) {
    // Several rounds: a box that stopped without waiting leaves a job behind in most.
    for (int round = 0; round < 8; ++round) {
        const int usePool = round % 2;
        SCOPED_TRACE(round);
        TreeBoxModel m;
        m.UsePool = usePool;
        for (int i = 0; i < 3000; ++i)
            m.AddNode({.caption = QStringLiteral("node %1").arg(i),
                       .value = i,
                       .state = 2,
                       .level = i % 4});
        EXPECT_EQ(m.IndexBuiltFor(2), -1);
        m.RefreshIndexes();
        EXPECT_EQ(m.IndexPool().LiveThreadCount(), usePool ? 4 : 0);
        for (int w = 1; w <= 4; ++w)
            EXPECT_EQ(m.IndexBuiltFor(w), int64_t(m.Generation()));
        // An edit while the jobs run; the second start restarts or queues them.
        NodeLocator l;
        m.InsertNode(5, {.caption = QStringLiteral("late")}, l, 1);
        m.RefreshIndexes();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return AllCurrent(m); }, 20000));
        for (int w = 1; w <= 4; ++w) {
            auto fresh = TreeBoxModel::BuildIndex(w, m.NodeBuffer(), m.NodeCount(), 26, 0);
            auto used = m.PublishedIndex(w);
            ASSERT_TRUE(fresh && used);
            EXPECT_EQ(used->starts, fresh->starts);
            EXPECT_EQ(used->subtreeEnd, fresh->subtreeEnd);
            EXPECT_EQ(used->parent, fresh->parent);
            EXPECT_EQ(used->previous, fresh->previous);
            EXPECT_EQ(used->next, fresh->next);
        }
        m.UsePool = 0;
        m.RefreshIndexes();
        EXPECT_TRUE(testsupport::WaitUntil([&] { return m.IndexPool().LiveThreadCount() == 0; }));
    }
}

TEST(OffsetIndexes, MarkingStaleRestartsTheJob) {
    TreeBoxModel m;
    AddLevels(m, {0, 1, 0});
    m.BuildIndexesNow();
    m.MarkIndexStale(1);
    EXPECT_EQ(m.IsIndex1Current(), 0);
    EXPECT_EQ(m.IndexBuiltFor(1), -1);
    EXPECT_EQ(m.IsIndex3Current(), 1);
    m.RefreshIndexes();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return m.IsIndex1Current() == 1; }));
}

// Jobs hold the buffer only through their own copy, and the box waits for every one of
// them when it goes: none is left running to publish into it afterwards.
TEST(OffsetIndexes, TheBoxCanGoWhileJobsRun) {
    ASSERT_EQ(TreeBoxModel::LiveIndexJobs(), 0);
    // Several rounds: a box that stopped without waiting leaves a job behind in many.
    for (int round = 0; round < 8; ++round) {
        const int usePool = round % 2;
        SCOPED_TRACE(round);
        auto m = std::make_unique<TreeBoxModel>();
        m->UsePool = usePool;
        for (int i = 0; i < 50000; ++i)
            m->AddNode({.caption = QStringLiteral("n"), .level = i % 3});
        m->RefreshIndexes();
        NodeLocator l;
        m->InsertRecords(0, 0, QByteArray(), 0, l); // writes while the jobs read their copy
        m->RefreshIndexes();
        if (usePool) { // a worker has taken a job
            rg_VelmarXianChengChiLei& pool = m->IndexPool();
            const int queued = pool.PendingTaskCount();
            EXPECT_TRUE(testsupport::WaitUntil(
                [&] { return queued == 0 || pool.PendingTaskCount() < queued; }));
        }
        m.reset();
        EXPECT_EQ(TreeBoxModel::LiveIndexJobs(), 0);
    }
}

TEST(OffsetIndexes, ACopyBuildsItsOwnIndexes) {
    TreeBoxModel a;
    AddLevels(a, {0, 1, 2, 0});
    a.BuildIndexesNow();
    TreeBoxModel b;
    AddLevels(b, {0, 0});
    b.BuildIndexesNow();
    b.CopyModelFrom(a);
    EXPECT_EQ(b.NodeBuffer(), a.NodeBuffer());
    EXPECT_TRUE(NoneCurrent(b)); // b's old indexes describe its old nodes
    NodeLocator l;
    EXPECT_EQ(b.GetParentNode(2, l, nullptr, 0, nullptr), 1);
    b.RefreshIndexes();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return AllCurrent(b); }));
    l.Clear();
    EXPECT_EQ(b.GetParentNode(2, l, nullptr, 0, nullptr), 1);
    // Editing the copy leaves the source's indexes current.
    l.Clear();
    b.InsertNode(-1, {.caption = QStringLiteral("x")}, l, 1);
    EXPECT_TRUE(NoneCurrent(b));
    EXPECT_TRUE(AllCurrent(a));
}

} // namespace
