#include "trees/folder_picker.h"

#include <QDir>

#include "core/text_helpers.h"
#include "framework/base/platform_services.h"
#include "framework/gui/gui_app.h"
#include "trees/dir_services.h"
#include "widgets/svg_icons.h"

namespace {
std::function<void(rg_VelmarLiuLanWenJianGaLei&)> g_shownHook;
const QString kPasteTip = QStringLiteral("可以直接粘贴文件夹地址，再点击确定");
} // namespace

rg_VelmarLiuLanWenJianGaLei::rg_VelmarLiuLanWenJianGaLei() {
    SetTitle(QStringLiteral("选择文件夹"));
}

rg_VelmarLiuLanWenJianGaLei::~rg_VelmarLiuLanWenJianGaLei() {
    PickerReceiver.MarkDestroying();
    DestroyWindow();
}

QSize rg_VelmarLiuLanWenJianGaLei::DefaultSize() const {
    return QSize(ScaleDesigner(562), ScaleDesigner(606));
}

QString rg_VelmarLiuLanWenJianGaLei::ShowAndGetPath(const QString& title, const QString& initial,
                                                    CFormWindow* owner) {
    PromptLabel.SetText(title);
    ChosenPath.clear();
    InitialPath = initial;
    ShowModal(owner);
    return ChosenPath;
}

void rg_VelmarLiuLanWenJianGaLei::CreateChildren() {
    AttachEventHandlers();
    FolderTree.TreeBox.ShowCheckBoxes = 0;
    FolderTree.CreateInContainer(*this, 7, 64, 544, 424, 101);
    if (FolderTree.TreeBox.ViewCanvas.HasWindow())
        FolderTree.TreeBox.DropTarget.RegisterWindow(FolderTree.TreeBox.ViewCanvas.Widget());

    PromptLabel.SetWordWrap(true);
    PromptLabel.SetFontText(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0"));
    PromptLabel.CreateInContainer(*this, 7, 6, 544, 58, 102);
    PromptLabel.SetTooltip(QStringLiteral("选择文件夹后点击确定"));

    auto button = [this](rg_VelmarAnNiu1& b, int x, int y, int w, int h, int id,
                         const QString& caption, const QString& font, int icon, int iconSize) {
        b.SetFontText(font);
        b.SetText(caption);
        b.f.SvgNormal = SvgResourceFile(icon);
        b.f.IconRenderWidth = iconSize;
        b.f.IconRenderHeight = iconSize;
        b.CreateInContainer(*this, x, y, w, h, id);
        b.SetStateIcon(b.f.SvgNormal, b.f.IconNormal, false);
    };
    const QString font15 = QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0");
    button(OkButton, 263, 542, 136, 48, 103, QStringLiteral("确定"), font15, 509, 28);
    button(CancelButton, 415, 542, 136, 48, 104, QStringLiteral("取消"), font15, 510, 28);
    button(NewFolderButton, 7, 542, 136, 48, 105, QStringLiteral("新建"), font15, 516, 32);
    button(PastePathButton, 484, 500, 64, 26, 106, QStringLiteral("粘贴"),
           QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"), 506, 16);
    PastePathButton.SetTooltip(kPasteTip);

    PathEdit.SetFontText(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0"));
    PathEdit.CreateInContainer(*this, 7, 497, 544, 32, 107);
    PathEdit.SetTooltip(kPasteTip);
    // The paste button lies over the edit's right end.
    if (PastePathButton.HasWindow()) PastePathButton.Widget()->raise();
}

void rg_VelmarLiuLanWenJianGaLei::AttachEventHandlers() {
    const CEventReceiverRef r = PickerReceiver.ReceiverRef();
    Shown.Bind([this](CWinControl*) { return OnShown(); }, r);
    Created.Bind([this](CWinControl*) { return OnCreated(); }, r);
    FolderTree.ReadPath.Bind([this](CWinControl*, int) { return OnTreeSelect(); }, r);
    FolderTree.PathsDropped.Bind(
        [this](CWinControl* source, QStringList paths) { return OnPathsDropped(source, paths); },
        r);
    for (rg_VelmarAnNiu1* b : {&OkButton, &CancelButton, &NewFolderButton, &PastePathButton})
        b->Clicked.Bind([this](rg_VelmarAnNiu1& source) { return OnButton(source); }, r);
}

int rg_VelmarLiuLanWenJianGaLei::OnCreated() {
    if (PathEdit.HasWindow()) {
        const int button = PastePathButton.HasWindow() ? PastePathButton.ClientWidth() : 0;
        PathEdit.SetMargins(0, button + int(6 * GuiDpiFactor()));
    }
    return 0;
}

void rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting(
    std::function<void(rg_VelmarLiuLanWenJianGaLei&)> hook) {
    g_shownHook = std::move(hook);
}

int rg_VelmarLiuLanWenJianGaLei::OnShown() {
    if (!InitialPath.isEmpty()) SelectInitialPath();
    if (g_shownHook) g_shownHook(*this);
    return 0;
}

void rg_VelmarLiuLanWenJianGaLei::SelectInitialPath() {
    FolderTree.SelectPathOrReload(InitialPath);
    InitialPath.clear();
}

int rg_VelmarLiuLanWenJianGaLei::OnTreeSelect() {
    PathEdit.SetText(FolderTree.SelectedPath());
    return 0;
}

int rg_VelmarLiuLanWenJianGaLei::OnPathsDropped(CWinControl* source, const QStringList& paths) {
    if (source != &FolderTree || paths.isEmpty()) return 0;
    // The folder that holds the dropped file or folder.
    FolderTree.SelectPathOrReload(PathFolder(RemoveTrailingBackslash(paths.first())));
    return 0;
}

int rg_VelmarLiuLanWenJianGaLei::OnButton(rg_VelmarAnNiu1& source) {
    // A press on a drawn button leaves the focus where it was, so a name still being typed
    // in the tree is taken first: OK then reads the folder under its new name, not a path
    // that the rename moves away as the form closes.
    rg_VelmarShuXingKuang& tree = FolderTree.TreeBox;
    if (tree.RenameEdit.IsVisible()) tree.CommitRename(&tree.RenameEdit);
    if (&source == &PastePathButton) {
        PathEdit.SetText(Platform().ClipboardText());
        FolderTree.SelectPathOrReload(PathEdit.Text());
        return 0;
    }
    if (&source == &OkButton) {
        // Only an existing folder named in full becomes the result: a file or a relative
        // path would send the caller's writes somewhere else.
        const QString text = PathEdit.Text();
        ChosenPath = QDir::isAbsolutePath(text) && IsExistingFolder(text) ? text : QString();
        CloseForm();
        return 0;
    }
    if (&source == &NewFolderButton) {
        FolderTree.NewFolder();
        return 0;
    }
    CloseForm();
    return 0;
}

void rg_VelmarLiuLanWenJianGaLei::CloseForm() {
    if (HasWindow()) Close();
}

QString BrowseForFolder(const QString& title, const QString& initial, CFormWindow* owner) {
    rg_VelmarLiuLanWenJianGaLei picker;
    QString result = picker.ShowAndGetPath(title, initial, owner);
    if (result.isEmpty()) result = initial;
    return result;
}
