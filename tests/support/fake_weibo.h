#pragma once
// A fake of the service's ajax interface on loopback, serving replies shaped like the real
// ones under tests/data/samples: the show reply and the comment, repost and like areas,
// paged by max_id (comments) or page number (reposts, likes). Every request is recorded
// with the time it arrived.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "support/fake_service.h"

namespace testsupport {

struct FakeWeiboPost {
    QString postCode;                       // the fourth piece of the post address
    QByteArray postId = "5045260761957739"; // the show reply's "id" (empty: left out)
    int pages = 3;                          // pages that exist; later pages are empty
    int entriesPerPage = 20;
    // "total_number" as written in the reply (a JSON value); empty: pages * 20,
    // "-": the field is left out.
    QByteArray totalNumber{};
    std::set<int> emptyPages{};        // pages served with an empty "data"
    int zeroMaxIdFromPage = 0;         // comment pages from this one on answer max_id 0 (0: none)
    qint64 userIdBase = 7000000000;    // entry j of page k gets user id base + k * 100 + j
    std::map<int, int> cursorOfPage{}; // comment page k answers the cursor of page v instead
    qsizetype firstNicknameLength = 0; // > 0: page 1's first entry has a nickname this long
};

struct FakeWeiboRequest {
    QString path;
    QString query;
    QByteArray referer;
    QByteArray cookie;
    std::chrono::steady_clock::time_point at;
};

class FakeWeibo {
public:
    FakeWeibo();
    // The service's threads read the posts and the cache: stop them before those go.
    ~FakeWeibo() { service_.Stop(); }
    FakeWeibo(const FakeWeibo&) = delete;
    FakeWeibo& operator=(const FakeWeibo&) = delete;
    QString Origin() const { return service_.Origin(); }
    FakeService& Service() { return service_; }

    void AddPost(const FakeWeiboPost& post);
    // The cursor that comment page k answers with as "max_id" (requests for page k + 1
    // carry it).
    static QByteArray CursorOfPage(int page) {
        return QByteArray::number(140250923420450LL + page);
    }

    // Entry j of page k: its nickname and its user ID.
    static QString Nickname(int page, int j) {
        return QStringLiteral("用户%1_%2").arg(page).arg(j);
    }
    // The nickname of page 1's first entry when the post sets firstNicknameLength.
    static QString LongNickname(qsizetype length) { return QString(length, QLatin1Char('x')); }
    static qint64 UserId(qint64 base, int page, int j) { return base + qint64(page) * 100 + j; }
    // The lines entries 0..count-1 of a page give under the template "#昵称#,#ID#".
    static QStringList PageLines(int page, int count, qint64 base = 7000000000) {
        QStringList lines;
        for (int j = 0; j < count; ++j)
            lines << Nickname(page, j) + QLatin1Char(',') + QString::number(UserId(base, page, j));
        return lines;
    }

    // The reply body for a path and query, as the service would send it.
    QByteArray ReplyFor(const QString& path, const QString& query);

    std::vector<FakeWeiboRequest> Requests() const;
    // The queries of the requests to one path, in order.
    QStringList QueriesTo(const QString& path) const;
    void ClearRequests();

private:
    QByteArray Show(const QString& code);
    QByteArray AreaPage(int area, const FakeWeiboPost& post, int page);
    const FakeWeiboPost* PostById(const QString& id) const;

    FakeService service_;
    mutable std::mutex mutex_;
    std::vector<FakeWeiboPost> posts_;
    std::vector<FakeWeiboRequest> requests_;
    std::map<QString, QByteArray> cache_;
};

} // namespace testsupport
