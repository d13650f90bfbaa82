#pragma once
// Pieces of paths and addresses, for every layer. Paths use the platform separator "/":
// the helpers named after a backslash keep their names and work with "/" here.
#include <QString>

// The path followed by "/" unless it already ends with one; an empty path gives "/".
QString EnsureTrailingBackslash(const QString& path);
// The same for a web address (one separator for paths and addresses here).
QString EnsureTrailingSlash(const QString& address);
// The path without its last "/" when it ends with one ("/" itself gives the empty text).
QString RemoveTrailingBackslash(const QString& path);

// The separator is "/" on this platform whatever the slash flag says; the flag is kept for
// callers that tell paths from addresses.

// The text before the last separator; empty when there is none.
QString PathFolder(const QString& path, int slash = 0);
// The text after the last separator; the whole path when there is none.
QString PathFileName(const QString& path, int slash = 0);
// The file name less its last "." and what follows.
QString PathFileStem(const QString& path);
