#include <gtest/gtest.h>

#include "support/stream_checks.h"
#include "trees/dir_tree_box.h"

namespace {

void Fill(rg_VelmarMuLuShuKuang1& box) {
    ASSERT_EQ(box.TreeBox.SetCompactRecords(1), 1);
    box.TreeBox.AddNode({.caption = QStringLiteral("我的电脑"), .icon = 6, .state = 2});
    box.TreeBox.AddNode(QStringLiteral("数据"), 10, 4, 0, 0, 0, -1, -1, 1);
    box.TreeBox.FontSize = 12;
    box.IsShown = 1;
    box.IconsLoaded = 1;
    box.TreeName = QStringLiteral("树");
    box.MarkFollowsSelection = 0;
    box.SystemFolderPaths = {QStringLiteral("/s/0/")};
    box.DriveMounts = {DirMount{QStringLiteral("/mnt/x"), QStringLiteral("X"), false}};
    box.RenameDriveMount = QStringLiteral("/mnt/x");
    box.SpareText = QStringLiteral("备");
}

} // namespace

// The members go in declaration order, the tree box through its own stream and the
// favourites map through its own (which writes none of its entries).
TEST(DirTreeBoxStreams, WritesEveryMemberInDeclarationOrder) {
    rg_VelmarMuLuShuKuang1 box;
    Fill(box);
    box.FavouritePaths[1] = QStringLiteral("/fav/");
    CObjectStream e;
    e.Write(int32_t(1));
    box.TreeBox.SaveToStream(e);
    e.WriteAll(int32_t(1), QStringLiteral("树"), int32_t(0));
    e.WriteAll(int32_t(1), QStringLiteral("/s/0/"));
    e.WriteAll(int32_t(1), QStringLiteral("/mnt/x"), QStringLiteral("X"), int32_t(0));
    e.WriteAll(QStringLiteral("/mnt/x"), QStringLiteral("备"), int32_t(0));
    EXPECT_EQ(testsupport::StreamedBytes(box), e.Bytes());
}

// A load takes the tree and the members; the favourites (which the stream does not carry)
// and a running load's guard stay the box's own. Cut short anywhere, or holding a damaged
// tree, a stream takes nothing.
TEST(DirTreeBoxStreams, RoundTripAndStreamsThatTakeNothing) {
    rg_VelmarMuLuShuKuang1 box;
    Fill(box);
    const QByteArray bytes = testsupport::StreamedBytes(box);

    rg_VelmarMuLuShuKuang1 back;
    back.FavouritePaths[3] = QStringLiteral("/mine/");
    back.LoadingChildren = 1;
    CObjectStream in(bytes);
    ASSERT_TRUE(back.LoadFromStream(in));
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(in.Position(), bytes.size());
    EXPECT_EQ(back.LoadingChildren, 1);
    EXPECT_EQ(back.FavouritePaths[3], QStringLiteral("/mine/"));
    back.LoadingChildren = 0;
    EXPECT_EQ(testsupport::StreamedBytes(back), bytes);
    EXPECT_EQ(back.TreeBox.CompactRecords(), 1);
    EXPECT_EQ(back.TreeBox.NodeCount(), 2);
    EXPECT_EQ(back.TreeBox.FontSize, 12);
    EXPECT_EQ(back.DriveMounts.value(0).label, QStringLiteral("X"));
    EXPECT_EQ(back.NodePath(1), QStringLiteral("/mnt/x/"));

    rg_VelmarMuLuShuKuang1 target;
    target.TreeBox.AddNode({.caption = QStringLiteral("keep"), .icon = 5});
    target.TreeName = QStringLiteral("keep");
    const QByteArray kept = testsupport::StreamedBytes(target);
    testsupport::ExpectEveryCutTakesNothing(target, bytes);

    // Names that are not UTF-8 come back byte for byte.
    const QByteArray raw("/mnt/\xff\xfe", 7);
    rg_VelmarMuLuShuKuang1 odd;
    odd.TreeBox.AddNode({.caption = DecodeFileName(raw.mid(5)), .icon = 10});
    odd.DriveMounts = {DirMount{DecodeFileName(raw), QString(), false}};
    CObjectStream oddIn(testsupport::StreamedBytes(odd));
    ASSERT_TRUE(back.LoadFromStream(oddIn));
    EXPECT_EQ(EncodeFileName(back.DriveMounts.value(0).mountPoint), raw);
    NodeLocator l;
    EXPECT_EQ(EncodeFileName(back.TreeBox.GetNodeText(0, l)), raw.mid(5));

    rg_VelmarMuLuShuKuang1 damaged;
    Fill(damaged);
    damaged.TreeBox.SelectedNode = 2; // no such node
    CObjectStream bad(testsupport::StreamedBytes(damaged));
    EXPECT_FALSE(target.LoadFromStream(bad));
    EXPECT_EQ(testsupport::StreamedBytes(target), kept);
}

// Reset gives a new box's members and releases the menu; a copy shares the built menu.
TEST(DirTreeBoxStreams, ResetAndCopy) {
    rg_VelmarMuLuShuKuang1 fresh;
    rg_VelmarMuLuShuKuang1 box;
    Fill(box);
    ASSERT_NE(box.ContextMenu.BuiltMenu(), nullptr);

    rg_VelmarMuLuShuKuang1 copy;
    copy.CopyFrom(box);
    EXPECT_EQ(testsupport::StreamedBytes(copy), testsupport::StreamedBytes(box));
    EXPECT_TRUE(copy.ContextMenu.IsEqual(box.ContextMenu));
    EXPECT_FALSE(copy.IsEqual(box));

    box.FavouritePaths[1] = QStringLiteral("/fav/");
    box.Reset();
    EXPECT_EQ(testsupport::StreamedBytes(box), testsupport::StreamedBytes(fresh));
    EXPECT_EQ(box.FavouritePaths.Count(), 0);
    EXPECT_EQ(box.TreeName, QStringLiteral("目录树"));
    EXPECT_TRUE(box.ContextMenu.IsEqual(fresh.ContextMenu));
    EXPECT_FALSE(box.ContextMenu.IsEqual(copy.ContextMenu));
}
