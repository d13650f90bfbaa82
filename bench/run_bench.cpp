// A collection run over 500 pages of 20 entries from the loopback fake service, against a
// plain libcurl loop fetching the same addresses with the same request headers; in a merged
// run, the cost of a late page against an early one (each page's cost measured from its
// request to the next); and the fetch step of a page against a plain libcurl fetch of the
// same page made in turn with it, each followed by the same page work.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <string>
#include <vector>

#include "app/area_requests.h"
#include "app/collection_run.h"
#include "app/entry_processing.h"
#include "app/output_writer.h"
#include "bench/plain_output.h"
#include "core/json.h"
#include "framework/base/pump.h"
#include "net/web_access.h"
#include "support/fake_weibo.h"

namespace {

constexpr int kPages = 500;
double g_runSeconds = 0;
double g_curlSeconds = 0;
double g_lateOverEarly = 0;
double g_fetchOverPlain = 0;
testsupport::FakeWeibo* g_fake = nullptr;
QStringList g_urls;

// The window as a run needs it, with the log kept in memory.
struct BenchView : CollectionView {
    QString caption = QStringLiteral("开始采集");
    bool stop = false;
    QStringList log;
    QString folder;
    bool merge = false;
    QString addresses;
    QString StartCaption() override { return caption; }
    void SetStartCaption(const QString& c) override { caption = c; }
    bool StopFlag() override { return stop; }
    void SetStopFlag(bool s) override { stop = s; }
    void AppendLogLine(const QString& line) override { log << line; }
    void ClearLog() override { log.clear(); }
    void SetCollectedCaption(const QString&) override {}
    bool CommentAreaSelected() override { return true; }
    bool RepostAreaSelected() override { return false; }
    bool LikeAreaSelected() override { return false; }
    QString PageLimitText() override { return QStringLiteral("全部"); }
    QString PageIntervalText() override { return QStringLiteral("0"); }
    QString MinLengthText() override { return QStringLiteral("不限"); }
    QString MaxLengthText() override { return QStringLiteral("不限"); }
    QString LineTemplateText() override {
        return QStringLiteral("[#日期# #时间#] @#昵称#(#ID#) : #评论#");
    }
    QString SaveDirectoryText() override { return folder; }
    bool MergeChecked() override { return merge; }
    QString AddressListText() override { return addresses; }
    QString CookieText() override { return QStringLiteral("SUB=bench"); }
    bool LoginWindowVisible() override { return false; }
    void HarvestLoginCookies() override {}
    QString LoginCaption() override { return QStringLiteral("已登录微博"); }
    void RunLogin() override {}
    void SaveSettings() override {}
    void Pump() override { PumpPendingMessages(); }
};

double RunOnce(bool merge, std::vector<double>* pageCosts) {
    QTemporaryDir dir;
    BenchView view;
    view.folder = dir.path();
    view.merge = merge;
    view.addresses = g_fake->Origin() + QStringLiteral("/1644114654/BenchPost");
    g_fake->ClearRequests();
    const auto start = std::chrono::steady_clock::now();
    RunCollection(view, g_fake->Origin());
    const auto end = std::chrono::steady_clock::now();
    if (pageCosts) {
        const auto requests = g_fake->Requests();
        pageCosts->clear();
        for (size_t i = 1; i < requests.size(); ++i) { // [0] is the show request
            const auto next = i + 1 < requests.size() ? requests[i + 1].at : end;
            pageCosts->push_back(std::chrono::duration<double>(next - requests[i].at).count());
        }
    }
    return std::chrono::duration<double>(end - start).count();
}

size_t Sink(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A plain libcurl fetch sending what a run's request sends: the post address as referer,
// the cookie, the default user agent and every encoding libcurl can decode, so the service
// answers both sides alike.
class PlainFetcher {
public:
    PlainFetcher() : curl_(curl_easy_init()) {
        const QString referer = g_fake->Origin() + QStringLiteral("/1644114654/BenchPost");
        headers_ = curl_slist_append(headers_, ("Referer: " + referer.toUtf8()).constData());
        headers_ =
            curl_slist_append(headers_, ("User-Agent: " + DefaultUserAgent.toUtf8()).constData());
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_COOKIE, "SUB=bench");
        curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Sink);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    }
    ~PlainFetcher() {
        curl_easy_cleanup(curl_);
        curl_slist_free_all(headers_);
    }
    const std::string& Fetch(const QByteArray& url) {
        body_.clear();
        curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
        curl_easy_perform(curl_);
        return body_;
    }

private:
    CURL* curl_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

void BM_PlainCurl(benchmark::State& state) {
    PlainFetcher plain;
    std::vector<QByteArray> urls;
    for (const QString& u : g_urls)
        urls.push_back(u.toUtf8());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const QByteArray& u : urls)
            benchmark::DoNotOptimize(plain.Fetch(u).size());
        g_curlSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

void BM_CollectionRun(benchmark::State& state) {
    for (auto _ : state)
        g_runSeconds = RunOnce(false, nullptr);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_MergedRunPages(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> costs;
        RunOnce(true, &costs);
        if (costs.size() < 20) {
            state.SkipWithError("too few pages");
            return;
        }
        // The median of the first and of the last ten pages, so one scheduler hiccup does
        // not decide the figure.
        const std::vector<double> early(costs.begin(), costs.begin() + 10);
        const std::vector<double> late(costs.end() - 10, costs.end());
        g_lateOverEarly = Median(late) / Median(early);
    }
}

// Where a run's time goes: each step of a page timed on its own over the same pages, so
// the remaining per-page cost can be told apart. Reported as microseconds per page.
struct StepTimes {
    using Duration = std::chrono::steady_clock::duration;
    Duration fetch{}, parse{}, read{}, fill{}, keep{}, write{}, pump{};
};

// The pages of a run, each fetched by ours and then worked as a run works it, and then
// fetched again by reference and worked again: the two fetches of a page take turns in the
// same conditions, so a change in the machine's load meets both alike.
template <typename Ours, typename Reference>
StepTimes TimePageSteps(Ours ours, Reference reference, StepTimes::Duration& referenceFetch) {
    using Clock = std::chrono::steady_clock;
    const QString lineTemplate = QStringLiteral("[#日期# #时间#] @#昵称#(#ID#) : #评论#");
    const QString origin = g_fake->Origin();
    rg_VelmarJSONLei json;
    CollectedLineSet lines;
    OutputText output;
    OutputFileWriter writer;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    StepTimes s, again; // again: the times of the reference's turn, not reported
    const auto work = [&](const QString& reply, StepTimes& st) {
        auto t1 = Clock::now();
        json.ParseText(reply);
        const int entries = json.GetNodeByPath(QStringLiteral("data")).ChildCount();
        auto t = Clock::now();
        st.parse += t - t1;
        for (int j = 0; j < entries; ++j) {
            t = Clock::now();
            PumpPendingMessages();
            t1 = Clock::now();
            st.pump += t1 - t;
            const EntryValues v = ReadEntryValues(json, j, origin);
            t = Clock::now();
            st.read += t - t1;
            const QString line = FillEntryLine(lineTemplate, v);
            t1 = Clock::now();
            st.fill += t1 - t;
            if (lines.Insert(line)) output.AppendLine(line);
            st.keep += Clock::now() - t1;
        }
        t = Clock::now();
        writer.Write(path, output);
        st.write += Clock::now() - t;
    };
    for (qsizetype r = 1; r < g_urls.size(); ++r) { // [0] is the show request
        auto t = Clock::now();
        QString reply = ours(g_urls[r]);
        s.fetch += Clock::now() - t;
        work(reply, s);
        t = Clock::now();
        reply = reference(g_urls[r]);
        referenceFetch += Clock::now() - t;
        work(reply, again);
    }
    return s;
}

void BM_PageSteps(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto us = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / kPages;
    };
    for (auto _ : state) {
        rg_VelmarWangYeFangWenLei web;
        const QString referer = g_fake->Origin() + QStringLiteral("/1644114654/BenchPost");
        const QString cookie = QStringLiteral("SUB=bench");
        // The reference fetch: a plain libcurl fetch and a plain UTF-8 decode.
        PlainFetcher plain;
        Clock::duration referenceFetch{};
        const StepTimes ours = TimePageSteps(
            [&](const QString& url) { return FetchServiceReply(web, url, cookie, referer); },
            [&](const QString& url) {
                const std::string& body = plain.Fetch(url.toUtf8());
                return QString::fromUtf8(body.data(), qsizetype(body.size()));
            },
            referenceFetch);
        // For comparison with the fetch: a plain UTF-8 decode of the same reply bodies.
        Clock::duration decode{};
        for (qsizetype r = 1; r < g_urls.size(); ++r) {
            const QUrl url(g_urls[r]);
            const QByteArray body = g_fake->ReplyFor(url.path(), url.query(QUrl::FullyEncoded));
            const auto t = Clock::now();
            const QString text = QString::fromUtf8(body);
            decode += Clock::now() - t;
            benchmark::DoNotOptimize(text.size());
        }
        state.counters["fetch_us"] = us(ours.fetch);
        state.counters["plain_fetch_us"] = us(referenceFetch);
        state.counters["plain_decode_us"] = us(decode);
        state.counters["parse_us"] = us(ours.parse);
        state.counters["read_us"] = us(ours.read);
        state.counters["fill_us"] = us(ours.fill);
        state.counters["dedupe_us"] = us(ours.keep);
        state.counters["write_us"] = us(ours.write);
        state.counters["pump_us"] = us(ours.pump);
        if (referenceFetch.count() > 0)
            g_fetchOverPlain = double(ours.fetch.count()) / double(referenceFetch.count());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    curl_global_init(CURL_GLOBAL_DEFAULT);

    testsupport::FakeWeibo fake;
    fake.AddPost({.postCode = "BenchPost", .pages = kPages, .entriesPerPage = 20});
    g_fake = &fake;
    // A first run builds every reply once and tells the addresses a run requests.
    RunOnce(false, nullptr);
    for (const auto& r : fake.Requests())
        g_urls << fake.Origin() + r.path + QLatin1Char('?') + r.query;

    benchmark::RegisterBenchmark("plain_curl_loop", BM_PlainCurl)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("collection_run", BM_CollectionRun)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("merged_run_pages", BM_MergedRunPages)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("page_steps", BM_PageSteps)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    InitializePlain(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_curlSeconds > 0)
        std::printf("ratio collection_run: %.2f\n", g_runSeconds / g_curlSeconds);
    std::printf("ratio merged_page500_over_page1: %.2f\n", g_lateOverEarly);
    if (g_fetchOverPlain > 0) std::printf("ratio page_fetch: %.2f\n", g_fetchOverPlain);
    return 0;
}
