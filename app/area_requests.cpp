#include "app/area_requests.h"

#include <optional>

#include "net/web_access.h"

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
    return origin + QStringLiteral("/ajax/statuses/show?id=") + postCode;
}

QString BuildAreaPageUrl(const QString& origin, int area, int page, const QString& postId,
                         const QString& userId, const QString& maxId) {
    const QString n = QString::number(page);
    if (area == kCommentArea) {
        QString url = origin +
                      QStringLiteral("/ajax/statuses/buildComments?is_asc=0&is_reload=1&id=") +
                      postId + QStringLiteral("&is_show_bulletin=0&is_mix=0");
        if (page != 1) url += QStringLiteral("&max_id=") + maxId;
        return url + QStringLiteral("&count=20&uid=") + userId;
    }
    if (area == kRepostArea)
        return origin + QStringLiteral("/ajax/statuses/repostTimeline?id=") + postId +
               QStringLiteral("&page=") + n + QStringLiteral("&moduleID=feed");
    return origin + QStringLiteral("/ajax/statuses/likeShow?id=") + postId +
           QStringLiteral("&attitude_type=0&attitude_enable=1&page=") + n +
           QStringLiteral("&count=20");
}

QString FetchServiceReply(rg_VelmarWangYeFangWenLei& web, const QString& url, const QString& cookie,
                          const QString& referer) {
    // An omitted post text makes a GET; proxy, content type, user agent and extra headers
    // stay empty (the web access class's defaults).
    return web.FetchText(url, std::nullopt, 60000, cookie, QString(), referer);
}
