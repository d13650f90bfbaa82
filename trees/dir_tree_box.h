#pragma once
#include <QAction>
#include <QPoint>
#include <functional>

#include "framework/gui/control.h"
#include "trees/dir_tree_core.h"
#include "trees/tree_box.h"

// directory tree box: the desktop, documents, mounted file systems, system folders and
// favourites in a tree box, subfolders loaded when first expanded
class rg_VelmarMuLuShuKuang1 : public rg_ZuJianBuJuQi, public DirTreeCore {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmarMuLuShuKuang1";

    rg_VelmarMuLuShuKuang1();
    ~rg_VelmarMuLuShuKuang1() override;

    // The embedded tree box, child 101.
    rg_VelmarShuXingKuang TreeBox;

    QSize DefaultSize() const override;
    const char* ClassName() const { return kClassName; }
    // Two boxes never hold the same tree box, so a box equals only itself.
    bool IsEqual(const rg_VelmarMuLuShuKuang1& other) const { return this == &other; }
    // Field copy: the tree box's nodes and settings and the directory tree's members; the
    // menu is shared. No event bindings.
    void CopyFrom(const rg_VelmarMuLuShuKuang1& other);
    // Every member back to a new box's value; the menu built so far is released.
    void Reset();
    // Every member in declaration order, the tree box, the favourites map and the menu
    // through their own streams. A short read or a damaged tree takes nothing and answers
    // false.
    void SaveToStream(CObjectStream& s) const;
    bool LoadFromStream(CObjectStream& s);

protected:
    void CreateChildren() override;
    TreeBoxModel& Tree() override { return TreeBox; }
    CWinControl* EventSource() override { return this; }
    CWinControl* TreeControl() override { return &TreeBox; }
    void* MessageOwner() override { return Widget(); }
    bool HasBoxWindow() const override { return HasWindow(); }
    void FocusTree() override;
    void BeginRenameNode(int32_t node) override;
    void LoadIcons() override;
    int TrackPopup(QMenu* popup) override;

private:
    void AttachEventHandlers();
    EventReceiver boxReceiver_;
};
