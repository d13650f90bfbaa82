/*
 * Tests the fetch methods FetchText and FetchBytes against a local FakeService that records each
 * request, and against a MisbehavingServer that floods or stalls. The tests cover address fix-ups,
 * the choice between GET and POST, header defaults, one retry after an empty body, decoding,
 * cookies, and following page redirects up to a limit. They also cover time-outs, pumping the
 * event loop while waiting, re-entry, other threads, proxies, copying and streaming, the reply
 * size cap, and stopping. FetchText's arguments are, in order: address, post text, time-out,
 * cookie, proxy, referer, content type, agent, extra headers, charset out and raw bytes out.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <ctime>
#include <thread>

#include "net/web_access.h"
#include "support/fake_service.h"
#include "support/misbehaving_server.h"

using testsupport::FakeReply;
using testsupport::FakeService;
using testsupport::RecordedRequest;

namespace {

// Serves /p1 .. /pN, each but the last sending the browser on to the next by a meta refresh.
void ServeRefreshChain(FakeService& svc, int pages, int redirectingPages) {
    // With pages 7 and redirecting 6, page 6 still points on to page 7. That way only the client's
    // redirect limit ends the chain.
    for (int i = 1; i <= pages; ++i) {
        QByteArray body = "<html><head><title>page " + QByteArray::number(i) + "</title>";
        if (i <= redirectingPages)
            body += "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0; URL='/p" +
                    QByteArray::number(i + 1) + "'\">";
        body += "</head><body>page " + QByteArray::number(i) + "</body></html>";
        svc.Reply(QStringLiteral("/p%1").arg(i), FakeReply::Html(body));
    }
}

// Sets a variable for one scope. It records the old value and whether the variable existed before
// setting it, so the destructor can restore the value or unset it.
struct EnvVar {
    const char* name;
    QByteArray old;
    bool had;
    EnvVar(const char* n, const QByteArray& value)
        : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        qputenv(name, value);
    }
    ~EnvVar() {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
};

} // namespace

// Codes 1 to 8 have names, with 7 and 8 giving the same text. Every other code, including 0 and
// negatives, gives an empty string.
TEST(WebAccess, CharsetNamesByCode) {
    const std::pair<int, const char*> cases[] = {
        {1, "GB2312"}, {2, "UTF-8"},       {3, "UTF-16"},      {4, "GBK"}, {5, "GB18030"},
        {6, "BIG5"},   {7, ",BIG5-HKSCS"}, {8, ",BIG5-HKSCS"}, {9, ""},    {0, ""},
        {-1, ""}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(rg_VelmarWangYeFangWenLei::CharsetNameFromCode(code), QString::fromLatin1(name))
            << code;
}

TEST(WebAccess, UrlFixUps) {
    FakeService svc;
    svc.Reply("/a", FakeReply::Html("A"));
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(svc.Port());
    rg_VelmarWangYeFangWenLei web;

    // No scheme: http:// in front; the fragment is cut after its "#".
    EXPECT_EQ(web.FetchText(hostPort + "/a#section"), "A");
    EXPECT_EQ(web.LastUrl, "http://" + hostPort + "/a#");
    ASSERT_EQ(svc.CountTo("/a"), 1);

    // Two slashes: https: in front (this plain-HTTP service cannot answer it).
    EXPECT_EQ(web.FetchBytes("//" + hostPort + "/a", std::nullopt, 3000), QByteArray());
    EXPECT_EQ(web.LastUrl, "https://" + hostPort + "/a");
}

// Omitting the post text, or passing std::nullopt, means GET. A null QString still counts as
// given, so it sends a POST with an empty body and Content-Length 0.
TEST(WebAccess, OmittedPostTextIsGetAndEmptyPostTextIsPost) {
    FakeService svc;
    svc.Reply("/m", FakeReply::Html("ok"));
    rg_VelmarWangYeFangWenLei web;

    EXPECT_EQ(web.FetchText(svc.UrlFor("/m")), "ok");
    EXPECT_EQ(web.FetchText(svc.UrlFor("/m"), QString()), "ok");
    EXPECT_EQ(web.FetchText(svc.UrlFor("/m"), QStringLiteral("k=值")), "ok");
    EXPECT_EQ(web.LastPostText, QStringLiteral("k=值"));
    EXPECT_EQ(web.FetchBytes(svc.UrlFor("/m"), QStringLiteral("中"), 5000), QByteArray("ok"));

    const auto seen = svc.RequestsTo("/m");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_TRUE(seen[0].body.isEmpty());
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_TRUE(seen[1].body.isEmpty());
    EXPECT_EQ(seen[1].Header("Content-Length"), "0");
    EXPECT_EQ(seen[2].method, "POST");
    // FetchText sends post text as UTF-8, so "值" becomes E5 80 BC. FetchBytes uses the code page
    // instead.
    EXPECT_EQ(seen[2].body, QByteArray("k=\xE5\x80\xBC")); // UTF-8
    EXPECT_EQ(seen[3].body, QByteArray("\xD6\xD0"));       // the ANSI code page (GBK)
}

// The rows show these rules. An empty referer sends the requested address, and "-1" sends none. An
// empty agent sends DefaultUserAgent, and "-1" sends none. A name already present in the extra
// headers, in any case and with spaces around it, wins over the separate argument. agentLines
// checks that no second User-Agent is added.
TEST(WebAccess, HeaderRules) {
    FakeService svc;
    svc.Reply("/h", FakeReply::Html("ok"));
    const QString url = svc.UrlFor("/h");
    struct Case {
        const char* what;
        QString referer, contentType, userAgent, extra;
        QByteArray wantReferer, wantContentType, wantAgent;
        int agentLines;
    } cases[] = {
        {"defaults", "", "", "", "", url.toUtf8(), "", DefaultUserAgent.toUtf8(), 1},
        {"no referer, no agent", "-1", "", "-1", "", "", "", "", 0},
        {"given values", "http://ref.example/p", "application/x-www-form-urlencoded", "Agent/1", "",
         "http://ref.example/p", "application/x-www-form-urlencoded", "Agent/1", 1},
        {"agent already in extra headers", "", "", "Agent/2", "user-agent: Mine/3\r\nX-A: 1",
         url.toUtf8(), "", "Mine/3", 1},
        {"referer and type already there", "http://other/", "text/plain", "",
         "  REFERER: http://mine/ \r\n\r\ncontent-type: a/b", "http://mine/", "a/b",
         DefaultUserAgent.toUtf8(), 1},
        // The names are looked for anywhere in the caller's text, after any other colons.
        {"a name inside another header's value", "", "", "", "X-Note: a:b:referer: x", "", "",
         DefaultUserAgent.toUtf8(), 1},
    };
    rg_VelmarWangYeFangWenLei web;
    for (const Case& c : cases) {
        svc.ClearRequests();
        EXPECT_EQ(web.FetchText(url, std::nullopt, 0, {}, {}, c.referer, c.contentType, c.userAgent,
                                c.extra),
                  "ok")
            << c.what;
        const auto seen = svc.RequestsTo("/h");
        ASSERT_EQ(seen.size(), 1u) << c.what;
        EXPECT_EQ(seen[0].Header("Referer"), c.wantReferer) << c.what;
        EXPECT_EQ(seen[0].HeaderCount("Referer"), c.wantReferer.isEmpty() ? 0 : 1) << c.what;
        EXPECT_EQ(seen[0].Header("Content-Type"), c.wantContentType) << c.what;
        EXPECT_EQ(seen[0].Header("User-Agent"), c.wantAgent) << c.what;
        EXPECT_EQ(seen[0].HeaderCount("User-Agent"), c.agentLines) << c.what;
    }
}

// Only an empty body triggers the one retry. /once-empty takes 2 requests and returns the second
// body, /always-empty takes 2 and stays empty, and /full takes 1.
TEST(WebAccess, SecondAttemptOnlyWhenTheFirstBodyIsEmpty) {
    FakeService svc;
    std::atomic<int> calls{0};
    svc.Route("/once-empty", [&](const RecordedRequest&) {
        return FakeReply::Html(calls++ == 0 ? QByteArray() : QByteArray("second"));
    });
    svc.Reply("/full", FakeReply::Html("first"));
    svc.Reply("/always-empty", FakeReply::Html({}));
    rg_VelmarWangYeFangWenLei web;

    EXPECT_EQ(web.FetchText(svc.UrlFor("/once-empty")), "second");
    EXPECT_EQ(svc.CountTo("/once-empty"), 2);
    EXPECT_EQ(web.FetchText(svc.UrlFor("/full")), "first");
    EXPECT_EQ(svc.CountTo("/full"), 1);
    EXPECT_EQ(web.FetchBytes(svc.UrlFor("/always-empty")), QByteArray());
    EXPECT_EQ(svc.CountTo("/always-empty"), 2);
}

TEST(WebAccess, DecodesUtf8AndHandsBackRawBytesCharsetAndCookies) {
    FakeService svc;
    FakeReply reply = FakeReply::Json("{\"name\":\"微博用户\"}");
    // Each Set-Cookie value, the empty one included, is joined with "; " in arrival order, giving
    // "a=1; ; b=2".
    reply.With("Set-Cookie", "a=1").With("Set-Cookie", "").With("Set-Cookie", "b=2");
    svc.Reply("/j", reply);
    svc.Reply("/gbk", FakeReply(200, "\xD6\xD0\xCE\xC4", "text/plain; charset=gbk"));
    rg_VelmarWangYeFangWenLei web;

    QString charset = QStringLiteral("untouched");
    QByteArray raw;
    EXPECT_EQ(
        web.FetchText(svc.UrlFor("/j"), std::nullopt, 0, {}, {}, {}, {}, {}, {}, &charset, &raw),
        QStringLiteral("{\"name\":\"微博用户\"}"));
    // The JSON reply's charset is written to the out parameter.
    EXPECT_EQ(charset, "UTF-8");
    EXPECT_EQ(raw, QByteArray("{\"name\":\"微博用户\"}"));
    EXPECT_EQ(web.ReceivedCookies, "a=1; ; b=2");

    charset = QStringLiteral("untouched");
    EXPECT_EQ(
        web.FetchBytes(svc.UrlFor("/gbk"), std::nullopt, 5000, {}, {}, {}, {}, {}, {}, &charset),
        QByteArray("\xD6\xD0\xCE\xC4"));
    // For this FetchBytes call on a charset=gbk reply, the out parameter keeps its old value.
    EXPECT_EQ(charset, "untouched");
    // ReceivedCookies holds only the last reply's cookies; this reply set none.
    EXPECT_EQ(web.ReceivedCookies, "");
}

// p1 plus five redirects reaches p6, whose refresh to p7 is not followed. That makes 6 requests,
// and both the text and LastUrl come from p6.
TEST(WebAccess, MetaRefreshChainStopsAfterFiveRedirects) {
    FakeService svc;
    ServeRefreshChain(svc, 7, 6);
    rg_VelmarWangYeFangWenLei web;
    const QString text = web.FetchText(svc.UrlFor("/p1"));
    EXPECT_TRUE(text.contains(u"<body>page 6</body>")) << text.toStdString();
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(svc.CountTo(QStringLiteral("/p%1").arg(i)), 1) << i;
    EXPECT_EQ(svc.CountTo("/p7"), 0);
    EXPECT_EQ(web.LastUrl, svc.UrlFor("/p6"));

    // FetchBytes follows no page redirect.
    svc.ClearRequests();
    EXPECT_TRUE(web.FetchBytes(svc.UrlFor("/p1")).contains("page 1"));
    EXPECT_EQ(svc.Requests().size(), 1u);
}

// The redirect request repeats the method and the body "x=1" of the request that found it.
TEST(WebAccess, PageRedirectOfAPostIsAPostWithTheSameBody) {
    FakeService svc;
    svc.Reply("/form", FakeReply::Html("<script>location.href='/done';</script>"));
    svc.Reply("/done", FakeReply::Html("thanks"));
    rg_VelmarWangYeFangWenLei web;
    EXPECT_EQ(web.FetchText(svc.UrlFor("/form"), QStringLiteral("x=1")), "thanks");
    const auto done = svc.RequestsTo("/done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].method, "POST");
    EXPECT_EQ(done[0].body, "x=1");
}

// A page redirect is asked with the caller's header texts again: an empty referer names
// the address asked at each step, a given one stays, "-1" sends none.
TEST(WebAccess, PageRedirectAsksWithTheCallersHeaderTextsAgain) {
    // A fresh object for each row keeps LastUrl and cookies from carrying over between rows.
    FakeService svc;
    svc.Reply("/from", FakeReply::Html("<meta http-equiv=refresh content=\"0;url=/to\">"));
    svc.Reply("/to", FakeReply::Html("arrived"));
    const struct {
        const char* referer;
        QByteArray first, second; // the Referer each request carries, empty for none
    } cases[] = {
        {"", svc.UrlFor("/from").toUtf8(), svc.UrlFor("/to").toUtf8()},
        {"http://ref.example/p", "http://ref.example/p", "http://ref.example/p"},
        {"-1", "", ""},
    };
    for (const auto& c : cases) {
        svc.ClearRequests();
        rg_VelmarWangYeFangWenLei web;
        EXPECT_EQ(web.FetchText(svc.UrlFor("/from"), std::nullopt, 0, {}, {},
                                QString::fromLatin1(c.referer), {}, QStringLiteral("Agent/1"),
                                QStringLiteral("X-Extra: 1")),
                  "arrived")
            << c.referer;
        const auto first = svc.RequestsTo("/from");
        const auto second = svc.RequestsTo("/to");
        ASSERT_EQ(first.size(), 1u) << c.referer;
        ASSERT_EQ(second.size(), 1u) << c.referer;
        for (const auto& [seen, want] : {std::pair{first[0], c.first}, {second[0], c.second}}) {
            EXPECT_EQ(seen.Header("Referer"), want) << c.referer;
            EXPECT_EQ(seen.HeaderCount("Referer"), want.isEmpty() ? 0 : 1) << c.referer;
            EXPECT_EQ(seen.Header("User-Agent"), "Agent/1") << c.referer;
            EXPECT_EQ(seen.Header("X-Extra"), "1") << c.referer;
        }
    }
}

// The page's text, not its bytes, decides: tags after multi-byte or broken UTF-8 still
// count, a '<' in JSON text is no tag, and nothing after a zero byte is text.
TEST(WebAccess, PageRedirectFoundInTheDecodedText) {
    const QByteArray meta = "<META http-equiv=refresh content=\"0;url=/target\">";
    const struct {
        const char* name;
        QByteArray body;
        QByteArray contentType;
        bool followed;
    } cases[] = {
        {"after Chinese text", "微博用户" + meta, "text/html; charset=utf-8", true},
        {"after a broken sequence", "\xE5\x8F" + meta, "text/html; charset=utf-8", true},
        {"after a lone lead byte", "\xE5" + meta, "application/json", true},
        {"script tag", "\xF0\x9F\x98\x80<SCRIPT>location.href='/target';</script>",
         "text/html; charset=utf-8", true},
        {"angle brackets in JSON text",
         "{\"text\":\"<a href=\\\"/n/x\\\">@x</a> <img alt=[doge]>\"}", "application/json", false},
        {"behind a zero byte", QByteArray("abc\0", 4) + meta, "text/html; charset=utf-8", false},
        // The tag only forms once the noscript element is taken out.
        {"joined by removing a noscript element",
         "<head><me<noscript>x</noscript>ta http-equiv=refresh content=\"0;url=/target\"></head>",
         "text/html; charset=utf-8", true},
        {"joined, upper case, in a reply read as JSON",
         "<HEAD><me<NOSCRIPT></NOSCRIPT>ta http-equiv=refresh content=0;url=/target></HEAD>",
         "application/json", true},
    };
    for (const auto& c : cases) {
        FakeService svc;
        svc.Reply("/page", FakeReply(200, c.body, c.contentType));
        svc.Reply("/target", FakeReply::Html("arrived"));
        rg_VelmarWangYeFangWenLei web;
        const QString text = web.FetchText(svc.UrlFor("/page"));
        EXPECT_EQ(svc.CountTo("/target"), c.followed ? 1 : 0) << c.name;
        if (c.followed)
            EXPECT_EQ(text, "arrived") << c.name;
        else
            EXPECT_EQ(text, QString::fromUtf8(c.body.constData())) << c.name; // up to the zero
    }
}

// After the 302, the relative "next" resolves against /new/dir/page, giving /new/dir/next rather
// than a path under /old.
TEST(WebAccess, PageRedirectTargetResolvesAgainstTheAddressFetched) {
    FakeService svc;
    svc.Reply("/old/start", FakeReply::Redirect(302, "/new/dir/page"));
    svc.Reply("/new/dir/page", FakeReply::Html("<meta http-equiv=refresh content=\"0;url=next\">"));
    svc.Reply("/new/dir/next", FakeReply::Html("arrived"));
    rg_VelmarWangYeFangWenLei web;
    EXPECT_EQ(web.FetchText(svc.UrlFor("/old/start")), "arrived");
}

// LocalhostUrlFor reaches the same service under another host name, so both the page redirect and
// the HTTP redirect change host. The Cookie header must be gone on the second request in both
// cases.
TEST(WebAccess, RedirectToAnotherHostGoesWithoutTheCookie) {
    FakeService svc;
    const QByteArray elsewhere = svc.LocalhostUrlFor("/elsewhere").toUtf8();
    svc.Reply("/by-page",
              FakeReply::Html("<meta http-equiv=\"refresh\" content=\"0;url=" + elsewhere + "\">"));
    svc.Reply("/by-http", FakeReply::Redirect(302, elsewhere));
    svc.Reply("/elsewhere", FakeReply::Html("other host"));
    const QString cookie = QStringLiteral("SUB=secret; SUBP=also");
    for (const char* start : {"/by-page", "/by-http"}) {
        svc.ClearRequests();
        rg_VelmarWangYeFangWenLei web;
        EXPECT_EQ(web.FetchText(svc.UrlFor(QString::fromLatin1(start)), std::nullopt, 0, cookie),
                  "other host")
            << start;
        const auto first = svc.RequestsTo(QString::fromLatin1(start));
        const auto other = svc.RequestsTo("/elsewhere");
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(other.size(), 1u);
        EXPECT_EQ(first[0].Header("Cookie"), cookie.toUtf8()) << start;
        EXPECT_FALSE(other[0].HasHeader("Cookie")) << start;
    }
}

// The TLS handshake fails before any request reaches the route, so neither the body nor the cookie
// crosses.
TEST(WebAccess, SelfSignedHttpsServerIsRefused) {
    FakeService svc(FakeService::Scheme::Https);
    ASSERT_TRUE(svc.IsRunning());
    svc.Reply("/s", FakeReply::Html("must not be read"));
    rg_VelmarWangYeFangWenLei web;
    EXPECT_EQ(web.FetchText(svc.UrlFor("/s"), std::nullopt, 0, QStringLiteral("SUB=secret")), "");
    EXPECT_EQ(svc.CountTo("/s"), 0);
}

// An empty result counts as an empty body, so the one retry runs. Two waits of 300 ms stay well
// under 2500 ms, while the reply needs 5 s.
TEST(WebAccess, TimeOutGivesTheEmptyResultInTime) {
    FakeService svc;
    FakeReply slow = FakeReply::Html("late");
    slow.latencyMs = 5000;
    svc.Reply("/slow", slow);
    rg_VelmarWangYeFangWenLei web;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(web.FetchBytes(svc.UrlFor("/slow"), std::nullopt, 300), QByteArray());
    // Two attempts of 300 ms each, far below the reply's 5 s.
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_EQ(svc.CountTo("/slow"), 2);
}

// The timer fires every 10 ms, so a 400 ms wait allows about 40 ticks. At least 10 ticks shows the
// event loop ran during the wait. WorkerDone and WorkUrl show the request ran on the worker.
TEST(WebAccess, UiThreadKeepsPumpingDuringASlowRequest) {
    FakeService svc;
    FakeReply slow = FakeReply::Html("slow but fine");
    slow.latencyMs = 400;
    svc.Reply("/slow", slow);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    rg_VelmarWangYeFangWenLei web;
    EXPECT_EQ(web.FetchText(svc.UrlFor("/slow")), "slow but fine");
    timer.stop();
    EXPECT_GE(ticks, 10); // a blocked thread would see none
    EXPECT_EQ(web.WorkerDone.load(), 1);
    EXPECT_EQ(web.WorkUrl, svc.UrlFor("/slow"));
}

// The single shot at 20 ms fires during the outer 300 ms wait, so the inner call runs nested. It
// must return its own reply and leave the outer one intact.
TEST(WebAccess, RequestReenteredDuringTheWaitGetsItsOwnReply) {
    FakeService svc;
    FakeReply slow = FakeReply::Html("outer reply");
    slow.latencyMs = 300;
    svc.Reply("/outer", slow);
    svc.Reply("/inner", FakeReply::Html("inner reply"));
    rg_VelmarWangYeFangWenLei web;
    // A message handled while the first transfer waits asks again on the same object.
    QString inner;
    QTimer::singleShot(20, [&] { inner = web.FetchText(svc.UrlFor("/inner")); });
    EXPECT_EQ(web.FetchText(svc.UrlFor("/outer")), "outer reply");
    EXPECT_EQ(inner, "inner reply");
    // The object serves the following requests, one after another.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(web.FetchText(svc.UrlFor("/inner")), "inner reply");
    EXPECT_EQ(web.WorkerDone.load(), 1);
    // A copy, sharing the handle, runs its requests too.
    rg_VelmarWangYeFangWenLei copy = web;
    EXPECT_EQ(copy.FetchText(svc.UrlFor("/inner")), "inner reply");
    // 1 nested request, 3 sequential ones and 1 through the copy make 5.
    EXPECT_EQ(svc.CountTo("/inner"), 5);
}

// CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time. For example, 0 s and 40,000,000 ns
// give 40 ms.
TEST(WebAccess, WaitingForASlowReplyCostsTheUiThreadAlmostNoProcessorTime) {
    FakeService svc;
    FakeReply slow = FakeReply::Html("slow");
    slow.latencyMs = 500;
    svc.Reply("/slow", slow);
    rg_VelmarWangYeFangWenLei web;
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    EXPECT_EQ(web.FetchText(svc.UrlFor("/slow")), "slow");
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const double cpuMs =
        double(after.tv_sec - before.tv_sec) * 1e3 + double(after.tv_nsec - before.tv_nsec) / 1e6;
    // Asleep on the network between pumps; a thread watching for the reply would use the
    // whole half second.
    EXPECT_LT(cpuMs, 150.0);
}

// If a request from another thread took RequestLock, which this thread holds, join would never
// return.
TEST(WebAccess, RequestsFromOtherThreadsRunThereWithoutTheLock) {
    FakeService svc;
    svc.Reply("/t", FakeReply::Html("from a thread"));
    rg_VelmarWangYeFangWenLei web;
    web.RequestLock.Lock(); // a UI-thread request would wait for this
    QString text;
    std::thread other([&] { text = web.FetchText(svc.UrlFor("/t")); });
    other.join();
    web.RequestLock.Unlock();
    EXPECT_EQ(text, "from a thread");
}

// The proxy text is "address, user, password" with spaces trimmed. The proxy service has no
// routes, so it answers "not found" and records the request. The credentials become Basic
// authorization over the base64 of "u1:pw".
TEST(WebAccess, ProxyTextMapsToAddressUserAndPassword) {
    FakeService target;
    target.Reply("/x", FakeReply::Html("direct"));
    FakeService proxy; // answers every request with its 404 page, recording it
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(proxy.Port());
    rg_VelmarWangYeFangWenLei web;

    EXPECT_EQ(web.FetchText(target.UrlFor("/x"), std::nullopt, 0, {}, " " + hostPort + " , u1, pw"),
              "not found");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].Header("Proxy-Authorization"),
              "Basic " + QByteArray("u1:pw").toBase64());

    proxy.ClearRequests();
    // A proxy text carrying a scheme and no user sends no Proxy-Authorization.
    EXPECT_EQ(web.FetchText(target.UrlFor("/x"), std::nullopt, 0, {}, "http://" + hostPort),
              "not found");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_FALSE(proxy.Requests()[0].HasHeader("Proxy-Authorization"));

    {
        EnvVar env("http_proxy", ("http://" + hostPort).toUtf8());
        proxy.ClearRequests();
        // "IE" takes the proxy from the environment's http_proxy.
        EXPECT_EQ(web.FetchText(target.UrlFor("/x"), std::nullopt, 0, {}, "IE"), "not found");
        EXPECT_EQ(proxy.Requests().size(), 1u);
        // Without a proxy text the environment is not used.
        EXPECT_EQ(web.FetchText(target.UrlFor("/x")), "direct");
    }
    // Only the call without a proxy text reached the target.
    EXPECT_EQ(target.CountTo("/x"), 1);
}

// Clone shares the lock and the handle, yet IsEqual is false for the clone. Reset gives b a fresh
// lock and clears its fields.
TEST(WebAccess, CopiesShareLockAndHandleResetGetsFreshOnes) {
    rg_VelmarWangYeFangWenLei a;
    a.LastUrl = QStringLiteral("http://x/");
    rg_VelmarWangYeFangWenLei b = a.Clone();
    EXPECT_TRUE(b.RequestLock.SharesWith(a.RequestLock));
    EXPECT_TRUE(b.SharesHandleWith(a));
    EXPECT_EQ(b.LastUrl, a.LastUrl);
    EXPECT_TRUE(a.IsEqual(a));
    EXPECT_FALSE(a.IsEqual(b));
    b.Reset();
    EXPECT_FALSE(b.RequestLock.SharesWith(a.RequestLock));
    EXPECT_TRUE(b.LastUrl.isEmpty());

    a.WorkProxyPassword = QStringLiteral("secret");
    a.WorkHeaders = QStringList{"A: 1", "B: 2"};
    a.WorkPostBytes = QByteArray();
    CObjectStream out;
    a.SaveToStream(out);
    // The 11 bytes are "secret" as UTF-16LE without the last zero, so the password must not be
    // written in stored form.
    EXPECT_FALSE(out.Bytes().contains(QByteArray("s\0e\0c\0r\0e\0t", 11)))
        << "a secret in a stream";
    CObjectStream in(out.Bytes());
    rg_VelmarWangYeFangWenLei c;
    c.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(c.LastUrl, a.LastUrl);
    EXPECT_EQ(c.WorkHeaders, a.WorkHeaders);
    // A present but empty post body survives the round trip as a value, distinct from no body.
    EXPECT_TRUE(c.WorkPostBytes.has_value());
    CObjectStream shortStream(out.Bytes().left(out.Bytes().size() - 3));
    c.LoadFromStream(shortStream);
    // Cutting 3 bytes off a valid stream makes the load report -3.
    EXPECT_EQ(shortStream.Status(), -3);
}

// An endless body and one announced at 2 GB, against both fetches and a cap of the caller's:
// refused once past the cap, named, and not tried a second time. The floods end by
// themselves after 256 MB, so a client without a cap still finishes.
TEST(WebAccess, OversizedReplyIsRefusedOnceAndNamed) {
    using Mode = testsupport::MisbehavingServer::Mode;
    // The default cap is 64 MiB (67,108,864 bytes) and floods stop at 256 MiB. With a 16 MiB
    // slack, a default-cap flood must be cut before 80 MiB is sent.
    constexpr qint64 kDefaultCap = 64 * 1024 * 1024, kFloodLimit = 256 * 1024 * 1024;
    constexpr qint64 kSlack = 16 * 1024 * 1024; // what the sockets hold in between
    struct Case {
        Mode mode;
        bool bytes;    // FetchBytes, else FetchText
        qint64 ownCap; // MaxReplyBytes
        qint64 mostSent;
    } cases[] = {
        {Mode::FloodBody, false, 0, kDefaultCap + kSlack},
        {Mode::FloodBody, true, 0, kDefaultCap + kSlack},
        {Mode::FloodAnnounced2GB, true, 0, kSlack},
        {Mode::FloodBody, true, 64 * 1024, kSlack},
        {Mode::FloodAnnounced2GB, false, 64 * 1024, kSlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.mode) << " bytes " << c.bytes << " cap " << c.ownCap);
        testsupport::MisbehavingServer flood(c.mode, kFloodLimit);
        rg_VelmarWangYeFangWenLei web;
        web.MaxReplyBytes = c.ownCap;
        const QString url = flood.Origin() + QStringLiteral("/huge");
        const bool empty = c.bytes ? web.FetchBytes(url, std::nullopt, 60000).isEmpty()
                                   : web.FetchText(url).isEmpty();
        EXPECT_TRUE(empty);
        EXPECT_EQ(web.LastFailure, QStringLiteral("回复过大"));
        // A refusal is not retried, unlike an empty body.
        EXPECT_EQ(flood.Requests(), 1); // no second attempt
        EXPECT_LT(flood.BodyBytesSent(), c.mostSent);
    }
    // A reply within the cap is whole, and the object still works after a refusal.
    FakeService svc;
    // A body of exactly 64 KiB passes a 64 KiB cap, so the cap allows replies of its own size.
    svc.Reply("/ok", FakeReply::Html(QByteArray(64 * 1024, 'x')));
    rg_VelmarWangYeFangWenLei web;
    web.MaxReplyBytes = 64 * 1024;
    EXPECT_EQ(web.FetchBytes(svc.UrlFor("/ok")).size(), 64 * 1024);
    EXPECT_TRUE(web.LastFailure.isEmpty());
}

TEST(WebAccess, StopRequestAbortsTheTransferAndMakesNoSecondAttempt) {
    testsupport::MisbehavingServer stall(testsupport::MisbehavingServer::Mode::StallAfterHeaders);
    rg_VelmarWangYeFangWenLei web;
    // StopRequested is polled during the wait. It returns true once the stalled server has the
    // request, so the stop happens mid-transfer.
    web.StopRequested = [&] { return stall.Requests() >= 1; }; // stop once the server has it
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(web.FetchText(stall.Origin() + QStringLiteral("/s")), QString());
    EXPECT_LT(t.elapsed(), 5000); // far from the 60 s time-out
    EXPECT_EQ(stall.Requests(), 1);
    EXPECT_TRUE(web.LastFailure.isEmpty()); // a stop is no failure
}
