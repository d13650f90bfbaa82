#include "framework/net/http_client.h"

#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>

QByteArray rg_WangYeFangWenXiangYingLei::Header(const QByteArray& name) const {
    for (const auto& h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

QString HttpHostOf(const QString& url) {
    return QUrl(url).host().toLower();
}

struct rg_WangLaoFangWenLei::Handle {
    std::mutex lock; // one transfer at a time on the easy handle
    std::condition_variable freed;
    bool inUse = false; // guarded by lock
    CURL* curl = nullptr;
    CURLM* multi = nullptr; // drives the stepped transfers
    ~Handle() {
        if (multi) curl_multi_cleanup(multi);
        if (curl) curl_easy_cleanup(curl);
    }
    // Takes the handle for one transfer; without waiting, false when it is taken.
    bool Take(bool wait) {
        std::unique_lock guard(lock);
        if (wait)
            freed.wait(guard, [this] { return !inUse; });
        else if (inUse)
            return false;
        inUse = true;
        return true;
    }
    void Give() {
        {
            std::lock_guard guard(lock);
            inUse = false;
        }
        freed.notify_one();
    }
};

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// Room reserved ahead from a Content-Length; a larger claim grows the body as it comes.
constexpr qsizetype kMaxBodyReserve = 16 * 1024 * 1024;

// libcurl's receive buffer. Its default (16 KB) takes a reply page of the service (about
// 170 KB) in a dozen reads, each its own wait and callback; this takes it in one or two.
constexpr long kReceiveBuffer = 256 * 1024;

// What the callbacks of one hop fill.
struct HopState {
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QByteArray> setCookies;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* hop = static_cast<HopState*>(user);
    hop->body.append(data, qsizetype(size * count));
    return size * count;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
    auto* hop = static_cast<HopState*>(user);
    // Views into curl's buffer: only the name and the value kept are copied.
    QByteArrayView line(data, qsizetype(size * count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new reply (an interim 100 reply comes before the real one): keep only its own.
        hop->headers.clear();
        return size * count;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return size * count;
    QByteArray name = line.first(colon).trimmed().toByteArray();
    QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
    if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0) {
        hop->setCookies.append(value);
    } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        // Saves the body's repeated growth and copying as it arrives in pieces.
        bool ok = false;
        const qlonglong length = value.toLongLong(&ok);
        if (ok && length > hop->body.capacity())
            hop->body.reserve(qsizetype(qMin<qlonglong>(length, kMaxBodyReserve)));
    }
    hop->headers.append({name, value});
    return size * count;
}

struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void Add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
};

// One transfer on the easy handle, driven in steps through the multi handle: between the
// steps the thread waits for the network, at most as long as betweenSteps asks.
CURLcode PerformInSteps(CURLM* multi, CURL* curl, const std::function<int()>& betweenSteps) {
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_FAILED_INIT;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        bool done = false;
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == curl) {
                result = m->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        const int waitMs = betweenSteps();
        if (curl_multi_poll(multi, nullptr, 0, std::max(0, waitMs), nullptr) != CURLM_OK) break;
    }
    curl_multi_remove_handle(multi, curl);
    return result;
}

void Fail(rg_WangYeFangWenXiangYingLei& response, int code, const QString& error) {
    response.CurlCode = code;
    response.Error = error;
    response.Body.clear();
}

} // namespace

rg_WangLaoFangWenLei::rg_WangLaoFangWenLei() : handle_(std::make_shared<Handle>()) {}

rg_WangYeFangWenXiangYingLei rg_WangLaoFangWenLei::Perform(const HttpRequest& request) const {
    using Clock = std::chrono::steady_clock;
    rg_WangYeFangWenXiangYingLei response;
    const auto start = Clock::now();

    const bool stepped = bool(request.BetweenSteps);
    std::shared_ptr<Handle> handle = handle_;
    if (!handle->Take(!stepped)) {
        handle = std::make_shared<Handle>(); // busy with the transfer that called us
        handle->Take(true);
    }
    struct Release {
        Handle& h;
        ~Release() { h.Give(); }
    } release{*handle};
    if (!handle->curl) {
        GlobalInit();
        handle->curl = curl_easy_init();
    }
    if (stepped && !handle->multi) handle->multi = curl_multi_init();
    CURL* curl = handle->curl;
    if (!curl || (stepped && !handle->multi)) {
        Fail(response, CURLE_FAILED_INIT, QStringLiteral("libcurl could not be initialised"));
        return response;
    }

    QString url = request.Url;
    int method = request.Method;
    QByteArray postBytes = request.PostBytes;
    // Only needed when there is a cookie to keep from other hosts.
    const QString cookieHost = request.Cookie.isEmpty()       ? QString()
                               : request.CookieHost.isEmpty() ? HttpHostOf(url)
                                                              : request.CookieHost.toLower();

    for (;;) {
        const QUrl parsedUrl(url);
        if (!IsWebScheme(parsedUrl)) {
            Fail(response, CURLE_UNSUPPORTED_PROTOCOL,
                 QStringLiteral("only http and https addresses are fetched"));
            return response;
        }
        long timeoutMs = 0;
        if (request.TimeoutMs > 0) {
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            timeoutMs = long(request.TimeoutMs - spent.count());
            if (timeoutMs <= 0) {
                Fail(response, CURLE_OPERATION_TIMEDOUT, QStringLiteral("time-out"));
                return response;
            }
        }

        curl_easy_reset(curl); // keeps the connection and DNS caches
        char errorText[CURL_ERROR_SIZE] = {};
        HopState hop;
        const QByteArray urlBytes = url.toUtf8();
        curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L); // hops are followed below
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
        const QByteArray encoding = request.AcceptEncoding.toUtf8();
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encoding.constData());
        if (timeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);

        SList headers;
        for (const QString& line : request.Headers)
            headers.Add(line.toUtf8());
        // No "Expect: 100-continue" round trip before a larger POST body.
        headers.Add("Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

        const QByteArray cookie = request.Cookie.toUtf8();
        if (!cookie.isEmpty() && parsedUrl.host().toLower() == cookieHost)
            curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.constData());

        // An empty proxy text switches off the environment's *_proxy as well.
        const QByteArray proxy = request.Proxy.toUtf8();
        const QByteArray proxyUser = request.ProxyUser.toUtf8();
        const QByteArray proxyPassword = request.ProxyPassword.toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        if (!proxy.isEmpty() && !proxyUser.isEmpty())
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        if (!proxy.isEmpty() && !proxyPassword.isEmpty())
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());

        if (method == 1) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBytes.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBytes.constData());
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }

        const CURLcode rc = stepped ? PerformInSteps(handle->multi, curl, request.BetweenSteps)
                                    : curl_easy_perform(curl);
        double hopTime = 0;
        curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &hopTime);
        response.TotalTime += hopTime;
        response.SetCookies += hop.setCookies;
        if (rc != CURLE_OK) {
            Fail(response, rc,
                 QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc)));
            return response;
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char* effective = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
        response.Status = status;
        response.Headers = std::move(hop.headers);
        response.Body = std::move(hop.body);
        response.EffectiveUrl = effective ? QString::fromUtf8(effective) : url;

        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        char* target = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target);
        if (!request.FollowRedirects || !redirect || !target || !*target) return response;

        if (response.RedirectCount >= request.MaxRedirects) {
            Fail(response, CURLE_TOO_MANY_REDIRECTS, QStringLiteral("too many redirects"));
            return response;
        }
        ++response.RedirectCount;
        url = QString::fromUtf8(target); // already resolved against the address fetched
        // As browsers and libcurl do: 303 always, 301/302 after a POST, continue as GET.
        if (status == 303 || ((status == 301 || status == 302) && method == 1)) {
            method = 0;
            postBytes.clear();
        }
    }
}
