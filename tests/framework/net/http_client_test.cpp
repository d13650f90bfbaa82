/*
 * Tests of rg_WangLaoFangWenLei::Perform and CookieMayGoTo. Most tests start a loopback
 * FakeService or MisbehavingServer and register a canned reply for each path. They then send an
 * HttpRequest and check two things: the fields of the returned rg_WangYeFangWenXiangYingLei, and
 * the requests the service recorded for each path. One client object, or copies of it, is reused
 * across several requests. Several tests therefore show that one request's settings, cookies and
 * time limits never reach the next request on the same handle, and that a failed transfer leaves
 * the handle usable.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <cstdlib>
#include <curl/curl.h>
#include <thread>

#include "framework/net/http_client.h"
#include "support/fake_service.h"
#include "support/misbehaving_server.h"
#include "support/wait_until.h"

using testsupport::FakeReply;
using testsupport::FakeService;

namespace {

// Method is left at its default, so the request is a GET; tests that post set Method to 1, which
// the service records as POST. The 10 s limit makes a hung service fail the test instead of
// stalling it. Tests that measure a time-out lower TimeoutMs themselves.
HttpRequest Get(const QString& url) {
    HttpRequest r;
    r.Url = url;
    r.TimeoutMs = 10000;
    return r;
}

} // namespace

TEST(HttpClient, GetReturnsBodyStatusHeadersAndEffectiveUrl) {
    FakeService svc;
    ASSERT_TRUE(svc.IsRunning());
    FakeReply reply = FakeReply::Json(R"({"ok":1})");
    // An extra reply header, looked up below to show that response headers reach the caller.
    reply.With("X-Test", "yes");
    svc.Reply("/a", reply);

    HttpRequest req = Get(svc.UrlFor("/a?x=1"));
    req.Headers = {"Referer: http://r.example/", "X-Mine: 42"};
    // A temporary client is enough here; no handle is reused.
    const auto resp = rg_WangLaoFangWenLei().Perform(req);
    EXPECT_TRUE(resp.Ok()) << resp.Error.toStdString();
    EXPECT_EQ(resp.Status, 200);
    EXPECT_EQ(resp.Body, QByteArray(R"({"ok":1})"));
    // The header was sent as "X-Test" and is found under "x-test", so Header matches names without
    // regard to case.
    EXPECT_EQ(resp.Header("x-test"), QByteArray("yes"));
    // EffectiveUrl keeps the query string; RedirectCount 0 shows that no hop was followed.
    EXPECT_EQ(resp.EffectiveUrl, svc.UrlFor("/a?x=1"));
    EXPECT_EQ(resp.RedirectCount, 0);

    const auto seen = svc.RequestsTo("/a");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].query, "x=1");
    EXPECT_EQ(seen[0].Header("Referer"), QByteArray("http://r.example/"));
    EXPECT_EQ(seen[0].Header("X-Mine"), QByteArray("42"));
    // The request had no Cookie set, so the service must see no Cookie header at all.
    EXPECT_FALSE(seen[0].HasHeader("Cookie"));
}

TEST(HttpClient, PostSendsBodyEvenWhenEmpty) {
    FakeService svc;
    svc.Reply("/p", FakeReply::Html("done"));
    rg_WangLaoFangWenLei client;
    // Two bodies: a form body holding a percent escape, which must arrive byte for byte, and an
    // empty one. The empty body must still go out as a POST with Content-Length 0.
    for (const QByteArray& body : {QByteArray("a=1&b=%E4"), QByteArray()}) {
        // Cleared for each body so that RequestsTo returns only this iteration's request.
        svc.ClearRequests();
        HttpRequest req = Get(svc.UrlFor("/p"));
        req.Method = 1;
        req.PostBytes = body;
        const auto resp = client.Perform(req);
        EXPECT_EQ(resp.Body, QByteArray("done"));
        const auto seen = svc.RequestsTo("/p");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].body, body);
        EXPECT_EQ(seen[0].Header("Content-Length"), QByteArray::number(body.size()));
    }
}

TEST(HttpClient, AnyStatusCountsAsAReplyButFailuresGiveNoBody) {
    FakeService svc;
    // A 404 with a body still counts as a reply: Ok() reports that the transfer worked, whatever
    // the HTTP status.
    svc.Reply("/missing", FakeReply{404, "error page", "text/html"});
    rg_WangLaoFangWenLei client;
    auto resp = client.Perform(Get(svc.UrlFor("/missing")));
    EXPECT_TRUE(resp.Ok());
    EXPECT_EQ(resp.Status, 404);
    EXPECT_EQ(resp.Body, QByteArray("error page"));

    // Nothing listens on a port of a service that has gone.
    QString deadUrl;
    {
        // The scope destroys the service, so its port no longer accepts connections and the later
        // request fails at connect.
        FakeService gone;
        deadUrl = gone.UrlFor("/x");
    }
    resp = client.Perform(Get(deadUrl));
    EXPECT_FALSE(resp.Ok());
    // A failed transfer returns no body, even when the same client has just returned one.
    EXPECT_TRUE(resp.Body.isEmpty());
}

TEST(HttpClient, FollowsRedirectsWithTheRightMethod) {
    FakeService svc;
    svc.Reply("/final", FakeReply::Html("end"));
    svc.Reply("/r302", FakeReply::Redirect(302, "/final"));
    // "final" resolves against "/r307" to "/final", the same target as the absolute 302.
    svc.Reply("/r307", FakeReply::Redirect(307, "final")); // relative to the fetched address
    rg_WangLaoFangWenLei client;

    struct Case {
        const char* path;
        const char* expectedMethod;
        QByteArray expectedBody;
    } cases[] = {{"/r302", "GET", {}}, {"/r307", "POST", "payload"}};
    for (const auto& c : cases) {
        svc.ClearRequests();
        HttpRequest req = Get(svc.UrlFor(QString::fromLatin1(c.path)));
        req.Method = 1;
        req.PostBytes = "payload";
        const auto resp = client.Perform(req);
        EXPECT_EQ(resp.Body, QByteArray("end")) << c.path;
        // Each case takes one hop, so RedirectCount is 1 and EffectiveUrl is the final address.
        EXPECT_EQ(resp.RedirectCount, 1);
        EXPECT_EQ(resp.EffectiveUrl, svc.UrlFor("/final"));
        const auto seen = svc.RequestsTo("/final");
        ASSERT_EQ(seen.size(), 1u) << c.path;
        EXPECT_EQ(seen[0].method, QString::fromLatin1(c.expectedMethod)) << c.path;
        EXPECT_EQ(seen[0].body, c.expectedBody) << c.path;
    }

    // Not followed when switched off: the redirect reply itself comes back.
    HttpRequest noFollow = Get(svc.UrlFor("/r302"));
    // With following switched off, the 302 itself is the reply and no hop is counted.
    noFollow.FollowRedirects = false;
    const auto resp = client.Perform(noFollow);
    EXPECT_EQ(resp.Status, 302);
    EXPECT_EQ(resp.RedirectCount, 0);
}

TEST(HttpClient, RedirectLoopStopsAtTheCap) {
    FakeService svc;
    svc.Reply("/loop", FakeReply::Redirect(302, "/loop"));
    const auto resp = rg_WangLaoFangWenLei().Perform(Get(svc.UrlFor("/loop")));
    EXPECT_EQ(resp.CurlCode, CURLE_TOO_MANY_REDIRECTS);
    EXPECT_TRUE(resp.Body.isEmpty());
    // 21 requests reach the path: the first one plus 20 followed hops. The next hop would pass the
    // cap, so the transfer ends with CURLE_TOO_MANY_REDIRECTS and no body.
    EXPECT_EQ(svc.CountTo("/loop"), 21); // the request and 20 redirects
}

TEST(HttpClient, OnlyHttpAndHttpsAreFetched) {
    FakeService svc;
    svc.Reply("/tofile", FakeReply::Redirect(302, "file:///etc/passwd"));
    rg_WangLaoFangWenLei client;
    // Both ways to a file address are refused with CURLE_UNSUPPORTED_PROTOCOL: asking for it
    // directly, and being redirected to it.
    for (const QString& url : {QStringLiteral("file:///etc/passwd"), svc.UrlFor("/tofile")}) {
        const auto resp = client.Perform(Get(url));
        EXPECT_EQ(resp.CurlCode, CURLE_UNSUPPORTED_PROTOCOL) << url.toStdString();
        EXPECT_TRUE(resp.Body.isEmpty());
    }
}

TEST(HttpClient, CookieGoesOnlyToItsOwnHost) {
    FakeService svc;
    // The chain leaves the numeric loopback host for the "localhost" name and then returns. The
    // cookie is dropped on the middle hop and sent again on the last hop. So each hop is judged
    // against the host of the original request, not against the previous hop.
    svc.Reply("/start", FakeReply::Redirect(302, svc.LocalhostUrlFor("/other").toUtf8()));
    svc.Reply("/other", FakeReply::Redirect(302, svc.UrlFor("/home").toUtf8()));
    svc.Reply("/home", FakeReply::Html("home"));
    HttpRequest req = Get(svc.UrlFor("/start"));
    req.Cookie = "SUB=secret; SUBP=x";
    const auto resp = rg_WangLaoFangWenLei().Perform(req);
    EXPECT_EQ(resp.Body, QByteArray("home"));
    EXPECT_EQ(resp.RedirectCount, 2);

    const auto start = svc.RequestsTo("/start");
    const auto other = svc.RequestsTo("/other");
    const auto home = svc.RequestsTo("/home");
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(other.size(), 1u);
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(start[0].Header("Cookie"), QByteArray("SUB=secret; SUBP=x"));
    EXPECT_FALSE(other[0].HasHeader("Cookie"));
    EXPECT_EQ(home[0].Header("Cookie"), QByteArray("SUB=secret; SUBP=x"));
}

TEST(HttpClient, SetCookieValuesOfEveryHopAreKept) {
    FakeService svc;
    FakeReply first = FakeReply::Redirect(302, "/second");
    first.With("Set-Cookie", "a=1; Path=/");
    FakeReply second = FakeReply::Html("ok");
    second.With("Set-Cookie", "b=2");
    svc.Reply("/first", first);
    svc.Reply("/second", second);
    const auto resp = rg_WangLaoFangWenLei().Perform(Get(svc.UrlFor("/first")));
    // Set-Cookie values are collected from every hop in arrival order, the redirect's value first,
    // and are kept exactly as sent, attributes included.
    EXPECT_EQ(resp.SetCookies, (QList<QByteArray>{"a=1; Path=/", "b=2"}));
}

TEST(HttpClient, SelfSignedCertificateIsRefused) {
    // An HTTPS service whose certificate the client does not accept.
    FakeService svc(FakeService::Scheme::Https);
    ASSERT_TRUE(svc.IsRunning());
    svc.Reply("/s", FakeReply::Html("secret page"));
    const auto resp = rg_WangLaoFangWenLei().Perform(Get(svc.UrlFor("/s")));
    EXPECT_FALSE(resp.Ok());
    // Either verification code is accepted. In both cases the transfer fails and no body comes
    // back.
    EXPECT_TRUE(resp.CurlCode == CURLE_PEER_FAILED_VERIFICATION ||
                resp.CurlCode == CURLE_SSL_CACERT_BADFILE)
        << resp.CurlCode << " " << resp.Error.toStdString();
    EXPECT_TRUE(resp.Body.isEmpty());
    // The handshake fails before any request reaches the handler, so the page is never asked for.
    EXPECT_EQ(svc.CountTo("/s"), 0);
}

TEST(HttpClient, TimeOutEndsTheTransferEarly) {
    FakeService svc;
    FakeReply slow = FakeReply::Html("late");
    // The reply is held back for 3000 ms against a 200 ms limit. The 2000 ms bound leaves slack
    // and still shows the transfer did not wait out the latency.
    slow.latencyMs = 3000;
    svc.Reply("/slow", slow);
    HttpRequest req = Get(svc.UrlFor("/slow"));
    req.TimeoutMs = 200;
    QElapsedTimer t;
    t.start();
    const auto resp = rg_WangLaoFangWenLei().Perform(req);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(resp.CurlCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(resp.Body.isEmpty());
}

// http_proxy is pointed at a closed port. A request with an empty Proxy still goes straight
// through, so the environment variable is not used. Setting Proxy to that same address makes the
// request fail, so an explicit Proxy is used.
TEST(HttpClient, EmptyProxyIgnoresTheEnvironment) {
    FakeService svc;
    svc.Reply("/d", FakeReply::Html("direct"));
    QString deadProxy;
    {
        FakeService gone;
        deadProxy = gone.Origin();
    }
    // The old value is restored before the checks run, and the variable is unset if it was unset
    // before.
    const QByteArray old = qgetenv("http_proxy");
    qputenv("http_proxy", deadProxy.toUtf8());
    HttpRequest req = Get(svc.UrlFor("/d"));
    const auto direct = rg_WangLaoFangWenLei().Perform(req);
    req.Proxy = deadProxy;
    const auto viaDead = rg_WangLaoFangWenLei().Perform(req);
    if (old.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", old);
    EXPECT_EQ(direct.Body, QByteArray("direct"));
    EXPECT_FALSE(viaDead.Ok());
}

// A copy shares the original's handle, while a fresh client has its own. Four threads run ten
// requests each, odd threads through a and even threads through b, and all 40 must return the
// body.
TEST(HttpClient, CopiesShareOneHandleAndMayRunFromSeveralThreads) {
    FakeService svc;
    svc.Reply("/n", FakeReply::Html("n"));
    rg_WangLaoFangWenLei a;
    rg_WangLaoFangWenLei b = a;
    EXPECT_TRUE(a.SharesHandleWith(b));
    EXPECT_FALSE(a.SharesHandleWith(rg_WangLaoFangWenLei()));
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            const rg_WangLaoFangWenLei& c = (i % 2) ? a : b;
            for (int k = 0; k < 10; ++k)
                if (c.Perform(Get(svc.UrlFor("/n"))).Body == "n") ++good;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, 40);
}

// Replies larger than the receive buffer, plain and compressed on the way, arrive whole and
// in order; a shorter reply after them on the same handle carries nothing over.
TEST(HttpClient, LargeBodiesArriveWholeOnOneHandle) {
    // Builds a reproducible body of an exact byte length from numbers joined by a multi-byte text
    // or, on every seventh number, a newline. For example, i=0 gives "0\n" and i=1 gives "1"
    // followed by the text. Truncating may split a character, which is fine because the bodies are
    // compared as raw bytes.
    const auto pattern = [](qsizetype size) {
        QByteArray b;
        b.reserve(size);
        for (qsizetype i = 0; b.size() < size; ++i)
            b += QByteArray::number(i) + (i % 7 ? ",微博" : "\n");
        b.truncate(size);
        return b;
    };
    FakeService svc;
    const struct {
        const char* path;
        qsizetype size;
        QByteArray contentType;
    } cases[] = {
        {"/json", 300 * 1024, "application/json; charset=utf-8"},
        {"/html", 400 * 1024, "text/html; charset=utf-8"}, // the service compresses text
        {"/small", 100, "application/json; charset=utf-8"},
    };
    // 300 KiB and 400 KiB exceed the receive buffer. The 100-byte reply comes last, on the same
    // client, so any bytes left over from a larger body would show up in it.
    for (const auto& c : cases)
        svc.Reply(c.path, FakeReply(200, pattern(c.size), c.contentType));
    const rg_WangLaoFangWenLei client;
    for (const auto& c : cases) {
        const auto resp = client.Perform(Get(svc.UrlFor(QString::fromLatin1(c.path))));
        EXPECT_TRUE(resp.Ok()) << c.path;
        EXPECT_EQ(resp.Body.size(), c.size) << c.path;
        // Compared with EXPECT_TRUE so that a mismatch does not print both bodies.
        EXPECT_TRUE(resp.Body == pattern(c.size)) << c.path;
    }
}

// The table fixes the rules CookieMayGoTo keeps. A cookie may go to any host and port under the
// same registered domain. It may go from http to https but never from https down to http.
// Look-alike names and other top-level domains are refused. Hosts that differ just below a public
// suffix count as different sites. An IP address matches only itself, on any port. The "localhost"
// name and its sub-names are treated as distinct.
TEST(HttpClient, CookieStaysWithinItsSite) {
    struct Case {
        const char* origin;
        const char* target;
        bool sent;
    } cases[] = {
        {"https://weibo.com/a", "https://weibo.com/b", true},
        {"https://weibo.com/a", "https://passport.weibo.com/b", true}, // sibling host
        {"https://www.weibo.com/a", "https://s.weibo.com/b", true},
        {"https://weibo.com/a", "https://weibo.com:8443/b", true}, // another port
        {"https://weibo.com/a", "http://weibo.com/b", false},      // https down to http
        {"https://weibo.com/a", "http://passport.weibo.com/b", false},
        {"http://weibo.com/a", "https://weibo.com/b", true},
        {"https://weibo.com/a", "https://weibo.cn/b", false},      // another site
        {"https://weibo.com/a", "https://evilweibo.com/b", false}, // not a sub-domain
        {"https://weibo.com/a", "https://weibo.com.evil.io/b", false},
        {"https://a.github.io/x", "https://b.github.io/y", false}, // a public suffix between
        {"https://bbc.co.uk/a", "https://news.bbc.co.uk/b", true},
        {"https://a.co.uk/x", "https://b.co.uk/y", false},
        {"http://127.0.0.1:80/a", "http://127.0.0.1:81/b", true}, // an IP only to itself
        {"http://127.0.0.1/a", "http://127.0.0.2/b", false},
        {"http://127.0.0.1/a", "http://localhost/b", false},
        {"http://localhost/a", "http://other.localhost/b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CookieMayGoTo(QString::fromLatin1(c.origin), QString::fromLatin1(c.target)),
                  c.sent)
            << c.origin << " -> " << c.target;
}

TEST(HttpClient, RedirectToASiblingHostKeepsTheCookie) {
    FakeService svc;
    // Names under "localhost" reach the loopback service; "site.localhost" is one site.
    const auto at = [&](const char* host, const char* path) {
        // Builds an address on the service's port under a chosen host name, so one loopback
        // service can stand in for several hosts.
        return QStringLiteral("http://%1:%2%3")
            .arg(QLatin1String(host))
            .arg(svc.Port())
            .arg(QLatin1String(path));
    };
    // The first hop goes from "a.site.localhost" to its sibling "b.site.localhost" and keeps the
    // cookie. The second hop goes to "other.localhost", outside that site, where the cookie must
    // be dropped.
    svc.Reply("/start", FakeReply::Redirect(302, at("b.site.localhost", "/sibling").toUtf8()));
    svc.Reply("/sibling", FakeReply::Redirect(302, at("other.localhost", "/other").toUtf8()));
    svc.Reply("/other", FakeReply::Html("done"));
    HttpRequest req = Get(at("a.site.localhost", "/start"));
    req.Cookie = "SUB=secret";
    const auto resp = rg_WangLaoFangWenLei().Perform(req);
    ASSERT_EQ(resp.Body, QByteArray("done")) << resp.Error.toStdString();
    ASSERT_EQ(svc.CountTo("/sibling"), 1);
    ASSERT_EQ(svc.CountTo("/other"), 1);
    EXPECT_EQ(svc.RequestsTo("/start")[0].Header("Cookie"), QByteArray("SUB=secret"));
    EXPECT_EQ(svc.RequestsTo("/sibling")[0].Header("Cookie"), QByteArray("SUB=secret"));
    EXPECT_FALSE(svc.RequestsTo("/other")[0].HasHeader("Cookie"));
}

TEST(HttpClient, AbortEndsAStalledTransferAtOnce) {
    // This server sends the headers and then stalls. Without the abort, only the 60 s limit would
    // end the transfer.
    testsupport::MisbehavingServer server(testsupport::MisbehavingServer::Mode::StallAfterHeaders);
    std::atomic<bool> stop{false};
    HttpRequest req = Get(server.Origin() + QStringLiteral("/stall"));
    req.TimeoutMs = 60000;
    // The transfer polls ShouldAbort while it waits, and stop is atomic because it is set from
    // this thread.
    req.ShouldAbort = [&] { return stop.load(); };
    rg_WangYeFangWenXiangYingLei resp;
    std::thread transfer([&] { resp = rg_WangLaoFangWenLei().Perform(req); });
    // Waiting until the server has seen the request ensures that the abort hits a transfer in
    // progress rather than one not yet sent.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server.Requests() == 1; }));
    QElapsedTimer t;
    t.start();
    stop = true;
    // resp is written on the transfer thread and read only after the join.
    transfer.join();
    EXPECT_LT(t.elapsed(), 2000); // far from the 60 s time-out
    EXPECT_TRUE(resp.Aborted());
    EXPECT_TRUE(resp.Body.isEmpty());
}

TEST(HttpClient, ReplyBeyondTheCapFailsAsTooLarge) {
    FakeService svc;
    // Two ways past a 256 KiB cap: a 300 KiB reply that declares its length, and a flood whose
    // size is never declared.
    svc.Reply("/big", FakeReply::Html(QByteArray(300 * 1024, 'x'))); // announced by its length
    testsupport::MisbehavingServer flood(testsupport::MisbehavingServer::Mode::FloodBody);
    for (const QString& url : {svc.UrlFor("/big"), flood.Origin() + QStringLiteral("/flood")}) {
        HttpRequest req = Get(url);
        req.MaxBodyBytes = 256 * 1024;
        const auto resp = rg_WangLaoFangWenLei().Perform(req);
        EXPECT_EQ(resp.CurlCode, CURLE_FILESIZE_EXCEEDED) << url.toStdString();
        EXPECT_EQ(resp.FailureText(), QStringLiteral("回复过大"));
        EXPECT_TRUE(resp.Body.isEmpty());
    }
    // The flood server counts the bytes it sent. Under 64 MiB shows the client stopped reading
    // soon after the cap instead of draining the stream.
    EXPECT_LT(flood.BodyBytesSent(), 64 * 1024 * 1024); // stopped reading long before
    // At the cap itself the reply is whole.
    HttpRequest req = Get(svc.UrlFor("/big"));
    // A cap equal to the body size lets the 300 KiB reply through whole, so the limit is
    // inclusive.
    req.MaxBodyBytes = 300 * 1024;
    EXPECT_EQ(rg_WangLaoFangWenLei().Perform(req).Body.size(), 300 * 1024);
}

// Each case is a different kind of failure: refused connect, time-out, rejected certificate,
// redirect loop and connection reset. FailureText must return the fixed Chinese text for each one.
TEST(HttpClient, FailuresAreNamedInChinese) {
    FakeService svc;
    svc.Reply("/loop", FakeReply::Redirect(302, "/loop"));
    FakeReply slow = FakeReply::Html("late");
    slow.latencyMs = 2000;
    svc.Reply("/slow", slow);
    FakeService tls(FakeService::Scheme::Https);
    testsupport::MisbehavingServer reset(testsupport::MisbehavingServer::Mode::Reset);
    QString deadUrl;
    {
        FakeService gone;
        deadUrl = gone.UrlFor("/x");
    }
    struct Case {
        QString url;
        int timeoutMs;
        QString text;
    } cases[] = {
        {deadUrl, 5000, QStringLiteral("连接被拒绝")},
        {svc.UrlFor("/slow"), 200, QStringLiteral("请求超时")},
        {tls.UrlFor("/s"), 5000, QStringLiteral("服务器证书被拒绝")},
        {svc.UrlFor("/loop"), 5000, QStringLiteral("重定向次数过多")},
        {reset.Origin() + QStringLiteral("/r"), 5000, QStringLiteral("连接被中断")},
    };
    rg_WangLaoFangWenLei client;
    for (const Case& c : cases) {
        HttpRequest req = Get(c.url);
        req.TimeoutMs = c.timeoutMs;
        const auto resp = client.Perform(req);
        EXPECT_EQ(resp.FailureText(), c.text) << c.url.toStdString() << " " << resp.CurlCode;
    }
    // A 500 reply is still a reply, so FailureText is empty.
    svc.Reply("/ok", FakeReply{500, "error page"});
    EXPECT_TRUE(client.Perform(Get(svc.UrlFor("/ok"))).FailureText().isEmpty());
}

TEST(HttpClient, SteppedTransferCallsBackWhileWaitingAndEndsAlike) {
    FakeService svc;
    FakeReply slow = FakeReply::Html("slow body");
    slow.latencyMs = 200;
    svc.Reply("/slow", slow);
    svc.Reply("/quick", FakeReply::Html("quick body"));
    rg_WangLaoFangWenLei net;
    HttpRequest request;
    request.Url = svc.UrlFor("/slow");
    int steps = 0;
    rg_WangYeFangWenXiangYingLei nested;
    // BetweenSteps runs while the transfer waits. Its return value caps the next wait in
    // milliseconds, so returning 5 gives steps of at most 5 ms.
    request.BetweenSteps = [&] {
        // A transfer started from inside the wait, on the same (busy) handle, runs on a
        // handle of its own instead of waiting for the one it interrupted.
        if (++steps == 3) {
            HttpRequest inner;
            inner.Url = svc.UrlFor("/quick");
            inner.BetweenSteps = [] { return 1; };
            // Started at the third step, while net's handle is busy with the slow request. The
            // nested Perform must finish on its own, with its own body.
            nested = net.Perform(inner);
        }
        return 5;
    };
    const rg_WangYeFangWenXiangYingLei r = net.Perform(request);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Body, "slow body");
    EXPECT_EQ(r.Status, 200);
    // 200 ms of latency in steps of at most 5 ms allows up to about 40 steps; the check asks for
    // only 10 to leave slack.
    EXPECT_GE(steps, 10); // 200 ms of waiting in steps of at most 5 ms
    EXPECT_EQ(nested.Body, "quick body");

    // A time-out holds in steps too, and the handle serves the next transfer.
    FakeReply never = FakeReply::Html("late");
    never.latencyMs = 3000;
    svc.Reply("/never", never);
    request.Url = svc.UrlFor("/never");
    request.TimeoutMs = 200;
    // Larger steps of 50 ms still cannot carry the transfer past the 200 ms limit. The 2500 ms
    // bound shows it ended well before the 3000 ms latency.
    request.BetweenSteps = [] { return 50; };
    QElapsedTimer t;
    t.start();
    const rg_WangYeFangWenXiangYingLei late = net.Perform(request);
    EXPECT_EQ(late.CurlCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(late.Body.isEmpty());
    EXPECT_LT(t.elapsed(), 2500);
    request.Url = svc.UrlFor("/quick");
    // After the time-out, the same handle serves the quick request with TimeoutMs 0.
    request.TimeoutMs = 0;
    EXPECT_EQ(net.Perform(request).Body, "quick body");
}

// The handle is reused from one request to the next: nothing one request set (method, body,
// cookie, headers, encoding, time limit) may reach the next, which sets none of it.
TEST(HttpClient, NothingOfOneRequestReachesTheNextOnTheSameHandle) {
    FakeService svc;
    svc.Reply("/r", FakeReply::Html("fine"));
    rg_WangLaoFangWenLei client;

    // full sets method, body, cookie, extra header, encoding and a 300 ms limit, while bare sets
    // only the address. full is sent before and after bare, so the check also shows that full's
    // settings are applied again on the third request.
    HttpRequest full = Get(svc.UrlFor("/r"));
    full.Method = 1;
    full.PostBytes = "a=1";
    full.Cookie = "SUB=secret";
    full.Headers = {"X-Mine: 1"};
    full.AcceptEncoding = "identity";
    full.TimeoutMs = 300;
    HttpRequest bare;
    bare.Url = svc.UrlFor("/r");

    ASSERT_EQ(client.Perform(full).Body, QByteArray("fine"));
    // 600 ms of latency exceeds full's 300 ms limit. If that limit stayed on the handle, bare
    // would time out here.
    svc.SetLatency(600); // beyond the first request's time limit
    const auto resp = client.Perform(bare);
    EXPECT_TRUE(resp.Ok()) << resp.Error.toStdString();
    EXPECT_EQ(resp.Body, QByteArray("fine"));
    svc.SetLatency(0);
    ASSERT_EQ(client.Perform(full).Body, QByteArray("fine"));

    const auto seen = svc.RequestsTo("/r");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].Header("Cookie"), QByteArray("SUB=secret"));
    EXPECT_EQ(seen[0].Header("Accept-Encoding"), QByteArray("identity"));
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_TRUE(seen[1].body.isEmpty());
    EXPECT_FALSE(seen[1].HasHeader("Cookie"));
    EXPECT_FALSE(seen[1].HasHeader("X-Mine"));
    EXPECT_FALSE(seen[1].HasHeader("Content-Length"));
    // Only "not identity" is required, so whatever encoding the client offers by default is
    // accepted.
    EXPECT_NE(seen[1].Header("Accept-Encoding"), QByteArray("identity"));
    EXPECT_EQ(seen[2].method, "POST");
    EXPECT_EQ(seen[2].body, QByteArray("a=1"));
    EXPECT_EQ(seen[2].Header("Cookie"), QByteArray("SUB=secret"));
}
