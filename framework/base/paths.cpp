/*
 * Splits paths at the last "/" and file names at the last ".".
 */
#include "framework/base/paths.h"

QString EnsureTrailingBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString EnsureTrailingSlash(const QString& address) {
    return EnsureTrailingBackslash(address);
}

QString RemoveTrailingBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path.left(path.size() - 1) : path;
}

QString PathFolder(const QString& path, int) {
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b.txt" gives "/a", but "/x" gives the empty text, the same as a path with no separator.
    return at < 0 ? QString() : path.left(at);
}

QString PathFileName(const QString& path, int) {
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? path : path.mid(at + 1);
}

QString PathFileStem(const QString& path) {
    const QString name = PathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot counts: ".profile" gives the empty text, "a.tar.gz" gives "a.tar".
    return dot < 0 ? name : name.left(dot);
}
