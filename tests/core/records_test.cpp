/*
 * Tests the key-value pair, the position record and the character holder: trimming, copy, reset,
 * equality and streaming, including the -3 status of a stream that is cut short.
 */
#include <gtest/gtest.h>

#include "core/records.h"

// Both ends lose spaces, tabs, CR LF and U+3000, but U+00A0 is kept; a value made only of spaces
// becomes empty.
TEST(Records, MakeKeyValueTrims) {
    const rg_VelmarJianZhiLei pair =
        MakeKeyValue(QStringLiteral(" \t\u3000 class \r\n"), QStringLiteral("\u3000a b\u00a0 "));
    EXPECT_EQ(pair.Key, u"class");
    EXPECT_EQ(pair.Value, QStringLiteral("a b\u00a0")); // U+00A0 stays
    EXPECT_EQ(MakeKeyValue("k", "   ").Value, u"");
}

// AutoSize is 1 by default, and then SetWidth and SetHeight set the far edge inclusively: Right =
// 3 + 10 - 1 = 12 and Bottom = 4 + 5 - 1 = 8. With AutoSize 0, SetWidth leaves Right at 0.
TEST(Records, PositionRecordCopyResetEquality) {
    rg_VelmarWeiZhiLei r;
    EXPECT_EQ(r.f.AutoSize, 1);
    r.f.Left = 3;
    r.f.Top = 4;
    r.SetWidth(10);
    r.SetHeight(5);
    EXPECT_EQ(r.f.Right, 12);
    EXPECT_EQ(r.f.Bottom, 8);
    r.f.Start = 7;
    r.f.End = 9;
    r.f.Count = 2;
    r.Tag = 5;
    rg_VelmarWeiZhiLei copy;
    copy.CopyFrom(r);
    EXPECT_TRUE(copy.IsEqual(r));
    copy.f.Extra = 1;
    EXPECT_FALSE(copy.IsEqual(r));
    copy.Reset();
    EXPECT_EQ(copy.f.AutoSize, 1);
    EXPECT_TRUE(copy.IsEqual(rg_VelmarWeiZhiLei()));
    rg_VelmarWeiZhiLei manual;
    manual.f.AutoSize = 0;
    manual.SetWidth(10);
    EXPECT_EQ(manual.f.Right, 0);
}

TEST(Records, StreamsRoundTripAndShortReads) {
    rg_VelmarWeiZhiLei r;
    r.f = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CObjectStream out;
    r.SaveToStream(out);
    // The eleven fields stream as 44 bytes, 4 each, so 40 bytes lack the last field.
    EXPECT_EQ(out.Bytes().size(), 44);
    CObjectStream in(out.Bytes());
    rg_VelmarWeiZhiLei back;
    back.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_TRUE(back.IsEqual(r));
    CObjectStream shortIn(out.Bytes().left(40));
    back.LoadFromStream(shortIn);
    EXPECT_EQ(shortIn.Status(), -3);

    rg_VelmarJianZhiLei kv = MakeKeyValue("名", "值");
    CObjectStream kvOut;
    kv.SaveToStream(kvOut);
    rg_VelmarJianZhiLei kvBack;
    CObjectStream kvIn(kvOut.Bytes());
    kvBack.LoadFromStream(kvIn);
    EXPECT_TRUE(kvBack.IsEqual(kv));

    rg_VelmarWenBenQuChanZiLei h;
    h.SetText(QStringLiteral("a中"));
    EXPECT_EQ(h.CharCount, 2);
    EXPECT_EQ(h.At(1), u'中');
    CObjectStream hOut;
    h.SaveToStream(hOut);
    rg_VelmarWenBenQuChanZiLei hBack;
    CObjectStream hIn(hOut.Bytes());
    hBack.LoadFromStream(hIn);
    EXPECT_EQ(hBack.Chars, h.Chars);
    EXPECT_EQ(hBack.CharCount, 2);
    CObjectStream hShort(hOut.Bytes().left(hOut.Bytes().size() - 1));
    hBack.LoadFromStream(hShort);
    EXPECT_EQ(hShort.Status(), -3);
}

// IsEqual is true only for the same object, even when two holders keep the same text. Clone copies
// the characters, and Reset empties both Chars and CharCount.
TEST(Records, CharacterHoldersEqualOnlyThemselves) {
    rg_VelmarWenBenQuChanZiLei a, b;
    a.SetText("x");
    b.SetText("x");
    EXPECT_TRUE(a.IsEqual(a));
    EXPECT_FALSE(a.IsEqual(b));
    rg_VelmarWenBenQuChanZiLei c = a.Clone();
    EXPECT_EQ(c.Chars, a.Chars);
    c.Reset();
    EXPECT_EQ(c.CharCount, 0);
    EXPECT_TRUE(c.Chars.isEmpty());
}
