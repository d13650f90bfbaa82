// The tree box's data side against what a Qt developer would use instead: a
// QStandardItemModel shown in a QTreeView (offscreen), on the same trees, in one run.
//   build:  10^5 nodes added and laid out for showing
//   expand: a node of 10^5 children opened
//   lookup: a node's parent and next sibling at random nodes, indexes current, in a tree
//           of 10^6 nodes; against a plain random read of a table of 10^6 16-byte records
//           (the memory floor), measured in alternating batches; and in 10^3 nodes
//   paint:  one page of the tree box painted at 200 scroll positions in a tree of 10^6
//           nodes, against the tree view, and against itself in 10^3 nodes
// Each comparison is one entry of kRatios below; more benchmarks add their own entry.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/plain_output.h"
#include "framework/gui/gui_app.h"
#include "trees/tree_box.h"
#include "trees/tree_model.h"

namespace {

// ---- Shared trees ----------------------------------------------------------------------

// A regular tree in display order: `fanout[d]` children under every node of depth d - 1
// (fanout[0] top-level nodes). Captions are made once, outside every timing.
struct TreeShape {
    std::vector<int> levels;
    std::vector<QString> captions;
};

const TreeShape& Shape(const std::vector<int>& fanout) {
    static std::map<std::vector<int>, TreeShape> cache;
    auto it = cache.find(fanout);
    if (it != cache.end()) return it->second;
    TreeShape& s = cache[fanout];
    std::vector<int> path;
    auto grow = [&](auto&& self, int depth) -> void {
        if (depth == int(fanout.size())) return;
        for (int i = 0; i < fanout[size_t(depth)]; ++i) {
            s.levels.push_back(depth);
            s.captions.push_back(QStringLiteral("folder %1").arg(s.levels.size()));
            self(self, depth + 1);
        }
    };
    grow(grow, 0);
    return s;
}

// 316 x 316 = 99 856 leaves under 316 folders: about 10^5 nodes.
const std::vector<int> kTree1e5 = {316, 316};
// 100 x 100 x 100 and 10 x 10 x 10.
const std::vector<int> kTree1e6 = {100, 100, 100};
const std::vector<int> kTree1e3 = {10, 10, 10};

void FillOurs(TreeBoxModel& m, const TreeShape& s) {
    for (size_t i = 0; i < s.levels.size(); ++i)
        m.AddNode(s.captions[i], 0, -1, 0, 0, 0, -1, -1, s.levels[i]);
}

// The same tree as items; built apart from any view, as one would for many rows.
std::unique_ptr<QStandardItemModel> FillQt(const TreeShape& s) {
    auto model = std::make_unique<QStandardItemModel>();
    std::vector<QStandardItem*> open = {model->invisibleRootItem()};
    for (size_t i = 0; i < s.levels.size(); ++i) {
        const size_t level = size_t(s.levels[i]);
        auto* item = new QStandardItem(s.captions[i]);
        open.resize(level + 1);
        open[level]->appendRow(item);
        open.push_back(item);
    }
    return model;
}

QTreeView& View() {
    static QTreeView* view = [] {
        auto* v = new QTreeView;
        v->resize(500, 350);
        v->setUniformRowHeights(true); // the fast path a Qt developer takes for big trees
        v->show();
        return v;
    }();
    return *view;
}

// Cheap random node numbers: the draw must not cost more than the lookup, so the range is
// taken by a multiply and a shift, not a division.
struct XorShift {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t operator()(uint32_t n) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(((s >> 32) * n) >> 32);
    }
};

// ---- Build -------------------------------------------------------------------------------

void BM_BuildOurs(benchmark::State& state) {
    const TreeShape& s = Shape(kTree1e5);
    for (auto _ : state) {
        TreeBoxModel m;
        m.Redraw = 0; // a whole tree is added with repaints off, then shown once
        m.NoIndexing = 1;
        FillOurs(m, s);
        m.Redraw = 1;
        m.EnsureRowTable();
        benchmark::DoNotOptimize(m.VisibleRowCount());
        state.PauseTiming(); // freeing is not building
        m.ClearNodes();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(s.levels.size());
}

void BM_BuildQt(benchmark::State& state) {
    const TreeShape& s = Shape(kTree1e5);
    QTreeView& view = View();
    for (auto _ : state) {
        std::unique_ptr<QStandardItemModel> model = FillQt(s);
        view.setModel(model.get());
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.indexAt(QPoint(5, 5)).row());
        state.PauseTiming();
        view.setModel(nullptr);
        model.reset();
        state.ResumeTiming();
    }
}

// ---- Expand ----------------------------------------------------------------------------

void BM_ExpandOurs(benchmark::State& state) {
    const TreeShape& s = Shape({1, 100000});
    TreeBoxModel m;
    m.Redraw = 0; // the page paint after it is the view's, measured with painting
    m.NoIndexing = 1;
    FillOurs(m, s);
    m.EnsureRowTable();
    for (auto _ : state) {
        NodeLocator l;
        m.SetExpanded(0, 1, 0, l);
        benchmark::DoNotOptimize(m.NodeAtRow(m.VisibleRowCount()));
        state.PauseTiming();
        NodeLocator c;
        m.SetExpanded(0, 0, 0, c);
        state.ResumeTiming();
    }
    if (m.VisibleRowCount() != 1) state.SkipWithError("collapse did not undo the rows");
}

void BM_ExpandQt(benchmark::State& state) {
    const TreeShape& s = Shape({1, 100000});
    std::unique_ptr<QStandardItemModel> model = FillQt(s);
    QTreeView& view = View();
    view.setModel(model.get());
    view.doItemsLayout();
    const QModelIndex top = model->index(0, 0);
    const QModelIndex last = model->index(99999, 0, top);
    for (auto _ : state) {
        view.expand(top);
        benchmark::DoNotOptimize(view.visualRect(last).top()); // lays the rows out
        state.PauseTiming();
        view.collapse(top);
        benchmark::DoNotOptimize(view.visualRect(top).top());
        state.ResumeTiming();
    }
    view.setModel(nullptr);
}

// ---- Lookup ----------------------------------------------------------------------------

TreeBoxModel& IndexedTree(const std::vector<int>& fanout) {
    static std::map<std::vector<int>, std::unique_ptr<TreeBoxModel>> trees;
    auto& m = trees[fanout];
    if (!m) {
        m = std::make_unique<TreeBoxModel>();
        m->Redraw = 0;
        m->NoIndexing = 1;
        FillOurs(*m, Shape(fanout));
        m->BuildIndexesNow();
    }
    return *m;
}

// Parent and next sibling of one random node, in one question.
int LookupStep(TreeBoxModel& m, XorShift& rnd, uint32_t n) {
    const TreeNodeKin k = m.ParentAndNextSibling(int(rnd(n)));
    return k.parent + k.next;
}

void LookupOurs(benchmark::State& state, const std::vector<int>& fanout) {
    TreeBoxModel& m = IndexedTree(fanout);
    if (!m.IsIndex3Current()) {
        state.SkipWithError("indexes not current");
        return;
    }
    const uint32_t n = uint32_t(m.NodeCount());
    XorShift rnd;
    for (auto _ : state)
        benchmark::DoNotOptimize(LookupStep(m, rnd, n));
}

void BM_LookupOurs1e6(benchmark::State& state) {
    LookupOurs(state, kTree1e6);
}
void BM_LookupOurs1e3(benchmark::State& state) {
    LookupOurs(state, kTree1e3);
}

// The floor: a random read of one record in a table as large as the tree, the least any
// per-node answer costs once the table is out of the caches.
struct FloorRecord {
    int32_t a, b, c, d;
};
static_assert(sizeof(FloorRecord) == 16);

int FloorStep(const std::vector<FloorRecord>& table, XorShift& rnd, uint32_t n) {
    const FloorRecord& r = table[rnd(n)];
    return r.a + r.d;
}

double ThreadCpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Per-lookup CPU times of the model and of the floor, one figure per batch; the batches
// alternate, so a change in the machine's load meets both sides alike.
struct FloorFigures {
    std::vector<double> model, floor;
};
FloorFigures g_floor;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_LookupAgainstFloor1e6(benchmark::State& state) {
    TreeBoxModel& m = IndexedTree(kTree1e6);
    if (!m.IsIndex3Current()) {
        state.SkipWithError("indexes not current");
        return;
    }
    const uint32_t n = uint32_t(m.NodeCount());
    std::vector<FloorRecord> table(n);
    for (uint32_t i = 0; i < n; ++i)
        table[i] = {int32_t(i), int32_t(i) - 1, 0, int32_t(i) + 1};
    constexpr int kBatch = 1 << 14;
    std::vector<double> model, floor;
    // The same random nodes on both sides, a fresh stretch of them in every batch, so
    // neither finds the last batch's records still in the caches.
    XorShift a, b;
    for (auto _ : state) {
        int sink = 0;
        double t0 = ThreadCpuNs();
        for (int i = 0; i < kBatch; ++i)
            sink += LookupStep(m, a, n);
        double t1 = ThreadCpuNs();
        for (int i = 0; i < kBatch; ++i)
            sink += FloorStep(table, b, n);
        double t2 = ThreadCpuNs();
        benchmark::DoNotOptimize(sink);
        model.push_back((t1 - t0) / kBatch);
        floor.push_back((t2 - t1) / kBatch);
    }
    state.counters["model_ns"] = Median(model);
    state.counters["floor_ns"] = Median(floor);
    g_floor.model.insert(g_floor.model.end(), model.begin(), model.end());
    g_floor.floor.insert(g_floor.floor.end(), floor.begin(), floor.end());
}

void BM_LookupQt1e6(benchmark::State& state) {
    const TreeShape& s = Shape(kTree1e6);
    std::unique_ptr<QStandardItemModel> model = FillQt(s);
    // Every node's handle, in display order, as our node numbers are.
    std::vector<QModelIndex> handles;
    handles.reserve(s.levels.size());
    auto collect = [&](auto&& self, const QModelIndex& parent) -> void {
        const int rows = model->rowCount(parent);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            handles.push_back(i);
            self(self, i);
        }
    };
    collect(collect, QModelIndex());
    const uint32_t n = uint32_t(handles.size());
    XorShift rnd;
    for (auto _ : state) {
        const QModelIndex& i = handles[rnd(n)];
        const QModelIndex parent = i.parent();
        const QModelIndex next = i.siblingAtRow(i.row() + 1);
        benchmark::DoNotOptimize(parent.row() + next.row());
    }
}

// ---- Paint -----------------------------------------------------------------------------
// One page painted at 200 scroll positions spread over a tree whose nodes are all
// expanded, in a tree box and in a tree view of the same size and font (offscreen).

constexpr int kPaintPositions = 200;
constexpr int kPaintWidth = 400, kPaintHeight = 600;

void WaitExposed(QWidget* w) {
    for (int i = 0; i < 1000 && !(w->windowHandle() && w->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

// Scroll positions from the first to the last.
int PaintPosition(int i, int maximum) {
    return 1 + int(int64_t(maximum - 1) * i / (kPaintPositions - 1));
}

struct PaintedTree {
    QWidget window;
    rg_VelmarShuXingKuang box;
};

PaintedTree& ShownTree(const std::vector<int>& fanout) {
    // Kept to the end of the run, like the view above: widgets outlive no application.
    static auto* trees = new std::map<std::vector<int>, std::unique_ptr<PaintedTree>>;
    auto& t = (*trees)[fanout];
    if (!t) {
        t = std::make_unique<PaintedTree>();
        const TreeShape& s = Shape(fanout);
        t->window.resize(kPaintWidth + 20, kPaintHeight + 20);
        t->box.CreateInWidget(&t->window, QRect(0, 0, kPaintWidth, kPaintHeight), 0);
        t->box.Redraw = 0;
        for (size_t i = 0; i < s.levels.size(); ++i)
            t->box.AddNode(s.captions[i], -1, -1, 0, 2, 0, -1, -1, s.levels[i]);
        t->box.BuildIndexesNow();
        t->box.Redraw = 1;
        t->window.show();
        WaitExposed(&t->window);
        t->box.LayoutAndPaint(0);
    }
    return *t;
}

void PaintOurs(benchmark::State& state, const std::vector<int>& fanout) {
    PaintedTree& t = ShownTree(fanout);
    if (!(t.box.IsIndex1Current() && t.box.IsIndex3Current() && t.box.IsIndex4Current())) {
        state.SkipWithError("indexes not current");
        return;
    }
    const int maximum = t.box.VerticalBar.f.Maximum;
    for (auto _ : state)
        for (int i = 0; i < kPaintPositions; ++i)
            t.box.LayoutAndPaint(t.box.NodeAtRow(PaintPosition(i, maximum)));
    state.counters["rows"] = double(t.box.PageRowNodes.size());
}

void BM_PaintOurs1e6(benchmark::State& state) {
    PaintOurs(state, kTree1e6);
}
void BM_PaintOurs1e3(benchmark::State& state) {
    PaintOurs(state, kTree1e3);
}

void BM_PaintQt1e6(benchmark::State& state) {
    std::unique_ptr<QStandardItemModel> model = FillQt(Shape(kTree1e6));
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setHeaderHidden(true);
    view.setFont(FontFromDescription(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0")));
    view.setModel(model.get());
    view.resize(kPaintWidth, kPaintHeight);
    view.expandAll();
    view.show();
    WaitExposed(&view);
    QScrollBar* bar = view.verticalScrollBar();
    const int maximum = bar->maximum() + 1;
    // The page is painted into an image, as ours is.
    QImage page(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        for (int i = 0; i < kPaintPositions; ++i) {
            bar->setValue(PaintPosition(i, maximum) - 1);
            view.viewport()->render(&page);
        }
    state.counters["rows"] =
        double(view.viewport()->height() / std::max(1, view.sizeHintForRow(0)));
    view.setModel(nullptr);
}

// The machine is shared: the median of several repetitions steadies the ratios.
double Fastest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
#define TREE_BENCH(fn, unit)                                                                       \
    BENCHMARK(fn)                                                                                  \
        ->Unit(unit)                                                                               \
        ->Repetitions(7)                                                                           \
        ->ComputeStatistics("min", Fastest)                                                        \
        ->ReportAggregatesOnly(true)

TREE_BENCH(BM_BuildOurs, benchmark::kMillisecond);
TREE_BENCH(BM_BuildQt, benchmark::kMillisecond);
TREE_BENCH(BM_ExpandOurs, benchmark::kMillisecond);
TREE_BENCH(BM_ExpandQt, benchmark::kMillisecond);
TREE_BENCH(BM_LookupOurs1e6, benchmark::kNanosecond);
TREE_BENCH(BM_LookupOurs1e3, benchmark::kNanosecond);
TREE_BENCH(BM_LookupQt1e6, benchmark::kNanosecond);
TREE_BENCH(BM_LookupAgainstFloor1e6, benchmark::kMicrosecond);
TREE_BENCH(BM_PaintOurs1e6, benchmark::kMillisecond);
TREE_BENCH(BM_PaintQt1e6, benchmark::kMillisecond);
TREE_BENCH(BM_PaintOurs1e3, benchmark::kMillisecond);

// One line per comparison: `ratio <name>: <numerator median / denominator median>`.
struct Ratio {
    const char* name;
    const char* numerator;
    const char* denominator;
};
const Ratio kRatios[] = {
    {"build_1e5_over_qt", "BM_BuildOurs", "BM_BuildQt"},
    {"expand_1e5_over_qt", "BM_ExpandOurs", "BM_ExpandQt"},
    {"lookup_1e6_over_qt", "BM_LookupOurs1e6", "BM_LookupQt1e6"},
    {"paint_page_1e6_over_qt", "BM_PaintOurs1e6", "BM_PaintQt1e6"},
    {"paint_1e6_over_1e3", "BM_PaintOurs1e6", "BM_PaintOurs1e3"},
};

// Keeps each benchmark's median and minimum CPU time per iteration for the ratio lines. CPU
// time, because the machine is shared: time spent preempted is no one's cost. Every
// benchmark here runs on one thread.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate) continue;
            if (r.aggregate_name == "median")
                median[r.run_name.function_name] = r.GetAdjustedCPUTime();
            if (r.aggregate_name == "min")
                minimum[r.run_name.function_name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> median, minimum;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializePlain(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& med = reporter.median;
    auto& min = reporter.minimum;
    for (const Ratio& r : kRatios) {
        if (!med.count(r.numerator) || !med.count(r.denominator)) continue;
        std::printf("ratio %s: %.3f\n", r.name, med[r.numerator] / med[r.denominator]);
        if (min[r.denominator] > 0)
            std::printf("  %s of the fastest runs: %.3f\n", r.name,
                        min[r.numerator] / min[r.denominator]);
    }
    if (!g_floor.model.empty() && Median(g_floor.floor) > 0)
        std::printf("ratio lookup_1e6_over_floor: %.3f\n",
                    Median(g_floor.model) / Median(g_floor.floor));
    // How much the size of the tree costs: mostly memory levels, not code.
    if (med.count("BM_LookupOurs1e6") && med.count("BM_LookupOurs1e3"))
        std::printf("diagnostic lookup_1e6_over_1e3: %.3f\n",
                    med["BM_LookupOurs1e6"] / med["BM_LookupOurs1e3"]);
    benchmark::Shutdown();
    return 0;
}
