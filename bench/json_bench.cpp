// The JSON document against QJsonDocument on a 20-entry comment reply made from the real
// sample, and the parse time of a 10 MB reply over a 1 MB one (no quadratic paths).
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <map>
#include <string>

#include "bench/plain_output.h"
#include "core/json.h"
#include "support/samples.h"

namespace {

// The sample reply with its "data" array grown to n entries by repeating its own.
QByteArray MakeReply(int n) {
    QJsonObject root =
        QJsonDocument::fromJson(testsupport::ReadSample(QStringLiteral("buildComments-1.json")))
            .object();
    const QJsonArray data = root.value(QStringLiteral("data")).toArray();
    QJsonArray grown;
    for (int i = 0; i < n; ++i)
        grown.append(data.at(i % data.size()));
    root.insert(QStringLiteral("data"), grown);
    // Compact, as the service sends its replies.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

const QByteArray& Reply20() {
    static const QByteArray bytes = MakeReply(20);
    return bytes;
}

// Entries for about 1 MB and about 10 MB.
const QByteArray& ReplyOfSize(int megabytes) {
    static std::map<int, QByteArray> cache;
    auto it = cache.find(megabytes);
    if (it != cache.end()) return it->second;
    const int perEntry = int(Reply20().size() / 20);
    return cache[megabytes] = MakeReply(megabytes * 1024 * 1024 / perEntry);
}

// The six fields the collector reads of every entry. Ours starts from the same bytes, so
// its time includes decoding them to UTF-16.
void BM_Ours(benchmark::State& state) {
    const QByteArray& bytes = Reply20();
    rg_VelmarJSONLei doc;
    for (auto _ : state) {
        doc.ParseText(QString::fromUtf8(bytes));
        const int n = doc.GetNodeByPath(QStringLiteral("data")).ChildCount();
        for (int j = 0; j < n; ++j) {
            const QString e = QStringLiteral("data[") + QString::number(j) + QStringLiteral("].");
            QString name = doc.GetTextByPath(e + QStringLiteral("user.name"));
            if (name.isEmpty()) name = doc.GetTextByPath(e + QStringLiteral("user.screen_name"));
            QString id = doc.GetTextByPath(e + QStringLiteral("user.id"));
            QString text = doc.GetTextByPath(e + QStringLiteral("text"));
            if (text.isEmpty()) text = doc.GetTextByPath(e + QStringLiteral("text_raw"));
            QString created = doc.GetTextByPath(e + QStringLiteral("created_at"));
            QString profile = doc.GetTextByPath(e + QStringLiteral("user.profile_url"));
            benchmark::DoNotOptimize(name.size() + id.size() + text.size() + created.size() +
                                     profile.size());
        }
    }
}

void BM_Qt(benchmark::State& state) {
    const QByteArray& bytes = Reply20();
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        const QJsonArray data = doc.object().value(QLatin1String("data")).toArray();
        for (const QJsonValue& entry : data) {
            const QJsonObject e = entry.toObject();
            const QJsonObject user = e.value(QLatin1String("user")).toObject();
            QString name = user.value(QLatin1String("name")).toString();
            if (name.isEmpty()) name = user.value(QLatin1String("screen_name")).toString();
            QString id = QString::number(user.value(QLatin1String("id")).toInteger());
            QString text = e.value(QLatin1String("text")).toString();
            if (text.isEmpty()) text = e.value(QLatin1String("text_raw")).toString();
            QString created = e.value(QLatin1String("created_at")).toString();
            QString profile = user.value(QLatin1String("profile_url")).toString();
            benchmark::DoNotOptimize(name.size() + id.size() + text.size() + created.size() +
                                     profile.size());
        }
    }
}

void BM_OursParse(benchmark::State& state) {
    const QByteArray& bytes = ReplyOfSize(int(state.range(0)));
    const QString text = QString::fromUtf8(bytes);
    rg_VelmarJSONLei doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.ParseText(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// The machine is shared: the median of several repetitions steadies the ratios.
BENCHMARK(BM_Ours)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Qt)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_OursParse)
    ->Arg(1)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Keeps each benchmark's median time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {} // no colour escapes before the ratio lines
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                perIteration[r.run_name.function_name +
                             (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv) {
    InitializePlain(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.perIteration;
    if (t.count("BM_Ours") && t.count("BM_Qt"))
        std::printf("ratio json_parse: %.2f\n", t["BM_Ours"] / t["BM_Qt"]);
    if (t.count("BM_OursParse/1") && t.count("BM_OursParse/10"))
        std::printf("ratio json_parse_10mb_over_1mb: %.2f\n",
                    t["BM_OursParse/10"] / t["BM_OursParse/1"]);
    benchmark::Shutdown();
    return 0;
}
