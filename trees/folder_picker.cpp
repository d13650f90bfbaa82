#include "trees/folder_picker.h"

#include <QDir>

#include "framework/base/paths.h"
#include "framework/base/platform_services.h"
#include "framework/gui/gui_app.h"
#include "trees/dir_services.h"
#include "widgets/svg_icons.h"

namespace {
std::function<void(rg_VelmarLiuLanWenJianGaLei&)> g_shownHook;
const QString kPasteTip = QStringLiteral("可以直接粘贴文件夹地址，再点击确定");

// The designer rectangles (96-dpi units) of the form at its designed size.
constexpr QRect kTreeRect(7, 64, 544, 424);
constexpr QRect kPromptRect(7, 6, 544, 58);
constexpr QRect kOkRect(263, 542, 136, 48);
constexpr QRect kCancelRect(415, 542, 136, 48);
constexpr QRect kNewRect(7, 542, 136, 48);
constexpr QRect kPasteRect(484, 500, 64, 26);
constexpr QRect kEditRect(7, 497, 544, 32);
// The least the tree keeps of its designed 544 x 424 when the form is made smaller: at that
// width "确定" still clears "新建".
constexpr QSize kTreeMinimum(432, 120);

QRect Scaled(const QRect& r) {
    return ScaleDesignerRect(r.x(), r.y(), r.width(), r.height());
}
} // namespace

rg_VelmarLiuLanWenJianGaLei::rg_VelmarLiuLanWenJianGaLei() {
    SetTitle(QStringLiteral("选择文件夹"));
    // The picker lays itself out again when resized: on a screen too small for it the
    // tree gives up the room, and the buttons stay in view.
    SetKeepInsideWorkArea(true);
}

rg_VelmarLiuLanWenJianGaLei::~rg_VelmarLiuLanWenJianGaLei() {
    PickerReceiver.MarkDestroying();
    DestroyWindow();
}

QSize rg_VelmarLiuLanWenJianGaLei::DefaultSize() const {
    return QSize(ScaleDesigner(562), ScaleDesigner(606));
}

QSize rg_VelmarLiuLanWenJianGaLei::MinimumClientSize() const {
    return QSize(ScaleDesigner(562 - kTreeRect.width() + kTreeMinimum.width()),
                 ScaleDesigner(606 - kTreeRect.height() + kTreeMinimum.height()));
}

void rg_VelmarLiuLanWenJianGaLei::LayoutOnResize(int width, int height) {
    // As designed at the designed size. Any other size is the tree's: the prompt, the path
    // edit and the buttons keep their sizes and their distances from the nearest edges.
    const QSize designed = DefaultSize();
    const int dw = width - designed.width(), dh = height - designed.height();
    const auto place = [](CWinControl& c, const QRect& r) {
        c.Move(r.x(), r.y(), r.width(), r.height());
    };
    place(FolderTree, Scaled(kTreeRect).adjusted(0, 0, dw, dh));
    place(PromptLabel, Scaled(kPromptRect).adjusted(0, 0, dw, 0));
    place(PathEdit, Scaled(kEditRect).adjusted(0, dh, dw, dh));
    place(PastePathButton, Scaled(kPasteRect).translated(dw, dh));
    place(NewFolderButton, Scaled(kNewRect).translated(0, dh));
    place(OkButton, Scaled(kOkRect).translated(dw, dh));
    place(CancelButton, Scaled(kCancelRect).translated(dw, dh));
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
    Widget()->setMinimumSize(MinimumClientSize());
    const auto create = [this](CWinControl& c, const QRect& r, int id) {
        c.CreateInContainer(*this, r.x(), r.y(), r.width(), r.height(), id);
    };
    FolderTree.TreeBox.ShowCheckBoxes = 0;
    create(FolderTree, kTreeRect, 101);
    if (FolderTree.TreeBox.ViewCanvas.HasWindow())
        FolderTree.TreeBox.DropTarget.RegisterWindow(FolderTree.TreeBox.ViewCanvas.Widget());

    PromptLabel.SetWordWrap(true);
    PromptLabel.SetFontText(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0"));
    create(PromptLabel, kPromptRect, 102);
    PromptLabel.SetTooltip(QStringLiteral("选择文件夹后点击确定"));

    auto button = [&create](rg_VelmarAnNiu1& b, const QRect& r, int id, const QString& caption,
                            const QString& font, int icon, int iconSize) {
        b.SetFontText(font);
        b.SetText(caption);
        b.f.SvgNormal = SvgResourceFile(icon);
        b.f.IconRenderWidth = iconSize;
        b.f.IconRenderHeight = iconSize;
        create(b, r, id);
        b.SetStateIcon(b.f.SvgNormal, b.f.IconNormal, false);
    };
    const QString font15 = QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0");
    button(OkButton, kOkRect, 103, QStringLiteral("确定"), font15, 509, 28);
    button(CancelButton, kCancelRect, 104, QStringLiteral("取消"), font15, 510, 28);
    button(NewFolderButton, kNewRect, 105, QStringLiteral("新建"), font15, 516, 32);
    button(PastePathButton, kPasteRect, 106, QStringLiteral("粘贴"),
           QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"), 506, 16);
    PastePathButton.SetTooltip(kPasteTip);

    PathEdit.SetFontText(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0"));
    create(PathEdit, kEditRect, 107);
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
    SizeChanged.Bind([this](CWinControl*, int w, int h) { return LayoutOnResize(w, h), 0; }, r);
}

int rg_VelmarLiuLanWenJianGaLei::OnCreated() {
    if (PathEdit.HasWindow()) {
        const int button = PastePathButton.HasWindow() ? PastePathButton.ClientWidth() : 0;
        PathEdit.SetMargins(0, button + int(6 * DpiScale()));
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
