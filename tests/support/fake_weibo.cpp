/*
 * Imitates four Weibo JSON endpoints on top of a FakeService. Each route records the request's
 * path, query, Referer and Cookie header and arrival time, then answers with JSON built from
 * sample files and the posts added with AddPost. The show endpoint finds a post by its code. The
 * comment, repost and like endpoints find it by id and build one page of entries, giving each user
 * an id and nickname from its page and position. Replies are cached by path and query, and AddPost
 * empties that cache; one mutex guards posts, cache and record.
 */
#include "support/fake_weibo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrlQuery>

#include "support/samples.h"

namespace testsupport {

namespace {

QJsonObject SampleObject(const QString& name) {
    return QJsonDocument::fromJson(ReadSample(name)).object();
}

// The comment entries of the three comment samples (the second and third hold entries
// only).
const QJsonArray& CommentEntries() {
    // Built once, on the first call, from the data array of the first sample and the top-level
    // arrays of the other two; static initialization makes that first call thread-safe.
    static const QJsonArray entries = [] {
        QJsonArray all = SampleObject(QStringLiteral("buildComments-1.json"))
                             .value(QStringLiteral("data"))
                             .toArray();
        for (const char* name : {"buildComments-2.json", "buildComments-3.json"})
            for (const QJsonValue& v :
                 QJsonDocument::fromJson(ReadSample(QString::fromLatin1(name))).array())
                all.append(v);
        return all;
    }();
    return entries;
}

QString QueryValue(const QString& query, const QString& key) {
    // Returns the value of the first pair whose key matches, without percent-decoding:
    // "id=5&page=2" with "page" gives "2". Pairs with no "=" or an empty key are skipped, and a
    // missing key gives an empty string.
    for (const QString& pair : query.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0 && pair.left(eq) == key) return pair.mid(eq + 1);
    }
    return QString();
}

} // namespace

FakeWeibo::FakeWeibo() {
    for (const char* path : {"/ajax/statuses/show", "/ajax/statuses/buildComments",
                             "/ajax/statuses/repostTimeline", "/ajax/statuses/likeShow"}) {
        const QString p = QString::fromLatin1(path);
        service_.Route(p, [this, p](const RecordedRequest& r) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Kept under this class's own lock, apart from the service's record, and taken
                // before the reply is built.
                requests_.push_back({p, r.query, r.Header("Referer"), r.Header("Cookie"),
                                     std::chrono::steady_clock::now()});
            }
            return FakeReply::Json(ReplyFor(p, r.query));
        });
    }
}

void FakeWeibo::AddPost(const FakeWeiboPost& post) {
    std::lock_guard<std::mutex> lock(mutex_);
    posts_.push_back(post);
    cache_.clear();
}

std::vector<FakeWeiboRequest> FakeWeibo::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

QStringList FakeWeibo::QueriesTo(const QString& path) const {
    QStringList out;
    for (const FakeWeiboRequest& r : Requests())
        if (r.path == path) out << r.query;
    return out;
}

void FakeWeibo::ClearRequests() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }
    service_.ClearRequests(); // the service's own record too, so neither grows without end
}

// Reads posts_ without locking, so it relies on ReplyFor holding the lock; the first post whose id
// matches wins.
const FakeWeiboPost* FakeWeibo::PostById(const QString& id) const {
    for (const FakeWeiboPost& p : posts_)
        if (QString::fromUtf8(p.postId) == id) return &p;
    return nullptr;
}

QByteArray FakeWeibo::ReplyFor(const QString& path, const QString& query) {
    std::lock_guard<std::mutex> lock(mutex_);
    const QString key = path + QLatin1Char('?') + query;
    // The lock stays held while the reply is built, so Show and AreaPage read posts_ under it; the
    // same path and query always get the same bytes until AddPost.
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    QByteArray body;
    const QString id = QueryValue(query, QStringLiteral("id"));
    if (path.endsWith(QStringLiteral("/show"))) {
        body = Show(id);
    } else if (const FakeWeiboPost* post = PostById(id)) {
        // Areas are 0 for comments, 1 for reposts and 2 for likes. Comments page by the max_id
        // cursor: no cursor, or one equal to the constant, gives page 1, and one above it gives
        // page 2. The others read "page", where a missing value gives 0 and so an empty page.
        int area = 2, page = 1;
        if (path.endsWith(QStringLiteral("/buildComments"))) {
            area = 0;
            const QString cursor = QueryValue(query, QStringLiteral("max_id"));
            if (!cursor.isEmpty()) page = int(cursor.toLongLong() - 140250923420450LL) + 1;
        } else {
            area = path.endsWith(QStringLiteral("/repostTimeline")) ? 1 : 2;
            page = QueryValue(query, QStringLiteral("page")).toInt();
        }
        body = AreaPage(area, *post, page);
    } else {
        // An id matching no post and an unknown path both get this reply, which is cached like any
        // other.
        body = "{\"ok\":0}";
    }
    cache_[key] = body;
    return body;
}

// Only the first post with that code is used.
QByteArray FakeWeibo::Show(const QString& code) {
    for (const FakeWeiboPost& p : posts_) {
        if (p.postCode != code) continue;
        QJsonObject show = SampleObject(QStringLiteral("statuses-show-2.json"));
        show.remove(QStringLiteral("id"));
        show.insert(QStringLiteral("mblogid"), code);
        QByteArray json = QJsonDocument(show).toJson(QJsonDocument::Compact);
        // The id goes first and as written, so a number stays a number of any size.
        if (!p.postId.isEmpty()) json.insert(1, "\"id\":\"" + p.postId + "\",");
        return json;
    }
    return "{\"ok\":0,\"message\":\"not found\"}";
}

QByteArray FakeWeibo::AreaPage(int area, const FakeWeiboPost& post, int page) {
    // A page outside 1..pages, or one listed in emptyPages, still answers ok:1 but with an empty
    // data array.
    const bool hasEntries = page >= 1 && page <= post.pages && !post.emptyPages.count(page);
    QJsonArray data;
    if (hasEntries) {
        static const QJsonObject likeUser =
            SampleObject(QStringLiteral("likeShow-user-proxy-1.json"));
        static const QJsonObject repost =
            SampleObject(QStringLiteral("repostTimeline-item-proxy-1.json"));
        const QJsonArray& comments = CommentEntries();
        for (int j = 0; j < post.entriesPerPage; ++j) {
            const qint64 uid = UserId(post.userIdBase, page, j);
            const QString nick = page == 1 && j == 0 && post.firstNicknameLength > 0
                                     ? LongNickname(post.firstNicknameLength)
                                     : Nickname(page, j);
            QJsonObject entry;
            QJsonObject user;
            if (area == 2) {
                user = likeUser;
                entry.insert(QStringLiteral("attitude_type"), 0);
            } else {
                // Comment entries cycle through the sample entries by position; only the user
                // fields set below differ between entries.
                entry = area == 0 ? comments[j % comments.size()].toObject() : repost;
                user = entry.value(QStringLiteral("user")).toObject();
            }
            user.insert(QStringLiteral("id"), uid);
            user.insert(QStringLiteral("idstr"), QString::number(uid));
            user.insert(QStringLiteral("screen_name"), nick);
            if (user.contains(QStringLiteral("name"))) user.insert(QStringLiteral("name"), nick);
            user.insert(QStringLiteral("profile_url"),
                        QStringLiteral("/u/") + QString::number(uid));
            entry.insert(QStringLiteral("user"), user);
            data.append(entry);
        }
    }
    QJsonObject reply;
    reply.insert(QStringLiteral("ok"), 1);
    reply.insert(QStringLiteral("data"), data);
    QByteArray json = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    QByteArray tail;
    // total_number is left out when it is "-" and defaults to 20 per page when empty: 3 pages give
    // 60.
    if (post.totalNumber != "-")
        tail +=
            ",\"total_number\":" +
            (post.totalNumber.isEmpty() ? QByteArray::number(post.pages * 20) : post.totalNumber);
    if (area == 0) {
        // Only comments carry max_id. It is 0 from the last page on, or from zeroMaxIdFromPage
        // when that is positive. Otherwise a page listed in cursorOfPage takes the cursor of the
        // page it maps to, and any other page takes its own.
        const bool zero =
            page >= post.pages || (post.zeroMaxIdFromPage > 0 && page >= post.zeroMaxIdFromPage);
        const auto other = post.cursorOfPage.find(page);
        tail += ",\"max_id\":" + (zero                               ? QByteArray("0")
                                  : other != post.cursorOfPage.end() ? CursorOfPage(other->second)
                                                                     : CursorOfPage(page));
    }
    // The tail goes in just before the closing brace of the compact JSON, so the extra fields
    // follow data as raw text, with total_number written unquoted as given.
    json.insert(json.size() - 1, tail);
    return json;
}

} // namespace testsupport
