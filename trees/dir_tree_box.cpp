/*
 * Ties the directory-tree logic of DirTreeCore to a concrete box that embeds one tree box as child
 * 101. The constructor registers the compiled icon resources. CreateChildren configures and places
 * the tree box and binds the events of both the box and the tree box to the core's handlers, all
 * through one receiver. The overrides at the end supply the focus, renaming, icon loading and
 * popup tracking that the core calls back into. The destructor marks that receiver as destroying
 * before it destroys the window.
 */
#include "trees/dir_tree_box.h"

#include <QCursor>
#include <QMenu>

#include "framework/gui/gui_services.h"
#include "widgets/svg_icons.h"

// The icons are compiled into this static library; its resource initialiser runs only
// when called.
static void InitDirTreeIcons() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why it sits in this file-level
    // static function.
    Q_INIT_RESOURCE(dir_tree_icons);
}

namespace {
// A raw message with this number carries a menu command id in wParam; both the box and the tree
// box forward it to OnMenuCommand.
constexpr int kCommandMessage = 273;
} // namespace

// The resources are registered at construction, before LoadIcons renders them on the first show.
rg_VelmarMuLuShuKuang1::rg_VelmarMuLuShuKuang1() {
    InitDirTreeIcons();
}

// The receiver is marked first and the window destroyed second; every handler bound in
// AttachEventHandlers goes through this receiver.
rg_VelmarMuLuShuKuang1::~rg_VelmarMuLuShuKuang1() {
    boxReceiver_.MarkDestroying();
    DestroyWindow();
}

QSize rg_VelmarMuLuShuKuang1::DefaultSize() const {
    return QSize(ScaledDefault(379), ScaledDefault(514));
}

// Copying a box onto itself returns at once. Event bindings and the receiver are not copied, so
// the target keeps its own handlers.
void rg_VelmarMuLuShuKuang1::CopyFrom(const rg_VelmarMuLuShuKuang1& other) {
    if (&other == this) return;
    IsShown = other.IsShown;
    TreeBox.CopyFrom(other.TreeBox);
    IconsLoaded = other.IconsLoaded;
    TreeName = other.TreeName;
    MarkFollowsSelection = other.MarkFollowsSelection;
    FavouritePaths = other.FavouritePaths;
    SystemFolderPaths = other.SystemFolderPaths;
    DriveMounts = other.DriveMounts;
    RenameDriveMount = other.RenameDriveMount;
    SpareText = other.SpareText;
    LoadingChildren = other.LoadingChildren;
    ContextMenu = other.ContextMenu;
}

// Handlers are bound before the tree box's window exists, and every flag is set on the tree box
// before CreateInContainer makes it at (8, 0), 344 by 496, with id 101.
void rg_VelmarMuLuShuKuang1::CreateChildren() {
    AttachEventHandlers();
    TreeBox.ShowLines = 1;
    TreeBox.ClickRename = 1;
    TreeBox.HoverUnderline = 1;
    TreeBox.FontSize = 12;
    TreeBox.FontFace = QStringLiteral("微软雅黑");
    // Compact records from the start, before any node exists.
    TreeBox.SetCompactRecords(1);
    TreeBox.CreateInContainer(*this, 8, 0, 344, 496, 101);
}

void rg_VelmarMuLuShuKuang1::AttachEventHandlers() {
    // Every binding below is tied to this same receiver reference from boxReceiver_.
    const CEventReceiverRef r = boxReceiver_.ReceiverRef();
    SizeChanged.Bind(
        [this](CWinControl*, int width, int height) {
            // The tree box fills the whole box on each resize, which replaces the placement made
            // in CreateChildren.
            TreeBox.Move(0, 0, width, height);
            return 0;
        },
        r);
    Created.Bind([](CWinControl*) { return 0; }, r);
    // OnFirstShow loads the icons and builds the tree only the first time; later shows just set
    // IsShown.
    Shown.Bind([this](CWinControl*) { return OnFirstShow(); }, r);
    Hidden.Bind(
        [this](CWinControl*) {
            // Hiding only clears IsShown; the built tree stays.
            IsShown = 0;
            return 0;
        },
        r);
    // One generic lambda serves both RawMessage events, so a command message reaching either
    // control runs the same OnMenuCommand.
    auto command = [this](auto&&, int message, intptr_t wParam, intptr_t) {
        if (message == kCommandMessage) OnMenuCommand(int(wParam));
        return 0;
    };
    RawMessage.Bind(command, r);
    TreeBox.FilesDropped.Bind(
        [this](auto& source, QStringList paths) { return OnTreeFilesDropped(&source, paths); }, r);
    TreeBox.RenameStarting.Bind(
        [this](auto&&, int node, QString& caption) { return OnBeforeRename(node, caption); }, r);
    TreeBox.RenameDone.Bind([this](auto&&, int node, QString start,
                                   QString text) { return OnRenameDone(node, start, text); },
                            r);
    TreeBox.NodeSelected.Bind(
        [this](auto&&, int node, int cause, int unchanged) {
            return OnTreeNodeSelected(node, cause, unchanged);
        },
        r);
    TreeBox.Expanding.Bind([this](auto&&, int node) { return OnTreeExpanding(node); }, r);
    TreeBox.ItemRightClick.Bind([this](auto&&) { return OnRightClick(); }, r);
    TreeBox.RawMessage.Bind(command, r);
    TreeBox.KeyDown.Bind(
        [this](auto&&, int key, int modifiers) { return OnTreeKey(key, modifiers); }, r);
    TreeBox.CheckToggled.Bind([this](auto&&, int) { return OnTreeCheckToggled(); }, r);
}

void rg_VelmarMuLuShuKuang1::FocusTree() {
    if (TreeBox.ViewCanvas.HasWindow()) TreeBox.ViewCanvas.SetFocus();
}

void rg_VelmarMuLuShuKuang1::BeginRenameNode(int32_t node) {
    TreeBox.BeginRename(node, -1);
}

void rg_VelmarMuLuShuKuang1::LoadIcons() {
    // Resource 517 + k becomes icon k, so a node's kind is its icon's index.
    static const struct {
        int id, width, height;
    } icons[] = {{517, 24, 24}, {518, 24, 24}, {519, 24, 22}, {520, 24, 24},
                 {521, 24, 24}, {522, 24, 24}, {523, 24, 24}, {524, 24, 20},
                 {525, 24, 24}, {526, 22, 24}, {527, 22, 24}, {528, 24, 24}};
    // There are twelve entries, for resources 517 to 528; the order of the array is what maps a
    // node kind to its icon index, so it must not be reordered.
    for (const auto& icon : icons)
        TreeBox.AddIcon(RenderSvgIcon(icon.id, icon.width, icon.height));
}

// The popup opens 3 pixels right of and below the cursor. The chosen action's data is its command
// id, and 0 means nothing was chosen, which OnRightClick ignores.
int rg_VelmarMuLuShuKuang1::TrackPopup(QMenu* popup) {
    const QPoint at = QCursor::pos() + QPoint(3, 3);
    QAction* chosen = ExecPopupMenu(popup, at);
    return chosen ? chosen->data().toInt() : 0;
}
