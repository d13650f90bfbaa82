/*
 * Splits and joins web addresses as plain text, with no parsing or validation. UrlSiteRoot takes
 * the text between the first "//" (or the start) and the next slash. ResolveUrl strips any
 * fragment, then picks a case from the relative address's prefix and builds the result from
 * UrlSiteRoot or PathFolder of the base.
 */
#include "core/addresses.h"

#include "framework/base/paths.h"
#include "framework/base/text.h"

QString UrlSiteRoot(const QString& address, int withScheme) {
    const qsizetype slashes = address.indexOf(QLatin1String("//"));
    const qsizetype from = slashes < 0 ? 0 : slashes + 2;
    const qsizetype end = address.indexOf(QLatin1Char('/'), from);
    QString host = address.mid(from, (end < 0 ? address.size() : end) - from);
    if (withScheme) {
        const qsizetype scheme = address.indexOf(QLatin1String("://"));
        if (scheme >= 0) host = address.left(scheme + 3) + host;
    }
    return host;
}

QString ResolveUrl(const QString& base, const QString& relative) {
    QString rel = FrameworkTrim(relative);
    const qsizetype hash = rel.indexOf(QLatin1Char('#'));
    if (hash >= 0) rel.truncate(hash);
    // A scheme-relative address always gets https, whatever the base uses.
    if (rel.startsWith(QLatin1String("//"))) return QStringLiteral("https:") + rel;
    if (rel.contains(QLatin1String("://"))) return rel;
    if (rel.startsWith(QLatin1Char('/'))) return UrlSiteRoot(base, 1) + rel;
    if (rel.startsWith(QLatin1String("./"))) {
        // remove drops every "./" in the address, not only the leading one.
        rel.remove(QStringLiteral("./"));
        return PathFolder(base, 1) + QLatin1Char('/') + rel;
    }
    if (rel.startsWith(QLatin1String("../"))) {
        rel.remove(QStringLiteral("../"));
        const QString up = PathFolder(PathFolder(base, 1), 1);
        // When the folder two levels up no longer holds "://", the site root with a trailing slash
        // is used instead.
        if (up.contains(QLatin1String("://"))) return up + QLatin1Char('/') + rel;
        return EnsureTrailingSlash(UrlSiteRoot(base, 1)) + rel;
    }
    return PathFolder(base, 1) + QLatin1Char('/') + rel;
}
