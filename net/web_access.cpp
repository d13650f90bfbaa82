#include "net/web_access.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

#include "core/charset.h"
#include "framework/base/pump.h"
#include "framework/base/text.h"
#include "net/html_redirect.h"

const CWString DefaultUserAgent = QStringLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/106.0.0.0 Safari/537.36 Edg/106.0.1370.52");

namespace {

constexpr int32_t kTextTimeoutMs = 60000;
// A reply beyond this is refused as a failed transfer (a real page is about 170 KB), unless
// the caller names a smaller cap.
constexpr qint64 kMaxReplyBytes = 64 * 1024 * 1024;
constexpr int32_t kMaxPageRedirects = 5;

QByteArray Utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QString FromUtf16Bytes(const QByteArray& bytes) {
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

QString AnsiToText(const QByteArray& bytes) {
    QByteArray b = bytes;
    ConvertEncoding(b, QStringLiteral("ANSI"), QStringLiteral("UTF-16"));
    return FromUtf16Bytes(b);
}

// Whether the text holds a header name, given with its colon ("User-Agent: "), in any ASCII
// case. Names are found by their colon: colons are few, and found fast.
bool ContainsHeaderName(QStringView text, QStringView name) {
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const auto same = [&](QChar a, QChar b) { return fold(a.unicode()) == fold(b.unicode()); };
    const qsizetype colon = name.indexOf(u':');
    Q_ASSERT(colon >= 0);
    for (qsizetype c = text.indexOf(u':', colon); c >= 0 && c - colon + name.size() <= text.size();
         c = text.indexOf(u':', c + 1)) {
        const QStringView candidate = text.sliced(c - colon, name.size());
        if (std::equal(candidate.begin(), candidate.end(), name.begin(), same)) return true;
    }
    return false;
}

QString FixUpUrl(const QString& url) {
    QString fixed = url;
    if (fixed.startsWith(u"//")) fixed.prepend(QStringLiteral("https:"));
    if (!fixed.contains(u"://")) fixed.prepend(QStringLiteral("http://"));
    const qsizetype hash = fixed.indexOf(u'#');
    if (hash >= 0) fixed.truncate(hash + 1);
    return fixed;
}

// The header lines of a header text: split at each CR LF (a lone CR stays inside its
// line), each trimmed, the empty ones dropped.
QStringList HeaderLines(QStringView text) {
    QStringList lines;
    qsizetype from = 0;
    while (from <= text.size()) {
        const qsizetype at = text.indexOf(u"\r\n", from);
        const qsizetype end = at < 0 ? text.size() : at;
        const QString line = FrameworkTrim(text.sliced(from, end - from).toString());
        if (!line.isEmpty()) lines.append(line);
        from = end + 2;
    }
    return lines;
}

// The caller's header texts as header lines. An empty referer stands for the address
// asked, which a page redirect changes: then `refererIsAddress` is set and that line is
// left to each address. Lines split alike whether it is added here or after them.
QStringList BuildHeaderLines(const QString& extraHeaders, const QString& contentType,
                             const QString& userAgent, const QString& referer,
                             bool& refererIsAddress) {
    QString text = extraHeaders;
    if (!contentType.isEmpty() && !ContainsHeaderName(text, QStringLiteral("Content-Type: ")))
        text += QStringLiteral("\r\nContent-Type: ") + contentType;
    if (!ContainsHeaderName(text, QStringLiteral("User-Agent: ")) && userAgent != u"-1")
        text += QStringLiteral("\r\nUser-Agent: ") +
                (userAgent.isEmpty() ? DefaultUserAgent : userAgent);
    refererIsAddress = false;
    if (!ContainsHeaderName(text, QStringLiteral("Referer: "))) {
        if (referer.isEmpty())
            refererIsAddress = true;
        else if (referer != u"-1")
            text += QStringLiteral("\r\nReferer: ") + referer;
    }
    return HeaderLines(text);
}

// A proxy address without a scheme is an http one.
QString WithProxyScheme(QString address) {
    if (!address.isEmpty() && !address.contains(u"://")) address.prepend(QStringLiteral("http://"));
    return address;
}

// "IE" stands for the system proxy, which on this platform is the *_proxy environment.
QString SystemProxyFor(const QString& url) {
    const bool https = url.startsWith(u"https:", Qt::CaseInsensitive);
    const char* lower = https ? "https_proxy" : "http_proxy";
    const char* upper = https ? "HTTPS_PROXY" : "HTTP_PROXY";
    for (const char* name : {lower, upper}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return value;
    }
    return {};
}

inline char16_t Unit(QChar c) {
    return c.unicode();
}
inline char16_t Unit(char c) {
    return char16_t(uchar(c));
}
inline qsizetype NextTagOpen(QStringView page, qsizetype from) {
    return page.indexOf(u'<', from);
}
inline qsizetype NextTagOpen(QByteArrayView page, qsizetype from) {
    if (from >= page.size()) return -1;
    const void* at = std::memchr(page.data() + from, '<', size_t(page.size() - from));
    return at ? static_cast<const char*>(at) - page.data() : -1;
}

// False only when no redirect can be written in the page: a page redirect needs a meta or
// a script tag, and only the removal of a comment or of a noscript element could join the
// pieces of one. Saves the full scan on every JSON reply.
template <typename View> bool MayHoldPageRedirectIn(View page) {
    const auto startsWithAscii = [&](qsizetype at, QLatin1StringView word) {
        if (page.size() - at < word.size()) return false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            char16_t c = Unit(page[at + i]);
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
            if (c != char16_t(word[i].unicode())) return false;
        }
        return true;
    };
    for (qsizetype at = NextTagOpen(page, 0); at >= 0; at = NextTagOpen(page, at + 1)) {
        if (startsWithAscii(at + 1, QLatin1StringView("!--")) ||
            startsWithAscii(at + 1, QLatin1StringView("meta")) ||
            startsWithAscii(at + 1, QLatin1StringView("script")) ||
            startsWithAscii(at + 1, QLatin1StringView("noscript")))
            return true;
    }
    return false;
}

bool MayHoldPageRedirect(const QString& page) {
    return MayHoldPageRedirectIn(QStringView(page));
}

// The same test on UTF-8 bytes, for the text they decode to: ASCII characters are single
// bytes there and no other sequence decodes to one, so the tags read alike in both.
bool MayHoldPageRedirectUtf8(const QByteArray& body) {
    QByteArrayView bytes(body);
    if (const void* zero = std::memchr(bytes.data(), 0, size_t(bytes.size())))
        bytes.truncate(static_cast<const char*>(zero) - bytes.data()); // the text ends there
    return MayHoldPageRedirectIn(bytes);
}

// Whether ConvertToText reads "UTF-8" by a plain decode (it does unless the system code
// page itself is UTF-8), so the bytes stand for the text character by character.
bool PlainUtf8Decode() {
    static const bool plain =
        AsciiUpper(CodePageToCharset(SystemAnsiCodePage())) != QStringLiteral("UTF-8");
    return plain;
}

// What a UI-thread transfer does between its steps: pump when the pump is due, and then
// let the transfer wait for the network until the next pump is due (at least 1 ms, for a
// pump that did not run: quitting, inside a paint).
int PumpBetweenSteps() {
    PumpPendingMessages();
    const auto left = NextPumpDue() - PumpClock::now();
    return int(std::max<int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

} // namespace

rg_VelmarWangYeFangWenLei::rg_VelmarWangYeFangWenLei() = default;

rg_VelmarWangYeFangWenLei::rg_VelmarWangYeFangWenLei(const rg_VelmarWangYeFangWenLei& other)
    : rg_WangLaoFangWenLei(other) {
    *this = other;
}

rg_VelmarWangYeFangWenLei&
rg_VelmarWangYeFangWenLei::operator=(const rg_VelmarWangYeFangWenLei& other) {
    if (this == &other) return *this;
    rg_WangLaoFangWenLei::operator=(other);
    ReceivedCookies = other.ReceivedCookies;
    LastUrl = other.LastUrl;
    LastPostText = other.LastPostText;
    FileNameWanted = other.FileNameWanted;
    FileName = other.FileName;
    WorkerDone.store(other.WorkerDone.load());
    RequestLock = other.RequestLock;
    WorkUrl = other.WorkUrl;
    WorkPostBytes = other.WorkPostBytes;
    WorkHeaders = other.WorkHeaders;
    WorkCookie = other.WorkCookie;
    WorkProxy = other.WorkProxy;
    WorkProxyUser = other.WorkProxyUser;
    WorkProxyPassword = other.WorkProxyPassword;
    WorkTimeout = other.WorkTimeout;
    WorkResponse = other.WorkResponse;
    HeadOnly = other.HeadOnly;
    LastFailure = other.LastFailure;
    MaxReplyBytes = other.MaxReplyBytes;
    StopRequested = other.StopRequested;
    return *this;
}

// The proxy password is a secret: it never goes into a stream (an empty text stands in).
void rg_VelmarWangYeFangWenLei::SaveToStream(CObjectStream& s) const {
    s.WriteAll(ReceivedCookies, LastUrl, LastPostText, FileNameWanted, FileName, WorkerDone.load(),
               WorkUrl, int32_t(WorkPostBytes.has_value()), WorkPostBytes.value_or(CByteBuffer()),
               int32_t(WorkHeaders.size()));
    for (const QString& h : WorkHeaders)
        s.Write(h);
    s.WriteAll(WorkCookie, WorkProxy, WorkProxyUser, QString(), WorkTimeout,
               int32_t(WorkResponse.Status), WorkResponse.Body, HeadOnly);
}

void rg_VelmarWangYeFangWenLei::LoadFromStream(CObjectStream& s) {
    int32_t done = 0, hasPost = 0, headerCount = 0, status = 0;
    CByteBuffer post;
    s.ReadAll(ReceivedCookies, LastUrl, LastPostText, FileNameWanted, FileName, done, WorkUrl,
              hasPost, post, headerCount);
    WorkerDone = done;
    WorkPostBytes = hasPost ? std::optional<CByteBuffer>(post) : std::nullopt;
    WorkHeaders.clear();
    for (int32_t i = 0; i < headerCount && s.Status() == 0; ++i) {
        QString h;
        s.Read(h);
        WorkHeaders.append(h);
    }
    s.ReadAll(WorkCookie, WorkProxy, WorkProxyUser, WorkProxyPassword, WorkTimeout, status,
              WorkResponse.Body, HeadOnly);
    WorkResponse.Status = status;
}

CWString rg_VelmarWangYeFangWenLei::CharsetNameFromCode(int32_t code) {
    switch (code) {
    case 1:
        return QStringLiteral("GB2312");
    case 2:
        return QStringLiteral("UTF-8");
    case 3:
        return QStringLiteral("UTF-16");
    case 4:
        return QStringLiteral("GBK");
    case 5:
        return QStringLiteral("GB18030");
    case 6:
        return QStringLiteral("BIG5");
    case 7:
    case 8:
        return QStringLiteral(",BIG5-HKSCS");
    default:
        return {};
    }
}

std::optional<CByteBuffer>
rg_VelmarWangYeFangWenLei::EncodePostData(const std::optional<CWString>& postText, int32_t code) {
    if (!postText) return std::nullopt;
    if (code == 2) return postText->toUtf8();
    QByteArray bytes = Utf16Bytes(*postText);
    ConvertEncoding(bytes, QStringLiteral("UTF-16"), QStringLiteral("ANSI"));
    return bytes;
}

CWString rg_VelmarWangYeFangWenLei::FetchText(const CWString& url,
                                              const std::optional<CWString>& postText, int32_t,
                                              const CWString& cookie, const CWString& proxy,
                                              const CWString& referer, const CWString& contentType,
                                              const CWString& userAgent,
                                              const CWString& extraHeaders, CWString* charsetName,
                                              CByteBuffer* rawBody) {
    QString text;
    RequestRules rules{.charsetCode = 2,
                       .followPageRedirects = true,
                       .charsetName = charsetName,
                       .rawBody = rawBody,
                       .text = &text};
    const HttpRequest request =
        NewRequest(url, EncodePostData(postText, 2), kTextTimeoutMs, cookie, proxy, referer,
                   contentType, userAgent, extraHeaders, rules);
    RequestFrom(request, rules, 0);
    return text;
}

CByteBuffer rg_VelmarWangYeFangWenLei::FetchBytes(
    const CWString& url, const std::optional<CWString>& postText, int32_t timeoutMs,
    const CWString& cookie, const CWString& proxy, const CWString& referer,
    const CWString& contentType, const CWString& userAgent, const CWString& extraHeaders,
    CWString* charsetName, CByteBuffer* rawBody) {
    RequestRules rules{.charsetCode = -1, .charsetName = charsetName, .rawBody = rawBody};
    const HttpRequest request =
        NewRequest(url, EncodePostData(postText, 0), timeoutMs, cookie, proxy, referer, contentType,
                   userAgent, extraHeaders, rules);
    return RequestFrom(request, rules, 0);
}

CByteBuffer rg_VelmarWangYeFangWenLei::Request(
    const CWString& url, const std::optional<CByteBuffer>& postBytes, int32_t charsetCode,
    int32_t timeoutMs, const CWString& cookie, const CWString& proxy, const CWString& referer,
    const CWString& contentType, const CWString& userAgent, const CWString& extraHeaders,
    CWString* charsetName, CByteBuffer* rawBody, bool followRedirects, int32_t depth) {
    RequestRules rules{.charsetCode = charsetCode,
                       .followPageRedirects = followRedirects,
                       .charsetName = charsetName,
                       .rawBody = rawBody};
    const HttpRequest request = NewRequest(url, postBytes, timeoutMs, cookie, proxy, referer,
                                           contentType, userAgent, extraHeaders, rules);
    return RequestFrom(request, rules, depth);
}

HttpRequest rg_VelmarWangYeFangWenLei::NewRequest(
    const CWString& url, const std::optional<CByteBuffer>& postBytes, int32_t timeoutMs,
    const CWString& cookie, const CWString& proxy, const CWString& referer,
    const CWString& contentType, const CWString& userAgent, const CWString& extraHeaders,
    RequestRules& rules) {
    HttpRequest req;
    req.Url = url;
    req.Method = postBytes ? 1 : 0;
    req.PostBytes = postBytes.value_or(CByteBuffer());
    req.Headers =
        BuildHeaderLines(extraHeaders, contentType, userAgent, referer, rules.refererIsAddress);
    req.Cookie = cookie;
    req.TimeoutMs = timeoutMs;
    rules.systemProxy = proxy == u"IE";
    if (!rules.systemProxy) {
        const QStringList pieces = SplitTextAtAnyChar(proxy, QStringLiteral(","), true, true);
        req.Proxy = WithProxyScheme(pieces.value(0));
        req.ProxyUser = pieces.value(1);
        req.ProxyPassword = pieces.value(2);
    }
    return req;
}

CByteBuffer rg_VelmarWangYeFangWenLei::RequestFrom(const HttpRequest& asked,
                                                   const RequestRules& rules, int32_t depth) {
    const int32_t charsetCode = rules.charsetCode;
    // Undecoded bytes have no text form.
    QString* const textOut = charsetCode == -1 ? nullptr : rules.text;
    HttpRequest req = asked;
    req.Url = FixUpUrl(asked.Url);
    LastUrl = req.Url;
    // The cookie belongs to the site the caller first asked; page redirects keep that.
    if (req.CookieOrigin.isEmpty()) req.CookieOrigin = req.Url;

    if (req.PostBytes.isEmpty())
        LastPostText.clear();
    else
        LastPostText =
            charsetCode == -1 ? AnsiToText(req.PostBytes) : QString::fromUtf8(req.PostBytes);

    if (rules.refererIsAddress) req.Headers += HeaderLines(QStringLiteral("Referer: ") + req.Url);
    if (rules.systemProxy) req.Proxy = WithProxyScheme(SystemProxyFor(req.Url));
    req.MaxBodyBytes =
        MaxReplyBytes > 0 ? std::min<qint64>(MaxReplyBytes, kMaxReplyBytes) : kMaxReplyBytes;
    // FetchText's text is the plain UTF-8 decode of the body.
    const bool utf8Text = textOut && charsetCode == 2 && PlainUtf8Decode();

    rg_WangYeFangWenXiangYingLei reply = Attempt(req);
    // A stopped transfer is not tried again, nor one refused for its size: the same site
    // would only send as much again.
    const bool tooLarge = reply.CurlCode == CURLE_FILESIZE_EXCEEDED;
    if (reply.Body.isEmpty() && !reply.Aborted() && !tooLarge) reply = Attempt(req);
    LastFailure = reply.Aborted() ? QString() : reply.FailureText();

    QStringList cookies;
    for (const QByteArray& c : reply.SetCookies)
        cookies.append(QString::fromUtf8(c));
    ReceivedCookies = cookies.join(QStringLiteral("; "));
    if (rules.rawBody) *rules.rawBody = reply.Body;

    CByteBuffer body = reply.Body;
    QString text; // the decoded body, when the caller wants text
    if (charsetCode != -1) {
        int32_t bomLength = 0;
        const QString name = charsetCode == 0 ? DetectEncoding(body, true, bomLength)
                                              : CharsetNameFromCode(charsetCode);
        if (rules.charsetName) *rules.charsetName = name;
        const QString upper = AsciiUpper(name);
        const bool isUtf16 = upper == u"UTF-16" || upper == u"UTF-16LE";
        if (textOut) {
            text = isUtf16 ? FromUtf16Bytes(body) : ConvertToText(body, name, bomLength);
            body.clear();
        } else if (!isUtf16) {
            ConvertEncoding(body, name, QStringLiteral("UTF-16"), bomLength);
        }
    }

    const bool hasBody = textOut ? !text.isEmpty() : !body.isEmpty();
    if (rules.followPageRedirects && depth < kMaxPageRedirects && hasBody) {
        const QString page =
            textOut ? text : (charsetCode == -1 ? AnsiToText(body) : FromUtf16Bytes(body));
        // Relative targets resolve against the address the page really came from.
        const QString base = reply.EffectiveUrl.isEmpty() ? req.Url : reply.EffectiveUrl;
        // The bytes are half the size of the text to search.
        const bool mayHold =
            utf8Text ? MayHoldPageRedirectUtf8(reply.Body) : MayHoldPageRedirect(page);
        const QString target = mayHold ? FindHtmlRedirect(page, base, 0) : QString();
        if (!target.isEmpty()) {
            HttpRequest next = asked;
            next.Url = target;
            next.CookieOrigin = req.CookieOrigin;
            return RequestFrom(next, rules, depth + 1);
        }
    }
    if (textOut) *textOut = text;
    return body;
}

HttpRequest rg_VelmarWangYeFangWenLei::RequestFromBlock() const {
    HttpRequest req;
    req.Url = WorkUrl;
    req.Method = WorkPostBytes ? 1 : 0;
    req.PostBytes = WorkPostBytes.value_or(CByteBuffer());
    req.Headers = WorkHeaders;
    req.Cookie = WorkCookie;
    req.Proxy = WorkProxy;
    req.ProxyUser = WorkProxyUser;
    req.ProxyPassword = WorkProxyPassword;
    req.TimeoutMs = WorkTimeout;
    return req;
}

void rg_VelmarWangYeFangWenLei::RunRequestOnWorker() {
    WorkResponse = Perform(RequestFromBlock());
    WorkerDone.store(1, std::memory_order_release);
}

rg_WangYeFangWenXiangYingLei rg_VelmarWangYeFangWenLei::Attempt(const HttpRequest& requestIn) {
    const auto stopAsked = [this] { return StopRequested && StopRequested(); };
    if (stopAsked()) {
        rg_WangYeFangWenXiangYingLei stopped;
        stopped.CurlCode = CURLE_ABORTED_BY_CALLBACK;
        return stopped;
    }
    HttpRequest request = requestIn;
    request.ShouldAbort = stopAsked;
    if (!IsUiThread()) return Perform(request); // other threads: no lock, no pumping

    std::lock_guard guard(RequestLock);
    WorkUrl = request.Url;
    WorkPostBytes =
        request.Method == 1 ? std::optional<CByteBuffer>(request.PostBytes) : std::nullopt;
    WorkHeaders = request.Headers;
    WorkCookie = request.Cookie;
    WorkProxy = request.Proxy;
    WorkProxyUser = request.ProxyUser;
    WorkProxyPassword = request.ProxyPassword;
    WorkTimeout = request.TimeoutMs;
    HeadOnly = 0;
    WorkerDone.store(0, std::memory_order_release);

    // The transfer runs here in steps, the thread asleep on the network between them and
    // pumping when the pump is due: the window stays as responsive as with a thread doing
    // the transfer, without the two thread wake-ups per request that cost more than a
    // loopback transfer. A request re-entered from a pumped message gets a handle of its
    // own, so it never waits for the transfer it interrupted.
    HttpRequest stepped = request;
    stepped.BetweenSteps = PumpBetweenSteps;
    rg_WangYeFangWenXiangYingLei response = Perform(stepped);
    WorkResponse = response;
    WorkerDone.store(1, std::memory_order_release);
    return response;
}
