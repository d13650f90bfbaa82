/*
 * Keeps a directory tree in a tree-box model. BuildTree lays down the top-level groups: desktop,
 * documents, the computer with its mounts, the system group, and favourites read from the
 * configuration. A node that holds a visible subfolder gets a "+" placeholder child, which
 * LoadChildren replaces with the listed subfolders when the node is expanded. A node's path comes
 * from its kind: root folders come from DirRoots, mounts and items are indexed through the node's
 * value, and plain folders join their captions up to the nearest root. SelectPath and the handlers
 * turn paths, tree events, keys and menu ids into these operations, calling the box back through
 * its virtual hooks.
 */
#include "trees/dir_tree_core.h"

#include <QAction>
#include <QDir>
#include <QMenu>

#include "core/config_store.h"
#include "core/text_values.h"
#include "framework/base/clock.h"
#include "framework/base/paths.h"
#include "framework/base/platform_services.h"
#include "framework/base/program_folder.h"
#include "framework/base/random.h"
#include "framework/base/text.h"
#include "framework/gui/key_state_lookup.h"
#include "framework/gui/keys.h"
#include "trees/dir_services.h"
#include "widgets/control_binding.h"

namespace {

// HasPlaceholderChild recognises a placeholder by both its kind and this caption.
const QString kPlaceholder = QStringLiteral("+");
const QString kInfoTitle = QStringLiteral("信息:");
const QString kNameKey = QStringLiteral("名称");
const QString kPathKey = QStringLiteral("路径");

// Only absolute paths count, so a relative path is refused before the file system is asked.
bool IsAbsoluteExisting(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && PathExists(path);
}

bool HasVisibleSubfolder(const QString& folder) {
    return folder.startsWith(QLatin1Char('/')) && FolderHasVisibleSubfolder(folder);
}

using Menu = rg_VelmarMuLuShuKuangCaiChanLei;

} // namespace

// ---- small readers ----------------------------------------------------------------------

int32_t DirTreeCore::Kind(int32_t node) {
    // Each of these readers makes its own NodeLocator, so no locator state is shared between
    // calls.
    NodeLocator l;
    return Tree().GetNodeType(node, l);
}

QString DirTreeCore::Caption(int32_t node) {
    NodeLocator l;
    return Tree().GetNodeText(node, l);
}

int32_t DirTreeCore::Level(int32_t node) {
    NodeLocator l;
    return Tree().GetNodeLevel(node, l);
}

int32_t DirTreeCore::Parent(int32_t node) {
    NodeLocator l;
    return Tree().GetParentNode(node, l, nullptr, 0, nullptr);
}

// An item counts as a favourite only when it sits directly under the favourites group; items under
// the system group do not.
bool DirTreeCore::IsFavourite(int32_t node) {
    return Kind(node) == dirkind::Item && Kind(Parent(node)) == dirkind::FavouritesGroup;
}

// AddRoot and LoadChildren put a placeholder right after its parent, so only node + 1 is checked.
// A node out of range, including -1, gives false.
bool DirTreeCore::HasPlaceholderChild(int32_t node) {
    const int32_t next = node + 1;
    if (node < 0 || next >= Tree().NodeCount()) return false;
    NodeLocator l;
    return Tree().GetNodeType(next, l) == dirkind::Placeholder &&
           Tree().GetNodeText(next, l) == kPlaceholder;
}

// Linear scan; the result is -1 when no top-level node has that kind, as before the first build.
int32_t DirTreeCore::FirstTopLevelOfKind(int kind) {
    const int32_t count = Tree().NodeCount();
    for (int32_t n = 0; n < count; ++n) {
        NodeLocator l;
        if (Tree().GetNodeLevel(n, l) == 0 && Tree().GetNodeType(n, l) == kind) return n;
    }
    return -1;
}

// A mount node's value indexes DriveMounts; an index outside the current list gives null rather
// than some other mount.
const DirMount* DirTreeCore::MountOfNode(int32_t node) {
    NodeLocator l;
    const int32_t index = Tree().GetNodeValue(node, l);
    return index >= 0 && index < DriveMounts.size() ? &DriveMounts[index] : nullptr;
}

// A SelectedNode left out of range is reset to -1 here, so after a true result callers may use it
// as a node index.
bool DirTreeCore::ValidSelection() {
    TreeBoxModel& t = Tree();
    if (t.SelectedNode < -1 || t.SelectedNode >= t.NodeCount()) t.SelectedNode = -1;
    return t.SelectedNode != -1;
}

// ---- building ---------------------------------------------------------------------------

void DirTreeCore::AddRoot(const QString& caption, int kind, int32_t value, int32_t state,
                          int32_t level, const QString& folder) {
    // When a folder is given and it holds a visible subfolder, a placeholder one level deeper
    // follows the node so that it can be expanded; an empty or relative folder adds none.
    Tree().AddNode(
        {.caption = caption, .icon = kind, .value = value, .state = state, .level = level});
    if (!folder.isEmpty() && HasVisibleSubfolder(folder))
        Tree().AddNode({.caption = kPlaceholder, .icon = dirkind::Placeholder, .level = level + 1});
}

// Drawing is off for the whole rebuild and comes back with a single layout and paint at the end.
void DirTreeCore::BuildTree() {
    TreeBoxModel& t = Tree();
    t.Redraw = 0;
    t.ClearNodes();
    t.SetVerticalBarPosition(0);

    const DirTreeRoots& roots = DirRoots();
    AddRoot(QStringLiteral("桌面"), dirkind::Desktop, 0, 0, 0, roots.DesktopFolder());
    AddRoot(QStringLiteral("我的文档"), dirkind::Documents, 0, 0, 0, roots.DocumentsFolder());
    // The computer node alone gets state 2; its mounts follow at level 1, each with its index in
    // DriveMounts as its value.
    AddRoot(QStringLiteral("我的电脑"), dirkind::Computer, 0, 2, 0, QString());
    DriveMounts = roots.Mounts();
    for (int32_t i = 0; i < DriveMounts.size(); ++i) {
        const DirMount& m = DriveMounts[i];
        // DirMount keeps a mount point without a trailing separator (except "/"), so
        // EnsureTrailingBackslash adds it back before the folder is checked for subfolders.
        AddRoot(MountCaption(m), m.holdsRoot ? dirkind::SystemDrive : dirkind::Drive, i, 0, 1,
                EnsureTrailingBackslash(m.mountPoint));
    }

    AddRoot(QStringLiteral("系统夹"), dirkind::SystemGroup, 0, 0, 0, QString());
    // Captions and paths are paired by index. When fewer paths than captions come back, value(i)
    // gives an empty path, and that item gets no placeholder.
    SystemFolderPaths = roots.SystemFolders();
    const QStringList captions = SystemFolderCaptions();
    for (int i = 0; i < captions.size(); ++i)
        AddRoot(captions[i], dirkind::Item, i, 0, 1, SystemFolderPaths.value(i));

    AddRoot(QStringLiteral("收藏夹"), dirkind::FavouritesGroup, 0, 0, 0, QString());
    // Favourite keys are the ones carrying the name key in this tree's own section. CurrentSection
    // is set here because the SetText and GetText calls below take no section.
    const QString section = FavouritesSection(TreeName);
    rg_VelmarPeiZhiLei& config = ConfigStore();
    QStringList keys;
    rg_Velmar_MingLingJi::ListConfigKeys(config, keys, kNameKey, QString(), section, QString(),
                                         QString());
    config.CurrentSection = section;
    FavouritePaths.Clear();
    // An empty section is seeded with one favourite for the program's folder, so a first build
    // shows one favourite.
    if (keys.isEmpty()) {
        const QString n = QString::number(NextFavouriteNumber(config, section));
        config.SetText(n + kNameKey, QStringLiteral("本软件所在目录"));
        config.SetText(n + kPathKey, ProgramFolder());
        keys << n + kNameKey;
    }
    for (const QString& key : keys) {
        // The number is taken from the key: "42名称" reads its path from "42路径", and 42 becomes the
        // node's value and its key in FavouritePaths.
        const int32_t n = FavouriteNumberOfKey(key);
        const QString path = config.GetText(QString::number(n) + kPathKey, QString());
        FavouritePaths[n] = path;
        AddRoot(config.GetText(key, QString()), dirkind::Item, n, 0, 1, path);
    }

    t.Redraw = 1;
    t.LayoutAndPaint(-1);
}

// ---- paths ------------------------------------------------------------------------------

QString DirTreeCore::NodePath(int32_t node, NodeLocator& locator) {
    // A node of -1 means the current selection, and the caller's locator is cleared before it is
    // used on that node.
    TreeBoxModel& t = Tree();
    if (node == -1) {
        if (!ValidSelection()) return QString();
        node = t.SelectedNode;
        locator.Clear();
    }
    if (node < 0 || node >= t.NodeCount()) return QString();
    const int32_t kind = t.GetNodeType(node, locator);
    const DirTreeRoots& roots = DirRoots();
    // The group nodes return their caption text instead of a path; callers tell them apart by the
    // missing leading '/'.
    switch (kind) {
    case dirkind::Desktop:
        return roots.DesktopFolder();
    case dirkind::Documents:
        return roots.DocumentsFolder();
    case dirkind::Computer:
        return QStringLiteral("我的电脑");
    case dirkind::SystemGroup:
        return QStringLiteral("系统夹");
    case dirkind::FavouritesGroup:
        return QStringLiteral("收藏夹");
    case dirkind::SystemDrive:
    case dirkind::Drive: {
        const DirMount* mount = MountOfNode(node);
        return mount ? EnsureTrailingBackslash(mount->mountPoint) : QString();
    }
    case dirkind::Item: {
        // An item's value indexes FavouritePaths under the favourites group and SystemFolderPaths
        // anywhere else.
        const int32_t value = t.GetNodeValue(node, locator);
        if (Kind(Parent(node)) == dirkind::FavouritesGroup) return FavouritePaths[value];
        return SystemFolderPaths.value(value);
    }
    case dirkind::SelectedFolder:
    // The path is rebuilt from captions. For "b" under "a" under the desktop root, the loop
    // collects "a/b/" and stops at the root, whose path is then put in front. The guard stops the
    // climb after as many steps as there are nodes.
    case dirkind::Folder: {
        QString suffix;
        int32_t current = node;
        int guard = t.NodeCount();
        while (current >= 0 && guard-- > 0) {
            const int32_t k = Kind(current);
            if (k != dirkind::SelectedFolder && k != dirkind::Folder) break;
            suffix = Caption(current) + QLatin1Char('/') + suffix;
            current = Parent(current);
        }
        // A chain of folders that reaches no root has no path (and must not fall back on
        // the selected node, which could be the folder itself).
        if (current < 0 || guard < 0) return QString();
        // The root's own path must be absolute; a group such as 我的电脑 as the base yields no folder
        // path.
        const QString base = NodePath(current);
        if (!base.startsWith(QLatin1Char('/'))) return QString();
        return EnsureTrailingBackslash(base) + suffix;
    }
    default:
        return QString();
    }
}

// Returns the node so SelectPath can report it as its result.
int32_t DirTreeCore::SelectFound(int32_t node) {
    Tree().SelectNode(node);
    FocusTree();
    return node;
}

// Follows the '/'-separated remainder one caption per level and loads placeholder children on the
// way. It returns the final node or -1. On return, reached is the deepest node matched, and hidden
// is true only when the piece that failed starts with '.', a name ListVisibleSubfolders leaves
// out.
int32_t DirTreeCore::WalkDown(int32_t start, const QString& remainder, int32_t& reached,
                              bool& hidden) {
    reached = start;
    hidden = false;
    if (remainder.isEmpty()) return start;
    const QStringList pieces = SplitText(remainder, QStringLiteral("/"), true);
    // When splitting yields no pieces, the walk fails with -1.
    if (pieces.isEmpty()) return -1;

    int32_t level = Level(start);
    if (HasPlaceholderChild(start)) LoadChildren(start);
    int32_t child = start + 1;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        ++level;
        hidden = pieces[i].startsWith(QLatin1Char('.'));
        // The first child must sit exactly one level down; otherwise start has no children here
        // and the walk fails.
        if (Level(child) != level) return -1;
        int32_t found = -1;
        // Siblings are compared by exact caption, so the case must match.
        for (int32_t n = child; n >= 0;) {
            if (Caption(n) == pieces[i]) {
                found = n;
                break;
            }
            NodeLocator l;
            n = Tree().GetNextSibling(n, l, nullptr, 0, nullptr);
        }
        if (found < 0) return -1;
        reached = found;
        hidden = false;
        if (i + 1 == pieces.size()) return found;
        if (HasPlaceholderChild(found)) LoadChildren(found);
        child = found + 1;
    }
    return -1;
}

// After trimming, the path must exist. Its trailing separator is then added so that a root prefix
// such as "/home/u/Desktop/" matches and leaves a remainder that starts at the first subfolder
// name.
int32_t DirTreeCore::SelectPath(const QString& given) {
    QString path = given;
    TrimAllBlanks(path);
    if (!IsAbsoluteExisting(path)) return -1;
    path = EnsureTrailingBackslash(path);

    const DirTreeRoots& roots = DirRoots();
    int32_t start = -1;
    QString remainder;
    const QString desktop = roots.DesktopFolder(), documents = roots.DocumentsFolder();
    // A path counts as inside the desktop or documents folder only when it starts with it.
    if (!desktop.isEmpty() && path.startsWith(desktop)) {
        start = FirstTopLevelOfKind(dirkind::Desktop);
        remainder = path.mid(desktop.size());
    } else if (!documents.isEmpty() && path.startsWith(documents)) {
        start = FirstTopLevelOfKind(dirkind::Documents);
        remainder = path.mid(documents.size());
    } else {
        // Mounts nest: the longest mount point that starts the path holds it.
        qsizetype best = -1;
        // For example, with mounts "/" and "/data/", the path "/data/x/" matches both; the
        // 6-character "/data/" wins and leaves the remainder "x/".
        const int32_t count = Tree().NodeCount();
        for (int32_t n = 0; n < count; ++n) {
            NodeLocator l;
            if (Tree().GetNodeLevel(n, l) != 1) continue;
            const int32_t k = Tree().GetNodeType(n, l);
            if (k != dirkind::SystemDrive && k != dirkind::Drive) continue;
            const QString mount = NodePath(n);
            if (!mount.isEmpty() && path.startsWith(mount) && mount.size() > best) {
                best = mount.size();
                start = n;
            }
        }
        if (start >= 0) remainder = path.mid(best);
    }

    // A path behind a hidden folder is never listed: it is shown under the favourite that
    // holds it, else its nearest shown ancestor is selected (a rebuild would not show it).
    int32_t nearest = -1;
    qsizetype nearestLength = -1;
    bool behindHidden = false;
    // Returns the node found. When a walk stops at a hidden piece, it also keeps the reached node
    // with the longest path as a fallback.
    auto walk = [&](int32_t from, const QString& rest) {
        int32_t reached = -1;
        bool hidden = false;
        const int32_t node = WalkDown(from, rest, reached, hidden);
        if (node >= 0) return node;
        if (hidden) {
            behindHidden = true;
            const qsizetype length = NodePath(reached).size();
            if (length > nearestLength) {
                nearest = reached;
                nearestLength = length;
            }
        }
        return int32_t(-1);
    };
    if (start >= 0) {
        const int32_t node = walk(start, remainder);
        if (node >= 0) return SelectFound(node);
    }
    // The favourite with the longest folder that starts the path; favourites come last in
    // the tree, so loading under one moves no node found above.
    int32_t favourite = -1;
    qsizetype favouriteLength = -1;
    QList<int> favourites;
    if (const int group = Tree().FindFavouritesGroup(); group != -1)
        Tree().CollectChildren(-1, &favourites, nullptr, group);
    for (const int n : favourites) {
        if (Kind(n) != dirkind::Item) continue;
        const QString own = NodePath(n); // empty for a favourite without a path
        if (!own.startsWith(QLatin1Char('/'))) continue;
        const QString folder = EnsureTrailingBackslash(own);
        if (path.startsWith(folder) && folder.size() > favouriteLength) {
            favourite = n;
            favouriteLength = folder.size();
        }
    }
    // The favourites are tried only after the walk from a root failed; path.mid(favouriteLength)
    // is the part below the favourite's folder.
    if (favourite >= 0) {
        const int32_t node = walk(favourite, path.mid(favouriteLength));
        if (node >= 0) return SelectFound(node);
    }
    // Only a walk stopped by a hidden piece falls back to its nearest shown node; a plain miss
    // returns -1.
    if (behindHidden && nearest >= 0) return SelectFound(nearest);
    return -1;
}

// A path that exists but was not found, such as a folder made since the last load, causes one
// rebuild and a second try. A path that does not exist never causes a rebuild.
void DirTreeCore::SelectPathOrReload(const QString& path) {
    if (SelectPath(path) != -1) return;
    QString trimmed = path;
    TrimAllBlanks(trimmed);
    if (!IsAbsoluteExisting(trimmed)) return;
    BuildTree();
    SelectPath(path);
}

// Each visible subfolder becomes a Folder record at level + 1, followed by a placeholder at level
// + 2 when it holds a visible subfolder itself. All the records go in as one batch.
void DirTreeCore::LoadChildren(int32_t node, NodeLocator& locator) {
    TreeBoxModel& t = Tree();
    if (node < 0 || node >= t.NodeCount()) return;
    const QString path = NodePath(node, locator);
    if (!IsAbsoluteExisting(path)) return;
    t.Redraw = 0;
    const QList<SubfolderEntry> folders = ListVisibleSubfolders(path);
    const int32_t level = t.GetNodeLevel(node, locator);
    QByteArray batch;
    int32_t n = 0;
    for (const SubfolderEntry& f : folders) {
        t.AppendRecord(batch, {.caption = f.name,
                               .icon = dirkind::Folder,
                               .selectedIcon = dirkind::SelectedFolder,
                               .level = level + 1});
        ++n;
        if (f.hasSubfolder) {
            t.AppendRecord(
                batch, {.caption = kPlaceholder, .icon = dirkind::Placeholder, .level = level + 2});
            ++n;
        }
    }
    const int32_t selected = t.SelectedNode;
    // The batch replaces the node's current descendants (the placeholder, or an earlier load), and
    // the call returns how many records it replaced.
    const int32_t replaced = t.InsertRecords(node, 2, batch, n, locator);
    if (selected > node) {
        // A selection inside the replaced descendants goes to the loaded node; a later
        // one moves by the change in record count.
        int32_t moved = selected <= node + replaced ? node : selected - replaced + n;
        if (moved < 0 || moved >= t.NodeCount()) moved = -1;
        t.SelectedNode = moved;
        // The move is announced with the stored SelectCause, and that cause is then cleared.
        t.RaiseNodeEvent(moved, t.SelectCause, 0);
        t.SelectCause = 0;
    }
    t.Redraw = 1;
    t.LayoutAndPaint(-1);
}

int DirTreeCore::RaiseReadEvent(int cause) {
    return ReadPath.Raise(EventSource(), cause);
}

// ---- handlers ---------------------------------------------------------------------------

int DirTreeCore::OnFirstShow() {
    // IsShown is set on every show. IconsLoaded makes the icon load and the first build happen
    // once per box, with drawing off while the icons are added.
    IsShown = 1;
    if (IconsLoaded) return 0;
    IconsLoaded = 1;
    Tree().Redraw = 0;
    LoadIcons();
    Tree().Redraw = 1;
    BuildTree();
    return 0;
}

// Children are loaded only while the node still has its placeholder and its state byte is at most
// 1, so loaded children are kept. If the load fires a selection event, OnTreeNodeSelected sees
// LoadingChildren and raises no read event.
int DirTreeCore::OnTreeExpanding(int32_t node) {
    NodeLocator l;
    const int8_t state = int8_t(Tree().GetNodeState(node, l));
    if (state <= 1 && HasPlaceholderChild(node)) {
        LoadingChildren = 1;
        LoadChildren(node);
        LoadingChildren = 0;
    }
    return 0;
}

// With MarkFollowsSelection, the check mark follows the selection: a single marked node is
// unmarked and the new node is marked. With two or more marks, the user's marks are left alone.
int DirTreeCore::OnTreeNodeSelected(int32_t node, int cause, int unchanged) {
    if (node == -1 || cause == 3) return 0;
    TreeBoxModel& t = Tree();
    if (MarkFollowsSelection) {
        QList<int> marked;
        t.CollectCheckedNodes(marked, nullptr, nullptr, nullptr);
        if (marked.size() == 1) {
            NodeLocator l;
            t.SetCheckState(marked[0], 0, 0, l, 1);
        }
        if (marked.size() < 2) {
            NodeLocator l;
            t.SetCheckState(node, 1, 0, l, 0);
        }
    }
    // A selection caused by a load uses up the flag once and raises no read event.
    if (LoadingChildren) {
        LoadingChildren = 0;
        return 0;
    }
    RaiseReadEvent(cause);
    return 0;
}

int DirTreeCore::OnTreeFilesDropped(CWinControl* source, const QStringList& paths) {
    // Only drops onto this box's own tree control are passed on as PathsDropped.
    if (source == TreeControl()) PathsDropped.Raise(EventSource(), paths);
    return 0;
}

int DirTreeCore::OnTreeCheckToggled() {
    MarksChanged.Raise(EventSource());
    return 0;
}

// ---- menu and keys ----------------------------------------------------------------------

void DirTreeCore::UpdateMenuStates() {
    // The defaults cover no selection and the desktop, documents and placeholder nodes. The groups
    // turn off the path-based items. Folders add delete, rename and favourite. Mounts allow
    // rename, which edits only the label (see OnBeforeRename). Items allow delete and rename only
    // when they are favourites.
    bool open = true, create = true, remove = false, rename = false, copyPath = true, reload = true,
         favourite = false;
    if (ValidSelection()) {
        const int32_t node = Tree().SelectedNode;
        switch (Kind(node)) {
        case dirkind::FavouritesGroup:
        case dirkind::Computer:
        case dirkind::SystemGroup:
            open = create = copyPath = reload = false;
            break;
        case dirkind::SelectedFolder:
        case dirkind::Folder:
            remove = rename = favourite = true;
            break;
        case dirkind::SystemDrive:
        case dirkind::Drive:
            rename = true;
            break;
        case dirkind::Item:
            if (IsFavourite(node)) remove = rename = true;
            break;
        default:
            break;
        }
    }
    ContextMenu.EnableItem(Menu::kOpen, open);
    ContextMenu.EnableItem(Menu::kNewFolder, create);
    ContextMenu.EnableItem(Menu::kDelete, remove);
    ContextMenu.EnableItem(Menu::kRename, rename);
    ContextMenu.EnableItem(Menu::kCopyPath, copyPath);
    ContextMenu.EnableItem(Menu::kReloadChildren, reload);
    ContextMenu.EnableItem(Menu::kAddFavourite, favourite);
}

// The menu states are refreshed before it opens. MenuClosed is raised even without a window or a
// popup, in which case the popup passed is null.
int DirTreeCore::OnRightClick() {
    UpdateMenuStates();
    QMenu* popup = ContextMenu.FirstSubMenu();
    if (HasBoxWindow() && popup) {
        const int id = TrackPopup(popup);
        if (id != 0) OnMenuCommand(id);
    }
    MenuClosed.Raise(EventSource(), popup);
    return 0;
}

// Each shortcut maps to a menu id, and Ctrl+Shift+C copies the name instead of the path. A key
// acts only when a node is selected and UpdateMenuStates leaves that item enabled, so a key cannot
// do what the menu would refuse.
int DirTreeCore::OnTreeKey(int key, int modifiers) {
    int id = 0;
    if (key == vk::F1 + 4)
        id = Menu::kRead;
    else if (key == vk::F1 + 2)
        id = Menu::kOpen;
    else if (key == vk::Delete)
        id = Menu::kDelete;
    else if (key == 'C' && (modifiers & modkey::Ctrl))
        id = (modifiers & modkey::Shift) ? Menu::kCopyName : Menu::kCopyPath;
    else if (key == vk::F1 + 6)
        id = Menu::kAddFavourite;
    if (id == 0) return 0;
    if (!ValidSelection()) return 0;
    UpdateMenuStates();
    if (ContextMenu.IsItemEnabled(id)) OnMenuCommand(id);
    return 0;
}

int DirTreeCore::OnMenuCommand(int id) {
    TreeBoxModel& t = Tree();
    // The selection is read before any command runs; only the copy-name case uses it, after
    // ValidSelection has checked it.
    const int32_t selected = t.SelectedNode;
    switch (id) {
    case Menu::kRead:
        RaiseReadEvent(0);
        break;
    case Menu::kOpen:
        OpenFolderInFileManager(SelectedPath());
        break;
    case Menu::kRename:
        if (ValidSelection()) BeginRenameNode(t.SelectedNode);
        break;
    case Menu::kDelete:
        DeleteSelected();
        break;
    case Menu::kCopyName:
        if (ValidSelection()) Platform().SetClipboardText(Caption(selected));
        break;
    case Menu::kCopyPath:
        if (ValidSelection()) Platform().SetClipboardText(SelectedPath());
        break;
    case Menu::kMarkChildren:
        MarkChildren();
        break;
    case Menu::kReloadChildren:
        if (ValidSelection()) LoadChildren(t.SelectedNode);
        break;
    case Menu::kAddFavourite:
        AddFavourite();
        break;
    case Menu::kNewFolder:
        NewFolder();
        break;
    case Menu::kRebuild: {
        // The path is taken before BuildTree clears the nodes, and it is then found again in the
        // new tree.
        const QString path = SelectedPath();
        BuildTree();
        SelectPathOrReload(path);
        break;
    }
    case Menu::kJumpToClipboardPath:
        JumpToClipboardPath();
        break;
    default:
        break;
    }
    return 0;
}

// ---- commands ---------------------------------------------------------------------------

bool DirTreeCore::MoveToTrashOrSay(const QString& path) {
    // Returns whether the move happened. On failure the message names the path and adds the reason
    // only when MoveToTrash gave one.
    QString reason;
    if (DirRoots().MoveToTrash(path, &reason)) return true;
    // Otherwise the folder would just stay, with nothing to tell the user why.
    ShowMessageBox(QStringLiteral("删除失败：") + path +
                       QStringLiteral("\r\n\r\n未能移到回收站，它仍在原处。") +
                       (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason),
                   kInfoTitle, mb::Ok | mb::IconInformation, MessageOwner());
    return false;
}

// A folder is trashed after confirmation, and its node is removed only when the move succeeded. A
// favourite loses its node and both config keys, and with Ctrl held its folder is trashed too,
// whatever the result. Other kinds are left alone.
void DirTreeCore::DeleteSelected() {
    if (!ValidSelection()) return;
    TreeBoxModel& t = Tree();
    const int32_t node = t.SelectedNode;
    const int32_t kind = Kind(node);
    const QString path = SelectedPath();
    if (kind == dirkind::SelectedFolder || kind == dirkind::Folder) {
        if (ShowMessageBox(QStringLiteral("确定要删除到回收站吗？") + path, kInfoTitle,
                           mb::OkCancel | mb::IconWarning, MessageOwner()) != mb::IdOk)
            return;
        if (!IsAbsoluteExisting(path) || !MoveToTrashOrSay(path)) return;
        NodeLocator l;
        // An empty batch with mode 0 is how the node is removed here.
        t.InsertRecords(node, 0, QByteArray(), 0, l);
    } else if (IsFavourite(node)) {
        // The question names the folder too, since Ctrl sends it to the trash with the
        // favourite.
        const QString text = QStringLiteral("确定要删除收藏项吗？") + Caption(node) +
                             QStringLiteral("\r\n") + path +
                             QStringLiteral("\r\n(如果需要连同收藏指向的文件夹一起删除，"
                                            "请按下Ctrl键再点击确定按钮)");
        if (ShowMessageBox(text, kInfoTitle, mb::OkCancel | mb::IconWarning, MessageOwner()) !=
            mb::IdOk)
            return;
        // The key is read after the box closes, so Ctrl must still be held when OK is clicked, as
        // the question says.
        if (IsKeyDown(vk::Control) && IsAbsoluteExisting(path)) MoveToTrashOrSay(path);
        NodeLocator l;
        const QString n = QString::number(t.GetNodeValue(node, l));
        const QString section = FavouritesSection(TreeName);
        rg_Velmar_MingLingJi::RemoveConfigEntry(ConfigStore(), section, n + kNameKey);
        rg_Velmar_MingLingJi::RemoveConfigEntry(ConfigStore(), section, n + kPathKey);
        l.Clear();
        t.InsertRecords(node, 0, QByteArray(), 0, l);
    }
}

// Marks the selected node's children, or unmarks them while Ctrl is held; nothing happens when
// there are none.
void DirTreeCore::MarkChildren() {
    if (!ValidSelection()) return;
    TreeBoxModel& t = Tree();
    QList<int> children;
    t.CollectChildren(-1, &children, nullptr, t.SelectedNode);
    if (children.isEmpty()) return;
    const int32_t check = IsKeyDown(vk::Control) ? 0 : 1;
    for (int child : children) {
        NodeLocator l;
        t.SetCheckState(child, check, 0, l, 1);
    }
    t.LayoutAndPaint(-1);
}

// The caption and path are stored under a fresh number in the config and in FavouritePaths. The
// node is then inserted under the favourites group with that number as its value, plus a
// placeholder when the folder holds a visible subfolder. The favourite takes the selected node's
// caption.
void DirTreeCore::AddFavourite() {
    TreeBoxModel& t = Tree();
    const int32_t group = t.FindFavouritesGroup();
    if (group == -1 || !ValidSelection()) return;
    const QString path = SelectedPath();
    const QString section = FavouritesSection(TreeName);
    rg_VelmarPeiZhiLei& config = ConfigStore();
    const int32_t n = NextFavouriteNumber(config, section);
    const QString caption = Caption(t.SelectedNode);
    config.CurrentSection = section;
    config.SetText(QString::number(n) + kNameKey, caption);
    config.SetText(QString::number(n) + kPathKey, path);
    FavouritePaths[n] = path;
    NodeLocator l;
    const int32_t node =
        t.InsertNode(group, {.caption = caption, .icon = dirkind::Item, .value = n}, l, 1);
    if (node < 0) return;
    if (HasVisibleSubfolder(path)) {
        NodeLocator pl;
        t.InsertNode(node, {.caption = kPlaceholder, .icon = dirkind::Placeholder}, pl, 1);
    }
    NodeLocator sl;
    t.ScrollIntoView(node, sl);
}

void DirTreeCore::JumpToClipboardPath() {
    const QString text = Platform().ClipboardText();
    if (PathExists(text)) {
        SelectPathOrReload(IsExistingFolder(text) ? text : PathFolder(text));
        return;
    }
    ShowMessageBox(QStringLiteral("剪贴板中的路径不存在：") + text, kInfoTitle, mb::Ok,
                   MessageOwner());
}

// A set config_ takes the place of GlobalConfig.
rg_VelmarPeiZhiLei& DirTreeCore::ConfigStore() const {
    return config_ ? *config_ : GlobalConfig;
}

// The generator is seeded once per process, from the tick count.
QString DirTreeCore::NewFolderName() {
    static bool seeded = false;
    if (!seeded) {
        RandomSeed(unsigned(GetTickCount64()));
        seeded = true;
    }
    const uint32_t r1 = uint32_t(RandomNext()), r2 = uint32_t(RandomNext());
    // The combined value modulo 900, plus 100, always falls in 100 to 999; for example, 1234 gives
    // 1234 % 900 + 100 = 434, and at Unix time 1000 the name becomes 新文件夹1000434.
    const uint32_t number = ((r1 * 65536u) | (r2 & 0xFFFFu)) % 900u + 100u;
    return QStringLiteral("新文件夹") + QString::number(DirTreeUnixTime()) +
           QString::number(number);
}

// The folder is made on disk first, and the tree changes only after MakeFolder succeeded. The new
// node is then selected and its rename started, so the user names it right away.
void DirTreeCore::NewFolder() {
    const QString parent = SelectedPath();
    if (!IsAbsoluteExisting(parent)) return;
    const QString name = NewFolderName();
    const QString full = EnsureTrailingBackslash(parent) + name;
    if (!MakeFolder(full)) {
        ShowMessageBox(QStringLiteral("创建文件夹失败：") + full, kInfoTitle, mb::Ok);
        return;
    }
    TreeBoxModel& t = Tree();
    const int32_t selected = t.SelectedNode;
    int32_t made = -1;
    if (HasPlaceholderChild(selected)) {
        // Found among the loaded node's own children, not by path: the roots need not lead
        // to this node (a favourite inside a hidden folder). The walk loads them.
        int32_t reached = -1;
        bool hidden = false;
        made = WalkDown(selected, name, reached, hidden);
    }
    if (made < 0) {
        NodeLocator l;
        const NewNode folder{
            .caption = name, .icon = dirkind::Folder, .selectedIcon = dirkind::SelectedFolder};
        made = t.InsertNode(selected, folder, l, 0);
    }
    if (made >= 0) t.SelectNode(made);
    if (ValidSelection()) BeginRenameNode(t.SelectedNode);
}

// ---- renaming ---------------------------------------------------------------------------

int DirTreeCore::OnBeforeRename(int32_t node, QString& caption) {
    // Returning 0 lets the editor open and 1 stops it. Folders and favourites open; other items
    // and the groups do not.
    switch (Kind(node)) {
    case dirkind::SelectedFolder:
    case dirkind::Folder:
        return 0;
    case dirkind::Item:
        return IsFavourite(node) ? 0 : 1;
    case dirkind::SystemDrive:
    case dirkind::Drive: {
        const DirMount* m = MountOfNode(node);
        if (!m) return 1;
        // Only the full caption is cut: the label alone (the restart below) opens as it is,
        // however many " (/" it holds.
        if (caption != MountCaption(*m)) return 0;
        // Edit the label alone: write it into the node and start again without the mount.
        RenameDriveMount = m->mountPoint;
        const QString label = m->label;
        NodeLocator l;
        // The node shows only the label, and the restarted editor opens on it. RenameDriveMount
        // holds the mount being edited until OnRenameDone clears it.
        Tree().SetNodeCaption(node, label, l, 0);
        BeginRenameNode(node);
        return 1;
    }
    default:
        return 1;
    }
}

// Returning 0 keeps the new caption and 1 rejects it. A folder is renamed on disk first, to the
// old path's parent folder plus '/' plus the new name, and its caption changes only after that
// succeeded.
int DirTreeCore::OnRenameDone(int32_t node, const QString& startText, const QString& newText) {
    switch (Kind(node)) {
    case dirkind::SelectedFolder:
    case dirkind::Folder: {
        if (newText.isEmpty() || newText == startText) return 1;
        // A name that would leave the folder (or is no name) is refused: nothing moves.
        if (!IsAcceptableFolderName(newText)) return 1;
        // The node being edited, whatever is selected by the time the editor commits.
        const QString old = RemoveTrailingBackslash(NodePath(node));
        if (!old.startsWith(QLatin1Char('/'))) return 1;
        const QString target = PathFolder(old) + QLatin1Char('/') + newText;
        if (!RenameWithoutReplacing(old, target)) return 1;
        // The owner shows the selected path (the picker's edit): tell it the new one, or
        // it would keep offering a folder that no longer exists.
        NodeLocator l;
        Tree().SetNodeCaption(node, newText, l, 1);
        if (node == Tree().SelectedNode) RaiseReadEvent(0);
        return 0;
    }
    case dirkind::Item: {
        // Renaming a favourite changes only its name key in the config; its path and the folder on
        // disk stay as they are.
        if (!IsFavourite(node) || newText.isEmpty() || newText == startText) return 1;
        NodeLocator l;
        rg_VelmarPeiZhiLei& config = ConfigStore();
        config.CurrentSection = FavouritesSection(TreeName);
        return config.SetText(QString::number(Tree().GetNodeValue(node, l)) + kNameKey, newText)
                   ? 0
                   : 1;
    }
    case dirkind::SystemDrive:
    case dirkind::Drive: {
        // File-system labels are not changed from here: the caption goes back.
        RenameDriveMount.clear();
        const DirMount* m = MountOfNode(node);
        if (!m) return 1;
        NodeLocator l;
        // The full caption is rebuilt from the mount, so the label edit is dropped.
        Tree().SetNodeCaption(node, MountCaption(*m), l, 0);
        return 1;
    }
    default:
        return 1;
    }
}
