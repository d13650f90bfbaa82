#include "app/area_requests.h"

#include <QUrl>
#include <optional>

#include "net/web_access.h"

namespace {

// A value from outside (the typed address, a reply) as one query value: every byte of its
// UTF-8 form but the unreserved letters, digits and "-._~" percent-encoded, so an "&", "="
// or "#" in it cannot add a parameter or cut the query. Numbers and plain codes stay as
// they are.
QString QueryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString CollectionAreaName(int area) {
    switch (area) {
    case kCommentArea:
        return QStringLiteral("评论区");
    case kRepostArea:
        return QStringLiteral("转发区");
    default:
        return QStringLiteral("点赞区");
    }
}

QString BuildShowUrl(const QString& origin, const QString& postCode) {
    return origin + QStringLiteral("/ajax/statuses/show?id=") + QueryValue(postCode);
}

QString BuildAreaPageUrl(const QString& origin, int area, int page, const QString& postId,
                         const QString& userId, const QString& maxId) {
    const QString n = QString::number(page);
    const QString id = QueryValue(postId);
    if (area == kCommentArea) {
        QString url = origin +
                      QStringLiteral("/ajax/statuses/buildComments?is_asc=0&is_reload=1&id=") + id +
                      QStringLiteral("&is_show_bulletin=0&is_mix=0");
        if (page != 1) url += QStringLiteral("&max_id=") + QueryValue(maxId);
        return url + QStringLiteral("&count=20&uid=") + QueryValue(userId);
    }
    if (area == kRepostArea)
        return origin + QStringLiteral("/ajax/statuses/repostTimeline?id=") + id +
               QStringLiteral("&page=") + n + QStringLiteral("&moduleID=feed");
    return origin + QStringLiteral("/ajax/statuses/likeShow?id=") + id +
           QStringLiteral("&attitude_type=0&attitude_enable=1&page=") + n +
           QStringLiteral("&count=20");
}

QString FetchServiceReply(rg_VelmarWangYeFangWenLei& web, const QString& url, const QString& cookie,
                          const QString& referer) {
    // An omitted post text makes a GET; proxy, content type, user agent and extra headers
    // stay empty (the web access class's defaults).
    return web.FetchText(url, std::nullopt, 60000, cookie, QString(), referer);
}
