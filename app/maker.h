#pragma once
// The maker's addresses: home page, product page, video tutorial, support, news page and
// news files. Their origin is TARNWICK_MAKER_ORIGIN when that is set.
#include <QByteArray>
#include <QString>

inline QString MakerOrigin() {
    QString origin = qEnvironmentVariable("TARNWICK_MAKER_ORIGIN").trimmed();
    if (origin.isEmpty()) origin = QStringLiteral("https://velmar-tarnwick.example");
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}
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
