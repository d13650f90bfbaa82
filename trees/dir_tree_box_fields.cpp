// The directory tree box's reset and streams, in the declaration order of its members.
#include <utility>

#include "trees/dir_tree_box.h"
#include "trees/tree_box_streams.h"

namespace {

// The directory tree's own members with values (the menu streams nothing of its own: its
// built menu is shared, never written).
struct DirPart {
    int32_t IsShown = 0;
    int32_t IconsLoaded = 0;
    QString TreeName;
    int32_t MarkFollowsSelection = 1;
    QStringList SystemFolderPaths;
    QList<DirMount> DriveMounts;
    QString RenameDriveMount;
    QString SpareText;
    int32_t LoadingChildren = 0;
};

} // namespace

void rg_VelmarMuLuShuKuang1::Reset() {
    const int32_t loading = LoadingChildren; // a load running in this box goes on
    TreeBox.Reset();
    IsShown = 0;
    IconsLoaded = 0;
    TreeName = QStringLiteral("目录树");
    MarkFollowsSelection = 1;
    FavouritePaths.Reset();
    SystemFolderPaths.clear();
    DriveMounts.clear();
    RenameDriveMount.clear();
    SpareText.clear();
    LoadingChildren = loading;
    ContextMenu.Reset();
}

void rg_VelmarMuLuShuKuang1::SaveToStream(CObjectStream& s) const {
    StreamWriter w{s};
    w(IsShown, TreeBox, IconsLoaded, TreeName, MarkFollowsSelection, FavouritePaths,
      SystemFolderPaths, DriveMounts, RenameDriveMount, SpareText, LoadingChildren);
}

bool rg_VelmarMuLuShuKuang1::LoadFromStream(CObjectStream& s) {
    // Everything is read into a trial first; only a whole, sound stream is taken.
    StreamReader r{s};
    DirPart d;
    rg_VelmarShuXingKuang tree;
    rg_BianZhengShuDaoWenBenXingHaXiBiao favourites;
    r(d.IsShown);
    const qsizetype treeStart = s.Position();
    const bool treeSound = tree.LoadFromStream(s);
    const qsizetype treeEnd = s.Position();
    r(d.IconsLoaded, d.TreeName, d.MarkFollowsSelection, favourites, d.SystemFolderPaths,
      d.DriveMounts, d.RenameDriveMount, d.SpareText, d.LoadingChildren);
    if (s.Status() != 0 || !treeSound) return false;

    IsShown = d.IsShown;
    CObjectStream treeBytes(s.Bytes().mid(treeStart, treeEnd - treeStart));
    TreeBox.LoadFromStream(treeBytes);
    IconsLoaded = d.IconsLoaded;
    TreeName = std::move(d.TreeName);
    MarkFollowsSelection = d.MarkFollowsSelection;
    // The map's stream carries none of its entries, so the favourites stay as they are.
    SystemFolderPaths = std::move(d.SystemFolderPaths);
    DriveMounts = std::move(d.DriveMounts);
    RenameDriveMount = std::move(d.RenameDriveMount);
    SpareText = std::move(d.SpareText);
    // LoadingChildren stays this box's own: it guards a load running here, if any.
    return true;
}
