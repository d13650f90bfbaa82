/*
 * Tests the integer-keyed maps of core/typed_maps. operator[] inserts a default value for a
 * missing key, Find returns end() for an absent key, and iteration runs in ascending signed key
 * order. IsEqual, CopyFrom, stream saving and GetDebugText are checked for how they treat Tag,
 * Flags and the entries.
 */
#include <gtest/gtest.h>

#include "core/typed_maps.h"

TEST(TypedMaps, GetOrInsertAddsTheDefault) {
    rg_BianZhengShuDaoWenBenXingHaXiBiao texts;
    EXPECT_EQ(texts.Count(), 0);
    // Reading a missing key adds it, as the count going from 0 to 1 shows.
    EXPECT_TRUE(texts[7].isEmpty());
    EXPECT_EQ(texts.Count(), 1);
    texts[7] = "seven";
    EXPECT_EQ(texts[7], "seven");
    EXPECT_EQ(texts.Find(8), texts.end());

    rg_ChangZhengShuDaoZhengShuHaXiBiao widths;
    EXPECT_EQ(widths[int64_t(1) << 40], 0);
    widths[int64_t(1) << 40] = 12;
    EXPECT_EQ(widths.Find(int64_t(1) << 40)->second, 12);
    EXPECT_EQ(widths.Find(0), widths.end()); // the low 32 bits alone are another key
}

TEST(TypedMaps, KeysAscendInSignedOrderAndRemoveReturnsNext) {
    rg_BianZhengShuDaoBianZhengShuHaXiBiao m;
    m[3] = 30;
    m[-5] = -50;
    m[0] = 0;
    std::vector<intptr_t> keys;
    for (const auto& [k, v] : m)
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<intptr_t>{-5, 0, 3}));
    // Remove returns the entry after the removed one, here key 3.
    auto next = m.Remove(m.Find(0));
    EXPECT_EQ(next->first, 3);
    EXPECT_EQ(m.Count(), 2);
}

TEST(TypedMaps, EqualityIgnoresEntriesAndStreamsCarryNothing) {
    rg_BianZhengShuDaoWenBenXingHaXiBiao a, b;
    a[1] = "x";
    // The entries differ, yet the maps compare equal: Tag, bit 0 of Flags and the map type are
    // what is compared.
    EXPECT_TRUE(a.IsEqual(b));
    b.Tag = 4;
    EXPECT_FALSE(a.IsEqual(b));
    b.Tag = 0;
    b.Flags = 1;
    EXPECT_FALSE(a.IsEqual(b));
    b.Flags = 2; // only bit 0 takes part
    EXPECT_TRUE(a.IsEqual(b));
    rg_BianZhengShuDaoBianZhengShuHaXiBiao other;
    EXPECT_FALSE(a.IsEqual(other));

    CObjectStream s;
    a.SaveToStream(s);
    // Saving writes no bytes, and loading leaves both the target's entries and the stream status
    // as they were.
    EXPECT_TRUE(s.Bytes().isEmpty());
    rg_BianZhengShuDaoWenBenXingHaXiBiao back;
    back[2] = "kept";
    back.LoadFromStream(s);
    EXPECT_EQ(s.Status(), 0);
    EXPECT_EQ(back.Count(), 1);
    EXPECT_EQ(back[2], "kept");
}

TEST(TypedMaps, CopyIsDeepAndResetEmpties) {
    rg_BianZhengShuDaoWenBenXingHaXiBiao a;
    a.Tag = 9;
    a[1] = "one";
    rg_BianZhengShuDaoWenBenXingHaXiBiao b;
    b[5] = "gone";
    // The copy replaces b's own entries and takes Tag too. Later changes to a do not reach b.
    EXPECT_TRUE(b.CopyFrom(a));
    a[1] = "changed";
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(b[1], "one");
    EXPECT_EQ(b.Tag, 9);
    rg_BianZhengShuDaoBianZhengShuHaXiBiao other;
    // Copying from another map type fails and leaves b as it was.
    EXPECT_FALSE(b.CopyFrom(other));
    EXPECT_EQ(b.Count(), 1);
    b.Reset();
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.Tag, 0);
}

TEST(TypedMaps, DebugText) {
    rg_BianZhengShuDaoWenBenXingHaXiBiao m;
    QString text = "old";
    // The text is overwritten, not appended to, with a count line and one CRLF-ended line per
    // entry in ascending key order.
    m.GetDebugText(text, 0);
    EXPECT_EQ(text, QStringLiteral("哈希表成员数: 0\r\n"));
    m[2] = "b";
    m[-1] = "a";
    m.GetDebugText(text, 0);
    EXPECT_EQ(text, QStringLiteral("哈希表成员数: 2\r\n关键字: -1; 对应值: a\r\n"
                                   "关键字: 2; 对应值: b\r\n"));
}
