#pragma once
// The drawn drop-down combo box: a closed body (caption, icon column, text area, drop
// button) that opens a list of items below or above itself.
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "framework/base/event.h"
#include "framework/base/stream.h"
#include "framework/gui/controls.h"
#include "framework/gui/painter.h"
#include "widgets/control_shell.h"
#include "widgets/fonts.h"
#include "widgets/hover.h"
#include "widgets/picture_group.h"
#include "widgets/scroll_bar.h"
#include "widgets/window_geometry.h"

// The combo's fields in declaration order. The children (edit box, canvases, poll timer),
// the hover watcher, the scroll bar and the two window handles belong to the component.
struct ComboFields {
    int32_t Reserved1 = 0;
    int32_t IconDrawWidth = 0;
    int32_t IconDrawHeight = 0;
    int32_t NoTabStop = 0;
    QString Caption;
    int32_t CaptionWidth = 0;
    int32_t CaptionHeight = 0;
    int32_t ColourMode = 0;
    int32_t CurrentColour = 0;
    QList<rg_VelmarXiangMu> Items;
    rg_VelmarTuPianZu Pictures;
    int32_t BodyHeight = 0;
    int32_t TextHeight = 0;
    int32_t PaintEnabled = 1;
    int32_t Shown = 0;
    rg_VelmarZiTiLei1 ItemFont;
    int32_t UrlMode = 0; // 1 right-click opens the item's address, 2 also adds "www."
    QString TooltipText;
    QString FontText;
    int32_t NumberItems = 0;
    int32_t DefaultIconZero = 1;
    int32_t IconRenderHeight = 0; // 96-dpi units
    int32_t IconRenderWidth = 0;  // 96-dpi units
    int32_t SavedSelection = 0;
    QString ParamSeparator = QStringLiteral("|");
    int32_t SelectedIndex = -1;
    int32_t LastSelectIndex = -1;
    int32_t ListOpen = 0;
    int32_t Padding = 5; // 96-dpi units
    int32_t BorderColour = 0xAD9EB1;
    int32_t BorderHoverColour = 0xFF8800;
    int32_t BodyColour = 0xECECEC;
    int32_t MouseOver = 0;
    int32_t MouseOverButton = 0;
    int32_t PaintX = 0;
    int32_t PaintY = 0;
    int32_t WasOpen = 0;
    int32_t TopRow = 0;
    QStringList DataTexts;
    int32_t ZeroPadNumbers = 1;
    int32_t DropUpward = 0;
    int32_t ListHeight = 0;
    int32_t CaptionColour = 0xC06000;
    QString SavedTooltip;
    int32_t AskTextColour = 0;
    int32_t NumberedCount = 0;
    int32_t NoButton = 0;
    int32_t OwnMove = 0;
    int32_t LastHoverRow = -1;
    int32_t HoverRow = -1;
    rg_JuXingLei SavedBounds;
    int32_t Mode = 2; // 2 list only, 1 editable with its own events, else editable
    int32_t GreyAll = 0;
    int32_t OpenScroll = 1; // 1 current item into view, 2 top, else keep
    int32_t MouseHeld = 0;
    int32_t Pressed = 0;
    int32_t OpenWhenEmpty = 0;
    int32_t HasFocus = 0;

    // All fields in declaration order; a short read leaves the stream's status at -3.
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);
};

// Where an open list goes: its height and whether it opens above the body.
struct ComboListPlacement {
    int listHeight = 0;
    bool dropUpward = false;
};
// itemCount rows of rowHeight plus the padding, for a body of bodyHeight at top in a
// parent whose client area is parentHeight high: downward when it fits, else toward the
// bigger room.
ComboListPlacement ComputeComboListPlacement(int itemCount, int rowHeight, int padding,
                                             int bodyHeight, int parentHeight, int top);

// Each item's row number among the items that are not separators, from 1 (0 for one).
QList<int> ComboRowNumbers(const QList<rg_VelmarXiangMu>& items);
// The prefix of a numbered row ("7."), padded with "0" to the digits of count when asked.
QString ComboRowNumberText(int number, int count, bool zeroPad);

class ComboPressWatch;

// rg_VelmarZuGeKuang1: drop-down combo box
class rg_VelmarZuGeKuang1 : public DrawnControlShell {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian::rg_VelmarZuGeKuang1";

    rg_VelmarZuGeKuang1();
    ~rg_VelmarZuGeKuang1() override;

    ComboFields f;
    rg_edit_box EditBox; // the text area in the editable modes (id 101)
    rg_timer PollTimer;  // the outside-press poll while the list is open (id 104)
    rg_VelmarYiRuYiChuShiJianLei HoverWatcher;
    QPointer<QWidget> ParentWindow; // the parent taken at creation
    QPointer<QWidget> HostWindow;   // its top-level window when the parent is nested

    // Items.
    void SetItemsText(const QString& text);
    void ParseItemParameters(const QString& text);
    void AddItem(const QString& text, int iconIndex, const QString& dataText);
    void RemoveItem(int index);
    void SelectIndex(int index);
    int GetSelectedIndex() const;
    QString GetItemText(int index) const;
    int GetItemValue(int index) const;
    int FindSeparatorIndex() const;
    int ItemCount() const { return int(f.Items.size()); }
    QString GetText() const;
    void SetCaption(const QString& text);
    QString GetCaption() const { return f.Caption; }
    void MeasureCaption();
    void SetTooltipText(const QString& text);
    // The tooltip the visible canvas carries now.
    QString CanvasTooltip() const { return canvasTooltip_; }
    void SetItemIcon(int resourceId, int index);
    void SelectByValue(int colour);

    // The list.
    void ToggleList();
    void LayoutList();
    void PlacePopup();
    int ComputeListHeight(int top);
    rg_VelmarGunDongTiao1* GetScrollBar();
    rg_VelmarGunDongTiao1* ScrollBarRef() const { return scrollBar_.get(); }
    int GetButtonLeft() const;
    int GetRowHeight() const;
    int GetVisibleRows() const;
    // Paints the whole combo (list and body) on a canvas of the combo's client size.
    void PaintInto(QImage& canvas);
    int PollTimerInterval() const { return PollTimer.Interval(); }
    // One tick of the outside-press poll.
    void OnPollTick();
    // The address a right-click opens for an item text (empty: nothing to open).
    static QString ItemAddress(const QString& itemText, int urlMode);

    const char* ClassName() const override { return kClassName; }
    // The fields and the edit box's text of another combo (its scroll bar stays its own).
    void CopyFieldsFrom(const rg_VelmarZuGeKuang1& other);

    // Events raised to the owner, in binding order.
    EventBinding<rg_VelmarZuGeKuang1&> Chosen;
    EventBinding<rg_VelmarZuGeKuang1&> TextChanged;
    EventBinding<rg_VelmarZuGeKuang1&> Opening; // non-zero vetoes
    EventBinding<rg_VelmarZuGeKuang1&> ListClosed;
    EventBinding<rg_VelmarZuGeKuang1&, int, int> KeyDown; // key code, modifiers
    EventBinding<rg_VelmarZuGeKuang1&, int, int> KeyUp;
    EventBinding<rg_VelmarZuGeKuang1&, int> BodyTextColour;       // answer: the colour to use
    EventBinding<rg_VelmarZuGeKuang1&, int, int, int> MouseMoved; // x, y, modifiers
    EventBinding<rg_VelmarZuGeKuang1&, int, int, int> MouseDown;
    EventBinding<rg_VelmarZuGeKuang1&> TextAreaClicked; // exactly 1 vetoes
    EventBinding<rg_VelmarZuGeKuang1&> ChosenInEditMode;
    EventBinding<rg_VelmarZuGeKuang1&, QString&> Selecting; // non-zero keeps the edit text
    EventBinding<rg_VelmarZuGeKuang1&> ColourChosen;
    EventBinding<rg_VelmarZuGeKuang1&> RightClicked;
    EventBinding<rg_VelmarZuGeKuang1&> DoubleClicked;

    int OnCanvasLeftDown(int source, int x, int y, int modifiers) override;
    int OnCanvasLeftUp(int source, int x, int y, int modifiers) override;
    int OnCanvasDoubleClick(int source, int x, int y, int modifiers) override;
    int OnCanvasRightUp(int source, int x, int y, int modifiers) override;
    int OnCanvasMouseMove(int source, int x, int y, int modifiers) override;
    int OnCanvasWheel(int source, int notches, int modifiers, int x, int y) override;
    int OnCanvasGotFocus(int source) override;
    int OnCanvasLostFocus(int source) override;

protected:
    QSize DefaultDesignerSize() const override { return QSize(636, 223); }
    void CreateChildren() override;
    void OnCreated() override;
    void OnResized() override;
    void OnShown() override;
    void OnWindowDestroyed() override;

private:
    friend class ComboPressWatch;
    void ApplyFont();
    void OnHoverLeave();
    void OnScrollPosition(int position);
    void ScrollToRow(int row);
    void BringCurrentIntoView();
    void ScrollToTop();
    // Keeps TopRow within the items, so a list that became shorter opens on its rows.
    void ClampTopRow();
    void DrawItems(QPainter& painter, int canvasWidth, const rg_VelmarXiangMu& item, int rowHeight,
                   bool hovered, bool selected, bool textless, int rightLimit, bool bodyRow,
                   int number, bool placeholder);
    int CanvasWidth() const;
    int ScrollBarWidthShown() const;
    void SetCanvasTooltip(const QString& text);
    QString FullTooltip(const QString& text) const;
    void OpenSelectedAddress();
    void PasteFromClipboard();
    void WatchPresses(bool on);
    // Moves or sizes the combo's own window without its size handler repainting.
    void OwnSetGeometry(const QRect& rect);
    QRect ParentRect() const;

    std::unique_ptr<rg_VelmarGunDongTiao1> scrollBar_;
    std::unique_ptr<ComboPressWatch> pressWatch_;
    QString canvasTooltip_;
    bool inLayout_ = false;
    bool longTipShown_ = false;
    int paintWidth_ = 0; // the canvas width while painting without a window
    bool lifting_ = false;
};
