#pragma once
// The framework's HTTP client on libcurl.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// web response: what one transfer brought back
struct rg_WangYeFangWenXiangYingLei {
    int CurlCode = 0;                             // 0 when the transfer completed (any HTTP status)
    QString Error;                                // libcurl's description when it did not
    long Status = 0;                              // HTTP status of the last reply
    QList<QPair<QByteArray, QByteArray>> Headers; // headers of the last reply, in order
    QList<QByteArray> SetCookies; // every Set-Cookie value, over all redirect hops, in order
    QByteArray Body;              // empty whenever the transfer failed
    int RedirectCount = 0;
    QString EffectiveUrl; // the address the body came from
    double TotalTime = 0; // seconds, all hops together

    bool Ok() const { return CurlCode == 0; }
    // The transfer was ended by the request's ShouldAbort.
    bool Aborted() const;
    // Why the transfer failed, in a few Chinese words for the user's log; empty when it
    // completed.
    QString FailureText() const;
    // Value of the first header of that name (case-blind); empty when absent.
    QByteArray Header(const QByteArray& name) const;
};

struct HttpRequest {
    QString Url;
    int Method = 0; // 0 GET, 1 POST
    QByteArray PostBytes;
    QStringList Headers;    // "Name: value" lines
    QString Cookie;         // the Cookie header's text; sent only within CookieOrigin's site
    QString CookieOrigin;   // the address the cookie was given for; empty: Url
    QString AcceptEncoding; // empty: every encoding libcurl can decode is offered
    QString Proxy;          // empty: no proxy at all (the *_proxy environment is not read)
    QString ProxyUser, ProxyPassword;
    int TimeoutMs = 0; // below 1: none; otherwise covers every redirect hop together
    bool FollowRedirects = true;
    int MaxRedirects = 20;
    // A reply body beyond this many bytes (as decoded) fails the transfer as too large;
    // 0: no limit.
    qint64 MaxBodyBytes = 0;
    // Asked on the transferring thread several times a second; true ends the transfer at
    // once (no body, Aborted()).
    std::function<bool()> ShouldAbort;
    // Called on the transferring thread between the steps of the transfer (a UI thread
    // pumps its events here); it returns the longest wait for the network, in
    // milliseconds, before it wants to be called again.
    std::function<int()> BetweenSteps;
};

// network class: performs synchronous transfers on one libcurl easy handle. Copies share
// the handle (and its connection cache); transfers on it are serialised, so copies may be
// used from several threads. A stepped transfer that finds the handle busy (one started
// from inside another's BetweenSteps) does not wait for it: it uses a handle of its own.
//
// Fixed safety rules: http and https only (request and every redirect), TLS peer and host
// verification against the system CA store, redirects capped by MaxRedirects, and the
// cookie sent only where CookieMayGoTo allows it.
class rg_WangLaoFangWenLei {
public:
    rg_WangLaoFangWenLei();

    rg_WangYeFangWenXiangYingLei Perform(const HttpRequest& request) const;
    bool SharesHandleWith(const rg_WangLaoFangWenLei& other) const {
        return handle_ == other.handle_;
    }

private:
    struct Handle;
    std::shared_ptr<Handle> handle_;
};

// Whether a cookie given for the address `origin` may be sent to `target`: only within the
// same site (the same registrable domain by the public suffix list; an IP address or a
// host without one only to itself), and never from https down to http.
bool CookieMayGoTo(const QString& origin, const QString& target);
