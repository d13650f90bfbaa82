// A collection run over 500 pages of 20 entries from the loopback fake service, measured
// three ways over the same pages of the same warm service, in one process:
// - through the real main window (offscreen), as a click on the start button runs it;
// - by the run engine alone, with a view that keeps the log in memory;
// - by a lean reference doing the whole job with libcurl and simdjson, and the same fill,
//   dedupe and file write.
// Also, in a merged run, the cost of a late page against an early one, and where a page's
// time goes step by step. The three sides run back to back in each round, in a rotating
// order, and a ratio is the median of the rounds' own ratios: on a busy machine the load
// changes from second to second, and sides measured side by side meet it alike. CPU
// figures are the client's: the service's threads are left out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <curl/curl.h>
#include <simdjson.h>
#include <string>
#include <string_view>
#include <vector>

#include "app/area_requests.h"
#include "app/collection_run.h"
#include "app/entry_processing.h"
#include "app/main_window.h"
#include "app/output_writer.h"
#include "app/startup.h"
#include "bench/plain_output.h"
#include "core/dates.h"
#include "core/json.h"
#include "framework/base/program_folder.h"
#include "framework/base/pump.h"
#include "framework/base/text.h"
#include "framework/gui/gui_app.h"
#include "net/html_strip.h"
#include "net/runtime_check.h"
#include "net/web_access.h"
#include "support/fake_weibo.h"
#include "widgets/control_binding.h"

namespace {

constexpr int kPages = 500;
constexpr int kRounds = 7;
const QString kPostCode = QStringLiteral("BenchPost");
const QString kUserId = QStringLiteral("1644114654");
const QString kOutputName = QStringLiteral("评论区-1644114654-BenchPost.txt");
const QString kTemplate = QStringLiteral("[#日期# #时间#] @#昵称#(#ID#) : #评论#");
const QString kCookie = QStringLiteral("SUB=bench");

testsupport::FakeWeibo* g_fake = nullptr;
QStringList g_urls; // what a run requests, in order: the show request, then the pages

// Wall time and the client's CPU time of one measured job.
struct Cost {
    double wall = 0, cpu = 0;
    double service = 0; // the service's CPU time meanwhile, left out of cpu
};

// The process's CPU time less the fake service's: the service answers in this process,
// and its work is the same for every side, so counting it would pull each ratio toward 1.
double ClientCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9 - g_fake->Service().CpuSeconds();
}

template <typename Job> Cost Measure(Job job) {
    const double cpu = ClientCpuSeconds();
    const double service = g_fake->Service().CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    job();
    Cost c;
    c.service = g_fake->Service().CpuSeconds() - service;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.cpu = ClientCpuSeconds() - cpu;
    return c;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString PostAddress() {
    return g_fake->Origin() + QLatin1Char('/') + kUserId + QLatin1Char('/') + kPostCode;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The output file every side must produce, byte for byte: the first run's.
QByteArray g_expectedOutput;
bool g_outputsDiffer = false;
void CheckOutput(const QString& folder, const char* side) {
    const QByteArray bytes = ReadFile(folder + QLatin1Char('/') + kOutputName);
    if (g_expectedOutput.isEmpty()) {
        g_expectedOutput = bytes;
    } else if (bytes != g_expectedOutput) {
        g_outputsDiffer = true;
        std::fprintf(stderr, "output of %s differs from the engine's\n", side);
    }
}

// ---- the engine alone ----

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
    QString LineTemplateText() override { return kTemplate; }
    QString SaveDirectoryText() override { return folder; }
    bool MergeChecked() override { return merge; }
    QString AddressListText() override { return addresses; }
    QString CookieText() override { return kCookie; }
    bool LoginWindowVisible() override { return false; }
    void HarvestLoginCookies() override {}
    QString LoginCaption() override { return QStringLiteral("已登录微博"); }
    void RunLogin() override {}
    void SaveSettings() override {}
    void Pump() override { PumpPendingMessages(); }
};

Cost EngineRun(bool merge, std::vector<double>* pageCosts) {
    QTemporaryDir dir;
    BenchView view;
    view.folder = dir.path();
    view.merge = merge;
    view.addresses = PostAddress();
    g_fake->ClearRequests();
    const Cost cost = Measure([&] { RunCollection(view, g_fake->Origin()); });
    const auto end = std::chrono::steady_clock::now();
    if (pageCosts) {
        const auto requests = g_fake->Requests();
        pageCosts->clear();
        for (size_t i = 1; i < requests.size(); ++i) { // [0] is the show request
            const auto next = i + 1 < requests.size() ? requests[i + 1].at : end;
            pageCosts->push_back(std::chrono::duration<double>(next - requests[i].at).count());
        }
    }
    if (!merge) CheckOutput(dir.path(), "the engine");
    return cost;
}

// ---- the real main window ----

std::unique_ptr<rg_ZhuChuangKouLei> g_window;

Cost WindowRun() {
    QTemporaryDir dir;
    rg_ZhuChuangKouLei& w = *g_window;
    w.SaveDirEdit.SetText(dir.path());
    w.UrlListBox.SetText(PostAddress());
    g_fake->ClearRequests();
    QCoreApplication::processEvents();
    // As the click dispatcher runs it for a press of the start button, and then the event
    // loop's next pass, which takes what the run left to show.
    const Cost cost = Measure([&] {
        w.HandleButtonClick(&w.StartButton);
        // The log lines not yet in the pane go in and are shown within the measure.
        w.LogBox.Text();
        QCoreApplication::processEvents();
    });
    CheckOutput(dir.path(), "the main window");
    if (g_fake->Requests().size() != size_t(g_urls.size()))
        std::fprintf(stderr, "the main window made %zu requests, not %lld\n",
                     g_fake->Requests().size(), static_cast<long long>(g_urls.size()));
    return cost;
}

// ---- the lean reference ----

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
        headers_ = curl_slist_append(headers_, ("Referer: " + PostAddress().toUtf8()).constData());
        headers_ =
            curl_slist_append(headers_, ("User-Agent: " + DefaultUserAgent.toUtf8()).constData());
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_COOKIE, "SUB=bench");
        curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Sink);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
        // Room for simdjson's padding behind any page, so a page is parsed where it lies.
        body_.reserve(4 << 20);
    }
    ~PlainFetcher() {
        curl_easy_cleanup(curl_);
        curl_slist_free_all(headers_);
    }
    const std::string& Fetch(const QByteArray& url) {
        body_.clear();
        curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
        curl_easy_perform(curl_);
        if (body_.capacity() < body_.size() + simdjson::SIMDJSON_PADDING)
            body_.reserve(body_.size() + simdjson::SIMDJSON_PADDING);
        return body_;
    }

private:
    CURL* curl_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

// A value as the run reads it: the text between a string's quotes with its escapes kept,
// or a number, literal or container as written.
QString RawValue(simdjson::ondemand::value value) {
    std::string_view token = value.raw_json_token();
    while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' ||
                              token.back() == '\t'))
        token.remove_suffix(1);
    if (token.size() >= 2 && token.front() == '"') token = token.substr(1, token.size() - 2);
    return QString::fromUtf8(token.data(), qsizetype(token.size()));
}

// The six values of one entry, each field read in one walk over the entry.
EntryValues LeanEntry(simdjson::ondemand::object entry, const QString& origin) {
    QString name, screenName, userId, text, textRaw, createdAt, profile;
    for (auto field : entry) {
        const std::string_view key = field.unescaped_key();
        if (key == "user") {
            simdjson::ondemand::object user;
            if (field.value().get_object().get(user)) continue;
            for (auto u : user) {
                const std::string_view k = u.unescaped_key();
                if (k == "id")
                    userId = RawValue(u.value());
                else if (k == "name")
                    name = RawValue(u.value());
                else if (k == "screen_name")
                    screenName = RawValue(u.value());
                else if (k == "profile_url")
                    profile = RawValue(u.value());
            }
        } else if (key == "text") {
            text = RawValue(field.value());
        } else if (key == "text_raw") {
            textRaw = RawValue(field.value());
        } else if (key == "created_at") {
            createdAt = RawValue(field.value());
        }
    }
    EntryValues v;
    v.nickname = name.isEmpty() ? screenName : name;
    v.userId = userId;
    v.comment = text.isEmpty() ? textRaw : text;
    StripHtmlTags(v.comment);
    const QStringList stamp =
        ParseEnglishDateTime(createdAt).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (stamp.size() == 2) {
        v.date = stamp[0];
        v.time = stamp[1];
    }
    v.homePage = UserHomePage(origin, profile, v.userId);
    return v;
}

Cost LeanRun() {
    QTemporaryDir dir;
    const QString path = dir.path() + QLatin1Char('/') + kOutputName;
    const QString origin = g_fake->Origin();
    std::vector<QByteArray> urls;
    for (const QString& u : g_urls)
        urls.push_back(u.toUtf8());
    g_fake->ClearRequests();
    const Cost cost = Measure([&] {
        PlainFetcher fetcher;
        simdjson::ondemand::parser parser;
        CollectedLineSet lines;
        OutputText output;
        OutputFileWriter writer;
        {
            const std::string& show = fetcher.Fetch(urls[0]);
            simdjson::ondemand::document doc;
            std::string_view id;
            if (parser.iterate(show.data(), show.size(), show.capacity()).get(doc) ||
                doc["id"].get_string().get(id) || id.empty()) {
                std::fprintf(stderr, "the lean reference found no post id\n");
                return;
            }
        }
        for (size_t page = 1; page < urls.size(); ++page) {
            const std::string& body = fetcher.Fetch(urls[page]);
            simdjson::ondemand::document doc;
            if (parser.iterate(body.data(), body.size(), body.capacity()).get(doc)) continue;
            simdjson::ondemand::object reply;
            if (doc.get_object().get(reply)) continue;
            for (auto field : reply) {
                if (field.unescaped_key().value_unsafe() != "data") continue;
                simdjson::ondemand::array data;
                if (field.value().get_array().get(data)) break;
                for (auto element : data) {
                    simdjson::ondemand::object entry;
                    if (element.get_object().get(entry)) continue;
                    const QString line = FillEntryLine(kTemplate, LeanEntry(entry, origin));
                    if (lines.Insert(line)) output.AppendLine(line);
                }
            }
            writer.Write(path, output);
        }
    });
    CheckOutput(dir.path(), "the lean reference");
    return cost;
}

// ---- a bare fetch loop, for diagnosis ----

double BareFetchSeconds() {
    PlainFetcher plain;
    std::vector<QByteArray> urls;
    for (const QString& u : g_urls)
        urls.push_back(u.toUtf8());
    return Measure([&] {
               for (const QByteArray& u : urls)
                   benchmark::DoNotOptimize(plain.Fetch(u).size());
           })
        .wall;
}

struct Figures {
    std::vector<double> windowWall, windowCpu, engineWall, engineCpu, leanWall, leanCpu, bare;
    std::vector<double> serviceCpu; // during the engine's runs
};
Figures g_figures;
double g_lateOverEarly = 0;

void BM_Runs(benchmark::State& state) {
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            Cost engine, window, lean;
            for (int side = 0; side < 3; ++side) {
                switch ((round + side) % 3) {
                case 0:
                    engine = EngineRun(false, nullptr);
                    break;
                case 1:
                    window = WindowRun();
                    break;
                default:
                    lean = LeanRun();
                    break;
                }
            }
            g_figures.engineWall.push_back(engine.wall);
            g_figures.engineCpu.push_back(engine.cpu);
            g_figures.windowWall.push_back(window.wall);
            g_figures.windowCpu.push_back(window.cpu);
            g_figures.leanWall.push_back(lean.wall);
            g_figures.leanCpu.push_back(lean.cpu);
            g_figures.serviceCpu.push_back(engine.service);
            g_figures.bare.push_back(BareFetchSeconds());
        }
        if (g_outputsDiffer) state.SkipWithError("the output files differ");
        const double pages = double(g_urls.size() - 1);
        state.counters["window_ms_per_page"] = Median(g_figures.windowWall) * 1e3 / pages;
        state.counters["engine_ms_per_page"] = Median(g_figures.engineWall) * 1e3 / pages;
        state.counters["lean_ms_per_page"] = Median(g_figures.leanWall) * 1e3 / pages;
        state.counters["bare_fetch_ms_per_page"] = Median(g_figures.bare) * 1e3 / pages;
        state.counters["window_cpu_ms_per_page"] = Median(g_figures.windowCpu) * 1e3 / pages;
        state.counters["engine_cpu_ms_per_page"] = Median(g_figures.engineCpu) * 1e3 / pages;
        state.counters["lean_cpu_ms_per_page"] = Median(g_figures.leanCpu) * 1e3 / pages;
        state.counters["service_cpu_ms_per_page"] = Median(g_figures.serviceCpu) * 1e3 / pages;
    }
}

void BM_MergedRunPages(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> costs;
        EngineRun(true, &costs);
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

// Where a run's time goes: each step of a page timed on its own over the same pages.
// Reported as microseconds per page.
void BM_PageSteps(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto us = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / kPages;
    };
    for (auto _ : state) {
        rg_VelmarWangYeFangWenLei web;
        rg_VelmarJSONLei json;
        CollectedLineSet lines;
        OutputText output;
        OutputFileWriter writer;
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/out.txt");
        const QString origin = g_fake->Origin();
        Clock::duration fetch{}, parse{}, read{}, fill{}, keep{}, write{}, pump{};
        for (qsizetype r = 1; r < g_urls.size(); ++r) { // [0] is the show request
            auto t = Clock::now();
            const QString reply = FetchServiceReply(web, g_urls[r], kCookie, PostAddress());
            auto t1 = Clock::now();
            fetch += t1 - t;
            json.ParseText(reply);
            const int entries = json.GetNodeByPath(QStringLiteral("data")).ChildCount();
            t = Clock::now();
            parse += t - t1;
            for (int j = 0; j < entries; ++j) {
                t = Clock::now();
                PumpPendingMessages();
                t1 = Clock::now();
                pump += t1 - t;
                const EntryValues v = ReadEntryValues(json, j, origin);
                t = Clock::now();
                read += t - t1;
                const QString line = FillEntryLine(kTemplate, v);
                t1 = Clock::now();
                fill += t1 - t;
                if (lines.Insert(line)) output.AppendLine(line);
                keep += Clock::now() - t1;
            }
            t = Clock::now();
            writer.Write(path, output);
            write += Clock::now() - t;
        }
        state.counters["fetch_us"] = us(fetch);
        state.counters["parse_us"] = us(parse);
        state.counters["read_us"] = us(read);
        state.counters["fill_us"] = us(fill);
        state.counters["dedupe_us"] = us(keep);
        state.counters["write_us"] = us(write);
        state.counters["pump_us"] = us(pump);
    }
}

// The main window, in a program folder of its own, set for the benchmark's run.
void OpenWindow(const QString& programFolder) {
    SetProgramFolderForTesting(programFolder);
    GlobalConfig.LoadFile(programFolder + QStringLiteral("/软件配置.ini"), 2);
    RuntimeOfferSettled = 1;
    g_window = std::make_unique<rg_ZhuChuangKouLei>();
    g_window->CreateAndShow();
    rg_ZhuChuangKouLei& w = *g_window;
    w.CookieText = kCookie;
    w.TemplateEdit.SetText(kTemplate);
    w.PageCountEdit.SetText(QStringLiteral("全部"));
    w.PageIntervalEdit.SetText(QStringLiteral("0"));
    w.MinLengthEdit.SetText(QStringLiteral("不限"));
    w.MaxLengthEdit.SetText(QStringLiteral("不限"));
    for (rg_radio_box* r : {&w.CommentAreaRadio, &w.RepostAreaRadio, &w.LikeAreaRadio})
        r->SetChecked(r == &w.CommentAreaRadio);
    w.MergeSaveCheckBox.Set(&ButtonFields::Checked, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = StartGuiApplication(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    testsupport::FakeWeibo fake;
    fake.AddPost({.postCode = kPostCode, .pages = kPages, .entriesPerPage = 20});
    g_fake = &fake;
    qputenv("TARNWICK_SERVICE_ORIGIN", fake.Origin().toUtf8());
    QTemporaryDir programFolder;
    OpenWindow(programFolder.path());

    // A first run builds every reply once and tells the addresses a run requests; its
    // output file is the one every side must write.
    EngineRun(false, nullptr);
    for (const auto& r : fake.Requests())
        g_urls << fake.Origin() + r.path + QLatin1Char('?') + r.query;

    benchmark::RegisterBenchmark("runs", BM_Runs)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("merged_run_pages", BM_MergedRunPages)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("page_steps", BM_PageSteps)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    InitializePlain(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Figures& f = g_figures;
    // The median over the rounds of one round's a / b.
    const auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> each;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (b[i] > 0) each.push_back(a[i] / b[i]);
        return Median(each);
    };
    if (!f.engineWall.empty() && !g_outputsDiffer) {
        std::printf("ratio window_run_over_engine_run: %.2f\n", ratio(f.windowWall, f.engineWall));
        std::printf("ratio engine_run_over_lean: %.2f\n", ratio(f.engineWall, f.leanWall));
        std::printf("ratio cpu_per_page_over_lean: %.2f\n", ratio(f.engineCpu, f.leanCpu));
    }
    std::printf("ratio merged_page500_over_page1: %.2f\n", g_lateOverEarly);
    if (!f.bare.empty())
        std::printf("diagnostic engine_run_over_bare_fetch: %.2f\n", ratio(f.engineWall, f.bare));
    g_window.reset();
    return 0;
}
