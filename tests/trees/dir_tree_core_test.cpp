// The directory tree over a bare node model: roots, favourites, paths, loading, selection
// by path, the menu's states and every command, on a temporary folder tree.
#include <QRegularExpression>
#include <QUrl>

#include "tests/trees/dir_tree_fixture.h"

namespace dirtest {
namespace {

using Menu = rg_VelmarMuLuShuKuangCaiChanLei;

// Desktop gets one visible subfolder that has a child, one that holds only a file, and one hidden
// subfolder. Documents gets only a hidden subfolder. After the build exactly five level-0 nodes
// are expected, in a fixed order. A root that has a visible subfolder gets a single "+"
// placeholder child, while a root whose only subfolders are hidden gets none.
TEST_F(DirTreeTest, RootsAndPlaceholdersFollowVisibleSubfolders) {
    Mkdir(QStringLiteral("Desktop/a/x"));
    Mkdir(QStringLiteral("Desktop/b"));
    ASSERT_TRUE(dir.Write(QStringLiteral("Desktop/b/file.txt"), "x"));
    Mkdir(QStringLiteral("Desktop/.hidden/inner"));
    Mkdir(QStringLiteral("Documents/.only-hidden/inner"));
    // Gives one of the fixture's system folders a subfolder, so that the 程序菜单组 item below is
    // expected to show a "+" placeholder.
    Mkdir(QStringLiteral("sys/3/sub"));
    tree.BuildTree();

    QStringList top;
    // Scans every record and keeps the captions of those at level 0, so the list shows both the
    // order and the count of roots; each record gets a fresh locator.
    for (int n = 0; n < tree.model.NodeCount(); ++n) {
        NodeLocator l;
        if (tree.model.GetNodeLevel(n, l) == 0) top << tree.model.GetNodeText(n, l);
    }
    EXPECT_EQ(top, (QStringList{"桌面", "我的文档", "我的电脑", "系统夹", "收藏夹"}));
    const int desktop = Find(QStringLiteral("桌面"));
    EXPECT_EQ(ChildCaptions(desktop), QStringList{"+"});
    EXPECT_TRUE(ChildCaptions(Find(QStringLiteral("我的文档"))).isEmpty()); // only a hidden one
    const int computer = Find(QStringLiteral("我的电脑"));
    NodeLocator l;
    EXPECT_EQ(tree.model.GetNodeState(computer, l), 2);
    // Each mount child's caption is its label, " (", its mount point and ")"; the root mount has
    // an empty label, which is why its caption starts with the blank before the parenthesis.
    EXPECT_EQ(ChildCaptions(computer),
              (QStringList{QStringLiteral(" (") + P(QStringLiteral("root")) + QStringLiteral(")"),
                           QStringLiteral("Data (x) (") + P(QStringLiteral("root/mnt/data")) +
                               QStringLiteral(")")}));
    // The record right after the computer root is its first child, expected to be the system
    // drive's mount.
    EXPECT_EQ(Kind(computer + 1), dirkind::SystemDrive);
    EXPECT_EQ(ChildCaptions(Find(QStringLiteral("系统夹"))), SystemFolderCaptions());
    EXPECT_EQ(ChildCaptions(Find(QStringLiteral("程序菜单组"))), QStringList{"+"});

    // Loading the desktop replaces its placeholder with the real visible subfolders in name order;
    // the hidden one is skipped. Only a gets a placeholder of its own, because b holds a file but
    // no folder.
    tree.LoadChildren(desktop);
    EXPECT_EQ(ChildCaptions(desktop), (QStringList{"a", "b"}));
    const int a = Find(QStringLiteral("a"));
    EXPECT_EQ(ChildCaptions(a), QStringList{"+"});
    EXPECT_TRUE(ChildCaptions(Find(QStringLiteral("b"))).isEmpty());
    EXPECT_EQ(Kind(a), dirkind::Folder);
    NodeLocator al;
    // A folder record carries a separate selected-state icon, here the selected-folder kind.
    EXPECT_EQ(tree.model.GetNodeSelectedIcon(a, al), dirkind::SelectedFolder);
}

// With an empty store the build writes one default favourite for the program folder, as a name key
// and a path key that share one prefix in the favourites section.
TEST_F(DirTreeTest, FreshConfigurationGetsTheProgramFolderAsDefaultFavourite) {
    tree.BuildTree();
    const int group = Find(QStringLiteral("收藏夹"), 0);
    ASSERT_EQ(ChildCaptions(group), QStringList{"本软件所在目录"});
    // The favourite's node is the record right after its group, and its path is kept with a
    // trailing slash.
    EXPECT_EQ(tree.NodePath(group + 1), P(QStringLiteral("program/")));
    const QString section = QStringLiteral("目录树_收藏夹");
    EXPECT_EQ(config.GetValue(section, QStringLiteral("1700000000名称"), QString()),
              QStringLiteral("本软件所在目录"));
    EXPECT_EQ(config.GetValue(section, QStringLiteral("1700000000路径"), QString()),
              P(QStringLiteral("program/")));
    // Writing the default favourite also leaves the store's current section on the favourites
    // section.
    EXPECT_EQ(config.CurrentSection, section);
}

// The favourites go to the store handed to the tree, and the process-wide store is left untouched.
// A tree given no store, or given nullptr later, falls back to the process-wide GlobalConfig.
TEST_F(DirTreeTest, TheFavouritesLiveInTheStoreGivenElseInTheProcessWideOne) {
    const QString section = QStringLiteral("目录树_收藏夹");
    const QString nameKey = QStringLiteral("1700000000名称");
    tree.BuildTree();
    EXPECT_TRUE(config.HasSection(section));
    EXPECT_FALSE(GlobalConfig.HasSection(section));

    TestDirTree plain; // no store given: the program's own
    plain.BuildTree();
    EXPECT_EQ(GlobalConfig.GetValue(section, nameKey, QString()), QStringLiteral("本软件所在目录"));
    EXPECT_EQ(&plain.ConfigStore(), static_cast<rg_VelmarPeiZhiLei*>(&GlobalConfig));
    tree.SetConfigStore(nullptr);
    EXPECT_EQ(&tree.ConfigStore(), static_cast<rg_VelmarPeiZhiLei*>(&GlobalConfig));
}

// The keys are compared as text, not as numbers. "1000000000" starts with '1' and "999999999" with
// '9', so "newer" is listed first although its key is the larger number.
TEST_F(DirTreeTest, FavouritesComeInTextOrderOfTheirKeys) {
    Favourite(QStringLiteral("999999999"), QStringLiteral("older"), P(QStringLiteral("sys/1/")));
    Favourite(QStringLiteral("1000000000"), QStringLiteral("newer"), P(QStringLiteral("gone/")));
    tree.BuildTree();
    const int group = Find(QStringLiteral("收藏夹"), 0);
    EXPECT_EQ(ChildCaptions(group), (QStringList{"newer", "older"}));
    EXPECT_EQ(tree.NodePath(Find(QStringLiteral("older"))), P(QStringLiteral("sys/1/")));
    // A favourite whose folder is gone keeps its path but cannot be loaded or selected.
    EXPECT_EQ(tree.NodePath(Find(QStringLiteral("newer"))), P(QStringLiteral("gone/")));
}

// Root folders and mounts give their folder path with a trailing slash, and group nodes give their
// own caption. A loaded folder gives its ancestors' path joined with its name. Any index below
// zero or at NodeCount() or beyond gives an empty string.
TEST_F(DirTreeTest, NodePathByKind) {
    Mkdir(QStringLiteral("root/mnt/data/d1/d2"));
    tree.BuildTree();
    // The closing parenthesis sits inside P's argument here. Find still has to match, so this is
    // the same caption text that the first test builds with a separate ")".
    const int data = Find(QStringLiteral("Data (x) (") + P(QStringLiteral("root/mnt/data)")));
    ASSERT_GE(data, 0);
    // The mount and then d1 are loaded one after the other so that d2 exists as a record for the
    // path check.
    tree.LoadChildren(data);
    tree.LoadChildren(Find(QStringLiteral("d1")));
    struct Case {
        int node;
        QString path;
    } cases[] = {
        {Find(QStringLiteral("桌面")), P(QStringLiteral("Desktop/"))},
        {Find(QStringLiteral("我的文档")), P(QStringLiteral("Documents/"))},
        {Find(QStringLiteral("我的电脑")), QStringLiteral("我的电脑")},
        {Find(QStringLiteral("系统夹")), QStringLiteral("系统夹")},
        {Find(QStringLiteral("收藏夹"), 0), QStringLiteral("收藏夹")},
        {data, P(QStringLiteral("root/mnt/data/"))},
        {Find(QStringLiteral("临时文件目录")), P(QStringLiteral("sys/8/"))},
        {Find(QStringLiteral("d2")), P(QStringLiteral("root/mnt/data/d1/d2/"))},
        {tree.model.NodeCount(), QString()},
        {-5, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.NodePath(c.node), c.path) << c.node;

    // An index three past the end must not stay selected: the selection falls back to -1 and the
    // selected path is empty.
    Select(tree.model.NodeCount() + 3); // a selection out of range is dropped
    EXPECT_EQ(tree.SelectedPath(), QString());
    EXPECT_EQ(tree.model.SelectedNode, -1);
}

// The model is filled by hand with a top-level folder record that belongs to no root, and a child
// under it. Walking up from the child finds no root or mount, so both lookups must end with an
// empty path.
TEST_F(DirTreeTest, AFolderChainThatReachesNoRootHasNoPath) {
    // A folder record at the top with the selection on itself used to recurse without end.
    tree.model.AddNode({.caption = QStringLiteral("stray"), .icon = dirkind::Folder});
    tree.model.AddNode({.caption = QStringLiteral("child"), .icon = dirkind::Folder, .level = 1});
    Select(1);
    EXPECT_EQ(tree.NodePath(1), QString());
    EXPECT_EQ(tree.SelectedPath(), QString());
}

// The ReadPath handler records the cause of every read, so the test can check how often a
// selection reports itself and why.
TEST_F(DirTreeTest, SelectPathLoadsOnTheWayAndTakesTheLongestMount) {
    Mkdir(QStringLiteral("Desktop/one/two/three"));
    Mkdir(QStringLiteral("root/mnt/data/d1/d2"));
    Mkdir(QStringLiteral("root/plain/sub"));
    tree.BuildTree();
    QList<int> causes;
    tree.ReadPath.Bind([&](CWinControl*, int cause) {
        causes << cause;
        return 0;
    });

    // Every unloaded folder on the way (one, two) is loaded while the path is followed, and the
    // single read reports cause 0.
    const int three = tree.SelectPath(P(QStringLiteral("Desktop/one/two/three")));
    ASSERT_GE(three, 0);
    EXPECT_EQ(tree.model.SelectedNode, three);
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("Desktop/one/two/three/")));
    EXPECT_EQ(causes, QList<int>{0});

    // Leading blanks of the whole path are dropped and a trailing slash is accepted. Both /root
    // and /root/mnt/data are prefixes, and the longer mount wins: d2's grandparent (d2 → d1 →
    // mount) must be the data mount.
    const int d2 =
        tree.SelectPath(QStringLiteral("  ") + P(QStringLiteral("root/mnt/data/d1/d2/")));
    ASSERT_GE(d2, 0);
    EXPECT_EQ(Parent(Parent(d2)),
              Find(QStringLiteral("Data (x) (") + P(QStringLiteral("root/mnt/data)"))));
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("root/mnt/data/d1/d2/")));

    // root/plain has no mount of its own, so it is reached under the root mount. The returned
    // index is the one that was selected.
    EXPECT_EQ(tree.SelectPath(P(QStringLiteral("root/plain/sub"))), tree.model.SelectedNode);
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("root/plain/sub/")));
    // A root's own path, given without a slash, selects the root itself.
    EXPECT_EQ(tree.SelectPath(P(QStringLiteral("Desktop"))), Find(QStringLiteral("桌面")));
    // Folder names may start with a blank here; a piece of the path is taken as it stands.
    Mkdir(QStringLiteral("Desktop/ lead"));
    // The desktop is still selected from the step before, so reloading its children brings in the
    // newly made " lead" folder.
    tree.OnMenuCommand(rg_VelmarMuLuShuKuangCaiChanLei::kReloadChildren);
    ASSERT_GE(tree.SelectPath(P(QStringLiteral("Desktop/ lead"))), 0);
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("Desktop/ lead/")));

    // Each of these must return -1: a piece that does not exist, a piece that differs only in case
    // (matching is case-sensitive), a relative path, an empty string, and a group caption, which
    // is not a folder path.
    for (const QString& missing :
         {P(QStringLiteral("Desktop/one/nope")), P(QStringLiteral("Desktop/ONE/two")),
          QStringLiteral("relative/path"), QString(), QStringLiteral("我的电脑")})
        EXPECT_EQ(tree.SelectPath(missing), -1) << missing.toStdString();
}

// The folder's absolute path contains the desktop's absolute path later on. Only a match at the
// start may count, so the folder has to be found through the root mount and its full path kept.
TEST_F(DirTreeTest, TheDesktopCountsOnlyAsThePathsStart) {
    // A folder whose path holds the desktop's path further in is found under its mount,
    // not cut down to a path under the desktop.
    const QString inner = QStringLiteral("root/copy") + P(QStringLiteral("Desktop/x"));
    Mkdir(inner);
    tree.BuildTree();
    ASSERT_GE(tree.SelectPath(P(inner)), 0);
    EXPECT_EQ(tree.SelectedPath(), P(inner) + QLatin1Char('/'));
}

// A folder made after the desktop was loaded is not in the tree, so a plain SelectPath misses it.
// SelectPathOrReload has to bring it in and select it.
TEST_F(DirTreeTest, SelectPathOrReloadFindsAFolderMadeAfterTheBuild) {
    Mkdir(QStringLiteral("Desktop/early"));
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));
    Mkdir(QStringLiteral("Desktop/late"));
    EXPECT_EQ(tree.SelectPath(P(QStringLiteral("Desktop/late"))), -1);
    tree.SelectPathOrReload(P(QStringLiteral("Desktop/late")));
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("Desktop/late/")));
}

// The selected Documents/doc record comes after the desktop's records. When the desktop's subtree
// shrinks on reload, the selection must move down by the same number of records, keep its path,
// and report the new index through ReadPath.
TEST_F(DirTreeTest, ReloadMovesALaterSelectionByTheChangeInRecords) {
    Mkdir(QStringLiteral("Desktop/a/1"));
    Mkdir(QStringLiteral("Desktop/a/2"));
    Mkdir(QStringLiteral("Desktop/a/3/x"));
    Mkdir(QStringLiteral("Documents/doc"));
    tree.BuildTree();
    const int desktop = Find(QStringLiteral("桌面"));
    tree.LoadChildren(desktop);
    tree.LoadChildren(Find(QStringLiteral("a"))); // a: 1, 2, 3, + (four records under a)
    ASSERT_GE(tree.SelectPath(P(QStringLiteral("Documents/doc"))), 0);
    QList<int> reads;
    tree.ReadPath.Bind([&](CWinControl*, int) {
        reads << tree.model.SelectedNode;
        return 0;
    });
    // Reloading the desktop replaces a and its four loaded records (six) by two (a, +).
    tree.LoadChildren(desktop);
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("Documents/doc/")));
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads.last(), tree.model.SelectedNode);

    // A selection inside the replaced records goes to the reloaded node.
    tree.LoadChildren(Find(QStringLiteral("a")));
    ASSERT_GE(tree.SelectPath(P(QStringLiteral("Desktop/a/2"))), 0);
    tree.LoadChildren(desktop);
    EXPECT_EQ(tree.model.SelectedNode, desktop);
}

// The first expansion of the desktop loads its children and returns 0. The selection below it
// shifts, so exactly one read is reported, and the selected path stays the same.
TEST_F(DirTreeTest, ExpandingLoadsOnceAndSwallowsTheReadOfItsOwnSelectionChange) {
    Mkdir(QStringLiteral("Desktop/a/b"));
    Mkdir(QStringLiteral("Documents/doc"));
    tree.BuildTree();
    ASSERT_GE(tree.SelectPath(P(QStringLiteral("Documents/doc"))), 0);
    int reads = 0;
    tree.ReadPath.Bind([&](CWinControl*, int) {
        ++reads;
        return 0;
    });
    const int desktop = Find(QStringLiteral("桌面"));
    EXPECT_EQ(tree.OnTreeExpanding(desktop), 0);
    EXPECT_EQ(ChildCaptions(desktop), QStringList{"a"});
    EXPECT_EQ(reads, 1); // once, for the shifted selection
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("Documents/doc/")));
    // Loaded already: expanding again reads nothing from disk.
    Mkdir(QStringLiteral("Desktop/new"));
    // The desktop is loaded already, so a folder made since then does not appear when it is
    // expanded again.
    tree.OnTreeExpanding(desktop);
    EXPECT_EQ(ChildCaptions(desktop), QStringList{"a"});
}

TEST_F(DirTreeTest, TheMarkFollowsTheSelectionUntilABatchMarking) {
    Mkdir(QStringLiteral("Desktop/a"));
    Mkdir(QStringLiteral("Desktop/b"));
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));
    // Returns the nodes whose mark is set; the mark is what CollectCheckedNodes reports.
    auto marked = [&] {
        QList<int> nodes;
        tree.model.CollectCheckedNodes(nodes, nullptr, nullptr, nullptr);
        return nodes;
    };
    // A plain selection moves the single mark to the selected node and clears the mark on the one
    // before.
    tree.model.SelectNode(Find(QStringLiteral("a")));
    EXPECT_EQ(marked(), QList<int>{Find(QStringLiteral("a"))});
    tree.model.SelectNode(Find(QStringLiteral("b")));
    EXPECT_EQ(marked(), QList<int>{Find(QStringLiteral("b"))});
    // A right click selects without moving the mark or reading.
    tree.OnTreeNodeSelected(Find(QStringLiteral("a")), 3, 0);
    EXPECT_EQ(marked(), QList<int>{Find(QStringLiteral("b"))});

    // kMarkChildren marks every child of the selected desktop. Selecting another node afterwards
    // must keep those marks, and running the command again with Ctrl held clears them.
    tree.model.SelectNode(Find(QStringLiteral("桌面")));
    tree.OnMenuCommand(Menu::kMarkChildren);
    const QList<int> both{Find(QStringLiteral("a")), Find(QStringLiteral("b"))};
    QList<int> now = marked();
    EXPECT_TRUE(now.contains(both[0]) && now.contains(both[1]));
    tree.model.SelectNode(Find(QStringLiteral("我的文档")));
    now = marked();
    EXPECT_TRUE(now.contains(both[0]) && now.contains(both[1])) << "a selection leaves batch marks";
    tree.model.SelectNode(Find(QStringLiteral("桌面")));
    ctrlDown = true;
    tree.OnMenuCommand(Menu::kMarkChildren);
    now = marked();
    EXPECT_FALSE(now.contains(both[0]) || now.contains(both[1]));
}

// The seven state letters follow the order of ids, with '1' for enabled. Group roots enable none.
// A loaded folder enables all. The system drive lacks delete and add-favourite. A favourite lacks
// only add-favourite. A system item and a root folder enable open, new folder, copy path and
// reload. No selection, or one out of range, gives that same pattern.
TEST_F(DirTreeTest, MenuStatesByNodeKind) {
    Mkdir(QStringLiteral("Desktop/f"));
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));
    const int ids[] = {Menu::kOpen,     Menu::kNewFolder,      Menu::kDelete,      Menu::kRename,
                       Menu::kCopyPath, Menu::kReloadChildren, Menu::kAddFavourite};
    const int always[] = {Menu::kRead, Menu::kCopyName, Menu::kJumpToClipboardPath,
                          Menu::kMarkChildren, Menu::kRebuild};
    struct Case {
        int node;
        const char* states; // the seven items above, in order
    } cases[] = {
        {Find(QStringLiteral("系统夹")), "0000000"},
        {Find(QStringLiteral("我的电脑")), "0000000"},
        {Find(QStringLiteral("收藏夹"), 0), "0000000"},
        {Find(QStringLiteral("f")), "1111111"},
        {Find(QStringLiteral("我的电脑")) + 1, "1101110"},
        {Find(QStringLiteral("本软件所在目录")), "1111110"},
        {Find(QStringLiteral("系统字体")), "1100110"},
        {Find(QStringLiteral("桌面")), "1100110"},
        {-1, "1100110"},
        {tree.model.NodeCount() + 2, "1100110"},
    };
    for (const Case& c : cases) {
        Select(c.node);
        tree.UpdateMenuStates();
        QString got;
        // Builds the state string item by item, in the order of ids.
        for (int id : ids)
            got += tree.ContextMenu.IsItemEnabled(id) ? '1' : '0';
        EXPECT_EQ(got, QString::fromLatin1(c.states)) << c.node;
        // The five items in always must be enabled in every case, whatever is selected.
        for (int id : always)
            EXPECT_TRUE(tree.ContextMenu.IsItemEnabled(id)) << id;
    }
}

// The fixture's popupAnswer answers the popup with kCopyName, so a right click has to show the
// menu once, run the command on the selected 系统夹 group (its caption goes to the clipboard) and
// raise MenuClosed once with the menu's first sub menu.
TEST_F(DirTreeTest, RightClickShowsTheMenuRunsTheChoiceAndReportsItsClose) {
    tree.BuildTree();
    Select(Find(QStringLiteral("系统夹")));
    QList<QMenu*> closed;
    tree.MenuClosed.Bind([&](CWinControl*, QMenu* menu) {
        closed << menu;
        return 0;
    });
    tree.popupAnswer = Menu::kCopyName;
    tree.OnRightClick();
    EXPECT_EQ(tree.shownPopups, 1);
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("系统夹"));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0], tree.ContextMenu.FirstSubMenu());
}

// Ctrl+C does nothing without a selection, and C without Ctrl does nothing either. With a mount
// selected, Ctrl+Shift+C copies its caption and Ctrl+C copies its path with a trailing slash.
TEST_F(DirTreeTest, CopyKeysNeedCtrlAndASelection) {
    tree.BuildTree();
    const int data = Find(QStringLiteral("Data (x) (") + P(QStringLiteral("root/mnt/data)")));
    Platform().SetClipboardText(QStringLiteral("before"));
    Select(-1);
    tree.OnTreeKey('C', modkey::Ctrl);
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("before"));
    Select(data);
    tree.OnTreeKey('C', 0);
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("before"));
    tree.OnTreeKey('C', modkey::Ctrl | modkey::Shift);
    EXPECT_EQ(Platform().ClipboardText(),
              QStringLiteral("Data (x) (") + P(QStringLiteral("root/mnt/data)")));
    tree.OnTreeKey('C', modkey::Ctrl);
    EXPECT_EQ(Platform().ClipboardText(), P(QStringLiteral("root/mnt/data/")));
}

TEST_F(DirTreeTest, OpenShowsOnlyAnExistingFolder) {
    // One favourite points at a script file and one at a web address, so neither is an existing
    // folder.
    ASSERT_TRUE(dir.Write(QStringLiteral("tool.sh"), "#!/bin/sh\n"));
    Favourite(QStringLiteral("1"), QStringLiteral("a program"), P(QStringLiteral("tool.sh")));
    Favourite(QStringLiteral("2"), QStringLiteral("an address"),
              QStringLiteral("https://example.invalid/"));
    tree.BuildTree();
    for (const char* caption : {"a program", "an address"}) {
        Select(Find(QString::fromUtf8(caption)));
        // The key vk::F1 + 2 is the open key in these tests.
        tree.OnTreeKey(vk::F1 + 2, 0);
    }
    EXPECT_TRUE(shell->opened.isEmpty());
    // Neither is opened, and the user is told so with the path as it stands.
    ASSERT_EQ(boxes.size(), 2);
    // The message names the path exactly as it is stored, followed by a line break.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("打开失败：") +
                                         P(QStringLiteral("tool.sh")) + QStringLiteral("\r\n")));
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("打开失败：https://example.invalid/\r\n")));
    Select(Find(QStringLiteral("桌面")));
    tree.OnTreeKey(vk::F1 + 2, 0);
    ASSERT_EQ(shell->opened.size(), 1);
    // A folder is handed to the shell as a file URL of its path, trailing slash included.
    EXPECT_EQ(shell->opened[0], QUrl::fromLocalFile(P(QStringLiteral("Desktop/"))).toString());
}

// The Delete key first asks for confirmation. When the answer is cancel, nothing is moved to the
// trash.
TEST_F(DirTreeTest, DeleteAsksThenTrashesAndDropsTheNodeOnlyWhenTrashed) {
    Mkdir(QStringLiteral("Desktop/keep"));
    Mkdir(QStringLiteral("Desktop/doomed"));
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));

    Select(Find(QStringLiteral("doomed")));
    PushNextMessageBoxAnswer(mb::IdCancel);
    tree.OnTreeKey(vk::Delete, 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("确定要删除到回收站吗？") + P(QStringLiteral("Desktop/doomed/")));
    EXPECT_EQ(boxes[0].title, QStringLiteral("信息:"));
    EXPECT_EQ(boxes[0].type, 0x31);
    EXPECT_TRUE(fake->trashed.isEmpty());

    // A failing move is still recorded by the fake, but the node and the folder must both stay.
    fake->failTrash = true;
    PushNextMessageBoxAnswer(mb::IdOk);
    tree.OnTreeKey(vk::Delete, 0);
    EXPECT_EQ(fake->trashed.size(), 1);
    EXPECT_GE(Find(QStringLiteral("doomed")), 0);
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/doomed"))));

    // Only a move that succeeds removes the node and the folder, and it leaves the desktop with
    // just "keep".
    fake->failTrash = false;
    PushNextMessageBoxAnswer(mb::IdOk);
    tree.OnTreeKey(vk::Delete, 0);
    EXPECT_EQ(Find(QStringLiteral("doomed")), -1);
    EXPECT_FALSE(PathExists(P(QStringLiteral("Desktop/doomed"))));
    EXPECT_EQ(ChildCaptions(Find(QStringLiteral("桌面"))), QStringList{"keep"});

    // A system-group item cannot be deleted: the key does nothing.
    boxes.clear();
    Select(Find(QStringLiteral("系统字体")));
    tree.OnTreeKey(vk::Delete, 0);
    EXPECT_TRUE(boxes.isEmpty());
}

// Deleting a favourite asks with its caption, its path and a hint about Ctrl.
TEST_F(DirTreeTest, DeletingAFavouriteNamesItsFolderAndTrashesItOnlyWithCtrl) {
    const QString section = QStringLiteral("目录树_收藏夹");
    Mkdir(QStringLiteral("fav1"));
    Mkdir(QStringLiteral("fav2"));
    for (int i : {1, 2}) {
        Favourite(QString::number(i), QStringLiteral("F%1").arg(i),
                  P(QStringLiteral("fav%1/").arg(i)));
    }
    tree.BuildTree();

    Select(Find(QStringLiteral("F1")));
    // Confirming with OK but without Ctrl removes only the favourite's entry and node; the folder
    // it points to stays.
    PushNextMessageBoxAnswer(mb::IdOk);
    tree.OnMenuCommand(Menu::kDelete);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("确定要删除收藏项吗？F1\r\n") +
                                 P(QStringLiteral("fav1/")) +
                                 QStringLiteral("\r\n(如果需要连同收藏指向的文件夹一起删除，"
                                                "请按下Ctrl键再点击确定按钮)"));
    EXPECT_EQ(Find(QStringLiteral("F1")), -1);
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("fav1"))));
    // This passes when the section is gone or when the name key reads back as the "-" default,
    // meaning the entry was removed.
    EXPECT_FALSE(config.HasSection(section) &&
                 config.GetValue(section, QStringLiteral("1名称"), QStringLiteral("-")) !=
                     QStringLiteral("-"));

    // With Ctrl held, the favourite's folder goes to the trash as well, and its path key leaves
    // the store.
    ctrlDown = true;
    Select(Find(QStringLiteral("F2")));
    PushNextMessageBoxAnswer(mb::IdOk);
    tree.OnMenuCommand(Menu::kDelete);
    EXPECT_EQ(fake->trashed, QStringList{P(QStringLiteral("fav2/"))});
    EXPECT_FALSE(PathExists(P(QStringLiteral("fav2"))));
    EXPECT_EQ(config.GetValue(section, QStringLiteral("2路径"), QStringLiteral("-")),
              QStringLiteral("-"));
    EXPECT_TRUE(ChildCaptions(Find(QStringLiteral("收藏夹"), 0)).isEmpty());
}

// A move to the desktop's trash that fails is said, naming what stood in the way; the
// folder and its node stay. A favourite deleted with its folder goes, and the failure of
// its folder is said the same way.
TEST_F(DirTreeTest, AFailedMoveToTheTrashIsSaidAndTheFolderStays) {
    // Restores XDG_DATA_HOME when the test ends, or unsets it if it was empty before, so the other
    // tests see the environment they started with.
    struct DataHome {
        QByteArray old = qgetenv("XDG_DATA_HOME");
        ~DataHome() {
            if (old.isEmpty())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", old);
        }
    } restore;
    struct Case {
        const char* dataHome;
        const char* blocker; // a file where the trash needs a folder
    };
    // In each case a plain file stands where the trash needs a folder under XDG_DATA_HOME: at the
    // data folder itself, at its Trash folder, or at Trash/files.
    const Case cases[] = {
        {"blocked", "blocked"},
        {"data", "data/Trash"},
        {"data2", "data2/Trash/files"},
    };
    // realTrash makes the fake do a real move to the trash, so the file in the way really makes
    // the move fail.
    fake->realTrash = true;
    Mkdir(QStringLiteral("Desktop/doomed"));
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));
    const QString failed = QStringLiteral("删除失败：") + P(QStringLiteral("Desktop/doomed/"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocker);
        const QString blocker = QString::fromUtf8(c.blocker);
        ASSERT_TRUE(dir.Write(blocker, "not a folder"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(P(QString::fromUtf8(c.dataHome))));
        boxes.clear();
        Select(Find(QStringLiteral("doomed")));
        PushNextMessageBoxAnswer(mb::IdOk);
        tree.OnTreeKey(vk::Delete, 0);
        // Two boxes are expected: the confirmation, and then the failure message, which names the
        // path that failed and the file in the way. The folder, its node and the blocking file
        // must all stay as they were.
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_TRUE(boxes[1].text.startsWith(failed + QStringLiteral("\r\n")))
            << boxes[1].text.toStdString();
        EXPECT_TRUE(boxes[1].text.contains(P(blocker))) << boxes[1].text.toStdString();
        EXPECT_EQ(boxes[1].title, QStringLiteral("信息:"));
        EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/doomed"))));
        EXPECT_GE(Find(QStringLiteral("doomed")), 0);
        EXPECT_EQ(dir.Read(blocker), QByteArray("not a folder"));
    }

    // A favourite pointing at the same folder, deleted with Ctrl: the favourite's entry and node
    // go, the failed move of its folder is reported the same way, and the folder stays.
    Favourite(QStringLiteral("1"), QStringLiteral("F1"), P(QStringLiteral("Desktop/doomed/")));
    tree.BuildTree();
    boxes.clear();
    ctrlDown = true;
    Select(Find(QStringLiteral("F1")));
    PushNextMessageBoxAnswer(mb::IdOk);
    tree.OnMenuCommand(Menu::kDelete);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1].text.startsWith(failed + QStringLiteral("\r\n")));
    EXPECT_EQ(Find(QStringLiteral("F1")), -1);
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/doomed"))));
}

// The build stores the default favourite first. Two more are added with the key vk::F1 + 6, and
// their entries must use keys that differ from each other and from the default one, or one would
// overwrite another and be lost when the tree is rebuilt.
TEST_F(DirTreeTest, TwoFavouritesAddedInOneSecondBothSurviveARebuild) {
    Mkdir(QStringLiteral("Desktop/a/sub"));
    Mkdir(QStringLiteral("Desktop/b"));
    tree.BuildTree(); // the default favourite takes 1700000000
    tree.LoadChildren(Find(QStringLiteral("桌面")));
    // The current section is moved away before the adds. The new entries must still go into the
    // favourites section and leave nothing under "elsewhere".
    config.CurrentSection = QStringLiteral("elsewhere"); // another user moved it
    for (const char* name : {"a", "b"}) {
        Select(Find(QString::fromUtf8(name)));
        tree.OnTreeKey(vk::F1 + 6, 0);
    }
    const int group = Find(QStringLiteral("收藏夹"), 0);
    EXPECT_EQ(ChildCaptions(group), (QStringList{"本软件所在目录", "a", "b"}));
    // A favourite that was added from a folder with subfolders gets a "+" placeholder, just like a
    // root.
    EXPECT_EQ(ChildCaptions(Find(QStringLiteral("a"), 1)), QStringList{"+"});
    EXPECT_EQ(
        config.GetValue(QStringLiteral("elsewhere"), QStringLiteral("1700000001名称"), QString()),
        QString());
    tree.BuildTree();
    EXPECT_EQ(ChildCaptions(Find(QStringLiteral("收藏夹"), 0)),
              (QStringList{"本软件所在目录", "a", "b"}));
    EXPECT_EQ(tree.NodePath(Find(QStringLiteral("b"), 1)), P(QStringLiteral("Desktop/b/")));
}

// A path to a file selects the folder that holds it, and a path to a folder selects that folder.
// Neither shows a box.
TEST_F(DirTreeTest, JumpToTheClipboardsPath) {
    Mkdir(QStringLiteral("Desktop/x/y"));
    ASSERT_TRUE(dir.Write(QStringLiteral("Desktop/x/y/file.txt"), "x"));
    tree.BuildTree();
    Platform().SetClipboardText(P(QStringLiteral("Desktop/x/y/file.txt")));
    tree.OnMenuCommand(Menu::kJumpToClipboardPath);
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("Desktop/x/y/")));
    Platform().SetClipboardText(P(QStringLiteral("Desktop/x")));
    tree.OnMenuCommand(Menu::kJumpToClipboardPath);
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("Desktop/x/")));
    EXPECT_TRUE(boxes.isEmpty());

    // A path that does not exist is reported in an Ok box that names it.
    Platform().SetClipboardText(P(QStringLiteral("nowhere")));
    tree.OnMenuCommand(Menu::kJumpToClipboardPath);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("剪贴板中的路径不存在：") + P(QStringLiteral("nowhere")));
    EXPECT_EQ(boxes[0].title, QStringLiteral("信息:"));
    EXPECT_EQ(boxes[0].type, mb::Ok);
}

TEST_F(DirTreeTest, NewFolderUnderLoadedAndUnloadedFolders) {
    // The name is 新文件夹, then 1700000000, then three digits from 100 to 999, because [1-9][0-9]{2}
    // rules out a leading zero.
    const QRegularExpression pattern(QStringLiteral("^新文件夹1700000000[1-9][0-9]{2}$"));
    EXPECT_TRUE(pattern.match(DirTreeCore::NewFolderName()).hasMatch());

    Mkdir(QStringLiteral("Desktop/loaded/z"));
    Mkdir(QStringLiteral("Desktop/unloaded/m"));
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));
    tree.LoadChildren(Find(QStringLiteral("loaded")));

    // Children already there: the new folder is appended last and selected.
    Select(Find(QStringLiteral("loaded")));
    tree.OnMenuCommand(Menu::kNewFolder);
    QStringList children = ChildCaptions(Find(QStringLiteral("loaded")));
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0], QStringLiteral("z"));
    EXPECT_TRUE(pattern.match(children[1]).hasMatch()) << children[1].toStdString();
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/loaded/")) + children[1]));
    EXPECT_EQ(tree.SelectedPath(),
              P(QStringLiteral("Desktop/loaded/")) + children[1] + QLatin1Char('/'));
    EXPECT_EQ(tree.renameStarts, QList<int>{tree.model.SelectedNode});

    // Behind a placeholder: the children are loaded and the new one found among them.
    Select(Find(QStringLiteral("unloaded")));
    tree.NewFolder();
    children = ChildCaptions(Find(QStringLiteral("unloaded")));
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0], QStringLiteral("m"));
    EXPECT_EQ(tree.SelectedPath(),
              P(QStringLiteral("Desktop/unloaded/")) + children[1] + QLatin1Char('/'));

    // On a group node there is nothing to create in.
    Select(Find(QStringLiteral("系统夹")));
    tree.NewFolder();
    EXPECT_EQ(tree.renameStarts.size(), 2);
}

// The favourite points at a plain file, so making a folder inside it fails. The box names the
// attempted path, and no rename is started.
TEST_F(DirTreeTest, NewFolderThatCannotBeMadeIsReported) {
    ASSERT_TRUE(dir.Write(QStringLiteral("afile"), "x"));
    Favourite(QStringLiteral("1"), QStringLiteral("a file"), P(QStringLiteral("afile")));
    tree.BuildTree();
    Select(Find(QStringLiteral("a file")));
    tree.NewFolder();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("创建文件夹失败：") +
                                         P(QStringLiteral("afile/新文件夹"))));
    EXPECT_EQ(boxes[0].title, QStringLiteral("信息:"));
    EXPECT_TRUE(tree.renameStarts.isEmpty());
}

TEST_F(DirTreeTest, RenamingAFolderMovesTheEditedOneAndNeverEscapesOrReplaces) {
    Mkdir(QStringLiteral("Desktop/edited/inner"));
    Mkdir(QStringLiteral("Desktop/other"));
    Mkdir(QStringLiteral("Desktop/taken"));
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));
    const int edited = Find(QStringLiteral("edited"));
    QString caption = QStringLiteral("edited");
    // OnBeforeRename returns 0 when a folder may be edited.
    EXPECT_EQ(tree.OnBeforeRename(edited, caption), 0);

    struct Case {
        QString name;
    } refused[] = {{QStringLiteral("..")},
                   {QStringLiteral(".")},
                   {QStringLiteral("../escaped")},
                   {QStringLiteral("a/b")},
                   {QStringLiteral("x") + QChar(0)},
                   {QStringLiteral("taken")},
                   {QString()},
                   {QStringLiteral("edited")}};
    // Each refused name makes OnRenameDone return 1 and leaves the folder and its content in
    // place. The list covers dot names, names with a separator or a NUL, climbing out of the
    // folder, a sibling's name, an empty name and the unchanged name.
    for (const Case& c : refused) {
        EXPECT_EQ(tree.OnRenameDone(edited, QStringLiteral("edited"), c.name), 1)
            << c.name.toStdString();
        EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/edited/inner"))));
    }
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/taken"))));
    EXPECT_FALSE(PathExists(P(QStringLiteral("escaped"))));

    // The selection moved on before the commit: the edited folder is the one renamed.
    QStringList read;
    // Records the selected path whenever a read is reported, so the test can tell whether a rename
    // told the owner anything.
    tree.ReadPath.Bind([&](CWinControl*, int) {
        read << tree.SelectedPath();
        return 0;
    });
    // The selection moves to another folder before the commit, so the rename must act on the
    // edited node rather than the selected one.
    Select(Find(QStringLiteral("other")));
    EXPECT_EQ(tree.OnRenameDone(edited, QStringLiteral("edited"), QStringLiteral("renamed")), 0);
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/renamed/inner"))));
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/other"))));
    EXPECT_TRUE(read.isEmpty()); // the selected folder's path did not change

    // Renaming the selected folder tells the owner its new path.
    Select(Find(QStringLiteral("other")));
    EXPECT_EQ(tree.OnRenameDone(Find(QStringLiteral("other")), QStringLiteral("other"),
                                QStringLiteral("moved")),
              0);
    EXPECT_EQ(read, QStringList{P(QStringLiteral("Desktop/moved/"))});
}

TEST_F(DirTreeTest, RenamingFavouritesSystemItemsAndMounts) {
    tree.BuildTree();
    const int favourite = Find(QStringLiteral("本软件所在目录"));
    QString caption = QStringLiteral("本软件所在目录");
    EXPECT_EQ(tree.OnBeforeRename(favourite, caption), 0);
    // The current section is changed first; the rename must still update the favourite's name key
    // in the favourites section and leave its path alone.
    config.CurrentSection = QStringLiteral("elsewhere");
    EXPECT_EQ(tree.OnRenameDone(favourite, caption, QStringLiteral("程序")), 0);
    EXPECT_EQ(config.GetValue(QStringLiteral("目录树_收藏夹"), QStringLiteral("1700000000名称"),
                              QString()),
              QStringLiteral("程序"));
    EXPECT_EQ(tree.NodePath(favourite), P(QStringLiteral("program/"))); // the path stays

    QString item = QStringLiteral("系统字体");
    // A system item and a system group refuse editing: OnBeforeRename returns 1.
    EXPECT_EQ(tree.OnBeforeRename(Find(item), item), 1);
    QString group = QStringLiteral("系统夹");
    EXPECT_EQ(tree.OnBeforeRename(Find(group), group), 1);

    // A mount's caption: the editor opens on the label alone, and the caption goes back.
    const QString full = QStringLiteral("Data (x) (") + P(QStringLiteral("root/mnt/data)"));
    const int data = Find(full);
    QString start = full;
    // The first call on a mount returns 1, starts the rename itself and cuts the caption down to
    // the label.
    EXPECT_EQ(tree.OnBeforeRename(data, start), 1);
    EXPECT_EQ(tree.renameStarts, QList<int>{data});
    NodeLocator l;
    EXPECT_EQ(tree.model.GetNodeText(data, l), QStringLiteral("Data (x)"));
    QString bare = QStringLiteral("Data (x)");
    // A second call that already holds the label alone is allowed. Finishing the edit still
    // returns 1 and puts the full caption back, so the label never changes and the path stays.
    EXPECT_EQ(tree.OnBeforeRename(data, bare), 0);
    EXPECT_EQ(tree.OnRenameDone(data, bare, QStringLiteral("New label")), 1);
    l.Clear();
    EXPECT_EQ(tree.model.GetNodeText(data, l), full);
    EXPECT_EQ(tree.NodePath(data), P(QStringLiteral("root/mnt/data/")));
}

// After a rebuild the same folder has to be selected again, even though it lay two levels deep.
TEST_F(DirTreeTest, RebuildKeepsTheSelectedFolder) {
    Mkdir(QStringLiteral("Documents/deep/er"));
    tree.BuildTree();
    ASSERT_GE(tree.SelectPath(P(QStringLiteral("Documents/deep/er"))), 0);
    tree.OnMenuCommand(Menu::kRebuild);
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("Documents/deep/er/")));
    int reads = 0;
    tree.ReadPath.Bind([&](CWinControl*, int cause) {
        reads += cause == 0;
        return 0;
    });
    // The key vk::F1 + 4 reports exactly one read with cause 0.
    tree.OnTreeKey(vk::F1 + 4, 0);
    EXPECT_EQ(reads, 1);
}

// A name is bytes: a folder whose name is not UTF-8 and its look-alike holding U+FFFD are
// two folders, and every command acts on the one its row shows.
TEST_F(DirTreeTest, AFolderWhoseNameIsNotUtf8IsThatFolderForEveryCommand) {
    // The folders are made from raw bytes. One name holds a byte that is not valid UTF-8, and one
    // holds the UTF-8 form of U+FFFD, so both can show the same caption.
    RawMkdir("Desktop/x\xFF");
    RawMkdir("Desktop/x\xFF/a");
    RawMkdir("Desktop/x\xEF\xBF\xBD"); // "x" + U+FFFD: shown alike
    RawMkdir("Desktop/x\xEF\xBF\xBD/t");
    RawMkdir("Desktop/y\xFE");
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));
    const QString odd = DecodeFileName("x\xFF");
    int node = Find(odd, 1);
    ASSERT_GE(node, 0);
    // Encoding the node's path gives back the original bytes, not the look-alike's.
    EXPECT_EQ(EncodeFileName(tree.NodePath(node)), Raw("Desktop/x\xFF/"));

    // Expanded: its own subfolder, not the look-alike's.
    tree.OnTreeExpanding(node);
    EXPECT_EQ(ChildCaptions(node), QStringList{QStringLiteral("a")});
    // Selected by its path, copied, and as a favourite it leads to the same folder.
    ASSERT_EQ(tree.SelectPath(P(QStringLiteral("Desktop/")) + odd), node);
    tree.OnTreeKey('C', modkey::Ctrl);
    EXPECT_EQ(EncodeFileName(Platform().ClipboardText()), Raw("Desktop/x\xFF/"));
    tree.OnTreeKey(vk::F1 + 6, 0);
    const int favourite = tree.model.NodeCount() - 2; // the new favourite and its "+"
    ASSERT_TRUE(tree.NodePath(favourite).startsWith(QLatin1Char('/')));
    EXPECT_EQ(EncodeFileName(tree.NodePath(favourite)), Raw("Desktop/x\xFF/"));
    // Loading the new favourite shows the odd folder's "a", not the look-alike's "t".
    tree.LoadChildren(favourite);
    EXPECT_EQ(ChildCaptions(favourite), QStringList{QStringLiteral("a")});

    // Trashed: it alone leaves.
    node = Find(odd, 1);
    Select(node);
    PushNextMessageBoxAnswer(mb::IdOk);
    // After the move, only the odd folder has left the desktop, and it arrived with its content in
    // the fixture's trash folder; the look-alike is untouched.
    tree.OnTreeKey(vk::Delete, 0);
    EXPECT_FALSE(RawIsFolder("Desktop/x\xFF"));
    EXPECT_TRUE(RawIsFolder("trash/x\xFF/a"));
    EXPECT_TRUE(RawIsFolder("Desktop/x\xEF\xBF\xBD/t"));

    // A new folder is made in it, and it is renamed; the look-alike stays.
    const QString other = DecodeFileName("y\xFE");
    Select(Find(other, 1));
    // The new folder is made inside the odd folder, and the odd folder is then renamed on disk;
    // the look-alike stays where it was.
    tree.NewFolder();
    ASSERT_EQ(Parent(tree.model.SelectedNode), Find(other, 1));
    EXPECT_TRUE(
        RawIsFolder("Desktop/y\xFE/" + EncodeFileName(ChildCaptions(Find(other, 1)).value(0))));
    EXPECT_EQ(tree.OnRenameDone(Find(other, 1), other, QStringLiteral("named")), 0);
    EXPECT_TRUE(RawIsFolder("Desktop/named"));
    EXPECT_FALSE(RawIsFolder("Desktop/y\xFE"));
    EXPECT_TRUE(RawIsFolder("Desktop/x\xEF\xBF\xBD/t"));
}

// A mount node stands for its mount point, whatever " (/" its mount point or its label
// holds, also after its caption was edited.
TEST_F(DirTreeTest, AMountNodeKeepsItsOwnPathWhateverItsCaptionHolds) {
    // One mount point holds " (/" in its own path, and one label holds " (/etc)". NodePath and
    // SelectPath must still follow the real mount points and must not be misled by splitting the
    // caption.
    Mkdir(QStringLiteral("media/a (/etc/in"));
    Mkdir(QStringLiteral("media/usb"));
    fake->extraMounts = {
        DirMount{P(QStringLiteral("media/a (/etc")), QString(), false},
        DirMount{P(QStringLiteral("media/usb")), QStringLiteral("usb (/etc)"), false}};
    tree.BuildTree();
    // A mount with no label shows " (" followed by its mount point and ")".
    const QString namedCaption = QStringLiteral(" (") + P(QStringLiteral("media/a (/etc)"));
    const QString usbCaption = QStringLiteral("usb (/etc) (") + P(QStringLiteral("media/usb)"));
    const int named = Find(namedCaption, 1), usb = Find(usbCaption, 1);
    ASSERT_GE(named, 0);
    ASSERT_GE(usb, 0);
    EXPECT_EQ(tree.NodePath(named), P(QStringLiteral("media/a (/etc/")));
    EXPECT_EQ(tree.NodePath(usb), P(QStringLiteral("media/usb/")));
    const int in = tree.SelectPath(P(QStringLiteral("media/a (/etc/in")));
    ASSERT_GE(in, 0);
    EXPECT_EQ(Parent(in), named);

    // The label is edited alone, once cut, and the node keeps its path afterwards.
    QString caption = usbCaption;
    // The label is cut off once. Calling again with the label, which itself ends in " (/etc)",
    // must not cut it further. Finishing restores the full caption, and the path stays the mount
    // point.
    EXPECT_EQ(tree.OnBeforeRename(usb, caption), 1);
    NodeLocator l;
    EXPECT_EQ(tree.model.GetNodeText(usb, l), QStringLiteral("usb (/etc)"));
    QString label = QStringLiteral("usb (/etc)");
    EXPECT_EQ(tree.OnBeforeRename(usb, label), 0);
    l.Clear();
    EXPECT_EQ(tree.model.GetNodeText(usb, l), QStringLiteral("usb (/etc)"));
    EXPECT_EQ(tree.OnRenameDone(usb, label, QStringLiteral("other")), 1);
    l.Clear();
    EXPECT_EQ(tree.model.GetNodeText(usb, l), usbCaption);
    Select(usb);
    EXPECT_EQ(tree.SelectedPath(), P(QStringLiteral("media/usb/")));
}

// "新建" on a favourite not yet opened works as on an opened node, also where the roots
// lead nowhere near it (inside a hidden folder, or outside them).
TEST_F(DirTreeTest, NewFolderUnderAnUnopenedFavouriteTheRootsDoNotLeadTo) {
    // One favourite lies inside a hidden folder and one lies outside every root, so no path from
    // the roots leads to either.
    Mkdir(QStringLiteral("root/.local/share/prog/ini"));
    Mkdir(QStringLiteral("program/ini"));
    Favourite(QStringLiteral("1"), QStringLiteral("隐藏处"),
              P(QStringLiteral("root/.local/share/prog/")));
    Favourite(QStringLiteral("2"), QStringLiteral("别处"), P(QStringLiteral("program/")));
    tree.BuildTree();
    const struct {
        QString caption, folder;
    } cases[] = {{QStringLiteral("隐藏处"), P(QStringLiteral("root/.local/share/prog/"))},
                 {QStringLiteral("别处"), P(QStringLiteral("program/"))}};
    for (const auto& c : cases) {
        const int favourite = Find(c.caption, 1);
        // Each favourite has not been opened yet, which the placeholder right after it shows.
        ASSERT_EQ(Kind(favourite + 1), dirkind::Placeholder) << c.caption.toStdString();
        Select(favourite);
        tree.renameStarts.clear();
        // Making a folder loads the favourite's children first (ini), then adds, selects and
        // starts a rename on the new folder under the favourite itself.
        tree.OnMenuCommand(Menu::kNewFolder);
        const int made = tree.model.SelectedNode;
        ASSERT_GE(made, 0) << c.caption.toStdString();
        EXPECT_EQ(Parent(made), Find(c.caption, 1));
        const QStringList children = ChildCaptions(Find(c.caption, 1));
        ASSERT_EQ(children.size(), 2);
        EXPECT_EQ(children[0], QStringLiteral("ini"));
        EXPECT_EQ(tree.SelectedPath(), c.folder + children[1] + QLatin1Char('/'));
        EXPECT_TRUE(IsExistingFolder(tree.SelectedPath()));
        EXPECT_EQ(tree.renameStarts, QList<int>{made});
    }
}

// A folder behind a hidden one is selected under the favourite that holds it, else at its
// nearest shown ancestor; the tree is not rebuilt for it (a loaded folder stays loaded).
TEST_F(DirTreeTest, AFolderInsideAHiddenFolderIsSelectedWithoutARebuild) {
    // A favourite points inside a hidden folder, and it holds both a visible folder and a hidden
    // one. The desktop is loaded so the test can check that no rebuild happens, since a rebuild
    // would leave it unloaded.
    Mkdir(QStringLiteral("root/.local/share/prog/out"));
    Mkdir(QStringLiteral("root/.local/share/prog/.cache/x"));
    Mkdir(QStringLiteral("root/.config/app"));
    Mkdir(QStringLiteral("Desktop/loaded"));
    Favourite(QStringLiteral("1"), QStringLiteral("程序"),
              P(QStringLiteral("root/.local/share/prog/")));
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));

    // A visible folder under the favourite is selected under it. A folder inside a hidden one
    // under the favourite falls back to the favourite, whose parent is the favourites group. A
    // folder below a hidden folder outside any favourite falls back to the root mount under 我的电脑.
    const struct {
        QString path, selected, under;
    } cases[] = {
        {P(QStringLiteral("root/.local/share/prog/out")),
         P(QStringLiteral("root/.local/share/prog/out/")), QStringLiteral("程序")},
        {P(QStringLiteral("root/.local/share/prog/.cache/x")),
         P(QStringLiteral("root/.local/share/prog/")), QStringLiteral("收藏夹")},
        {P(QStringLiteral("root/.config/app/")), P(QStringLiteral("root/")),
         QStringLiteral("我的电脑")},
    };
    for (const auto& c : cases) {
        // The selection is cleared first, so each case starts from nothing selected.
        Select(-1);
        tree.SelectPathOrReload(c.path);
        EXPECT_EQ(tree.SelectedPath(), c.selected) << c.path.toStdString();
        EXPECT_EQ(Parent(tree.model.SelectedNode), Find(c.under)) << c.path.toStdString();
        EXPECT_EQ(ChildCaptions(Find(QStringLiteral("桌面"))), QStringList{"loaded"});
    }
}

// "打开" on a folder that is not there says so, names it and puts it on the clipboard.
TEST_F(DirTreeTest, OpeningAMissingFolderTellsTheUser) {
    // The desktop folder is removed after the tree was loaded, so its node remains. The
    // favourite's folder never existed.
    Mkdir(QStringLiteral("Desktop/gone"));
    Favourite(QStringLiteral("1"), QStringLiteral("removed"), P(QStringLiteral("removed/")));
    tree.BuildTree();
    tree.LoadChildren(Find(QStringLiteral("桌面")));
    ASSERT_TRUE(QDir(P(QStringLiteral("Desktop/gone"))).removeRecursively());
    const struct {
        QString caption, path;
        bool byKey;
    } cases[] = {{QStringLiteral("removed"), P(QStringLiteral("removed/")), true},
                 {QStringLiteral("gone"), P(QStringLiteral("Desktop/gone/")), false}};
    for (const auto& c : cases) {
        boxes.clear();
        Select(Find(c.caption));
        // The open key and the open command are each tried once and must both give the same
        // message and copy the path to the clipboard.
        if (c.byKey)
            tree.OnTreeKey(vk::F1 + 2, 0);
        else
            tree.OnMenuCommand(Menu::kOpen);
        ASSERT_EQ(boxes.size(), 1) << c.caption.toStdString();
        EXPECT_EQ(boxes[0].text,
                  QStringLiteral("打开失败：") + c.path +
                      QStringLiteral("\r\n\r\n已将该地址复制，请手动到我的电脑粘贴打开！"));
        EXPECT_EQ(Platform().ClipboardText(), c.path);
    }
    EXPECT_TRUE(shell->opened.isEmpty());
}

} // namespace
} // namespace dirtest
