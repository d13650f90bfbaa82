// The folder picker's copy, reset and streams. The form itself has no values of its own to
// carry, and its child controls (label, buttons, path edit) belong to its window; what is
// carried is the folder tree and the two paths, in declaration order.
#include <utility>

#include "trees/folder_picker.h"

void rg_VelmarLiuLanWenJianGaLei::CopyFrom(const rg_VelmarLiuLanWenJianGaLei& other) {
    if (&other == this) return;
    FolderTree.CopyFrom(other.FolderTree);
    InitialPath = other.InitialPath;
    ChosenPath = other.ChosenPath;
}

void rg_VelmarLiuLanWenJianGaLei::Reset() {
    FolderTree.Reset();
    InitialPath.clear();
    ChosenPath.clear();
}

void rg_VelmarLiuLanWenJianGaLei::SaveToStream(CObjectStream& s) const {
    FolderTree.SaveToStream(s);
    s.WriteAll(InitialPath, ChosenPath);
}

bool rg_VelmarLiuLanWenJianGaLei::LoadFromStream(CObjectStream& s) {
    // A trial read first; only a whole, sound stream is taken.
    const qsizetype treeStart = s.Position();
    bool treeSound = false;
    {
        rg_VelmarMuLuShuKuang1 trial;
        treeSound = trial.LoadFromStream(s);
    }
    const qsizetype treeEnd = s.Position();
    QString initial, chosen;
    s.ReadAll(initial, chosen);
    if (s.Status() != 0 || !treeSound) return false;
    CObjectStream treeBytes(s.Bytes().mid(treeStart, treeEnd - treeStart));
    FolderTree.LoadFromStream(treeBytes);
    InitialPath = std::move(initial);
    ChosenPath = std::move(chosen);
    return true;
}
