#include <gtest/gtest.h>

#include "widgets/super_edit.h"

// The name text is the whole stream; the menu is shared by a copy and released by a reset;
// an edit box equals only itself.
TEST(SuperEditFields, NameStreamsAndTheMenuIsShared) {
    rg_VelmarChaoJiBianJiKuang1 edit;
    edit.setObjectName(QStringLiteral("地址"));
    edit.SetWholeText(QStringLiteral("不在流里"));
    CObjectStream e;
    e.Write(QStringLiteral("地址"));
    CObjectStream out;
    edit.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), e.Bytes());

    rg_VelmarChaoJiBianJiKuang1 back;
    back.setObjectName(QStringLiteral("旧"));
    for (qsizetype n = 0; n < out.Bytes().size(); ++n) {
        CObjectStream cut(out.Bytes().left(n));
        back.LoadFromStream(cut);
        EXPECT_EQ(cut.Status(), -3) << n;
        EXPECT_EQ(back.objectName(), QStringLiteral("旧")) << n;
    }
    CObjectStream in(out.Bytes());
    back.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(back.objectName(), QStringLiteral("地址"));
    EXPECT_TRUE(back.WholeText().isEmpty());

    ASSERT_NE(edit.Menu().BuiltMenu(), nullptr);
    rg_VelmarChaoJiBianJiKuang1 copy;
    EXPECT_FALSE(copy.Menu().IsEqual(edit.Menu()));
    copy.CopyFrom(edit);
    EXPECT_EQ(copy.objectName(), QStringLiteral("地址"));
    EXPECT_TRUE(copy.Menu().IsEqual(edit.Menu()));
    EXPECT_EQ(copy.Menu().BuiltMenu(), edit.Menu().BuiltMenu());
    EXPECT_TRUE(copy.WholeText().isEmpty());
    EXPECT_FALSE(copy.IsEqual(edit));
    EXPECT_TRUE(copy.IsEqual(copy));

    copy.Reset();
    EXPECT_TRUE(copy.objectName().isEmpty());
    EXPECT_FALSE(copy.Menu().IsEqual(edit.Menu()));
    EXPECT_NE(edit.Menu().BuiltMenu(), nullptr); // the source keeps its menu
}
