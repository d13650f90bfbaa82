// Loading a folder of 20,000 subfolders into the directory tree, against a plain QDir
// listing that reads the same names and the same "has a subfolder" fact.
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/plain_output.h"
#include "bench/ratio_reporter.h"
#include "trees/dir_services.h"
#include "trees/dir_tree_core.h"

namespace {

// The listing benchmark expects exactly this many names each pass, and the tree benchmark at least
// this many nodes.
constexpr int kFolders = 20000;

// 20,000 subfolders; every tenth holds one of its own, every seventh a file.
const QString& BigFolder() {
    // Static, so the folders are built once per process and the temporary directory is removed
    // when the process exits.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarnwick-bench-XXXXXX"));
    static const QString path = [] {
        // The trailing slash lets the listing benchmark form a subfolder path as folder + name.
        const QString base = dir.path() + QStringLiteral("/big/");
        QDir().mkpath(base);
        for (int i = 0; i < kFolders; ++i) {
            const QString name = base + QStringLiteral("folder %1").arg(i);
            QDir().mkdir(name);
            // Of the 20,000 folders, 2,000 (i = 0, 10, …) get a subfolder, and 2,858 (i = 0, 7, …,
            // 19999) get an empty file; the file doesn't count as a subfolder.
            if (i % 10 == 0) QDir().mkdir(name + QStringLiteral("/sub"));
            if (i % 7 == 0) {
                QFile f(name + QStringLiteral("/file.txt"));
                f.open(QIODevice::WriteOnly);
            }
        }
        return base;
    }();
    return path;
}

// Both known folders resolve to the big folder, and there are no mounts or system folders, so the
// tree sees only the generated folders.
class BigRoots : public DirTreeRoots {
public:
    QString DesktopFolder() const override { return BigFolder(); }
    QString DocumentsFolder() const override { return BigFolder(); }
    QList<DirMount> Mounts() const override { return {}; }
    QStringList SystemFolders() const override { return {}; }
};

class BenchTree : public DirTreeCore {
public:
    BenchTree() {
        model.SetCompactRecords(1);
        // The only node added, at index 0, is the one LoadChildren(0) fills.
        model.AddNode(QStringLiteral("桌面"), dirkind::Desktop, -1, 0, 0, 0, -1, -1, 0);
    }
    TreeBoxModel& Tree() override { return model; }
    TreeBoxModel model;
};

void BM_LoadChildren20k(benchmark::State& state) {
    BigFolder();
    // The roots swapped in here are restored at the end, so later code sees the previous roots.
    auto previous = SetDirRoots(std::make_unique<BigRoots>());
    BenchTree tree;
    for (auto _ : state) {
        tree.LoadChildren(0);
        benchmark::DoNotOptimize(tree.model.NodeCount());
    }
    if (tree.model.NodeCount() < kFolders) state.SkipWithError("folders missing from the tree");
    SetDirRoots(std::move(previous));
}

void BM_QDirListing20k(benchmark::State& state) {
    const QString folder = BigFolder();
    for (auto _ : state) {
        const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                         QDir::Name | QDir::IgnoreCase);
        QList<QPair<QString, bool>> listed;
        listed.reserve(names.size());
        for (const QString& name : names) {
            // Only directories are iterated, so hasNext() is the same "has a subfolder" fact the
            // tree records.
            QDirIterator it(folder + name, QDir::Dirs | QDir::NoDotAndDotDot);
            listed.append({name, it.hasNext()});
        }
        benchmark::DoNotOptimize(listed);
        if (listed.size() != kFolders) state.SkipWithError("folders missing from the listing");
    }
}

BENCHMARK(BM_LoadChildren20k)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QDirListing20k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    InitializePlain(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const std::string& prefix) {
        for (const auto& [name, t] : reporter.times)
            if (name.rfind(prefix, 0) == 0) return t;
        return 0.0;
    };
    const double ours = time("BM_LoadChildren20k"), reference = time("BM_QDirListing20k");
    if (ours > 0 && reference > 0)
        std::printf("ratio load_children_20k_over_qdir: %.2f\n", ours / reference);
    benchmark::Shutdown();
    return 0;
}
