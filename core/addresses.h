#pragma once
// Pieces of web addresses.
#include <QString>

// The host part of an address; with the scheme flag, "scheme://" in front when present.
QString UrlSiteRoot(const QString& address, int withScheme = 0);
// Joins a relative address to a base address.
QString ResolveUrl(const QString& base, const QString& relative);
