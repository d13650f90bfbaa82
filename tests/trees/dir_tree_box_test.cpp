// The directory tree box in a window, driven through its tree box as a user would: the
// mouse on expand boxes and captions, the right-click menu, keys, the in-place editor and
// dropped files.
#include <QAction>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "framework/gui/form.h"
#include "framework/gui/gui_services.h"
#include "support/wait_until.h"
#include "tests/trees/dir_tree_fixture.h"
#include "trees/dir_tree_box.h"

namespace dirtest {
namespace {

class DirTreeBoxTest : public DirTreeTest {
protected:
    // The fixture makes Desktop/alpha/inner and Desktop/beta. The tests expand and rename these.
    void SetUp() override {
        DirTreeTest::SetUp();
        Mkdir(QStringLiteral("Desktop/alpha/inner"));
        Mkdir(QStringLiteral("Desktop/beta"));
        // Each read is recorded by its cause, and it must come from this box itself.
        box.ReadPath.Bind([this](CWinControl* source, int cause) {
            EXPECT_EQ(source, &box);
            reads << cause;
            return 0;
        });
        ASSERT_TRUE(host.Create());
        // The box fills a 379 by 514 area of the form, with id 101.
        ASSERT_TRUE(box.CreateInContainer(host, 0, 0, 379, 514, 101));
        host.ShowForm();
        // The tree is filled on the first show, after the event loop runs, so the tests wait for
        // the first node.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return box.TreeBox.NodeCount() > 0; }));
    }
    void TearDown() override {
        // The popup hook is cleared so that a later test opens real menus.
        SetPopupMenuHookForTesting(nullptr);
        host.DestroyWindow();
        DirTreeTest::TearDown();
    }

    int FindInBox(const QString& caption) { return FindIn(box.TreeBox, caption); }
    // The centre of a node's caption, or of its expand box, on the visible canvas.
    QPoint RowPoint(int node, bool expandBox = false) {
        rg_VelmarShuXingKuang& t = box.TreeBox;
        // Only nodes on the visible page have a row. A node that is collapsed away or scrolled off
        // fails this check.
        const int row = int(t.PageRowNodes.indexOf(node));
        EXPECT_GE(row, 0) << node;
        const int y = t.Margin + row * (t.RowHeight + t.RowGap) + t.RowHeight / 2;
        const int x = expandBox ? t.PageExpandX[row] + t.BoxSize / 2
                                : (t.PageSpanLeft[row] + t.PageSpanRight[row]) / 2;
        return QPoint(x, y);
    }
    QWidget* Canvas() { return box.TreeBox.ViewCanvas.Widget(); }

    CFormWindow host;
    rg_VelmarMuLuShuKuang1 box;
    QList<int> reads;
};

TEST_F(DirTreeBoxTest, FirstShowLoadsTheTwelveIconsAndFillsTheBox) {
    EXPECT_EQ(box.IsShown, 1);
    EXPECT_EQ(box.IconsLoaded, 1);
    ASSERT_EQ(box.TreeBox.IconList.size(), 12);
    // Icons are not all the same size. The documents icon is 24 by 20 and the root drive's is 22
    // by 24.
    EXPECT_EQ(box.TreeBox.IconList[7].size(), QSize(24, 20)); // documents
    EXPECT_EQ(box.TreeBox.IconList[9].size(), QSize(22, 24)); // the drive holding "/"
    EXPECT_EQ(box.TreeBox.IconSize, 24);
    // The tree box fills the whole client area of the directory box.
    EXPECT_EQ(box.TreeBox.WindowRect(), QRect(0, 0, box.ClientWidth(), box.ClientHeight()));
    EXPECT_EQ(box.TreeBox.CompactRecords(), 1);

    // A copy holds the same tree and shares the menu, yet is another box.
    rg_VelmarMuLuShuKuang1 copy;
    copy.CopyFrom(box);
    // IsEqual compares identity, not content. A copy is not equal to its source, but any box
    // equals itself.
    EXPECT_FALSE(copy.IsEqual(box));
    EXPECT_TRUE(copy.IsEqual(copy));
    EXPECT_EQ(copy.TreeBox.NodeCount(), box.TreeBox.NodeCount());
    // The copy maps nodes to the same paths, including the fixture's ninth system folder, the
    // temporary folder.
    EXPECT_EQ(copy.NodePath(FindInBox(QStringLiteral("临时文件目录"))),
              P(QStringLiteral("sys/8/")));
    EXPECT_TRUE(copy.ContextMenu.IsEqual(box.ContextMenu));
}

TEST_F(DirTreeBoxTest, ExpandBoxLoadsChildrenAndClicksReadThePath) {
    const int desktop = FindInBox(QStringLiteral("桌面"));
    // A click on the expand box loads the children only after the event loop runs, hence the wait.
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, RowPoint(desktop, true));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return FindInBox(QStringLiteral("alpha")) > 0; }));
    NodeLocator l;
    EXPECT_EQ(box.TreeBox.GetNodeState(desktop, l) & 2, 2);
    // Expanding a node selects nothing, so no read is reported.
    EXPECT_TRUE(reads.isEmpty()); // nothing was selected

    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, RowPoint(FindInBox(QStringLiteral("beta"))));
    // A click on a caption reads once, with cause 1.
    EXPECT_EQ(reads, QList<int>{1});
    EXPECT_EQ(box.SelectedPath(), P(QStringLiteral("Desktop/beta/")));
    // The mark follows the selection.
    QList<int> marked;
    box.TreeBox.CollectCheckedNodes(marked, nullptr, nullptr, nullptr);
    EXPECT_EQ(marked, QList<int>{FindInBox(QStringLiteral("beta"))});
}

TEST_F(DirTreeBoxTest, RightClickOpensTheMenuAtTheCursorWithoutReading) {
    QMenu* shown = nullptr;
    QStringList enabled;
    // The hook stands in for running the menu. It records the enabled item texts, without the
    // shortcut after the tab, and answers as if "copy name" were chosen.
    SetPopupMenuHookForTesting([&](QMenu* menu, QPoint) -> QAction* {
        shown = menu;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled())
                enabled << a->text().section(QLatin1Char('\t'), 0, 0);
        return box.ContextMenu.Item(rg_VelmarMuLuShuKuangCaiChanLei::kCopyName);
    });
    QList<QMenu*> closed;
    box.MenuClosed.Bind([&](CWinControl*, QMenu* m) {
        closed << m;
        return 0;
    });
    QTest::mouseClick(Canvas(), Qt::RightButton, {}, RowPoint(FindInBox(QStringLiteral("系统夹"))));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(enabled,
              (QStringList{"读入", "复制名称", "跳转剪贴板路径", "批量选中", "重建目录树"}));
    // The chosen item copies the caption of the right-clicked node.
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("系统夹"));
    EXPECT_EQ(closed, QList<QMenu*>{shown});
    // A right click opens the menu and never reads the path.
    EXPECT_TRUE(reads.isEmpty());
}

TEST_F(DirTreeBoxTest, KeysOnTheTreeCopyAndRenameThroughTheEditor) {
    ASSERT_GE(box.SelectPath(P(QStringLiteral("Desktop/alpha"))), 0);
    QTest::keyClick(Canvas(), Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C copies the full path, with a trailing slash. Ctrl+Shift+C copies the name alone.
    EXPECT_EQ(Platform().ClipboardText(), P(QStringLiteral("Desktop/alpha/")));
    QTest::keyClick(Canvas(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("alpha"));

    QTest::keyClick(Canvas(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(box.TreeBox.RenameEdit.Widget());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("alpha"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("gamma"));
    // Return renames the folder on disk, and the selection follows it to the new path.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/gamma/inner"))));
    EXPECT_FALSE(PathExists(P(QStringLiteral("Desktop/alpha"))));
    EXPECT_EQ(box.SelectedPath(), P(QStringLiteral("Desktop/gamma/")));

    // A name that would move the folder elsewhere leaves everything as it was.
    QTest::keyClick(Canvas(), Qt::Key_F2);
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    // "../out" is refused, as IsAcceptableFolderName refuses it. Nothing moves and the editor
    // ends.
    QTest::keyClicks(editor, QStringLiteral("../out"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/gamma/inner"))));
    EXPECT_FALSE(PathExists(P(QStringLiteral("out"))));
    EXPECT_EQ(box.SelectedPath(), P(QStringLiteral("Desktop/gamma/")));
}

// A label that holds " (/etc)" is edited through the editor as it is; however the editor
// ends, the caption comes back whole and the node still stands for its own mount point.
TEST_F(DirTreeBoxTest, AMountsLabelIsEditedAloneAndTheNodeKeepsItsMountPoint) {
    Mkdir(QStringLiteral("media/usb"));
    fake->extraMounts = {
        DirMount{P(QStringLiteral("media/usb")), QStringLiteral("usb (/etc)"), false}};
    box.BuildTree();
    // The closing parenthesis is passed inside P's argument, so the caption ends with the mount
    // point followed by ")".
    const QString full = QStringLiteral("usb (/etc) (") + P(QStringLiteral("media/usb)"));
    for (Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
        ASSERT_GE(box.SelectPath(P(QStringLiteral("media/usb"))), 0);
        const int usb = box.TreeBox.SelectedNode;
        NodeLocator l;
        ASSERT_EQ(box.TreeBox.GetNodeText(usb, l), full);
        QTest::keyClick(Canvas(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(box.TreeBox.RenameEdit.Widget());
        ASSERT_TRUE(editor && editor->isVisible());
        // The editor holds the label alone, parenthesised text included. The mount point part is
        // not part of it.
        EXPECT_EQ(editor->text(), QStringLiteral("usb (/etc)"));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("other"));
        QTest::keyClick(editor, end);
        // Neither Return nor Escape changes what the node stands for or how its caption reads.
        EXPECT_EQ(box.SelectedPath(), P(QStringLiteral("media/usb/"))) << int(end);
        // The locator is cleared before it is used again for the same node.
        l.Clear();
        EXPECT_EQ(box.TreeBox.GetNodeText(usb, l), full);
    }
}

TEST_F(DirTreeBoxTest, FilesDroppedOnTheTreeAreReported) {
    QStringList dropped;
    box.PathsDropped.Bind([&](CWinControl* source, QStringList paths) {
        EXPECT_EQ(source, &box);
        dropped = paths;
        return 0;
    });
    box.TreeBox.DropTarget.RegisterWindow(Canvas());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(P(QStringLiteral("Desktop/alpha"))),
                  QUrl::fromLocalFile(P(QStringLiteral("Desktop/beta")))});
    // The drop is delivered directly, with no real drag, and the call returns the count of URLs it
    // took.
    EXPECT_EQ(rg_VelmarWenJianTuoFangLei::DeliverDrop(Canvas(), &data), 2);
    // The report reaches the handler later, through the event loop, so the test waits for it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !dropped.isEmpty(); }));
    EXPECT_EQ(dropped,
              (QStringList{P(QStringLiteral("Desktop/alpha")), P(QStringLiteral("Desktop/beta"))}));
}

} // namespace
} // namespace dirtest
