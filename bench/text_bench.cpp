// Template fill and charset conversion against plain references in the same run.
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <string>

#include "bench/plain_output.h"
#include "bench/ratio_reporter.h"
#include "core/charset.h"
#include "core/template_fill.h"

namespace {

// The template uses five of the six keys; #主页# never appears in it, so both fill methods also pay
// for one key that matches nothing.
const QString& LineTemplate() {
    static const QString t = QStringLiteral("[#日期# #时间#] @#昵称#(#ID#) : #评论#");
    return t;
}
const QString& KeysText() {
    static const QString k = QStringLiteral("#昵称#|#ID#|#评论#|#时间#|#日期#|#主页#");
    return k;
}
// Splitting on '|' gives six keys in the same order as Values, which BM_ReplaceChain relies on
// when it pairs keys[k] with values[k].
const QStringList& KeyList() {
    static const QStringList k = KeysText().split(u'|');
    return k;
}
const QStringList& Values() {
    static const QStringList v = {QStringLiteral("微博用户名"),
                                  QStringLiteral("1234567890"),
                                  QStringLiteral("这是一条评论，内容不长也不短。"),
                                  QStringLiteral("12:34:56"),
                                  QStringLiteral("2024/05/06"),
                                  QStringLiteral("https://weibo.com/u/1234567890")};
    return v;
}

// Each timed iteration runs this many fills, so the reported time per iteration covers 100000
// filled lines.
constexpr int kFills = 100000;

void BM_FillTemplate(benchmark::State& state) {
    const QString sep = QStringLiteral("|");
    for (auto _ : state) {
        for (int i = 0; i < kFills; ++i) {
            // A fresh copy every round is needed because both methods rewrite text in place;
            // reusing it would leave no keys to replace after the first round.
            QString text = LineTemplate();
            FillTemplate(text, KeysText(), QString(), 1, -1, sep, 0, nullptr, nullptr, &Values());
            benchmark::DoNotOptimize(text);
        }
    }
}

void BM_ReplaceChain(benchmark::State& state) {
    const QStringList& keys = KeyList();
    const QStringList& values = Values();
    for (auto _ : state) {
        for (int i = 0; i < kFills; ++i) {
            QString text = LineTemplate();
            // The reference does one replace pass per key, six in all, and each pass rescans the
            // whole string.
            for (int k = 0; k < 6; ++k)
                text.replace(keys[k], values[k]);
            benchmark::DoNotOptimize(text);
        }
    }
}

// About 10 MB of GBK text.
const QByteArray& GbkBytes() {
    static const QByteArray bytes = [] {
        const QString line =
            QStringLiteral("评论区用户：微博网友，发表于二〇二四年。内容 ABC 123，标点！\r\n");
        QString text;
        // Each QChar takes two bytes as UTF-16, so the loop stops once that form reaches 10 MiB;
        // whole lines are appended, so it overshoots by less than one line.
        while (text.size() * 2 < 10 * 1024 * 1024)
            text += line;
        // The text is built once as UTF-16 bytes and converted in place by Utf16BytesToAnsi, then
        // shared by both GBK benchmarks.
        QByteArray b = TextToUtf16Bytes(text);
        Utf16BytesToAnsi(b);
        return b;
    }();
    return bytes;
}

void BM_DetectConvertGbk(benchmark::State& state) {
    const QByteArray& source = GbkBytes();
    for (auto _ : state) {
        // Each iteration starts from the unchanged source, whatever ConvertEncoding leaves in
        // bytes.
        QByteArray bytes = source;
        int32_t bom = 0;
        QString name = DetectEncoding(bytes, false, bom, QString());
        QString to = QStringLiteral("UTF-16");
        ConvertEncoding(bytes, name, to, bom);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_BareIconvGbk(benchmark::State& state) {
    const QByteArray& source = GbkBytes();
    for (auto _ : state) {
        iconv_t cd = iconv_open("UTF-16LE", "CP936");
        // Twice the input is enough room: a one-byte or two-byte CP936 character becomes one
        // two-byte UTF-16 unit.
        QByteArray out(source.size() * 2, Qt::Uninitialized);
        char* in = const_cast<char*>(source.constData());
        size_t inLeft = size_t(source.size());
        char* op = out.data();
        size_t outLeft = size_t(out.size());
        // iconv advances in and op and lowers both counts, so outLeft ends as the unused tail that
        // the resize below cuts off.
        iconv(cd, &in, &inLeft, &op, &outLeft);
        iconv_close(cd);
        out.resize(out.size() - qsizetype(outLeft));
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_FillTemplate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectConvertGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareIconvGbk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    InitializePlain(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A ratio prints only when both benchmarks reported and the reference time is positive; for
    // example, 12 ms over 8 ms prints 1.50.
    auto ratio = [&](const char* what, const char* ours, const char* reference) {
        if (reporter.times.count(ours) && reporter.times.count(reference) &&
            reporter.times[reference] > 0)
            std::printf("ratio %s: %.2f\n", what, reporter.times[ours] / reporter.times[reference]);
    };
    ratio("template_fill", "BM_FillTemplate", "BM_ReplaceChain");
    ratio("gbk_detect_convert", "BM_DetectConvertGbk", "BM_BareIconvGbk");
    benchmark::Shutdown();
    return 0;
}
