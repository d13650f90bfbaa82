#pragma once
// The maker's addresses: home page, product page, video tutorial, support, news page and
// news files. Their origin, MakerOrigin(), is the one the browser component's page uses.
#include <QByteArray>
#include <QString>

#include "net/runtime_check.h"

inline QString MakerHomePage() {
    return MakerOrigin() + QStringLiteral("/");
}
inline QString MakerProductHomePage() {
    return MakerOrigin() + QStringLiteral("/weibo-users/");
}
inline QString MakerTutorialPage() {
    return MakerOrigin() + QStringLiteral("/video/weibo-users.html");
}
inline QString MakerSupportPage() {
    return MakerOrigin() + QStringLiteral("/support.html");
}
// The caption of the support link: the number the support contact answers on.
inline QString MakerSupportCaption() {
    return QStringLiteral("800012345");
}
inline QString MakerNewsPage() {
    return MakerOrigin() + QStringLiteral("/news.html");
}
inline QString MakerNewsIcon() {
    return MakerOrigin() + QStringLiteral("/news/news.svg");
}
inline QString MakerNewsText() {
    return MakerOrigin() + QStringLiteral("/news/news.txt");
}
