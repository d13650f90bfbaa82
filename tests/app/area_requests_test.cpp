// Addresses of the show request and of the area pages.
#include <gtest/gtest.h>

#include "app/area_requests.h"

namespace {

const QString kOrigin = QStringLiteral("https://example.test");

struct AreaUrlCase {
    int area;
    int page;
    const char* maxId;
    const char* expected; // after the origin
};

TEST(AreaRequests, PageAddressesCarryEveryKeyInOrder) {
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
        EXPECT_EQ(BuildAreaPageUrl(kOrigin, c.area, c.page, "P1", "U1", QString::fromUtf8(c.maxId)),
                  kOrigin + QString::fromUtf8(c.expected))
            << "area " << c.area << " page " << c.page;
    }
}

TEST(AreaRequests, ValuesGoInUnencoded) {
    EXPECT_EQ(BuildShowUrl(kOrigin, "Oi&Zr e"), kOrigin + "/ajax/statuses/show?id=Oi&Zr e");
    EXPECT_EQ(BuildAreaPageUrl(kOrigin, 0, 2, "1&x=2", "u/1", "a&b"),
              kOrigin + "/ajax/statuses/buildComments?is_asc=0&is_reload=1&id=1&x=2"
                        "&is_show_bulletin=0&is_mix=0&max_id=a&b&count=20&uid=u/1");
}

TEST(AreaRequests, AreaNames) {
    EXPECT_EQ(CollectionAreaName(0), QStringLiteral("评论区"));
    EXPECT_EQ(CollectionAreaName(1), QStringLiteral("转发区"));
    EXPECT_EQ(CollectionAreaName(2), QStringLiteral("点赞区"));
}

} // namespace
