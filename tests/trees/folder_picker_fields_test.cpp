/*
 * Checks how the folder picker streams: its bytes are the folder tree's own stream followed by the
 * initial and chosen paths, and text in the path edit adds nothing. The test loads those bytes
 * back and streams them again, checks that a target stays unchanged on cut streams and on a tree
 * whose top node lies outside it, and compares CopyFrom and Reset against streamed bytes.
 */
#include <gtest/gtest.h>

#include "support/stream_checks.h"
#include "trees/folder_picker.h"

namespace {

// One node and both paths set give each streamed part some content to compare.
void Fill(rg_VelmarLiuLanWenJianGaLei& picker) {
    picker.FolderTree.TreeBox.AddNode({.caption = QStringLiteral("桌面"), .icon = 11});
    picker.FolderTree.TreeName = QStringLiteral("选");
    picker.InitialPath = QStringLiteral("/home/u/");
    picker.ChosenPath = QStringLiteral("/home/u/文档/");
}

} // namespace

// The folder tree through its own stream, then the two paths; the controls carry nothing.
TEST(FolderPickerStreams, StreamCopyAndReset) {
    rg_VelmarLiuLanWenJianGaLei picker;
    Fill(picker);
    picker.PathEdit.SetText(QStringLiteral("/typed"));
    CObjectStream e;
    picker.FolderTree.SaveToStream(e);
    e.WriteAll(QStringLiteral("/home/u/"), QStringLiteral("/home/u/文档/"));
    // The expected bytes are built by hand in this order: the tree, then InitialPath, then
    // ChosenPath.
    const QByteArray bytes = testsupport::StreamedBytes(picker);
    EXPECT_EQ(bytes, e.Bytes());

    rg_VelmarLiuLanWenJianGaLei back;
    CObjectStream in(bytes);
    ASSERT_TRUE(back.LoadFromStream(in));
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(testsupport::StreamedBytes(back), bytes);
    EXPECT_EQ(back.ChosenPath, QStringLiteral("/home/u/文档/"));
    EXPECT_EQ(back.FolderTree.TreeBox.NodeCount(), 1);
    EXPECT_EQ(back.PathEdit.Text(), QString());

    rg_VelmarLiuLanWenJianGaLei target;
    target.InitialPath = QStringLiteral("keep");
    // The target's bytes from before any load, so the checks below can show that a refused load
    // changed nothing.
    const QByteArray kept = testsupport::StreamedBytes(target);
    testsupport::ExpectEveryCutTakesNothing(target, bytes);
    // A tree whose top node lies outside it is refused, paths and all.
    rg_VelmarLiuLanWenJianGaLei damaged;
    Fill(damaged);
    // With a single node, a top node of 4 lies outside the tree.
    damaged.FolderTree.TreeBox.TopNode = 4;
    CObjectStream bad(testsupport::StreamedBytes(damaged));
    EXPECT_FALSE(target.LoadFromStream(bad));
    EXPECT_EQ(testsupport::StreamedBytes(target), kept);

    rg_VelmarLiuLanWenJianGaLei copy;
    copy.CopyFrom(picker);
    EXPECT_EQ(testsupport::StreamedBytes(copy), bytes);
    // The copy's bytes match the picker's, yet IsEqual still tells them apart.
    EXPECT_FALSE(copy.IsEqual(picker));
    EXPECT_TRUE(copy.IsEqual(copy));
    copy.Reset();
    // Reset brings the bytes back to those of a newly built picker.
    EXPECT_EQ(testsupport::StreamedBytes(copy),
              testsupport::StreamedBytes(rg_VelmarLiuLanWenJianGaLei()));
    EXPECT_TRUE(copy.ChosenPath.isEmpty());
}
