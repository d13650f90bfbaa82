#pragma once
// A fake HTTP(S) service on loopback for tests: routes with handlers, a record of every
// request, optional latency, and HTTPS with a self-signed certificate made at run time.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {

struct RecordedRequest {
    QString method; // "GET", "POST", ...
    QString path;   // without the query
    QString query;  // raw text after "?", empty when none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool HasHeader(const QByteArray& name) const;
    // Value of the first header of that name (case-blind); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    int HeaderCount(const QByteArray& name) const;
};

struct FakeReply {
    FakeReply(int status_ = 200, QByteArray body_ = {},
              QByteArray contentType_ = "text/html; charset=utf-8")
        : status(status_), body(std::move(body_)), contentType(std::move(contentType_)) {}
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers (Location, Set-Cookie...)
    int latencyMs = 0;                            // waited before the reply is sent

    FakeReply& With(const QByteArray& name, const QByteArray& value) {
        headers.append(qMakePair(name, value));
        return *this;
    }

    static FakeReply Html(const QByteArray& body) { return FakeReply{200, body}; }
    static FakeReply Json(const QByteArray& body) {
        return FakeReply{200, body, "application/json; charset=utf-8"};
    }
    static FakeReply Redirect(int status, const QByteArray& location) {
        FakeReply r{status, {}};
        r.With("Location", location);
        return r;
    }
};

using FakeHandler = std::function<FakeReply(const RecordedRequest&)>;

class FakeService {
public:
    enum class Scheme { Http, Https };
    // Listens on 127.0.0.1 at a free port; serves until destroyed. Unrouted paths get 404.
    explicit FakeService(Scheme scheme = Scheme::Http);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    bool IsRunning() const;
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https); UrlFor(path) appends the path.
    QString Origin() const;
    QString UrlFor(const QString& pathAndQuery) const;
    // The same service addressed by the name "localhost": another host for cookie tests.
    QString LocalhostUrlFor(const QString& pathAndQuery) const;

    // Any method on that exact path (query ignored).
    void Route(const QString& path, FakeHandler handler);
    void Reply(const QString& path, const FakeReply& reply);
    // Latency added to every reply, on top of the reply's own.
    void SetLatency(int ms) { latencyMs_ = ms; }

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(const QString& path) const;
    int CountTo(const QString& path) const { return int(RequestsTo(path).size()); }
    void ClearRequests();
    // Stops serving and waits for the requests in progress; the destructor does it too.
    // Owners whose handlers use their own members call it before those go.
    void Stop();
    // The CPU time the service's own threads have used so far, in seconds: a benchmark
    // running its client in the same process subtracts it.
    double CpuSeconds() const;

private:
    struct Impl;
    void Serve(const void* httpRequest, void* httpResponse);
    void Wait(int ms) const;

    std::unique_ptr<Impl> impl_;
    Scheme scheme_;
    int port_ = 0;
    std::atomic<int> latencyMs_{0};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<QString, FakeHandler> routes_;
    std::vector<RecordedRequest> requests_;
};

} // namespace testsupport
