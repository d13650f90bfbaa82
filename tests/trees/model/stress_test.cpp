// Edits in a loop while the index jobs run: whatever counts as current must equal a fresh
// build of the buffer as it is, and lookups must answer as the scanning paths do. Run
// under the thread sanitizer by `make tsan`.
#include <gtest/gtest.h>

#include <random>

#include "model_fixture.h"
#include "support/wait_until.h"

using namespace treetest;

namespace {

void ExpectSameIndex(const TreeOffsetIndex& used, const TreeOffsetIndex& fresh) {
    EXPECT_EQ(used.nodeCount, fresh.nodeCount);
    EXPECT_EQ(used.starts, fresh.starts);
    EXPECT_EQ(used.subtreeEnd, fresh.subtreeEnd);
    EXPECT_EQ(used.parent, fresh.parent);
    EXPECT_EQ(used.family, fresh.family);
    EXPECT_EQ(used.kin, fresh.kin);
    EXPECT_EQ(used.previous, fresh.previous);
    EXPECT_EQ(used.next, fresh.next);
}

// Compares every index the model counts as current with a fresh build; returns how many.
int CheckCurrentIndexes(TreeBoxModel& m) {
    int compared = 0;
    for (int w = 1; w <= 4; ++w) {
        const int current = w == 1   ? m.IsIndex1Current()
                            : w == 2 ? m.IsIndex2Current()
                            : w == 3 ? m.IsIndex3Current()
                                     : m.IsIndex4Current();
        if (!current) continue;
        auto used = m.PublishedIndex(w);
        auto fresh = TreeBoxModel::BuildIndex(w, m.NodeBuffer(), m.NodeCount(), m.FixedPartLength(),
                                              m.Generation());
        if (!used || !fresh) {
            ADD_FAILURE() << "index " << w << " current without data";
            continue;
        }
        EXPECT_EQ(used->generation, m.Generation());
        ExpectSameIndex(*used, *fresh);
        ++compared;
    }
    return compared;
}

class IndexStress : public ::testing::TestWithParam<int> {};

TEST_P(IndexStress, CurrentIndexesAlwaysMatchAFreshBuild) {
    std::mt19937 rng(unsigned(GetParam()) + 11);
    auto rand = [&](int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); };
    TreeBoxModel m;    // indexes built in the background
    TreeBoxModel twin; // the same edits, scanning paths only
    m.UsePool = GetParam();
    for (TreeBoxModel* t : {&m, &twin})
        t->Redraw = 0; // jobs start only where this test refreshes, as a paint would
    twin.NoIndexing = 1;

    auto add = [&](int parent, const QString& caption) {
        for (TreeBoxModel* t : {&m, &twin}) {
            NodeLocator l;
            t->InsertNode(parent, {.caption = caption}, l, 1);
        }
    };
    for (int i = 0; i < 3000; ++i)
        add(i == 0 ? -1 : rand(m.NodeCount() + 1) - 1, QStringLiteral("n%1").arg(i));

    int compared = 0;
    for (int round = 0; round < 600; ++round) {
        const int n = m.NodeCount();
        const int node = rand(n);
        switch (rand(5)) {
        case 0:
            add(rand(n + 1) - 1, QStringLiteral("new"));
            break;
        case 1: {
            QByteArray batch;
            NodeLocator l0;
            const int level = m.GetNodeLevel(node, l0) + 1;
            for (int k = 0; k < 20; ++k)
                m.AppendRecord(batch, {.caption = QStringLiteral("b"), .level = level + (k % 2)});
            for (TreeBoxModel* t : {&m, &twin}) {
                NodeLocator l;
                t->InsertRecords(node, 2, batch, 20, l);
            }
            break;
        }
        case 2:
            if (n > 2000) {
                for (TreeBoxModel* t : {&m, &twin}) {
                    NodeLocator l;
                    t->InsertRecords(node, 0, QByteArray(), 0, l);
                }
            }
            break;
        case 3: {
            const QString caption(rand(8), QLatin1Char('x'));
            for (TreeBoxModel* t : {&m, &twin}) {
                NodeLocator l;
                t->SetNode(node, caption, 0, 0, 0, -2, -2, 0, 0, l, 1);
            }
            break;
        }
        default:
            break; // no edit: give the jobs a chance to finish
        }
        m.RefreshIndexes();
        compared += CheckCurrentIndexes(m);
        // Lookups answer as the scanning paths do, whichever path they take.
        const int probe = rand(m.NodeCount());
        NodeLocator a, b;
        ASSERT_EQ(m.GetParentNode(probe, a, nullptr, 0, nullptr),
                  twin.GetParentNode(probe, b, nullptr, 0, nullptr));
        ASSERT_EQ(m.GetNextSibling(probe, a, nullptr, 0, nullptr),
                  twin.GetNextSibling(probe, b, nullptr, 0, nullptr));
        NodeLocator ra, rb, oa, ob;
        ASSERT_EQ(m.GetSubtreeRange(probe, ra, oa, 0), twin.GetSubtreeRange(probe, rb, ob, 0));
        ASSERT_EQ(oa, ob);
        ASSERT_EQ(m.NodeBuffer(), twin.NodeBuffer());
        if (HasFailure()) return;
    }
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            return m.IsIndex1Current() && m.IsIndex2Current() && m.IsIndex3Current() &&
                   m.IsIndex4Current();
        },
        30000));
    EXPECT_EQ(CheckCurrentIndexes(m), 4);
    std::printf("compared %d current indexes during the edits\n", compared);
    // Edits and refreshes right before the box goes: its jobs are joined, not abandoned.
    NodeLocator l;
    m.InsertRecords(0, 1, QByteArray(), 0, l);
    m.RefreshIndexes();
}

INSTANTIATE_TEST_SUITE_P(OwnThreadsAndPool, IndexStress, ::testing::Values(0, 1));

} // namespace
