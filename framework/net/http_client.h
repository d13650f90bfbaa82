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
    // Value of the first header of that name (case-blind); empty when absent.
    QByteArray Header(const QByteArray& name) const;
};

struct HttpRequest {
    QString Url;
    int Method = 0; // 0 GET, 1 POST
    QByteArray PostBytes;
    QStringList Headers;    // "Name: value" lines
    QString Cookie;         // the Cookie header's text; sent only to CookieHost
    QString CookieHost;     // empty: the host of Url
    QString AcceptEncoding; // empty: every encoding libcurl can decode is offered
    QString Proxy;          // empty: no proxy at all (the *_proxy environment is not read)
    QString ProxyUser, ProxyPassword;
    int TimeoutMs = 0; // below 1: none; otherwise covers every redirect hop together
    bool FollowRedirects = true;
    int MaxRedirects = 20;
    // When set, the transfer runs in steps on the calling thread, which waits for the
    // network between them and calls this at each step; it returns the longest wait, in
    // milliseconds, before it wants to be called again. A UI thread pumps its events here.
    std::function<int()> BetweenSteps;
};

// network class: performs synchronous transfers on one libcurl easy handle. Copies share
// the handle (and its connection cache); transfers on it are serialised, so copies may be
// used from several threads. A stepped transfer that finds the handle busy (one started
// from inside another's BetweenSteps) does not wait for it: it uses a handle of its own.
//
// Fixed safety rules: http and https only (request and every redirect), TLS peer and host
// verification against the system CA store, redirects capped by MaxRedirects, and the
// cookie never sent to a host other than CookieHost.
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

// Lower-cased host of an address; empty when it has none.
QString HttpHostOf(const QString& url);
