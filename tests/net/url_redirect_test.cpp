/*
 * Tests the redirector holder. The global instance starts without a request object. CopyFrom
 * shares the HttpRequest pointer and copies Tag, yet IsEqual is false for such a copy. Reset drops
 * b's share, leaving a as the only owner. A saved stream holds 4 bytes: the first load succeeds
 * and the second reports -3.
 */
#include <gtest/gtest.h>

#include "net/url_redirect.h"

using rg_Velmar_MingLingJi::rg_VelmarWangZhiChongDingXiangLei;

TEST(UrlRedirect, ExistsEmptyAndCopiesShareTheHolder) {
    EXPECT_FALSE(GlobalRedirector.HasRequestObject());
    rg_VelmarWangZhiChongDingXiangLei a;
    a.HttpRequest = std::make_shared<int>(1);
    a.Tag = 3;
    rg_VelmarWangZhiChongDingXiangLei b;
    b.CopyFrom(a);
    EXPECT_EQ(b.HttpRequest, a.HttpRequest);
    EXPECT_EQ(b.Tag, 3);
    EXPECT_TRUE(a.IsEqual(a));
    EXPECT_FALSE(a.IsEqual(b));
    b.Reset();
    EXPECT_FALSE(b.HasRequestObject());
    EXPECT_EQ(a.HttpRequest.use_count(), 1);

    CObjectStream s;
    a.SaveToStream(s);
    EXPECT_EQ(s.Bytes().size(), 4);
    b.LoadFromStream(s);
    EXPECT_EQ(s.Status(), 0);
    b.LoadFromStream(s);
    EXPECT_EQ(s.Status(), -3);
}
