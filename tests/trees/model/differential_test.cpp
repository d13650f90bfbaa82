// Random trees under random edits: after every edit each query gives the same answer with
// the indexes current, with stale indexes present, and with the scanning paths alone, and
// all of them agree with a plain list of nodes.
#include <gtest/gtest.h>

#include <random>

#include "model_fixture.h"

using namespace treetest;

namespace {

struct RefNode {
    QString caption;
    // selectedIcon is -1 for nodes appended by Add, and otherwise the value chosen by an insert or
    // a batch; value, state and check start at 0 for every node that comes from a batch.
    int level, icon, selectedIcon, value;
    // In Visible, state 2 or 3 lets the walk enter a node's children, and toggles swap 0 with 2
    // and 1 with 3. Only check 1 counts as checked in CompareAll.
    int state, check;
};

// The obvious model: a vector of nodes in display order.
struct Reference {
    std::vector<RefNode> nodes;

    int Count() const { return int(nodes.size()); }
    // Scans forward while nodes are deeper than node i. With levels [0,1,2,1,0] and i = 0, the
    // scan stops at j = 4 and returns 3; a leaf returns i.
    int SubtreeEnd(int i) const { // last descendant, or i itself
        int j = i + 1;
        while (j < Count() && nodes[j].level > nodes[i].level)
            ++j;
        return j - 1;
    }
    // Returns the nearest earlier node with a smaller level. With levels [0,1,2,1], Parent(3)
    // skips indexes 2 and 1, which are not shallower, and returns 0; a level-0 node gets -1.
    int Parent(int i) const {
        for (int j = i - 1; j >= 0; --j)
            if (nodes[j].level < nodes[i].level) return j;
        return -1;
    }
    int Next(int i) const {
        // A next sibling can only start right after i's subtree, and only at i's level; a
        // shallower node there means i was the last child.
        const int j = SubtreeEnd(i) + 1;
        return j < Count() && nodes[j].level == nodes[i].level ? j : -1;
    }
    // A shallower node found first is the parent, so i has no earlier sibling. The first node at
    // i's level is the previous sibling, because any deeper nodes in between belong to that
    // sibling's subtree.
    int Previous(int i) const {
        for (int j = i - 1; j >= 0; --j) {
            if (nodes[j].level < nodes[i].level) return -1;
            if (nodes[j].level == nodes[i].level) return j;
        }
        return -1;
    }
    // Gives -1 for a top-level node rather than the node itself; otherwise it climbs parents until
    // it reaches a parent that has none, which is the level-0 ancestor.
    int Top(int i) const {
        int p = Parent(i);
        if (p < 0) return -1;
        while (Parent(p) >= 0)
            p = Parent(p);
        return p;
    }
    // The direct children are the nodes inside i's subtree that lie exactly one level deeper.
    std::vector<int> Children(int i) const {
        std::vector<int> c;
        for (int j = i + 1; j <= SubtreeEnd(i); ++j)
            if (nodes[j].level == nodes[i].level + 1) c.push_back(j);
        return c;
    }
    // Lists the rows as shown on screen. A node reached by the walk is always a row; the walk
    // enters its children only if its state is 2 or 3, and otherwise jumps past its whole subtree.
    // With levels [0,1,0] and node 0 in state 0, the rows are {0, 2}.
    std::vector<int> Visible() const {
        std::vector<int> rows;
        for (int i = 0; i < Count();) {
            rows.push_back(i);
            i = (nodes[i].state == 2 || nodes[i].state == 3) ? i + 1 : SubtreeEnd(i) + 1;
        }
        return rows;
    }
};

// Flat keeps every level at 0 or 1, Deep mostly goes one level deeper, and Bushy picks any level
// from 0 up to one below the previous node.
enum class Shape { Flat, Deep, Bushy };

// Runs three models through the same calls and mirrors each edit in a Reference. indexed_ gets
// fresh indexes before each check, scanned_ never builds any, and stale_ carries the indexes built
// at the previous check into the next edit.
class Differential {
public:
    // A fixed seed replays the same edits on every run, so the step named in a failure trace can
    // be reproduced.
    Differential(Shape shape, unsigned seed) : shape_(shape), rng_(seed) {
        indexed_.NoIndexing = 1; // indexes only from BuildIndexesNow
        scanned_.NoIndexing = 1;
        stale_.NoIndexing = 1;
        for (TreeBoxModel* m : all())
            m->CheckCycle = 3;
    }

    // Stops at the first fatal failure, because every later step would be compared with a
    // reference that has already diverged.
    void Run(int initialNodes, int edits) {
        for (int i = 0; i < initialNodes; ++i)
            Add();
        Check("initial");
        for (int e = 0; e < edits; ++e) {
            const std::string what = Edit();
            Check(what + " #" + std::to_string(e));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

private:
    // Every edit loops over this list, so the three models receive the same calls in the same
    // order.
    std::vector<RecordingModel*> all() { return {&indexed_, &scanned_, &stale_}; }

    // Returns 0 when n <= 0, so an empty tree still yields node 0. The branches that need a node
    // then return "none" before they touch the reference.
    int Rand(int n) { return n <= 0 ? 0 : int(rng_() % unsigned(n)); }

    QString Caption() {
        // Mostly plain, sometimes holding the marker's bytes at either alignment, and of
        // varied length so renames move records.
        static const QString pieces[] = {QStringLiteral("a"),      QStringLiteral("folder"),
                                         U(u"\u0201\u0403"),       U(u"\u0141\u0302\u6604"),
                                         QStringLiteral("文件夹"), QString()};
        QString c;
        // Builds 0 to 3 pieces, so the caption may be empty.
        const int parts = Rand(4);
        for (int i = 0; i < parts; ++i)
            c += pieces[Rand(6)];
        return c;
    }

    // A negative prev means there is no earlier node, so the first node is level 0. No shape ever
    // returns more than prev + 1, which keeps each node at most one level deeper than the node
    // before it; the reference's level scans rely on this.
    int NextLevel(int prev) {
        switch (shape_) {
        case Shape::Flat:
            // With prev 0, Rand(2) gives level 0 or 1; after that the bound stays at 2.
            return prev < 0 ? 0 : Rand(std::min(prev + 2, 2));
        case Shape::Deep:
            return prev < 0 ? 0 : (Rand(10) < 8 ? prev + 1 : Rand(prev + 1));
        case Shape::Bushy:
        default:
            return prev < 0 ? 0 : Rand(prev + 2);
        }
    }

    // Appending at the end means only the last node's level constrains the new one. The reference
    // records selected icon -1 and check 0, and the getters must report those values for appended
    // nodes.
    void Add() {
        const int prev = ref_.nodes.empty() ? -1 : ref_.nodes.back().level;
        const int level = NextLevel(prev);
        const QString c = Caption();
        const int icon = Rand(4), value = Rand(1000), state = Rand(4);
        for (TreeBoxModel* m : all())
            m->AddNode(c, icon, 9, value, state, 1, 5, 6, level);
        ref_.nodes.push_back({CleanCaption(c), level, icon, -1, value, state, 0});
    }

    // A batch whose levels start at `base` and keep the level rules.
    std::vector<RefNode> Batch(int base, int n) {
        std::vector<RefNode> b;
        // The first record is placed at exactly base. Later records are generated relative to base
        // and then clamped, so none rises above the batch root. For example, with Bushy and base
        // 2, prev - base is 0, Rand(2) gives 0 or 1, and the level becomes 2 or 3.
        int prev = base - 1;
        for (int i = 0; i < n; ++i) {
            int level = i == 0 ? base : base + NextLevel(prev - base);
            if (level < base) level = base;
            b.push_back({CleanCaption(Caption()), level, Rand(4), Rand(4), 0, 0, 0});
            prev = level;
        }
        return b;
    }

    std::string Edit() {
        // n is the size before the edit; every branch draws its node index from it.
        const int n = ref_.Count();
        const int node = Rand(n);
        switch (Rand(10)) {
        case 0:
            Add();
            return "add";
        case 1: { // insert a last child, or a top-level node
            // A parent of -1 means a top-level node appended at the end.
            const int parent = Rand(n + 1) - 1;
            const QString c = Caption();
            const int icon = Rand(4), sel = Rand(4), value = Rand(100);
            int want = 0;
            for (TreeBoxModel* m : all()) {
                NodeLocator l;
                // The last argument is drawn separately for each model, and the reference ignores
                // it, so every model must end in the same state whichever value it gets.
                want = m->InsertNode(parent, c, icon, sel, value, 7, 7, 7, 7, l, Rand(2));
            }
            if (parent < 0) {
                EXPECT_EQ(want, n);
                ref_.nodes.push_back({CleanCaption(c), 0, icon, sel, value, 0, 0});
            } else {
                // The new last child goes directly after the parent's current subtree.
                const int at = ref_.SubtreeEnd(parent) + 1;
                EXPECT_EQ(want, at);
                ref_.nodes.insert(
                    ref_.nodes.begin() + at,
                    {CleanCaption(c), ref_.nodes[parent].level + 1, icon, sel, value, 0, 0});
            }
            return "insert";
        }
        case 2:
        case 3: { // batch in any mode, sometimes empty (removal)
            if (n == 0) return "none";
            const int mode = Rand(3);
            // A count of 0 comes up one time in four and turns the batch into a pure removal.
            const int count = Rand(4) == 0 ? 0 : 1 + Rand(5);
            // Mode 0 replaces the node itself, so the records start at its level; modes 1 and 2
            // replace its descendants, so the records start one level deeper.
            const int base = ref_.nodes[node].level + (mode == 0 ? 0 : 1);
            std::vector<RefNode> b = Batch(base, count);
            QByteArray bytes;
            // The records are encoded once and the same bytes go to all three models. The
            // reference copies keep the cleaned captions and the batch's icons.
            for (const RefNode& r : b)
                indexed_.AppendRecord(bytes, r.caption, r.icon, r.selectedIcon, 0, 0, 0, 0, 0,
                                      r.level);
            int got = 0;
            for (TreeBoxModel* m : all()) {
                NodeLocator l;
                got = m->InsertRecords(node, mode, bytes, count, l);
            }
            // With levels [0,1,1,0] and node 0, mode 1 gives from = 1, to = 2 and replaced = 2,
            // while mode 0 gives replaced = 3. A leaf in mode 1 or 2 gives 0.
            const int from = mode == 0 ? node : node + 1;
            const int to = ref_.SubtreeEnd(node); // inclusive
            const int replaced = to - from + 1;
            EXPECT_EQ(got, replaced);
            if (replaced > 0) {
                // Outside mode 2, the first new record takes the state of the node: it is the
                // replacement root in mode 0 and the first child in mode 1.
                if (!b.empty() && mode != 2) b[0].state = ref_.nodes[node].state;
                ref_.nodes.erase(ref_.nodes.begin() + from, ref_.nodes.begin() + to + 1);
            }
            // A leaf in mode 1 or 2 with count > 0 gains children at node + 1 even though nothing
            // was removed.
            if (replaced > 0 || count > 0)
                ref_.nodes.insert(ref_.nodes.begin() + from, b.begin(), b.end());
            return "batch mode " + std::to_string(mode) + " of " + std::to_string(count);
        }
        case 4:
        case 5: { // expand or collapse
            // toggle is chosen one time in three; when it is set, expand is ignored.
            const int expand = Rand(2), toggle = Rand(3) == 0;
            for (TreeBoxModel* m : all()) {
                NodeLocator l;
                m->SetExpanded(node, expand, toggle, l);
            }
            if (n == 0) return "expand none";
            int& s = ref_.nodes[node].state;
            // bold is read before the change, so an explicit expand gives 2 or 3 and a collapse
            // gives 0 or 1, each keeping the 1/3 versus 0/2 side. Toggles swap 0 with 2 and 1 with
            // 3.
            const bool bold = s == 1 || s == 3;
            if (toggle)
                s = s == 0 ? 2 : s == 2 ? 0 : s == 1 ? 3 : s == 3 ? 1 : s;
            else
                s = expand ? (bold ? 3 : 2) : (bold ? 1 : 0);
            return "expand";
        }
        case 6: { // delete
            if (n == 0) return "none";
            for (TreeBoxModel* m : all()) {
                NodeLocator l;
                // A mode 0 batch with no records deletes the node together with its whole subtree.
                m->InsertRecords(node, 0, QByteArray(), 0, l);
            }
            ref_.nodes.erase(ref_.nodes.begin() + node,
                             ref_.nodes.begin() + ref_.SubtreeEnd(node) + 1);
            return "delete";
        }
        case 7:
        case 8: { // rename, with a state or check change on the way
            if (n == 0) return "none";
            const QString c = Caption();
            const int state = Rand(3) - 2; // -2 toggle, -1 keep, 0
            const int check = Rand(3) - 2; // -2 cycle, -1 keep, 0
            for (TreeBoxModel* m : all()) {
                NodeLocator l;
                m->SetNode(node, c, 0, 0, 0, state, check, 0, 0, l, Rand(2));
            }
            RefNode& r = ref_.nodes[node];
            r.caption = CleanCaption(c);
            if (state == -2)
                r.state = r.state == 0   ? 2
                          : r.state == 2 ? 0
                          : r.state == 1 ? 3
                          : r.state == 3 ? 1
                                         : r.state;
            else if (state == 0)
                r.state = 0;
            // The check cycle runs 0 to 1 to 2 and back to 0, while 3 stays at 3.
            if (check == -2)
                r.check = r.check == 3 ? 3 : (r.check + 1 > 2 ? 0 : r.check + 1);
            else if (check == 0)
                r.check = 0;
            return "rename";
        }
        default: { // check marks and selection
            if (n == 0) return "none";
            for (TreeBoxModel* m : all()) {
                NodeLocator l;
                m->SetCheckState(node, 1, 0, l, 1);
                // Selection has no counterpart in the reference, so changing SelectedNode must
                // leave every compared query unchanged.
                m->SelectedNode = node;
            }
            ref_.nodes[node].check = 1;
            return "check";
        }
        }
    }

    void Check(const std::string& step) {
        // Row tables are brought up to date on every model before anything is compared.
        SCOPED_TRACE(step);
        // The stale model keeps indexes of the tree before this edit; they must not count.
        for (TreeBoxModel* m : all())
            m->EnsureRowTable();
        // Indexes built before a structural edit must not count as current after it.
        const bool staleCurrent = stale_.IsIndex1Current() && stale_.IsIndex4Current();
        // If the generation has moved since stale_ last built its indexes, all four must report
        // stale. Otherwise the old indexes may still count, and staleCurrent makes CompareAll
        // expect the indexed path.
        if (stale_.Generation() != staleBuiltAt_) {
            ASSERT_FALSE(stale_.IsIndex1Current() || stale_.IsIndex2Current() ||
                         stale_.IsIndex3Current() || stale_.IsIndex4Current());
        }
        CompareAll("stale indexes", stale_, staleCurrent);
        indexed_.BuildIndexesNow();
        // The booleans add up as ints: an empty tree builds no current index, and a non-empty one
        // builds all four.
        ASSERT_EQ(indexed_.IsIndex1Current() + indexed_.IsIndex2Current() +
                      indexed_.IsIndex3Current() + indexed_.IsIndex4Current(),
                  ref_.Count() > 0 ? 4 : 0);
        CompareAll("indexed", indexed_, 1);
        CompareAll("scanned", scanned_, 0);
        stale_.BuildIndexesNow(); // current now; stale again after the next edit
        // Records the generation so the next Check can tell whether an edit outdated these
        // indexes.
        staleBuiltAt_ = stale_.Generation();
    }

    // Every query of one model against the reference; `indexed` says which path answers.
    void CompareAll(const char* what, RecordingModel& m, bool indexed) {
        // Besides comparing with the reference, the model's buffer must match scanned_ byte for
        // byte and hold one marker per node.
        SCOPED_TRACE(what);
        const Reference& r = ref_;
        ASSERT_EQ(m.NodeCount(), r.Count());
        ASSERT_EQ(m.NodeBuffer(), scanned_.NodeBuffer());
        ASSERT_EQ(CountMarkers(m.NodeBuffer()), r.Count());
        // A model expected to answer by scanning must not report index 1 as current on a non-empty
        // tree.
        if (!indexed && r.Count() > 0) {
            ASSERT_EQ(m.IsIndex1Current(), 0);
        }
        const int F = m.FixedPartLength();

        // Rows: patched on expansion and collapse, rebuilt otherwise.
        const std::vector<int> rows = r.Visible();
        ASSERT_EQ(m.VisibleRowCount(), int(rows.size()));
        for (size_t k = 0; k < rows.size(); ++k) {
            // Rows are numbered from 1, so row k + 1 shows rows[k].
            ASSERT_EQ(m.NodeAtRow(int(k) + 1), rows[k]);
            ASSERT_EQ(m.RowOfNode(rows[k]), int(k) + 1);
        }

        QList<int> checked, offsets;
        QStringList captions;
        m.CollectCheckedNodes(checked, &captions, nullptr, &offsets);
        QList<int> wantChecked;
        for (int i = 0; i < r.Count(); ++i)
            if (r.nodes[i].check == 1) wantChecked.append(i);
        EXPECT_EQ(checked, wantChecked);
        // Looks for the first top-level node with icon 2, or -1 if there is none.
        int favourites = -1;
        for (int i = 0; i < r.Count() && favourites < 0; ++i)
            if (r.nodes[i].level == 0 && r.nodes[i].icon == 2) favourites = i;
        EXPECT_EQ(m.FindFavouritesGroup(), favourites);

        // Every node of a small tree, a sample of a larger one.
        std::vector<int> sample;
        if (r.Count() <= 60) {
            for (int i = 0; i < r.Count(); ++i)
                sample.push_back(i);
        } else {
            // The sample is seeded from the node count, so all three models see the same sample at
            // a given step. The first and last nodes are always included, and a node may appear
            // more than once.
            std::mt19937 pick(unsigned(r.Count()));
            for (int k = 0; k < 40; ++k)
                sample.push_back(int(pick() % unsigned(r.Count())));
            sample.push_back(0);
            sample.push_back(r.Count() - 1);
        }
        for (int i : sample) {
            SCOPED_TRACE(i);
            const RefNode& n = r.nodes[size_t(i)];
            NodeLocator l, s;
            ASSERT_EQ(m.LocateNode(i, l, 0), 1);
            ASSERT_EQ(scanned_.LocateNode(i, s, 0), 1);
            // The locator contents must not depend on which path filled them.
            ASSERT_EQ(l, s);
            if (i + 1 < r.Count()) { // walking on from a filled locator
                NodeLocator w = l, fresh;
                ASSERT_EQ(m.LocateNode(i + 1, w, i), 1);
                scanned_.LocateNode(i + 1, fresh, 0);
                EXPECT_EQ(w, fresh);
            }
            EXPECT_EQ(m.GetNodeText(i, l), n.caption);
            EXPECT_EQ(m.GetNodeLevel(i, l), n.level);
            EXPECT_EQ(m.GetNodeType(i, l), n.icon);
            EXPECT_EQ(m.GetNodeSelectedIcon(i, l), n.selectedIcon);
            EXPECT_EQ(m.GetNodeValue(i, l), n.value);
            EXPECT_EQ(m.GetNodeState(i, l), n.state);
            EXPECT_EQ(m.GetNodeCheck(i, l), n.check);
            EXPECT_EQ(m.GetNodeTextColour(i, l), -1);

            const int end = r.SubtreeEnd(i);
            for (int include : {0, 1}) {
                // The locators are copied, so l and s stay as they were for the later queries.
                NodeLocator out, sout, ll = l, sl = s;
                // The count is the number of descendants plus include; a node with 2 descendants
                // returns 2 or 3.
                EXPECT_EQ(m.GetSubtreeRange(i, ll, out, include), end - i + include);
                scanned_.GetSubtreeRange(i, sl, sout, include);
                EXPECT_EQ(out, sout);
                if (include) {
                    EXPECT_EQ(m.CountNodesInRange(out), end - i + 1);
                }
            }
            EXPECT_EQ(m.HasChildren(i, l),
                      int(i + 1 < r.Count() && r.nodes[size_t(i) + 1].level == n.level + 1));

            NodeLocator pout, spout, sl = s;
            // Both markers start at -5, so the comparison catches a case where one path writes the
            // marker and the other does not.
            int32_t marker = -5, smarker = -5;
            EXPECT_EQ(m.GetParentNode(i, l, &pout, 0, &marker), r.Parent(i));
            scanned_.GetParentNode(i, sl, &spout, 0, &smarker);
            EXPECT_EQ(pout, spout);
            EXPECT_EQ(marker, smarker);
            EXPECT_EQ(m.FindParentMarker(i, l), smarker);
            EXPECT_EQ(m.GetTopAncestor(i, l), r.Top(i));
            if (r.Parent(i) >= 0) {
                // Ties the marker to the parent locator: with F = 10 and last = 50, the marker
                // must be 37.
                EXPECT_EQ(smarker, pout.last - F - 4 + 1);
            }

            NodeLocator prev, sprev, next, snext;
            int32_t how = 0, show = 0;
            EXPECT_EQ(m.GetPreviousSibling(i, l, &prev, 0, &how), r.Previous(i));
            scanned_.GetPreviousSibling(i, sl, &sprev, 0, &show);
            if (r.Previous(i) >= 0) {
                EXPECT_EQ(prev, sprev);
                // The indexed path must report -2 in `how`; a scanning model must report what
                // scanned_ reports. This is compared only when a sibling exists.
                EXPECT_EQ(how, indexed ? -2 : show);
            }
            EXPECT_EQ(m.GetNextSibling(i, l, &next, 0, &how), r.Next(i));
            scanned_.GetNextSibling(i, sl, &snext, 0, &show);
            if (r.Next(i) >= 0) {
                EXPECT_EQ(next, snext);
                EXPECT_EQ(how, indexed ? -2 : show);
            }

            // The combined query must match the separate parent and next-sibling lookups.
            EXPECT_EQ(m.ParentAndNextSibling(i), (TreeNodeKin{r.Parent(i), r.Next(i)}));

            QList<int> children;
            m.CollectChildren(-1, &children, nullptr, i);
            const std::vector<int> want = r.Children(i);
            // The children must come back in display order, as the reference lists them.
            EXPECT_EQ(std::vector<int>(children.begin(), children.end()), want);
        }
    }

    Shape shape_;
    std::mt19937 rng_;
    Reference ref_;
    RecordingModel indexed_, scanned_, stale_;
    // Generation of stale_ at its last BuildIndexesNow; it stays 0 until the first Check.
    uint64_t staleBuiltAt_ = 0;
};

struct DiffCase {
    Shape shape;
    unsigned seed;
    // Initial node count; 0 starts from an empty tree, so the early edits exercise the empty-tree
    // branches.
    int nodes;
};

class DifferentialTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DifferentialTest, EveryQueryAgreesAfterEveryEdit) {
    const DiffCase c = GetParam();
    Differential d(c.shape, c.seed);
    // Each case applies 150 random edits after the initial nodes.
    d.Run(c.nodes, 150);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DifferentialTest,
    ::testing::Values(DiffCase{Shape::Flat, 1, 40}, DiffCase{Shape::Flat, 2, 120},
                      DiffCase{Shape::Deep, 3, 40}, DiffCase{Shape::Deep, 4, 120},
                      DiffCase{Shape::Bushy, 5, 40}, DiffCase{Shape::Bushy, 6, 120},
                      DiffCase{Shape::Bushy, 7, 0}));

} // namespace
