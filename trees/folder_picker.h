#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "framework/gui/controls.h"
#include "framework/gui/form.h"
#include "trees/dir_tree_box.h"
#include "widgets/button.h"

// folder picker: the directory tree above a path edit, with OK, Cancel, New and Paste
class rg_VelmarLiuLanWenJianGaLei : public CFormWindow {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmarLiuLanWenJianGaLei";

    rg_VelmarLiuLanWenJianGaLei();
    ~rg_VelmarLiuLanWenJianGaLei() override;

    rg_VelmarMuLuShuKuang1 FolderTree; // 101
    rg_label PromptLabel;              // 102: the caller's title
    rg_VelmarAnNiu1 OkButton;          // 103 "确定"
    rg_VelmarAnNiu1 CancelButton;      // 104 "取消"
    rg_VelmarAnNiu1 NewFolderButton;   // 105 "新建"
    rg_VelmarAnNiu1 PastePathButton;   // 106 "粘贴"
    rg_edit_box PathEdit;              // 107: the path OK takes
    // The path to select when the form is shown; emptied once used.
    QString InitialPath;
    // The result: empty unless OK found an existing folder.
    QString ChosenPath;
    EventReceiver PickerReceiver;

    // Shows the picker modally (over owner, when given) and returns ChosenPath.
    QString ShowAndGetPath(const QString& title, const QString& initial,
                           CFormWindow* owner = nullptr);

    int OnShown();
    int OnCreated();
    int OnTreeSelect();
    int OnPathsDropped(CWinControl* source, const QStringList& paths);
    int OnButton(rg_VelmarAnNiu1& source);

    QSize DefaultSize() const override;
    // The smallest client the picker is made: the buttons side by side, some of the tree.
    QSize MinimumClientSize() const;
    // Lays the children out for a client of this size: the tree takes the difference from
    // the designed size.
    void LayoutOnResize(int width, int height);
    const char* ClassName() const { return kClassName; }
    // It embeds controls, so a picker equals only itself.
    bool IsEqual(const rg_VelmarLiuLanWenJianGaLei& other) const { return this == &other; }
    // The folder tree and the two paths, in declaration order; the child controls belong to
    // the form's window and keep their own state. A short read or a damaged tree takes
    // nothing and answers false.
    void CopyFrom(const rg_VelmarLiuLanWenJianGaLei& other);
    void Reset();
    void SaveToStream(CObjectStream& s) const;
    bool LoadFromStream(CObjectStream& s);

    // Tests act on the picker once it is shown (the hook runs at the end of OnShown).
    static void SetShownHookForTesting(std::function<void(rg_VelmarLiuLanWenJianGaLei&)> hook);

protected:
    void CreateChildren() override;

private:
    void AttachEventHandlers();
    void CloseForm();
    void SelectInitialPath();
};

// Lets the user pick a folder; returns it, or the initial path when nothing was chosen.
// owner: the form the picker is modal over (nullptr: none).
QString BrowseForFolder(const QString& title, const QString& initial, CFormWindow* owner = nullptr);
