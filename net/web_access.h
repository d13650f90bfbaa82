#pragma once
// The one door through which the program talks HTTP.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "framework/base/mutex.h"
#include "framework/base/stream.h"
#include "framework/base/types.h"
#include "framework/net/http_client.h"

// The user agent sent when a caller names none; set once at start, never changed.
extern const CWString DefaultUserAgent;

// web access object: URL fix-ups, default headers, cookie text, proxy, a second attempt on
// an empty reply, charset decoding and redirects written in a page. A request made on the
// UI thread runs there in steps, the thread asleep on the network between them and pumping
// its events once per pump interval, so the window stays responsive during a transfer.
//
// Failure is never reported: a request that fails gives an empty result. An omitted post
// text (std::nullopt) makes a GET; any given text, the empty one too, makes a POST.
//
// The cookie text goes only within the site of the address the caller gave, never from
// https down to http; a redirect elsewhere, by HTTP or written in the page, is made
// without it. Every reply has a size cap (64 MB, or MaxReplyBytes when smaller); beyond it
// the request fails at once, and is not tried a second time.
class rg_VelmarWangYeFangWenLei : public rg_WangLaoFangWenLei {
public:
    static constexpr const char* ClassName = "rg_Velmar_MingLingJi::rg_VelmarWangYeFangWenLei";

    rg_VelmarWangYeFangWenLei();
    // Copies share the curl handle and the lock with their source.
    rg_VelmarWangYeFangWenLei(const rg_VelmarWangYeFangWenLei& other);
    rg_VelmarWangYeFangWenLei& operator=(const rg_VelmarWangYeFangWenLei& other);

    rg_VelmarWangYeFangWenLei Clone() const { return *this; }
    void CopyFrom(const rg_VelmarWangYeFangWenLei& other) { *this = other; }
    // Every field back to its default, with the lock of a fresh object.
    void Reset() { *this = rg_VelmarWangYeFangWenLei(); }
    // Only an object and itself are equal (the lock and the reply compare by identity).
    bool IsEqual(const rg_VelmarWangYeFangWenLei& other) const { return this == &other; }
    void SaveToStream(CObjectStream& stream) const;
    void LoadFromStream(CObjectStream& stream);

    // The reply decoded from UTF-8 to text, following redirects written in the page; the
    // time-out argument is not read (60000 ms). charsetName receives "UTF-8"; rawBody, when
    // given, the reply's bytes before decoding.
    CWString FetchText(const CWString& url, const std::optional<CWString>& postText = std::nullopt,
                       int32_t timeoutMs = 0, const CWString& cookie = {},
                       const CWString& proxy = {}, const CWString& referer = {},
                       const CWString& contentType = {}, const CWString& userAgent = {},
                       const CWString& extraHeaders = {}, CWString* charsetName = nullptr,
                       CByteBuffer* rawBody = nullptr);
    // The reply's bytes as received; the post text goes out in the ANSI code page; a
    // time-out below 1 means none; no redirect written in a page is followed.
    CByteBuffer FetchBytes(const CWString& url,
                           const std::optional<CWString>& postText = std::nullopt,
                           int32_t timeoutMs = 0, const CWString& cookie = {},
                           const CWString& proxy = {}, const CWString& referer = {},
                           const CWString& contentType = {}, const CWString& userAgent = {},
                           const CWString& extraHeaders = {}, CWString* charsetName = nullptr,
                           CByteBuffer* rawBody = nullptr);

    // Code 2: UTF-8; any other code: the ANSI code page. No text: no bytes.
    static std::optional<CByteBuffer> EncodePostData(const std::optional<CWString>& postText,
                                                     int32_t code);
    // Charset code -1 leaves the bytes as they are; 0 detects the charset; others name it
    // (CharsetNameFromCode). Other codes give UTF-16LE bytes.
    CByteBuffer Request(const CWString& url, const std::optional<CByteBuffer>& postBytes,
                        int32_t charsetCode, int32_t timeoutMs, const CWString& cookie,
                        const CWString& proxy, const CWString& referer, const CWString& contentType,
                        const CWString& userAgent, const CWString& extraHeaders,
                        CWString* charsetName, CByteBuffer* rawBody, bool followRedirects,
                        int32_t depth);
    // Runs the transfer described by the parameter block, on the calling thread, and
    // stores the reply.
    void RunRequestOnWorker();
    static CWString CharsetNameFromCode(int32_t code);

    CWString ReceivedCookies; // Set-Cookie values of the last reply, joined with "; "
    CWString LastUrl;         // the last request's address after the fix-ups
    CWString LastPostText;    // empty for a GET or an empty body
    int32_t FileNameWanted = 0;
    CWString FileName;
    std::atomic<int32_t> WorkerDone{1}; // 0 while a UI-thread request of this object runs
    rg_HuChiSuoLei RequestLock;
    // The parameter block of the last attempt.
    CWString WorkUrl;
    std::optional<CByteBuffer> WorkPostBytes; // nullopt: GET
    rg_WenBenShuZuLei WorkHeaders;
    CWString WorkCookie;
    CWString WorkProxy;
    CWString WorkProxyUser;
    CWString WorkProxyPassword;
    int32_t WorkTimeout = 0;
    rg_WangYeFangWenXiangYingLei WorkResponse;
    int32_t HeadOnly = 0;

    // Why the last request's transfer failed, in a few Chinese words; empty when it
    // completed (whatever its status) or was stopped.
    CWString LastFailure;
    // The largest reply body this object's requests take; 0 or above 64 MB: 64 MB.
    qint64 MaxReplyBytes = 0;
    // Asked on the requesting thread while a request runs; true ends the transfer at once,
    // and no further attempt or redirect is made.
    std::function<bool()> StopRequested;

private:
    // What a request asks besides the transfer its HttpRequest describes: the parts that
    // follow each address asked (a page redirect asks another), and what becomes of the
    // reply.
    struct RequestRules {
        bool refererIsAddress = false; // a last Referer line names the address asked
        bool systemProxy = false;      // the proxy is the system's one for the address asked
        int32_t charsetCode = -1;      // as Request's
        bool followPageRedirects = false;
        CWString* charsetName = nullptr;
        CByteBuffer* rawBody = nullptr;
        // When given (never with charset code -1), receives the decoded text, and the bytes
        // returned are then empty: saves two copies of the body on the FetchText path.
        QString* text = nullptr;
    };
    // The caller's texts in the form of a transfer, built once per call: Url as given,
    // Headers and Proxy without what follows the address (rules receive that).
    static HttpRequest NewRequest(const CWString& url, const std::optional<CByteBuffer>& postBytes,
                                  int32_t timeoutMs, const CWString& cookie, const CWString& proxy,
                                  const CWString& referer, const CWString& contentType,
                                  const CWString& userAgent, const CWString& extraHeaders,
                                  RequestRules& rules);
    // One request and the page redirects it meets; `asked` has an empty CookieOrigin at
    // depth 0, and each redirect carries the first address's.
    CByteBuffer RequestFrom(const HttpRequest& asked, const RequestRules& rules, int32_t depth);
    rg_WangYeFangWenXiangYingLei Attempt(const HttpRequest& request);
    HttpRequest RequestFromBlock() const;
};
