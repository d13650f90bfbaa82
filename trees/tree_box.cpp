/*
 * Builds the tree box's child controls, routes their events to the box's handlers, and answers the
 * model's questions about the window. The constructor binds only the drop target. CreateChildren
 * hides the helper controls, sets their colours and fonts, binds every child event through
 * AttachEventHandlers, and only then creates the children and stacks the bars and the editor above
 * the visible canvas. Showing the box or resizing it leads to LayoutAndPaint, but a resize made
 * while the left button is held waits for ResizeTimer. Node and file-drop events go on to the
 * owner's bindings, and DroppedFiles collects the dropped paths across calls.
 */
#include "trees/tree_box.h"

#include <QWidget>
#include <algorithm>

#include "framework/gui/gui_app.h"
#include "framework/gui/keys.h"
#include "widgets/cursor_pos.h"

// Binds the drop target through InitDefaults; the children are set up later, in CreateChildren.
rg_VelmarShuXingKuang::rg_VelmarShuXingKuang() {
    InitDefaults();
}

rg_VelmarShuXingKuang::~rg_VelmarShuXingKuang() {
    // Events from here on are dropped, and no index job may reach the box any more.
    CWinControl::receiver_.MarkDestroying();
    StopIndexJobs();
    // An interval of 0 is how this code stops a timer, so neither timer ticks into a box that is
    // going away.
    RenameTimer.SetInterval(0);
    ResizeTimer.SetInterval(0);
}

// The binding carries the box's receiver reference, which the destructor marks as destroying. The
// lambda drops the fifth string argument.
void rg_VelmarShuXingKuang::InitDefaults() {
    const CEventReceiverRef me = CWinControl::ReceiverRef();
    DropTarget.FileDropped.Bind(
        [this](rg_VelmarWenJianTuoFangLei* source, int count, int index, QString path, QString) {
            return OnFileDropped(source, count, index, path);
        },
        me);
}

QSize rg_VelmarShuXingKuang::DefaultSize() const {
    // 500 by 350 designer units, scaled by ScaleDesigner.
    return QSize(ScaleDesigner(500), ScaleDesigner(350));
}

void rg_VelmarShuXingKuang::CopyFrom(const rg_VelmarShuXingKuang& other) {
    if (&other == this) return;
    // Shown is saved before the bulk field copy and put back afterwards, so copying another box
    // never changes whether this window counts as shown.
    const int32_t shown = Shown; // the state of this box's own window
    static_cast<TreeBoxFields&>(*this) = other;
    Shown = shown;
    page_ = other.page_; // in step with the page lists just copied
    CopyModelFrom(other);
    SpareDocument = other.SpareDocument;
    // Only the step and paint settings of each bar are copied. Positions and ranges belong to this
    // window and are set when it paints.
    for (auto [to, from] : {std::pair{&VerticalBar, &other.VerticalBar},
                            std::pair{&HorizontalBar, &other.HorizontalBar}}) {
        to->f.ArrowStep = from->f.ArrowStep;
        to->f.ThumbStep = from->f.ThumbStep;
        to->f.PaintEnabled = from->f.PaintEnabled;
    }
}

void rg_VelmarShuXingKuang::CreateChildren() {
    // The helper children are hidden before they are created. DrawCanvas stays hidden because
    // pages are drawn on it and then copied onto ViewCanvas.
    VerticalBar.f.Vertical = 1;
    VerticalBar.Hide();
    HorizontalBar.Hide();
    HorizontalBarBed.Hide();
    VerticalBarBed.Hide();
    RenameEdit.Hide();
    DrawCanvas.Hide();
    for (rg_painter* c : {&HorizontalBarBed, &VerticalBarBed, &DrawCanvas, &ViewCanvas})
        c->backColour = 0xFFFFFF;
    DrawCanvas.SetFontText(DefaultFontText());
    ViewCanvas.SetFontText(DefaultFontText());
    AttachEventHandlers();
    // The rectangles below are starting places only: ApplyResize and painting resize and move the
    // children later.
    VerticalBar.CreateInContainer(*this, 456, 16, 16, 320, 101);
    HorizontalBar.CreateInContainer(*this, 0, 312, 400, 16, 102);
    HorizontalBarBed.CreateInContainer(*this, 23, 311, 416, 16, 103);
    VerticalBarBed.CreateInContainer(*this, 439, 23, 16, 320, 104);
    // The negative position keeps the editor outside the client area until BeginRename moves it
    // over a caption.
    RenameEdit.CreateInContainer(*this, -218, -282, 80, 24, 105);
    DrawCanvas.CreateInContainer(*this, 249, 0, 166, 237, 106);
    ViewCanvas.CreateInContainer(*this, 0, 0, 226, 238, 107);
    RenameTimer.CreateInContainer(*this, 172, 262, 21, 21, 108);
    ResizeTimer.CreateInContainer(*this, 294, 262, 21, 21, 109);
    // The visible canvas takes clicks and the focus; bars and their beds lie above it,
    // the rename editor above all.
    ViewCanvas.Widget()->setFocusPolicy(Qt::StrongFocus);
    // The bars' own canvases take the focus only by Tab, so clicking a bar leaves the keys with
    // the tree.
    for (rg_VelmarGunDongTiao1* bar : {&VerticalBar, &HorizontalBar})
        if (QWidget* w = bar->ViewCanvas.Widget()) w->setFocusPolicy(Qt::TabFocus);
    for (CWinControl* c : std::initializer_list<CWinControl*>{
             &HorizontalBarBed, &VerticalBarBed, &HorizontalBar, &VerticalBar, &RenameEdit})
        c->Widget()->raise();
}

void rg_VelmarShuXingKuang::AttachEventHandlers() {
    const CEventReceiverRef me = CWinControl::ReceiverRef();
    // The comma expression runs ApplyResize and then answers 0 to the event.
    rg_ZuJianBuJuQi::SizeChanged.Bind([this](CWinControl*, int, int) { return ApplyResize(), 0; },
                                      me);
    rg_ZuJianBuJuQi::Shown.Bind([this](CWinControl*) { return OnShown(); }, me);
    rg_ZuJianBuJuQi::Hidden.Bind([this](CWinControl*) { return OnHidden(); }, me);
    rg_ZuJianBuJuQi::Destroyed.Bind([this](CWinControl*) { return OnDestroyed(); }, me);
    for (rg_VelmarGunDongTiao1* bar : {&VerticalBar, &HorizontalBar}) {
        bar->PositionChanged.Bind(
            [this](rg_VelmarGunDongTiao1& b, int p) { return OnScrollPositionChanged(b, p); }, me);
        bar->DragFinished.Bind([this](rg_VelmarGunDongTiao1& b) { return OnScrollDragFinished(b); },
                               me);
        // Key presses on either bar reach the same OnKeyDown as key presses on the canvases.
        bar->CWinControl::KeyDown.Bind(
            [this](CWinControl* s, int key, int mods) { return OnKeyDown(s, key, mods); }, me);
    }
    // All four canvases share these handlers. The handlers themselves filter by source: focus
    // loss, mouse moves and right presses count only on ViewCanvas.
    for (rg_painter* c : {&HorizontalBarBed, &VerticalBarBed, &DrawCanvas, &ViewCanvas}) {
        c->LostFocus.Bind([this](CWinControl* s) { return OnCanvasFocusLost(s); }, me);
        c->CWinControl::KeyDown.Bind(
            [this](CWinControl* s, int key, int mods) { return OnKeyDown(s, key, mods); }, me);
        c->Wheel.Bind(
            [this](CWinControl* s, int delta, int, int, int) {
                // Each 120 units of delta is one notch. A delta of 240 gives 2 notches, and any
                // delta below 120 gives 0.
                OnWheel(s, delta / 120);
                return 1;
            },
            me);
        c->MouseMove.Bind(
            [this](CWinControl* s, int x, int y, int) { return OnMouseMove(s, x, y); }, me);
        c->LeftDown.Bind(
            [this](CWinControl* s, int x, int y, int) { return OnMouseClick(s, 0, x, y); }, me);
        c->LeftUp.Bind([this](CWinControl* s, int, int y, int) { return OnLeftButtonUp(s, y); },
                       me);
        c->LeftDoubleClick.Bind(
            [this](CWinControl* s, int x, int, int) { return OnDoubleClick(s, x); }, me);
        // A right press on any canvas other than ViewCanvas answers 0 and does nothing.
        c->RightDown.Bind([this](CWinControl* s, int x, int y,
                                 int) { return s == &ViewCanvas ? OnMouseClick(s, -1, x, y) : 0; },
                          me);
    }
    // Both timers share one handler, which tells them apart by source.
    for (rg_timer* t : {&RenameTimer, &ResizeTimer})
        t->Tick.Bind([this](CWinControl* s) { return OnTimerTick(s); }, me);
    // Moving the focus out of the editor commits the rename. Return also commits and answers 1;
    // every other key answers 0 and is left to the editor.
    RenameEdit.LostFocus.Bind([this](CWinControl* s) { return CommitRename(s); }, me);
    RenameEdit.CWinControl::KeyDown.Bind(
        [this](CWinControl* s, int key, int) {
            if (key != vk::Return) return 0;
            CommitRename(s);
            return 1;
        },
        me);
}

void rg_VelmarShuXingKuang::ApplyResize() {
    // A window that does not exist yet, or has no width or height, lays nothing out.
    if (!HasWindow() || ClientWidth() == 0 || ClientHeight() == 0) return;
    const int h = ClientHeight();
    // Both canvases take the full client height and keep their own widths.
    DrawCanvas.Resize(DrawCanvas.ClientWidth(), h);
    ViewCanvas.Resize(ViewCanvas.ClientWidth(), h);
    LeftButtonDown();
    if (!LeftButtonDown()) { // the second answer counts
        LayoutAndPaint(-1);
    } else if (!ResizeTimer.IsRunning()) {
        // The user drags the window's edge: repaint once the button is up.
        ResizeTimer.SetInterval(50);
    }
}

int rg_VelmarShuXingKuang::OnShown() {
    Shown = 1;
    LayoutAndPaint(-1);
    return 0;
}

int rg_VelmarShuXingKuang::OnHidden() {
    // Shown is cleared before the owner's Hidden event runs, so a handler already sees the box as
    // hidden.
    Shown = 0;
    Hidden.Raise(*this);
    return 0;
}

int rg_VelmarShuXingKuang::OnDestroyed() {
    // Sets the index pool to zero threads once the window is destroyed.
    IndexPool().SetThreadCount(0);
    return 0;
}

int rg_VelmarShuXingKuang::OnCanvasFocusLost(CWinControl* source) {
    // Focus loss on a bed, a bar or the hidden canvas is not reported to the owner.
    if (source == &ViewCanvas) FocusLost.Raise(*this);
    return 0;
}

int rg_VelmarShuXingKuang::OnFileDropped(rg_VelmarWenJianTuoFangLei* source, int count, int index,
                                         const QString& path) {
    if (source != &DropTarget) return 0;
    // Paths arrive one call at a time. With count 3, index 0 empties the list, indexes 0 to 2 each
    // append a path, and index 2 raises FilesDropped with all three.
    if (index == 0) DroppedFiles.clear();
    DroppedFiles.append(path);
    if (index + 1 == count) FilesDropped.Raise(*this, DroppedFiles);
    return 0;
}

int rg_VelmarShuXingKuang::RaiseNodeEvent(int32_t node, int32_t cause, int32_t unchanged) {
    return NodeSelected.Raise(*this, node, cause, unchanged);
}

void rg_VelmarShuXingKuang::RaiseNodeAdded(const QString& caption, int32_t icon,
                                           int32_t selectedIcon, int32_t value, int32_t state,
                                           int32_t check, int32_t textColour, int32_t backColour,
                                           int32_t level) {
    NodeAdded.Raise(*this, caption, icon, selectedIcon, value, state, check, textColour, backColour,
                    level);
}

int rg_VelmarShuXingKuang::FullyVisibleRowCount() const {
    const int pitch = RowHeight + RowGap;
    // A zero or negative pitch answers 0 rather than dividing by it.
    if (pitch <= 0) return 0;
    // When the horizontal bar is shown, its height plus 1 pixel is kept free. Example: RowHeight
    // 20, RowGap 3, client height 250 and a 16-pixel bar give (250 - 17) / 23 = 10 rows.
    const int room = HorizontalBarShown ? HorizontalBar.WindowRect().height() + 1 : 0;
    return (ClientHeight() - room) / pitch;
}

bool rg_VelmarShuXingKuang::PageShowsNode(int32_t node, int32_t rows) const {
    // Only the first rows entries are searched, and never past the list. With rows 5 and 3
    // entries, 3 are checked.
    const int n = std::min<int>(rows, int(PageRowNodes.size()));
    for (int i = 0; i < n; ++i)
        if (PageRowNodes[i] == node) return true;
    return false;
}
