#pragma once
// The owner-drawn tree box: the node buffer, indexes and visible rows of TreeBoxModel,
// painted one page at a time on a hidden canvas and copied onto the visible one, with its
// own scroll bars, hover, check boxes and in-place renaming.
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/json.h"
#include "core/thread_pool.h"
#include "framework/base/event.h"
#include "framework/base/mutex.h"
#include "framework/base/stream.h"
#include "framework/gui/control.h"
#include "framework/gui/controls.h"
#include "framework/gui/painter.h"
#include "trees/tree_model.h"
#include "trees/tree_page_layout.h"
#include "widgets/drag_drop.h"
#include "widgets/fonts.h"
#include "widgets/scroll_bar.h"

class QPainter;

// The tree box's plain members in declaration order (settings, metrics and the state of
// painting and input); the node buffer, indexes, selection and row table live in
// TreeBoxModel, the child controls and the locks in the box itself.
struct TreeBoxFields {
    QStringList DroppedFiles;
    int32_t LeftIndent = 0;     // 96-dpi units
    int32_t LevelOneIndent = 0; // 96-dpi units
    int32_t NoCheckLevel = -1;
    int32_t CountLevel = -1;
    int32_t NodeColourHook = 0;
    int32_t SelectedBackHook = 0;
    int32_t CaptionHook = 0;
    int32_t ColourMode = 0;
    int32_t HighlightColour = -1;
    int32_t DimColour = 0x808080;
    int32_t SnapToEnd = 0;
    int32_t NoHorizontalBar = 0;
    int32_t DisabledLook = 0;
    QString SpareText;
    int32_t ClickRename = 0;
    int32_t RowsPerPage = 0;
    int32_t TextColour = 0;
    int32_t TextBackColour = -1;
    int32_t BackColour = 0xFFFFFF;
    int32_t RowHeight = 0;
    int32_t ExpandColumnWidth = 0;
    int32_t CheckColumnWidth = 0;
    int32_t IconSize = 0;
    int32_t BoxSize = 0;
    int32_t TextHeight = 0;
    QList<QImage> IconList;
    QList<int> IconModes;
    int32_t VerticalBarShown = 0;
    int32_t HorizontalBarShown = 0;
    int32_t HoverNode = -1;
    int32_t PointerRow = 0;
    int32_t LastHoverNode = -1; // none yet: the first caption reached is reported too
    QList<int> PageRowNodes, PageExpandX, PageCheckX, PageSpanLeft, PageSpanRight;
    NodeLocator TopLocatorCache;
    int32_t FullRowSelect = 0;
    int32_t ClearOnEmptyClick = 0;
    int32_t CustomRowHeight = -1; // 96-dpi units; below 1: the text height
    QString FontFace;
    int32_t FontSize = 11;
    int32_t Margin = 6;
    int32_t RowGap = 3;
    int32_t HoverUnderline = 0;
    int32_t ShowLines = 1;
    int32_t ShowCheckBoxes = 0;
    int32_t Shown = 0;
    int32_t KeyMoveIdle = 1;
    QHash<int, QString> RowTooltips;
    int32_t ClickBusy = 0;
    int32_t AlwaysRaiseSelect = 0;
    int32_t RenameArmed = 0;
    int32_t ReleaseRow = 0;
    int32_t Renaming = 0;

    bool operator==(const TreeBoxFields&) const = default;
};

// The side of a tree box's expand and check boxes at a DPI factor: 15 scaled, made odd.
int TreeBoxSize(double dpiFactor);

// tree box
class rg_VelmarShuXingKuang : public rg_ZuJianBuJuQi, public TreeBoxModel, public TreeBoxFields {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian::rg_VelmarShuXingKuang";
    static constexpr int kNoBox = 0x7FFFFFFF;

    rg_VelmarShuXingKuang();
    ~rg_VelmarShuXingKuang() override;
    using TreeBoxFields::Shown; // the flag; the window's event is rg_ZuJianBuJuQi::Shown

    const char* ClassName() const { return kClassName; }
    // A tree box equals only itself.
    bool IsEqual(const rg_VelmarShuXingKuang& other) const { return this == &other; }
    // Field copy: nodes, indexes, settings and the children's settings; no event bindings.
    void CopyFrom(const rg_VelmarShuXingKuang& other);
    // Every member back to its default: no nodes, default settings, default bar steps.
    void Reset();
    // Every member in declaration order, the scroll bars and the spare document through
    // their own streams. The indexes are derived: they are not written, and a load builds
    // them afresh. A short read, a damaged tree or settings beyond what the layout can add up
    // take nothing and answer false.
    void SaveToStream(CObjectStream& s) const;
    bool LoadFromStream(CObjectStream& s);
    QSize DefaultSize() const override;

    // Members that are objects, in declaration order.
    rg_VelmarWenJianTuoFangLei DropTarget;
    rg_VelmarDuiLieWeiYiLei PaintGuard;
    rg_VelmarJSONLei SpareDocument;
    rg_VelmarGunDongTiao1 VerticalBar;   // 101
    rg_VelmarGunDongTiao1 HorizontalBar; // 102
    rg_painter HorizontalBarBed;         // 103
    rg_painter VerticalBarBed;           // 104
    rg_edit_box RenameEdit;              // 105
    rg_painter DrawCanvas;               // 106
    rg_painter ViewCanvas;               // 107
    rg_timer RenameTimer;                // 108
    rg_timer ResizeTimer;                // 109
    rg_HuChiSuoLei KeyMoveLock;

    // ---- Events raised to the owner -------------------------------------------------------
    using Box = rg_VelmarShuXingKuang;
    EventBinding<Box&> FocusLost;
    EventBinding<Box&, const QStringList&> FilesDropped;
    EventBinding<Box&, int, int> NodeColourQuery;   // node, colour → colour to use
    EventBinding<Box&, int, int> SelectedBackQuery; // node, 0xC06000 → caption background
    EventBinding<Box&, int, QString&> CaptionQuery; // node, caption (may be rewritten)
    EventBinding<Box&> ItemRightClick;
    EventBinding<Box&, int, const QString&, const QString&> RenameDone; // non-zero vetoes
    EventBinding<Box&, int, QString&> RenameStarting;                   // non-zero vetoes
    EventBinding<Box&, int, int, int> NodeSelected;                     // node, cause, unchanged
    EventBinding<Box&, int> NodeHovered;
    EventBinding<Box&, int, int> KeyDown; // key code, modifiers
    EventBinding<Box&, int> Expanding;    // non-zero vetoes
    EventBinding<Box&, int> ExpandToggled;
    EventBinding<Box&, int> CheckToggling; // non-zero vetoes
    EventBinding<Box&, int> CheckToggled;
    EventBinding<Box&, int> ItemClick; // node or -1
    EventBinding<Box&, const QString&, int, int, int, int, int, int, int, int> NodeAdded;
    EventBinding<Box&> Hidden;

    // ---- Layout and painting --------------------------------------------------------------
    // Lays out and paints the page from a top node (-1 keeps TopNode).
    void LayoutAndPaint(int32_t start) override;
    // Adds an icon from image file bytes; its index, or -1 (the list is then emptied).
    int AddIcon(const QByteArray& bytes);
    // Lays out the page from TopNode for a canvas of this size, as the next paint draws it:
    // the box's metrics first, then the page layouter over the box's settings. False when a
    // newer paint was asked for meanwhile (the layout is then partial).
    bool LayOutPage(int canvasWidth, int canvasHeight);
    // The page as last laid out: what the painter drew and what clicks are matched against.
    const TreePageLayout& PageLayout() const { return page_; }
    // Check values 0 to 2 have a box.
    static bool CheckBoxShown(int check) { return TreeCheckHasBox(check); }
    // 1 when a box was drawn, 0 for check values above 2.
    int DrawCheckBox(QPainter& p, int x, int y, int size, int check);
    void DrawExpandBox(QPainter& p, int x, int y, int size, int state);
    void DrawIcon(QPainter& p, int x, int y, int size, int index);

    // ---- Input ----------------------------------------------------------------------------
    // button 0 left, -1 right.
    int OnMouseClick(CWinControl* source, int button, int x, int y);
    int OnLeftButtonUp(CWinControl* source, int y);
    int OnDoubleClick(CWinControl* source, int x);
    int OnMouseMove(CWinControl* source, int x, int y);
    int OnWheel(CWinControl* source, int notches);
    int OnKeyDown(CWinControl* source, int key, int modifiers);
    int OnScrollPositionChanged(rg_VelmarGunDongTiao1& bar, int position);
    int OnScrollDragFinished(rg_VelmarGunDongTiao1& bar);
    int OnTimerTick(CWinControl* timer);
    int OnShown();
    int OnHidden();
    int OnDestroyed();
    int OnCanvasFocusLost(CWinControl* source);
    int OnFileDropped(rg_VelmarWenJianTuoFangLei* source, int count, int index,
                      const QString& path);
    int CommitRename(CWinControl* source);
    void ApplyResize();
    // Opens the editor over the node's caption; row is the page row to use when the
    // selected node is not on the page, or -1. 1 when it opened.
    int BeginRename(int32_t node, int row);
    int RaiseExpanding(int32_t node);
    void RaiseItemClick(int32_t node);
    // The page row of a y on the visible canvas (the top margin belongs to row 0).
    int PageRowOf(int y) const { return page_.RowAt(y); }
    bool IsValidRow(int row) const { return page_.IsRow(row); }

    // ---- Model hooks ----------------------------------------------------------------------
    int RaiseNodeEvent(int32_t node, int32_t cause, int32_t unchanged) override;
    void RaiseNodeAdded(const QString& caption, int32_t icon, int32_t selectedIcon, int32_t value,
                        int32_t state, int32_t check, int32_t textColour, int32_t backColour,
                        int32_t level) override;
    int FullyVisibleRowCount() const override;
    bool PageShowsNode(int32_t node, int32_t rows) const override;
    bool HorizontalBarVisible() const override { return HorizontalBarShown != 0; }
    int VerticalBarPosition() const override { return VerticalBar.f.Position; }
    int VerticalBarMaximum() const override { return VerticalBar.f.Maximum; }
    void SetVerticalBarPosition(int32_t position) override { VerticalBar.SetPosition(position); }

protected:
    void CreateChildren() override;

private:
    enum class PassEnd { Done, Restart, Fresh };
    void InitDefaults();
    void AttachEventHandlers();
    // One pass of LayoutAndPaint while it holds the paint guard: Restart asks for another
    // pass, Fresh for a new paint from freshStart_, which it sets.
    PassEnd PaintPass(int32_t start);
    bool TakePending();
    void ComputeMetrics(int clientHeight);
    // What the page layouter reads of this box, and the owner's events it raises.
    TreeLayoutSettings LayoutSettings() const;
    TreeLayoutHooks LayoutHooks();
    // The page lists (PageRowNodes and the rest) from the rows just laid out.
    void KeepPageLists();
    // Draws the laid-out page on the image, and nothing else.
    void PaintPage(QImage& image);
    void PlaceScrollBars(bool& freshFromTop);
    int BarRoom() const;
    void SetRowTooltip(const QString& text);

    int32_t freshStart_ = -1;
    int32_t pendingStart_ = -1; // top node asked for by a paint that found one running
    uint64_t topLocatorGeneration_ = 0;
    int32_t renameNode_ = -1; // the editor's tag word
    QString renameStartText_;
    QString fontDescription_;
    QFont fonts_[4]; // caption font: plain, bold, underlined, both
    std::unique_ptr<QFontMetrics> widths_[4];
    int32_t lastTextColour_ = 0;
    TreePageLayout page_;
};
