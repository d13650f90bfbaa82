// Web access cost over a plain libcurl loop: sequential fetches of a 20 KB JSON body from the
// loopback fake service, both sides sending the same request headers. The sides run in
// many short alternating rounds (the plain loop first in one round, FetchText first in the
// next); each round's two sides run back to back under the same load, and the median of
// the rounds' ratios is reported, so a burst of load on a busy machine decides nothing.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <string>
#include <vector>

#include "bench/plain_output.h"
#include "framework/base/pump.h"
#include "net/web_access.h"
#include "support/fake_service.h"

namespace {

constexpr int kFetches = 200; // per side and round
constexpr int kRounds = 41;
QString g_url;
std::vector<double> g_ours, g_reference; // seconds per round

QByteArray JsonBody() {
    QByteArray body = "{\"ok\":1,\"data\":[";
    for (int i = 0; body.size() < 20 * 1024 - 200; ++i) {
        if (i) body += ',';
        body += "{\"id\":" + QByteArray::number(4800000000LL + i) +
                ",\"text\":\"转发微博 comment text " + QByteArray::number(i) +
                "\",\"user\":{\"screen_name\":\"用户" + QByteArray::number(i) + "\"}}";
    }
    return body + "],\"total_number\":2000}";
}

size_t Sink(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename Fetch> double Seconds(Fetch fetch) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFetches; ++i)
        fetch();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reference: one easy handle, reused, with what FetchText sends when the caller names
// no referer or agent.
class PlainCurl {
public:
    PlainCurl() : url_(g_url.toUtf8()) {
        headers_ =
            curl_slist_append(nullptr, ("User-Agent: " + DefaultUserAgent.toUtf8()).constData());
        headers_ = curl_slist_append(headers_, ("Referer: " + url_).constData());
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl_, CURLOPT_URL, url_.constData());
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Sink);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    }
    ~PlainCurl() {
        curl_easy_cleanup(curl_);
        curl_slist_free_all(headers_);
    }
    size_t Fetch() {
        body_.clear();
        curl_easy_perform(curl_);
        return body_.size();
    }

private:
    CURL* curl_ = curl_easy_init();
    QByteArray url_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

void BM_FetchRounds(benchmark::State& state) {
    for (auto _ : state) {
        rg_VelmarWangYeFangWenLei web;
        PlainCurl plain;
        // Both connections warm before the first round.
        if (web.FetchText(g_url).isEmpty() || plain.Fetch() == 0) {
            state.SkipWithError("no reply");
            return;
        }
        const auto ours = [&] { benchmark::DoNotOptimize(web.FetchText(g_url)); };
        const auto reference = [&] { benchmark::DoNotOptimize(plain.Fetch()); };
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                g_reference.push_back(Seconds(reference));
                g_ours.push_back(Seconds(ours));
            } else {
                g_ours.push_back(Seconds(ours));
                g_reference.push_back(Seconds(reference));
            }
        }
        state.counters["fetch_text_us"] = Median(g_ours) * 1e6 / kFetches;
        state.counters["plain_curl_us"] = Median(g_reference) * 1e6 / kFetches;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The fetches run as the program's UI thread makes them: on a worker, with pumping.
    SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    curl_global_init(CURL_GLOBAL_DEFAULT);

    testsupport::FakeService svc;
    svc.Reply("/ajax/big", testsupport::FakeReply::Json(JsonBody()));
    g_url = svc.UrlFor("/ajax/big");

    benchmark::RegisterBenchmark("fetch_rounds", BM_FetchRounds)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    InitializePlain(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<double> ratios;
    for (size_t i = 0; i < g_ours.size() && i < g_reference.size(); ++i)
        if (g_reference[i] > 0) ratios.push_back(g_ours[i] / g_reference[i]);
    if (!ratios.empty()) std::printf("ratio fetch_text: %.2f\n", Median(ratios));
    return 0;
}
