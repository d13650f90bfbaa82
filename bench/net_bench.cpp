// Web access cost over a plain libcurl loop: 2,000 sequential fetches of a 20 KB JSON body
// from the loopback fake service, each side in one run, both sending the same request
// headers.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <string>

#include "bench/plain_output.h"
#include "framework/base/pump.h"
#include "net/web_access.h"
#include "support/fake_service.h"

namespace {

constexpr int kFetches = 2000;
double g_oursSeconds = 0;
double g_referenceSeconds = 0;
QString g_url;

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

void BM_FetchText(benchmark::State& state) {
    rg_VelmarWangYeFangWenLei web;
    if (web.FetchText(g_url).isEmpty()) state.SkipWithError("no reply");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QString text = web.FetchText(g_url);
        benchmark::DoNotOptimize(text);
    }
    g_oursSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PlainCurl(benchmark::State& state) {
    CURL* curl = curl_easy_init();
    const QByteArray url = g_url.toUtf8();
    std::string body;
    // What FetchText sends when the caller names no referer or agent.
    curl_slist* headers =
        curl_slist_append(nullptr, ("User-Agent: " + DefaultUserAgent.toUtf8()).constData());
    headers = curl_slist_append(headers, ("Referer: " + url).constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Sink);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl); // warm the connection, as the other side does
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body.clear();
        curl_easy_perform(curl);
        benchmark::DoNotOptimize(body);
    }
    g_referenceSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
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

    benchmark::RegisterBenchmark("plain_curl_loop", BM_PlainCurl)
        ->Iterations(kFetches)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("fetch_text", BM_FetchText)
        ->Iterations(kFetches)
        ->Unit(benchmark::kMicrosecond);
    InitializePlain(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_referenceSeconds > 0)
        std::printf("ratio fetch_text: %.2f\n", g_oursSeconds / g_referenceSeconds);
    return 0;
}
