#pragma once
// The directory tree's behaviour over a tree box's nodes: its roots, paths, lazy loading,
// selection by path, favourites, context-menu commands and renaming. The directory tree
// box component derives from it and supplies the tree box and the window-side hooks;
// tests drive it over a bare node model.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/typed_maps.h"
#include "framework/base/event.h"
#include "trees/dir_services.h"
#include "trees/dir_tree_menu.h"
#include "trees/tree_model.h"

class CWinControl;
class QMenu;
namespace rg_Velmar_MingLingJi {
class rg_VelmarPeiZhiLei;
}

// What a directory-tree node is; kept in the record's icon field, so it is also the index
// of the node's icon.
namespace dirkind {
constexpr int Placeholder = -1, FavouritesGroup = 2, Item = 3, SelectedFolder = 4, Folder = 5,
              Computer = 6, Documents = 7, SystemGroup = 8, SystemDrive = 9, Drive = 10,
              Desktop = 11;
}

class DirTreeCore {
public:
    DirTreeCore() = default;
    virtual ~DirTreeCore() = default;
    DirTreeCore(const DirTreeCore&) = delete;
    DirTreeCore& operator=(const DirTreeCore&) = delete;

    int32_t IsShown = 0;
    int32_t IconsLoaded = 0;
    QString TreeName = QStringLiteral("目录树");
    int32_t MarkFollowsSelection = 1;
    rg_BianZhengShuDaoWenBenXingHaXiBiao FavouritePaths;
    QStringList SystemFolderPaths;
    // The mounted file systems of the tree, by the value of their nodes: a mount node's path
    // and label are kept here, never read back from its caption.
    QList<DirMount> DriveMounts;
    // The mount point of the file system whose caption is being edited.
    QString RenameDriveMount;
    QString SpareText;
    int32_t LoadingChildren = 0;
    rg_VelmarMuLuShuKuangCaiChanLei ContextMenu;

    // Events to the owner; the source is the directory tree box.
    EventBinding<CWinControl*, QStringList> PathsDropped;
    EventBinding<CWinControl*, int> ReadPath; // cause
    EventBinding<CWinControl*, QMenu*> MenuClosed;
    EventBinding<CWinControl*> MarksChanged;

    // ---- roots, paths and loading -------------------------------------------------------
    void BuildTree();
    // The path of a node by its kind; node -1 is the selected node. Folders end with "/";
    // group nodes answer with their caption.
    QString NodePath(int32_t node, NodeLocator& locator);
    QString NodePath(int32_t node) {
        NodeLocator l;
        return NodePath(node, l);
    }
    QString SelectedPath() { return NodePath(-1); }
    // Selects the node of an existing folder, loading subfolders on the way, from the roots
    // or else from the favourite whose folder holds it; a folder behind a hidden one (never
    // listed) selects its nearest shown ancestor. -1 when the path is not in the tree or
    // does not exist.
    int32_t SelectPath(const QString& path);
    void SelectPathOrReload(const QString& path);
    // (Re)loads a node's direct subfolders from disk, replacing all its descendants.
    void LoadChildren(int32_t node, NodeLocator& locator);
    void LoadChildren(int32_t node) {
        NodeLocator l;
        LoadChildren(node, l);
    }
    int RaiseReadEvent(int cause);

    // ---- menu, keys and commands --------------------------------------------------------
    void UpdateMenuStates();
    int OnRightClick();
    int OnTreeKey(int key, int modifiers);
    int OnMenuCommand(int id);
    void NewFolder();
    int OnBeforeRename(int32_t node, QString& caption);
    int OnRenameDone(int32_t node, const QString& startText, const QString& newText);

    // ---- handlers of the tree box's events ----------------------------------------------
    int OnFirstShow();
    int OnTreeExpanding(int32_t node);
    int OnTreeNodeSelected(int32_t node, int cause, int unchanged);
    int OnTreeFilesDropped(CWinControl* source, const QStringList& paths);
    int OnTreeCheckToggled();

    // The name a new folder gets: "新文件夹" + Unix seconds + a number from 100 to 999.
    static QString NewFolderName();

    // The configuration store that keeps the favourites: the process-wide one unless
    // another is given (null: the process-wide one again; a store given must outlive the tree).
    void SetConfigStore(rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei* store) { config_ = store; }
    rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei& ConfigStore() const;

protected:
    virtual TreeBoxModel& Tree() = 0;
    // The control the events name as their source and the tree box control (for drops).
    virtual CWinControl* EventSource() { return nullptr; }
    virtual CWinControl* TreeControl() { return nullptr; }
    // The window that owns the box's message boxes (nullptr: the main window).
    virtual void* MessageOwner() { return nullptr; }
    virtual bool HasBoxWindow() const { return false; }
    virtual void FocusTree() {}
    // Opens the in-place editor on a node (the tree box raises RenameStarting first).
    virtual void BeginRenameNode(int32_t node) {}
    // Renders the twelve icons into the tree box's icon list.
    virtual void LoadIcons() {}
    // Shows the popup at the cursor; returns the chosen command id (0: none).
    virtual int TrackPopup(QMenu* popup) { return 0; }

private:
    rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei* config_ = nullptr;
    int32_t Kind(int32_t node);
    QString Caption(int32_t node);
    int32_t Level(int32_t node);
    int32_t Parent(int32_t node);
    bool IsFavourite(int32_t node);
    bool HasPlaceholderChild(int32_t node);
    int32_t FirstTopLevelOfKind(int kind);
    const DirMount* MountOfNode(int32_t node);
    // Walks down from start along the pieces of remainder, loading on the way. Gives the
    // node of the whole path, or -1 with reached set to the deepest node found and hidden
    // set when the walk stopped at a hidden name (one the tree never lists).
    int32_t WalkDown(int32_t start, const QString& remainder, int32_t& reached, bool& hidden);
    int32_t SelectFound(int32_t node);
    void AddRoot(const QString& caption, int kind, int32_t value, int32_t state, int32_t level,
                 const QString& folder);
    void DeleteSelected();
    // Sends the path to the trash; a failure is said to the user, with why.
    bool MoveToTrashOrSay(const QString& path);
    void MarkChildren();
    void AddFavourite();
    void JumpToClipboardPath();
    bool ValidSelection();
};
