/*
 * Pins two address helpers to fixed results: UrlSiteRoot gives the host alone, or the scheme and
 * host when its second argument is 1, and ResolveUrl joins a relative reference onto a base page
 * address.
 */
#include <gtest/gtest.h>

#include "print_qstring.h"

#include "core/addresses.h"

namespace {

TEST(Addresses, UrlSiteRoot) {
    EXPECT_EQ(UrlSiteRoot(QStringLiteral("https://h.com/x/y")), QStringLiteral("h.com"));
    EXPECT_EQ(UrlSiteRoot(QStringLiteral("https://h.com/x/y"), 1), QStringLiteral("https://h.com"));
    EXPECT_EQ(UrlSiteRoot(QStringLiteral("h.com/x"), 1), QStringLiteral("h.com"));
    EXPECT_EQ(UrlSiteRoot(QStringLiteral("https://h.com"), 1), QStringLiteral("https://h.com"));
}

TEST(Addresses, ResolveUrl) {
    const QString base = QStringLiteral("s://h/x/y.html");
    // Each reference is resolved against base. "//c/a.js" takes https, not the base's scheme s.
    // The fragment of "e#f" is dropped. Blanks around "g", U+3000 among them, are trimmed.
    struct Case {
        const char* rel;
        const char* out;
    } cases[] = {
        {"//c/a.js", "https://c/a.js"}, {"/b", "s://h/b"},
        {"./c", "s://h/x/c"},           {"../d", "s://h/d"},
        {"../../d", "s://h/d"}, // climbs one level only
        {"e#f", "s://h/x/e"},           {"t://o/p", "t://o/p"},
        {"  g \u3000", "s://h/x/g"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveUrl(base, QString::fromUtf8(c.rel)), QString::fromUtf8(c.out)) << c.rel;
    // One level up lands on the site root when the base is shallow.
    EXPECT_EQ(ResolveUrl(QStringLiteral("s://h/y.html"), QStringLiteral("../d")),
              QStringLiteral("s://h/d"));
}

} // namespace
