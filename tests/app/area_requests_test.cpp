// Addresses of the show request and of the area pages.
#include <gtest/gtest.h>

#include "app/area_requests.h"

namespace {

// Every expected address below is this origin plus a path and query, so the cases check only what
// the builders append after the origin.
const QString kOrigin = QStringLiteral("https://example.test");

// One call to BuildAreaPageUrl: area picks the endpoint, page and maxId feed its query, and
// expected is the path and query that must follow the origin.
struct AreaUrlCase {
    int area;
    int page;
    const char* maxId;
    const char* expected; // after the origin
};

TEST(AreaRequests, PageAddressesCarryEveryKeyInOrder) {
    // Area 0 on page 1 leaves out max_id even when "999" is given; on page 2 it is placed between
    // is_mix and count. Area 1 ignores both maxId and uid. Area 5, with an empty maxId, builds the
    // same likeShow address as area 2.
    const AreaUrlCase cases[] = {
        {0, 1, "999",
         "/ajax/statuses/buildComments?is_asc=0&is_reload=1&id=P1&is_show_bulletin=0&is_mix=0"
         "&count=20&uid=U1"},
        {0, 2, "140250923420450",
         "/ajax/statuses/buildComments?is_asc=0&is_reload=1&id=P1&is_show_bulletin=0&is_mix=0"
         "&max_id=140250923420450&count=20&uid=U1"},
        {1, 3, "7", "/ajax/statuses/repostTimeline?id=P1&page=3&moduleID=feed"},
        {2, 3, "7",
         "/ajax/statuses/likeShow?id=P1&attitude_type=0&attitude_enable=1&page=3&count=20"},
        {5, 12, "",
         "/ajax/statuses/likeShow?id=P1&attitude_type=0&attitude_enable=1&page=12&count=20"},
    };
    for (const AreaUrlCase& c : cases) {
        // Streaming the area and the page names the failing case, because EXPECT_EQ keeps the loop
        // running through the remaining cases.
        EXPECT_EQ(BuildAreaPageUrl(kOrigin, c.area, c.page, "P1", "U1", QString::fromUtf8(c.maxId)),
                  kOrigin + QString::fromUtf8(c.expected))
            << "area " << c.area << " page " << c.page;
    }
}

// Text from the typed address or from a reply goes in as one query value: it can neither
// add a parameter nor cut the query at "#"; letters, digits and "-._~" stay as they are.
TEST(AreaRequests, OutsideValuesGoInAsOneEncodedQueryValue) {
    // Each raw text is paired with its percent-encoding. "&", "=", "#", "?", "/", space, "+", CR,
    // LF and "%" are all escaped, non-ASCII text becomes its UTF-8 bytes (two characters give six
    // escapes), and an empty value keeps its key with nothing after "=".
    const struct {
        const char* value;
        const char* encoded;
    } cases[] = {
        {"1&uid=999&x=#frag", "1%26uid%3D999%26x%3D%23frag"},
        {"A1?type=comment", "A1%3Ftype%3Dcomment"},
        {"u/1 +x", "u%2F1%20%2Bx"},
        {"1\r\nHost: evil", "1%0D%0AHost%3A%20evil"},
        {"%41", "%2541"},
        {"评论", "%E8%AF%84%E8%AE%BA"},
        {"-._~Az09", "-._~Az09"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString v = QString::fromUtf8(c.value);
        const QString e = QString::fromUtf8(c.encoded);
        // Labels every failure of the five checks below with the raw value that caused it.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BuildShowUrl(kOrigin, v), kOrigin + "/ajax/statuses/show?id=" + e);
        // With the same text in id, uid and maxId on page 2, each of the three places must hold
        // its own encoded copy.
        EXPECT_EQ(BuildAreaPageUrl(kOrigin, 0, 2, v, v, v),
                  kOrigin + "/ajax/statuses/buildComments?is_asc=0&is_reload=1&id=" + e +
                      "&is_show_bulletin=0&is_mix=0&max_id=" + e + "&count=20&uid=" + e);
        // Page 1 drops max_id even when it is given text, so the encoded value shows up only in
        // id.
        EXPECT_EQ(BuildAreaPageUrl(kOrigin, 0, 1, v, "U1", v),
                  kOrigin + "/ajax/statuses/buildComments?is_asc=0&is_reload=1&id=" + e +
                      "&is_show_bulletin=0&is_mix=0&count=20&uid=U1");
        // For areas 1 and 2 only the id is encoded into the query; "U1" and "M" never appear in
        // it.
        EXPECT_EQ(BuildAreaPageUrl(kOrigin, 1, 3, v, "U1", "M"),
                  kOrigin + "/ajax/statuses/repostTimeline?id=" + e + "&page=3&moduleID=feed");
        EXPECT_EQ(BuildAreaPageUrl(kOrigin, 2, 3, v, "U1", "M"),
                  kOrigin + "/ajax/statuses/likeShow?id=" + e +
                      "&attitude_type=0&attitude_enable=1&page=3&count=20");
    }
}

// Only areas 0, 1 and 2 are named, the same three that pick the buildComments, repostTimeline and
// likeShow endpoints above.
TEST(AreaRequests, AreaNames) {
    EXPECT_EQ(CollectionAreaName(0), QStringLiteral("评论区"));
    EXPECT_EQ(CollectionAreaName(1), QStringLiteral("转发区"));
    EXPECT_EQ(CollectionAreaName(2), QStringLiteral("点赞区"));
}

} // namespace
