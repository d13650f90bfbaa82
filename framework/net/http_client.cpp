#include "framework/net/http_client.h"

#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <libpsl.h>
#include <mutex>

QByteArray rg_WangYeFangWenXiangYingLei::Header(const QByteArray& name) const {
    for (const auto& h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

bool rg_WangYeFangWenXiangYingLei::Aborted() const {
    return CurlCode == CURLE_ABORTED_BY_CALLBACK;
}

QString rg_WangYeFangWenXiangYingLei::FailureText() const {
    switch (CurlCode) {
    case CURLE_OK:
        return {};
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("请求已中止");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("连接被拒绝");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("找不到服务器");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("找不到代理服务器");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("请求超时");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return QStringLiteral("服务器证书被拒绝");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("安全连接失败");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("重定向次数过多");
    case CURLE_FILESIZE_EXCEEDED:
        return QStringLiteral("回复过大");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QStringLiteral("连接被中断");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("服务器没有回复");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("回复不完整");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("地址无效");
    default:
        return QStringLiteral("网络错误（代码 %1）").arg(CurlCode);
    }
}

namespace {

bool IsIpAddress(const QByteArray& host) {
    unsigned char buffer[16];
    QByteArray bare = host;
    if (bare.startsWith('[') && bare.endsWith(']')) bare = bare.mid(1, bare.size() - 2);
    return inet_pton(AF_INET, bare.constData(), buffer) == 1 ||
           inet_pton(AF_INET6, bare.constData(), buffer) == 1;
}

// The newest of the library's built-in list and the system's copy; null when neither is
// there (then a cookie goes to its own host only).
const psl_ctx_t* PublicSuffixList() {
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return list;
}

} // namespace

bool CookieMayGoTo(const QString& origin, const QString& target) {
    const QUrl from(origin), to(target);
    const QString fromScheme = from.scheme().toLower(), toScheme = to.scheme().toLower();
    if (fromScheme == u"https" && toScheme != u"https") return false;
    // The ASCII (punycode) form, as the list and the wire know it.
    const QByteArray fromHost = from.host(QUrl::FullyEncoded).toLower().toUtf8();
    const QByteArray toHost = to.host(QUrl::FullyEncoded).toLower().toUtf8();
    if (fromHost.isEmpty() || toHost.isEmpty()) return false;
    if (fromHost == toHost) return true;
    if (IsIpAddress(fromHost) || IsIpAddress(toHost)) return false;
    const psl_ctx_t* list = PublicSuffixList();
    if (!list) return false;
    const char* fromSite = psl_registrable_domain(list, fromHost.constData());
    const char* toSite = psl_registrable_domain(list, toHost.constData());
    return fromSite && toSite && qstrcmp(fromSite, toSite) == 0;
}

struct rg_WangLaoFangWenLei::Handle {
    std::mutex lock; // one transfer at a time on the easy handle
    std::condition_variable freed;
    bool inUse = false; // guarded by lock
    CURL* curl = nullptr;
    CURLM* multi = nullptr; // drives the transfers, so that an abort is heard at once
    char errorText[CURL_ERROR_SIZE] = {};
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

// The scheme is what comes before the first colon, as a URL parser reads it.
bool IsWebScheme(QStringView url) {
    const qsizetype colon = url.indexOf(u':');
    if (colon < 0) return false;
    const QStringView scheme = url.first(colon);
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

// Room reserved ahead from a Content-Length; a larger claim grows the body as it comes.
constexpr qsizetype kMaxBodyReserve = 16 * 1024 * 1024;

// libcurl's receive buffer. Its default (16 KB) takes a reply page of the service (about
// 170 KB) in a dozen reads, each its own wait and callback; this takes it in one or two.
constexpr long kReceiveBuffer = 256 * 1024;

// How long a transfer waits for its sockets before it asks ShouldAbort again.
constexpr int kAbortPollMs = 50;

// What the callbacks of one hop fill.
struct HopState {
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QByteArray> setCookies;
    qint64 maxBody = 0;
    bool tooLarge = false;
    const std::function<bool()>* shouldAbort = nullptr;
};

bool OverCap(const HopState& hop, qint64 size) {
    return hop.maxBody > 0 && size > hop.maxBody;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* hop = static_cast<HopState*>(user);
    if (OverCap(*hop, hop->body.size() + qint64(size * count))) {
        hop->tooLarge = true;
        return 0; // ends the transfer
    }
    hop->body.append(data, qsizetype(size * count));
    return size * count;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* hop = static_cast<const HopState*>(user);
    return hop->shouldAbort && *hop->shouldAbort && (*hop->shouldAbort)() ? 1 : 0;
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
        if (ok && OverCap(*hop, length)) {
            hop->tooLarge = true; // refused before any of it is received
            return 0;
        }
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

void Fail(rg_WangYeFangWenXiangYingLei& response, int code, const QString& error) {
    response.CurlCode = code;
    response.Error = error;
    response.Body.clear();
}

// What every transfer on a handle has alike, set once when the handle is made; the rest is
// set on every transfer, each option every time, so nothing of one request reaches the next.
void SetFixedOptions(CURL* curl, char* errorText) {
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L); // hops are followed by Perform
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
}

bool AbortAsked(const HttpRequest& request) {
    return request.ShouldAbort && request.ShouldAbort();
}

// Runs the easy handle's transfer through the multi handle, asking ShouldAbort between
// short waits: libcurl's own loop would hear the progress callback only once a second
// while a server stalls.
CURLcode RunTransfer(CURLM* multi, CURL* curl, const HttpRequest& request) {
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            result = CURLE_GOT_NOTHING;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) result = msg->data.result;
            break;
        }
        // The caller's turn between steps (a UI thread pumps), which also sets how long the
        // wait for the network may last.
        int waitMs = kAbortPollMs;
        if (request.BetweenSteps) waitMs = std::clamp(request.BetweenSteps(), 0, kAbortPollMs);
        if (AbortAsked(request)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    return result;
}

} // namespace

rg_WangLaoFangWenLei::rg_WangLaoFangWenLei() : handle_(std::make_shared<Handle>()) {}

rg_WangYeFangWenXiangYingLei rg_WangLaoFangWenLei::Perform(const HttpRequest& request) const {
    using Clock = std::chrono::steady_clock;
    rg_WangYeFangWenXiangYingLei response;
    const auto start = Clock::now();

    // A stepped transfer started from inside another's steps finds the handle taken by the
    // transfer it interrupted: it takes a handle of its own instead of waiting for ever.
    std::shared_ptr<Handle> handle = handle_;
    if (!handle->Take(!request.BetweenSteps)) {
        handle = std::make_shared<Handle>();
        handle->Take(true);
    }
    struct Release {
        Handle& h;
        ~Release() { h.Give(); }
    } release{*handle};
    if (!handle->curl) {
        GlobalInit();
        handle->curl = curl_easy_init();
        handle->multi = curl_multi_init();
        if (handle->curl) SetFixedOptions(handle->curl, handle->errorText);
    }
    CURL* curl = handle->curl;
    if (!curl || !handle->multi) {
        Fail(response, CURLE_FAILED_INIT, QStringLiteral("libcurl could not be initialised"));
        return response;
    }

    QString url = request.Url;
    int method = request.Method;
    QByteArray postBytes = request.PostBytes;
    const QString cookieOrigin = request.CookieOrigin.isEmpty() ? url : request.CookieOrigin;

    for (;;) {
        if (!IsWebScheme(url)) {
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

        // The handle keeps its fixed options, connections and caches from one transfer to the
        // next; every option a request decides is set here, a missing one to its default.
        char* const errorText = handle->errorText;
        errorText[0] = 0;
        HopState hop;
        const QByteArray urlBytes = url.toUtf8();
        curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);
        const QByteArray encoding = request.AcceptEncoding.toUtf8();
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encoding.constData());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
        hop.maxBody = request.MaxBodyBytes;
        hop.shouldAbort = &request.ShouldAbort;

        SList headers;
        for (const QString& line : request.Headers)
            headers.Add(line.toUtf8());
        // No "Expect: 100-continue" round trip before a larger POST body.
        if (method == 1) headers.Add("Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

        const QByteArray cookie = request.Cookie.toUtf8();
        const bool sendCookie = !cookie.isEmpty() && CookieMayGoTo(cookieOrigin, url);
        curl_easy_setopt(curl, CURLOPT_COOKIE, sendCookie ? cookie.constData() : nullptr);

        // An empty proxy text switches off the environment's *_proxy as well.
        const QByteArray proxy = request.Proxy.toUtf8();
        const QByteArray proxyUser = request.ProxyUser.toUtf8();
        const QByteArray proxyPassword = request.ProxyPassword.toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME,
                         !proxy.isEmpty() && !proxyUser.isEmpty() ? proxyUser.constData()
                                                                  : nullptr);
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD,
                         !proxy.isEmpty() && !proxyPassword.isEmpty() ? proxyPassword.constData()
                                                                      : nullptr);

        if (method == 1) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBytes.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBytes.constData());
        } else {
            // The body of an earlier POST is forgotten before the handle turns to GET (setting
            // the body would turn it to POST again).
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(-1));
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }

        if (AbortAsked(request)) {
            Fail(response, CURLE_ABORTED_BY_CALLBACK, QStringLiteral("stopped"));
            return response;
        }
        const CURLcode rc = RunTransfer(handle->multi, curl, request);
        double hopTime = 0;
        curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &hopTime);
        response.TotalTime += hopTime;
        response.SetCookies += hop.setCookies;
        if (hop.tooLarge) {
            Fail(response, CURLE_FILESIZE_EXCEEDED, QStringLiteral("reply too large"));
            return response;
        }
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
