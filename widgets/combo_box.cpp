/*
 * Implements the owner-drawn combo box: an item list parsed from parameter text, a body row with
 * optional icon and caption, a drop-down list painted into one canvas, and a colour mode whose
 * first row opens the colour chooser. Most changes to items, selection or hover call LayoutList,
 * which places the window (lifting it into the top-level window while open), sizes the edit box
 * and scroll bar, then paints everything through PaintInto and DrawItems. ComboPressWatch and the
 * poll timer close the open list on a press outside the combo. Event handlers can destroy the
 * combo, so every raise is followed by an AliveWatch check before any field is touched.
 */
#include "widgets/combo_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "core/desktop_calls.h"
#include "core/text_values.h"
#include "framework/base/platform_services.h"
#include "framework/base/pump.h"
#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "widgets/colour_chooser.h"
#include "widgets/cursor_pos.h"
#include "widgets/draw_kit.h"
#include "widgets/text_measure.h"
#include "widgets/window_geometry.h"

namespace {
// Item text that DrawItems draws as a horizontal rule and that FindSeparatorIndex looks for.
const QString kSeparatorText = QStringLiteral("[-]");
// A first item line starting with this token is not an item: the rest of that line becomes the
// parameter separator.
const QString kSeparatorToken = QStringLiteral("{参数分隔符}");

using drawkit::Colour;

// An empty font description falls back to the program default, so measuring and drawing never work
// from an empty font.
QString FontOrDefault(const QString& font) {
    return font.isEmpty() ? DefaultFontText() : font;
}

// Width of text in the given font, taken from the shared measurement cache.
int TextWidthIn(const QString& fontText, const QString& text) {
    QString font = FontOrDefault(fontText);
    return TextWidthCached(TextMeasureSource::ForDescription(font), text, font);
}

// The decimal reading of an item parameter: leading sign and digits, 0 when none.
int ParameterNumber(const QString& part, int whenEmpty) {
    // Each parameter slot has its own default when the part is empty (for example -1 for Extra),
    // which differs from the 0 of a non-empty part with no digits.
    if (part.isEmpty()) return whenEmpty;
    return ReadLeadingInt(part, LeadingBlanks::CLibrary);
}

// Case-insensitive, so a scheme written in capitals is also taken as already present.
bool StartsWithWebScheme(const QString& address) {
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}
} // namespace

// Presses anywhere in the program while the list is open: the outside-press poll reads
// them, so a click quicker than one poll tick is not missed.
class ComboPressWatch : public QObject {
public:
    // Installed on the view canvas in OnCreated for Leave events, and on the whole application by
    // WatchPresses for presses.
    explicit ComboPressWatch(rg_VelmarZuGeKuang1* combo) : combo_(combo) {}
    // Set by a left press outside the combo; read and cleared by OnPollTick and WatchPresses.
    bool pressedOutside = false;

protected:
    // Always returns false, so every event still reaches its own target.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A Leave from the canvas also happens when the pointer moves onto a child such as the
        // edit box; the hover watcher only hears of it when the cursor is outside the combo's
        // whole window on screen.
        if (event->type() == QEvent::Leave && watched == combo_->ViewCanvas.Widget()) {
            // Over the edit box or the scroll bar the mouse is still over the combo.
            QWidget* mine = combo_->Window();
            if (!mine ||
                !QRect(mine->mapToGlobal(QPoint(0, 0)), mine->size()).contains(ScreenCursorPos()))
                combo_->HoverWatcher.OnMouseLeave(combo_->ViewCanvas.Widget());
            return false;
        }
        // Only left presses count; right presses are ignored.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Objects that are not widgets give null here and never count as an outside press.
            auto* w = qobject_cast<QWidget*>(watched);
            QWidget* mine = combo_->Window();
            // A press on the combo's window or any of its descendants (edit box, scroll bar) is
            // inside.
            if (w && mine && w != mine && !mine->isAncestorOf(w)) pressedOutside = true;
        }
        return false;
    }

private:
    rg_VelmarZuGeKuang1* combo_;
};

// Chooses where the list goes from the room below the combo's top. Example with body 24, rows 5 x
// 20 and padding 4 (list 104) in a parent 300 high: top 50 leaves 250 below, 128 fits, so 104
// downward; top 250 leaves 50, not more than 274, so it drops upward with min(104, 250) = 104.
ComboListPlacement ComputeComboListPlacement(int itemCount, int rowHeight, int padding,
                                             int bodyHeight, int parentHeight, int top) {
    ComboListPlacement out;
    const int listHeight = itemCount * rowHeight + padding;
    const int below = parentHeight - top;
    // Whole list fits below the body.
    if (bodyHeight + listHeight <= below) {
        out.listHeight = listHeight;
    } else if (below > bodyHeight + top) {
        out.listHeight = below - bodyHeight;
    } else {
        // Otherwise upward, never taller than the space above the combo.
        out.dropUpward = true;
        out.listHeight = std::min(listHeight, top);
    }
    // The middle case can give a negative height when the parent is shorter than top plus body; it
    // is floored at zero.
    if (out.listHeight < 0) out.listHeight = 0;
    return out;
}

// The order of every field here must match LoadFromStream exactly; both lists are written the same
// way and a change to one needs the same change to the other.
void ComboFields::SaveToStream(CObjectStream& s) const {
    s.WriteAll(Reserved1, IconDrawWidth, IconDrawHeight, NoTabStop, Caption, CaptionWidth,
               CaptionHeight, ColourMode, CurrentColour);
    // Lists are written as a 32-bit count followed by the elements.
    s.Write(int32_t(Items.size()));
    for (const rg_VelmarXiangMu& item : Items)
        item.SaveToStream(s);
    Pictures.SaveToStream(s);
    s.WriteAll(BodyHeight, TextHeight, PaintEnabled, Shown);
    ItemFont.SaveToStream(s);
    s.WriteAll(UrlMode, TooltipText, FontText, NumberItems, DefaultIconZero, IconRenderHeight,
               IconRenderWidth, SavedSelection, ParamSeparator, SelectedIndex, LastSelectIndex,
               ListOpen, Padding, BorderColour, BorderHoverColour, BodyColour, MouseOver,
               MouseOverButton, PaintX, PaintY, WasOpen, TopRow);
    s.Write(int32_t(DataTexts.size()));
    for (const QString& text : DataTexts)
        s.Write(text);
    s.WriteAll(ZeroPadNumbers, DropUpward, ListHeight, CaptionColour, SavedTooltip, AskTextColour,
               NumberedCount, NoButton, OwnMove, LastHoverRow, HoverRow, SavedBounds.left,
               SavedBounds.top, SavedBounds.right, SavedBounds.bottom, Mode, GreyAll, OpenScroll,
               MouseHeld, Pressed, OpenWhenEmpty, HasFocus);
}

// Starts from default values, so fields a short read leaves unread keep their defaults rather than
// stale ones.
void ComboFields::LoadFromStream(CObjectStream& s) {
    *this = ComboFields();
    s.ReadAll(Reserved1, IconDrawWidth, IconDrawHeight, NoTabStop, Caption, CaptionWidth,
              CaptionHeight, ColourMode, CurrentColour);
    // Counts come from outside: read element by element and stop at the first short read.
    int32_t n = 0;
    s.Read(n);
    // A count larger than the data only reads until the stream status turns non-zero; the partly
    // read element is still appended.
    for (int32_t i = 0; i < n && s.Status() == 0; ++i) {
        rg_VelmarXiangMu item;
        item.LoadFromStream(s);
        Items.append(item);
    }
    Pictures.LoadFromStream(s);
    s.ReadAll(BodyHeight, TextHeight, PaintEnabled, Shown);
    ItemFont.LoadFromStream(s);
    s.ReadAll(UrlMode, TooltipText, FontText, NumberItems, DefaultIconZero, IconRenderHeight,
              IconRenderWidth, SavedSelection, ParamSeparator, SelectedIndex, LastSelectIndex,
              ListOpen, Padding, BorderColour, BorderHoverColour, BodyColour, MouseOver,
              MouseOverButton, PaintX, PaintY, WasOpen, TopRow);
    // The same variable holds the second count; its value comes only from this read.
    s.Read(n);
    for (int32_t i = 0; i < n && s.Status() == 0; ++i) {
        QString text;
        s.Read(text);
        DataTexts.append(text);
    }
    s.ReadAll(ZeroPadNumbers, DropUpward, ListHeight, CaptionColour, SavedTooltip, AskTextColour,
              NumberedCount, NoButton, OwnMove, LastHoverRow, HoverRow, SavedBounds.left,
              SavedBounds.top, SavedBounds.right, SavedBounds.bottom, Mode, GreyAll, OpenScroll,
              MouseHeld, Pressed, OpenWhenEmpty, HasFocus);
}

// Numbers the non-separator rows from 1 and gives separators 0: items A, separator, B give 1, 0,
// 2.
QList<int> ComboRowNumbers(const QList<rg_VelmarXiangMu>& items) {
    QList<int> numbers;
    int counted = 0;
    for (const rg_VelmarXiangMu& item : items)
        numbers.append(item.IsSeparator() ? 0 : ++counted);
    return numbers;
}

// Separators (0) get no prefix. With zeroPad the number is padded to the digit count of count: 3
// of 12 gives "03.", without padding "3.".
QString ComboRowNumberText(int number, int count, bool zeroPad) {
    if (number <= 0) return {};
    const int digits = zeroPad ? int(QString::number(count).size()) : 0;
    return QStringLiteral("%1.").arg(number, digits, 10, QLatin1Char('0'));
}

// The hover watcher's move-out callback is tied to this object's receiver reference, like every
// other binding made here.
rg_VelmarZuGeKuang1::rg_VelmarZuGeKuang1() : pressWatch_(std::make_unique<ComboPressWatch>(this)) {
    HoverWatcher.MoveOut.Bind(
        [this](QWidget*, QWidget*, int) {
            OnHoverLeave();
            return 0;
        },
        receiver_.ReceiverRef());
}

// The receiver is marked first, then the application-wide filter is removed and the poll timer is
// set to 0, as on every other path that ends the outside-press watch, so neither reaches an object
// being torn down.
rg_VelmarZuGeKuang1::~rg_VelmarZuGeKuang1() {
    receiver_.MarkDestroying();
    WatchPresses(false);
    PollTimer.SetInterval(0);
    scrollBar_.reset();
    // The window and the edit box go while this object is still whole.
    DestroyWindow();
}

// Self-assignment is skipped; the edit box text lives in the child control, not in f, so it is
// copied separately.
void rg_VelmarZuGeKuang1::CopyFieldsFrom(const rg_VelmarZuGeKuang1& other) {
    if (this == &other) return;
    f = other.f;
    EditBox.SetText(other.EditBox.Text());
    LayoutList();
}

// ---- items ----------------------------------------------------------------------------

void rg_VelmarZuGeKuang1::SetItemsText(const QString& text) {
    // Parsing only changes fields; the layout afterwards repaints with the new items.
    ParseItemParameters(text);
    LayoutList();
}

void rg_VelmarZuGeKuang1::ParseItemParameters(const QString& input) {
    // The selection to restore after parsing, since the parse clears every item.
    f.SavedSelection = f.LastSelectIndex;
    QString text = input;
    const QString crlf = QStringLiteral("\r\n");
    // Only text with no CRLF and at least one LF takes the pairing path; within it a lone CR also
    // ends a piece.
    if (!text.contains(crlf) && text.contains(QLatin1Char('\n'))) {
        // Lines of LF alone come in pairs: a caption line and its parameter line.
        QStringList pieces;
        QString piece;
        for (QChar ch : text) {
            if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
                pieces.append(piece);
                piece.clear();
            } else {
                piece += ch;
            }
        }
        pieces.append(piece);
        QStringList lines;
        qsizetype i = 0;
        // Example with separator "|": "Red\n255\nBlue\n1\n" gives pieces Red, 255, Blue, 1 and an
        // empty one, so items "Red|255" and "Blue|1"; the empty last piece is dropped.
        for (; i + 1 < pieces.size(); i += 2)
            lines.append(pieces[i] + f.ParamSeparator + pieces[i + 1]);
        // An unpaired last line is kept as an item of its own (a final line break is not a
        // line).
        if (i < pieces.size() && !pieces[i].isEmpty()) lines.append(pieces[i]);
        text = lines.join(crlf);
    }
    const QStringList lines = text.split(crlf);
    f.Items.clear();
    f.DataTexts.clear();
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        // Only the very first line can set the separator, and it affects the split of every later
        // line.
        if (n == 0 && line.startsWith(kSeparatorToken)) {
            f.ParamSeparator = QString(line).remove(kSeparatorToken);
            continue;
        }
        // With no separator the whole line is the item text and every parameter takes its default.
        QStringList parts =
            f.ParamSeparator.isEmpty() ? QStringList{line} : line.split(f.ParamSeparator);
        // Padding to five parts lets missing parameters read as empty and take their defaults.
        while (parts.size() < 5)
            parts.append(QString());
        rg_VelmarXiangMu item;
        // "{124}" is how item text carries a literal vertical bar, which could otherwise not
        // survive a "|" separator.
        item.Text = QString(parts[0]).replace(QLatin1String("{124}"), QLatin1String("|"));
        item.Value = ParameterNumber(parts[1], 0);
        item.IconIndex = ParameterNumber(parts[2], f.DefaultIconZero ? 0 : -1);
        item.Extra = ParameterNumber(parts[3], -1);
        item.Style = ParameterNumber(parts[4], 0);
        f.Items.append(item);
    }
    // The top row may now be past the end of a shorter list.
    ClampTopRow();
    int s = f.SelectedIndex;
    // The current selection, normalised to -1 when out of range of the new items.
    if (s < 0 || s >= f.Items.size()) s = -1;
    // SelectIndex keeps LastSelectIndex but only selects when the index is in range of the new
    // list; otherwise it clears the selection and the edit text.
    if (s != f.SavedSelection && (!HasWindow() || f.Mode != 1)) SelectIndex(f.SavedSelection);
}

// The new item is prepended, so it becomes index 0.
void rg_VelmarZuGeKuang1::AddItem(const QString& text, int iconIndex, const QString& dataText) {
    rg_VelmarXiangMu item;
    item.Text = text;
    item.IconIndex = iconIndex;
    item.Extra = -1;
    item.Style = 0;
    // Equal data texts share one entry; the item's Value is the entry's index in DataTexts.
    // Without a data text Value keeps the item's default.
    if (!dataText.isEmpty()) {
        int at = int(f.DataTexts.indexOf(dataText));
        if (at < 0) {
            f.DataTexts.append(dataText);
            at = int(f.DataTexts.size()) - 1;
        }
        item.Value = at;
    }
    // The count before insertion decides which selections were valid and so must shift: selected 2
    // of 5 becomes 3.
    const int count = ItemCount();
    f.Items.prepend(item);
    // The selection stays on its item, which has moved down by one.
    if (f.SelectedIndex >= 0 && f.SelectedIndex < count) ++f.SelectedIndex;
    if (f.LastSelectIndex >= 0 && f.LastSelectIndex < count) ++f.LastSelectIndex;
    LayoutList();
}

void rg_VelmarZuGeKuang1::RemoveItem(int index) {
    // Out-of-range indexes change nothing.
    if (index < 0 || index >= ItemCount()) return;
    const int count = ItemCount();
    f.Items.removeAt(index);
    // The selection stays on its item; a removed selected item leaves none selected.
    const auto follow = [&](int32_t& selection) {
        if (selection < 0 || selection >= count) return;
        if (selection == index)
            selection = -1;
        else if (selection > index)
            --selection;
    };
    follow(f.SelectedIndex);
    follow(f.LastSelectIndex);
    // A hover row past the new end would point at no item.
    if (f.HoverRow >= ItemCount()) f.HoverRow = -1;
    ClampTopRow();
    LayoutList();
}

void rg_VelmarZuGeKuang1::SelectIndex(int index) {
    // LastSelectIndex records even an out-of-range request, which ParseItemParameters later
    // restores from.
    f.LastSelectIndex = index;
    if (index < 0 || index >= ItemCount()) {
        f.SelectedIndex = -1;
        EditBox.SetText(QString());
    } else {
        f.SelectedIndex = index;
        QString text = f.Items[index].Text;
        const CAliveWatch alive = AliveWatch();
        // A Selecting handler returning non-zero keeps the edit box text unchanged.
        const int keep = Selecting.Raise(*this, text);
        // The handler may have destroyed the combo: nothing more may be touched.
        if (alive.Gone()) return;
        if (keep == 0) EditBox.SetText(text);
    }
    LayoutList();
}

int rg_VelmarZuGeKuang1::GetSelectedIndex() const {
    // Out-of-range stored selections read as -1, so callers can index Items after checking >= 0.
    return f.SelectedIndex >= 0 && f.SelectedIndex < ItemCount() ? f.SelectedIndex : -1;
}

QString rg_VelmarZuGeKuang1::GetItemText(int index) const {
    return index >= 0 && index < ItemCount() ? f.Items[index].Text : QString();
}

int rg_VelmarZuGeKuang1::GetItemValue(int index) const {
    return index >= 0 && index < ItemCount() ? f.Items[index].Value : 0;
}

int rg_VelmarZuGeKuang1::FindSeparatorIndex() const {
    for (int i = 0; i < ItemCount(); ++i)
        if (f.Items[i].Text == kSeparatorText) return i;
    return -1;
}

QString rg_VelmarZuGeKuang1::GetText() const {
    // In mode 2 the edit box is hidden by LayoutList, so the text is the selected item's.
    if (f.Mode == 2) return GetItemText(GetSelectedIndex());
    return EditBox.Text();
}

// Layout needs a window; without one the width is still measured for later.
void rg_VelmarZuGeKuang1::SetCaption(const QString& text) {
    f.Caption = text;
    MeasureCaption();
    if (HasWindow()) LayoutList();
}

void rg_VelmarZuGeKuang1::MeasureCaption() {
    // An empty caption takes no width, which removes the caption column from the x0 sums in
    // LayoutList and PaintInto.
    if (f.Caption.isEmpty()) {
        f.CaptionWidth = 0;
        return;
    }
    QString font = FontOrDefault(f.FontText);
    const TextMeasureSource source = TextMeasureSource::ForDescription(font);
    // A single-line caption has height 0; DrawItems then centres it by TextHeight.
    if (!EditBox.IsMultiLine()) {
        f.CaptionWidth = TextWidthCached(source, f.Caption, font);
        f.CaptionHeight = 0;
        return;
    }
    QStringList lines;
    QList<int> widths, heights;
    int total = 0;
    // For a multi-line edit box the caption is measured as a block; its total height centres the
    // lines in DrawItems.
    f.CaptionWidth = MeasureTextBlock(source, font, lines, widths, heights, total, 2, f.Caption);
    f.CaptionHeight = total;
}

// Appends fixed hints for address mode and colour mode; the joining punctuation differs when the
// user's tooltip text is empty.
QString rg_VelmarZuGeKuang1::FullTooltip(const QString& text) const {
    QString tip = text;
    if (f.UrlMode != 0) {
        const QString hint = QStringLiteral("右击可以打开网址");
        tip += text.isEmpty() ? hint : QStringLiteral("（") + hint + QStringLiteral("）");
    }
    if (f.ColourMode > 0) {
        const QString hint = QStringLiteral("如果需要定位上次颜色，按住Ctrl键再弹出列表");
        tip += text.isEmpty() ? hint : QStringLiteral("。") + hint;
    }
    return tip;
}

void rg_VelmarZuGeKuang1::SetTooltipText(const QString& text) {
    f.TooltipText = text;
    SetCanvasTooltip(FullTooltip(text));
}

void rg_VelmarZuGeKuang1::SetCanvasTooltip(const QString& text) {
    // The widget is only updated when the text really changes, since PaintInto and DrawItems call
    // this on repaints.
    canvasTooltip_ = text;
    if (ViewCanvas.Tooltip() != text) ViewCanvas.SetTooltip(text);
}

void rg_VelmarZuGeKuang1::SetItemIcon(int resourceId, int index) {
    QByteArray source;
    // Without a window the image keeps its own size; with one it is rendered at the explicit icon
    // size, or else square at the text height.
    if (!HasWindow())
        f.Pictures.SetImage(index, resourceId, source, -1, -1, false, false);
    else if (f.IconRenderWidth != 0 && f.IconRenderHeight != 0)
        f.Pictures.SetImage(index, resourceId, source, f.IconRenderWidth, f.IconRenderHeight, false,
                            false);
    else
        f.Pictures.SetImage(index, resourceId, source, f.TextHeight, f.TextHeight, true, false);
    LayoutList();
}

// The colour is stored even outside colour mode, where nothing else changes.
void rg_VelmarZuGeKuang1::SelectByValue(int colour) {
    f.CurrentColour = colour;
    if (f.ColourMode <= 0) return;
    // Row 0 is the row that opens the chooser, so a colour matching no later row selects it; rows
    // are searched from 1 and the first match wins.
    f.SelectedIndex = 0;
    for (int i = 1; i < ItemCount(); ++i) {
        if (f.Items[i].Value == colour) {
            f.SelectedIndex = i;
            break;
        }
    }
    LayoutList();
}

// Blank-separated pieces: one piece is the address, two mean a name followed by the address, any
// other count gives no address.
QString rg_VelmarZuGeKuang1::ItemAddress(const QString& itemText, int urlMode) {
    QStringList pieces;
    for (const QString& piece : itemText.split(QLatin1Char(' '))) {
        QString t = piece;
        TrimAllBlanks(t);
        if (!t.isEmpty()) pieces.append(t);
    }
    QString address;
    if (pieces.size() == 2)
        address = pieces[1];
    else if (pieces.size() == 1)
        address = pieces[0];
    else
        return {};
    // Only a web address is ever opened: anything without an http or https scheme becomes
    // one, so an item text can never name a local file or program.
    if (!StartsWithWebScheme(address)) {
        if (urlMode == 2 && !address.contains(QLatin1String("www."), Qt::CaseInsensitive))
            address.prepend(QLatin1String("www."));
        address.prepend(QLatin1String("http://"));
    }
    return address;
}

void rg_VelmarZuGeKuang1::OpenSelectedAddress() {
    const QString address = ItemAddress(GetItemText(GetSelectedIndex()), f.UrlMode);
    // An empty address (no item selected or a text of the wrong shape) opens nothing.
    if (!address.isEmpty()) OpenUrl(address);
}

void rg_VelmarZuGeKuang1::PasteFromClipboard() {
    // The clipboard text is matched exactly against item texts; the first equal item wins.
    const QString clip = Platform().ClipboardText();
    int found = -1;
    for (int i = 0; i < ItemCount(); ++i) {
        if (f.Items[i].Text == clip) {
            found = i;
            break;
        }
    }
    const CAliveWatch alive = AliveWatch();
    if (found >= 0) {
        SelectIndex(found);
        if (alive.Gone()) return;
    } else {
        // No match clears both selections and the edit text before the clipboard text goes in.
        f.LastSelectIndex = -1;
        f.SelectedIndex = -1;
        EditBox.SetText(QString());
        LayoutList();
    }
    // In both cases the edit box ends holding the clipboard text, overwriting whatever a Selecting
    // handler set.
    EditBox.SetText(clip);
}

// ---- creation and window events ----------------------------------------------------------

void rg_VelmarZuGeKuang1::CreateChildren() {
    // The edit box stays hidden until LayoutList moves and shows it; these sizes are design
    // coordinates that the first layout replaces.
    EditBox.SetVisible(false);
    EditBox.SetFontText(DefaultFontText());
    EditBox.SetTooltip(QStringLiteral("右击弹出手柄或图标可以粘贴到内容"));
    EditBox.CreateInContainer(*this, 90, 173, 102, 26, 101);
    // The body rectangle is painted on the canvas, so the line edit's own frame is removed.
    if (auto* line = qobject_cast<QLineEdit*>(EditBox.Widget())) line->setFrame(false);
    const CEventReceiverRef me = receiver_.ReceiverRef();
    EditBox.LeftDown.Bind(
        [this](CWinControl*, int, int, int) {
            // MouseHeld marks a press that began inside the combo, so OnPollTick does not take it
            // as an outside press.
            f.MouseHeld = 1;
            return 0;
        },
        me);
    EditBox.LeftUp.Bind(
        [this](CWinControl*, int, int, int) {
            f.MouseHeld = 0;
            return 0;
        },
        me);
    EditBox.TextChanged.Bind(
        [this](CWinControl*) {
            // Text changes are forwarded only in mode 1 outside colour mode.
            if (f.Mode == 1 && f.ColourMode == 0) TextChanged.Raise(*this);
            return 0;
        },
        me);
    EditBox.KeyDown.Bind(
        [this](CWinControl*, int key, int mods) { return KeyDown.Raise(*this, key, mods), 0; }, me);
    EditBox.KeyUp.Bind(
        [this](CWinControl*, int key, int mods) { return KeyUp.Raise(*this, key, mods), 0; }, me);
    DrawCanvas.SetFontText(DefaultFontText());
    CreateDrawCanvas(102);
    ViewCanvas.SetFontText(DefaultFontText());
    // The view canvas gets id 103; every canvas handler below ignores any other source id.
    CreateViewCanvas(103);
    PollTimer.CreateInContainer(*this, 384, 77, 21, 21, 104);
    // The poll timer only runs while the list is open and the pointer has left it; see
    // OnHoverLeave.
    PollTimer.Tick.Bind(
        [this](CWinControl*) {
            OnPollTick();
            return 0;
        },
        me);
}

void rg_VelmarZuGeKuang1::OnCreated() {
    if (QWidget* view = ViewCanvas.Widget()) {
        // NoTabStop keeps click focus but leaves the canvas out of tab order.
        view->setFocusPolicy(f.NoTabStop ? Qt::ClickFocus : Qt::StrongFocus);
        // The filter on the canvas supplies the Leave events ComboPressWatch checks against the
        // whole combo.
        view->installEventFilter(pressWatch_.get());
    }
    ParentWindow = Window()->parentWidget();
    QWidget* top = ParentWindow;
    // HostWindow is the top-level ancestor, or null when the parent is itself top-level;
    // PlacePopup only lifts the window when there is a distinct host.
    while (top && top->parentWidget())
        top = top->parentWidget();
    HostWindow = top == ParentWindow ? nullptr : top;
    // Colour mode starts with an empty tooltip so only the colour-mode hint shows.
    if (f.ColourMode > 0)
        SetTooltipText(QString());
    else
        SetCanvasTooltip(FullTooltip(f.TooltipText));
    ApplyFont();
}

void rg_VelmarZuGeKuang1::ApplyFont() {
    // An empty font text leaves the controls on the default font they were created with.
    if (!f.FontText.isEmpty()) {
        DrawCanvas.SetFontText(f.FontText);
        EditBox.SetFontText(f.FontText);
        f.ItemFont.ParseText(f.FontText);
    }
    QString font = FontOrDefault(f.FontText);
    // TextHeight feeds the row height, icon rendering and text centring.
    f.TextHeight =
        TextHeightCached(TextMeasureSource::ForDescription(font), HeightProbeText(), font);
    MeasureCaption();
    // Icons are only re-rendered at the new size once a window exists.
    if (!HasWindow()) return;
    if (f.IconRenderWidth != 0 && f.IconRenderHeight != 0)
        f.Pictures.RenderAll(f.IconRenderWidth, f.IconRenderHeight, false);
    else
        f.Pictures.RenderAll(f.TextHeight, f.TextHeight, true);
}

void rg_VelmarZuGeKuang1::OnResized() {
    // While closed the draw buffer is exactly the body, so its height becomes the body height.
    if (!f.ListOpen && !DrawBuffer().isNull()) f.BodyHeight = DrawBuffer().height();
    // Size changes made by OwnSetGeometry do not relayout, which would recurse into LayoutList.
    if (f.OwnMove) return;
    LayoutList();
}

void rg_VelmarZuGeKuang1::OnShown() {
    // Only the first show lays out; LayoutList does nothing before Shown is set.
    if (f.Shown) return;
    f.Shown = 1;
    LayoutList();
}

void rg_VelmarZuGeKuang1::OnWindowDestroyed() {
    WatchPresses(false);
    PollTimer.SetInterval(0);
    // The list closes with its window: a later window (the owner's form shown again) starts
    // with a closed body, and the pointer and the focus stayed with the old window.
    f.ListOpen = 0;
    f.WasOpen = 0;
    f.MouseOver = 0;
    f.MouseOverButton = 0;
    f.HoverRow = -1;
    f.LastHoverRow = -1;
    f.MouseHeld = 0;
    f.Pressed = 0;
    f.HasFocus = 0;
    // The scroll bar's window was a child of this one: the next window makes its own.
    scrollBar_.reset();
    DrawnControlShell::OnWindowDestroyed();
}

// ---- the list --------------------------------------------------------------------------

int rg_VelmarZuGeKuang1::CanvasWidth() const {
    // Without a window the width of the last painted canvas stands in, recorded by PaintInto.
    return HasWindow() ? ClientWidth() : paintWidth_;
}

int rg_VelmarZuGeKuang1::GetButtonLeft() const {
    const int w = CanvasWidth();
    const int b = f.BodyHeight;
    // Example with width 200 and body 24: the button starts at 200 - 3 - 6 = 191; with NoButton at
    // 200 + 3 - 1 = 202, past the canvas, which widens the edit box to the right edge.
    if (f.NoButton) return w + b / 8 - 1;
    return w - b / 8 - b / 4;
}

int rg_VelmarZuGeKuang1::GetRowHeight() const {
    // A row is as tall as the taller of the icons and the text, plus the scaled padding.
    return std::max(f.Pictures.MaxHeight, f.TextHeight) + ScaleByDpi(f.Padding);
}

int rg_VelmarZuGeKuang1::GetVisibleRows() const {
    const int rowH = GetRowHeight();
    if (rowH <= 0) return 0; // a zero row height shows no rows rather than dividing
    // Half the padding is kept at the list's top: list 104, padding 4 and rows 24 give (104 - 2) /
    // 24 = 4 rows.
    return std::max(0, (f.ListHeight - ScaleByDpi(f.Padding) / 2) / rowH);
}

QRect rg_VelmarZuGeKuang1::ParentRect() const {
    QWidget* w = Window();
    // An empty rectangle (height 0) when there is no parent.
    return w && w->parentWidget() ? w->parentWidget()->rect() : QRect();
}

int rg_VelmarZuGeKuang1::ComputeListHeight(int top) {
    // The minimum int is the call's marker for "use the window's current top".
    if (top == int(0x80000000u)) top = HasWindow() ? Window()->y() : 0;
    const ComboListPlacement placement =
        ComputeComboListPlacement(ItemCount(), GetRowHeight(), ScaleByDpi(f.Padding), f.BodyHeight,
                                  ParentRect().height(), top);
    // The placement's direction and height are both stored; PaintInto and the mouse hit test read
    // them.
    f.DropUpward = placement.dropUpward ? 1 : 0;
    f.ListHeight = placement.listHeight;
    return f.ListHeight;
}

void rg_VelmarZuGeKuang1::OwnSetGeometry(const QRect& rect) {
    QWidget* w = Window();
    // Nothing is done when the geometry is already the requested one.
    if (!w || w->geometry() == rect) return;
    // The previous OwnMove is restored afterwards, so nested calls keep the outer call's value.
    const int32_t before = f.OwnMove;
    f.OwnMove = 1;
    w->setGeometry(rect);
    // A hidden window hears of its new size only when shown: the canvases follow now.
    if (DrawBuffer().size() != rect.size()) {
        LayoutChildren(rect.width(), rect.height());
        DrawCanvas.FitBufferToWindow();
    }
    f.OwnMove = before;
}

void rg_VelmarZuGeKuang1::PlacePopup() {
    QWidget* w = Window();
    if (!w) return;
    const int b = f.BodyHeight;
    // Opening and closing are detected against WasOpen, so repeated layouts while open do not move
    // the window again.
    const bool opened = f.ListOpen && !f.WasOpen;
    const bool closed = !f.ListOpen && f.WasOpen;
    f.WasOpen = f.ListOpen;
    if (!HostWindow || !ParentWindow) {
        const QRect g = w->geometry();
        if (opened) {
            ComputeListHeight(g.top());
            // Without a host the window grows upward by the list height, keeping the body where it
            // was; closing moves it back down.
            if (f.DropUpward)
                OwnSetGeometry(
                    QRect(g.left(), g.top() - f.ListHeight, g.width(), b + f.ListHeight));
        } else if (closed && f.DropUpward) {
            OwnSetGeometry(QRect(g.left(), g.top() + f.ListHeight, g.width(), b));
        }
        if (f.ListOpen) w->raise();
        return;
    }
    if (opened) {
        // Lifted into the top-level window at the same place on the screen, so the list
        // can reach beyond the nested parent.
        const QRect g = w->geometry();
        // The bounds in the parent are kept so closing can put the window back exactly.
        f.SavedBounds = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        const bool hadFocus = f.HasFocus;
        // lifting_ makes OnCanvasLostFocus ignore the focus loss that reparenting causes, which
        // would otherwise close the list.
        lifting_ = true;
        w->setParent(HostWindow);
        // The offset between parent and host on screen converts the saved parent coordinates to
        // host coordinates.
        const QPoint d =
            ParentWindow->mapToGlobal(QPoint(0, 0)) - HostWindow->mapToGlobal(QPoint(0, 0));
        // The list height is worked out against the host window, where the combo now is.
        ComputeListHeight(f.SavedBounds.top + d.y());
        OwnSetGeometry(QRect(f.SavedBounds.left + d.x(),
                             f.SavedBounds.top + d.y() - (f.DropUpward ? f.ListHeight : 0),
                             g.width(), b + f.ListHeight));
        w->show();
        w->raise();
        if (hadFocus) ViewCanvas.SetFocus();
        lifting_ = false;
    } else if (closed) {
        const bool hadFocus = f.HasFocus;
        lifting_ = true;
        // Back in the original parent at the saved position with only the body height.
        w->setParent(ParentWindow);
        OwnSetGeometry(QRect(f.SavedBounds.left, f.SavedBounds.top, w->width(), b));
        w->show();
        if (hadFocus) ViewCanvas.SetFocus();
        lifting_ = false;
        // ListClosed is raised only on this lifted path.
        ListClosed.Raise(*this);
    } else if (f.ListOpen) {
        w->raise();
    }
}

rg_VelmarGunDongTiao1* rg_VelmarZuGeKuang1::GetScrollBar() {
    if (scrollBar_) return scrollBar_.get();
    // The bar is a child of the combo's window, so it cannot be made before there is one.
    if (!HasWindow()) return nullptr;
    auto bar = std::make_unique<rg_VelmarGunDongTiao1>();
    bar->f.Vertical = 1;
    bar->SetVisible(false);
    const CEventReceiverRef me = receiver_.ReceiverRef();
    bar->PositionChanged.Bind(
        [this](rg_VelmarGunDongTiao1&, int position) {
            OnScrollPosition(position);
            return 0;
        },
        me);
    bar->BarPressed.Bind(
        [this](rg_VelmarGunDongTiao1&, int, int, int) {
            // Presses on the bar set MouseHeld so the poll does not take them as outside presses.
            f.MouseHeld = 1;
            return 0;
        },
        me);
    bar->BarReleased.Bind(
        [this](rg_VelmarGunDongTiao1&, int, int, int) {
            f.MouseHeld = 0;
            return 0;
        },
        me);
    scrollBar_ = std::move(bar);
    // The further child after the four of the designer.
    scrollBar_->CreateInContainer(Window(), ScaleByDpi(326), ScaleByDpi(32), ScaleByDpi(19),
                                  ScaleByDpi(166), 105);
    scrollBar_->UpdateTrackMetrics();
    scrollBar_->Redraw(0, 0, 0);
    if (scrollBar_->Window()) scrollBar_->Window()->raise();
    return scrollBar_.get();
}

int rg_VelmarZuGeKuang1::ScrollBarWidthShown() const {
    // 0 when the bar does not exist or is hidden; rows and swatches then use the full width.
    if (!scrollBar_ || !scrollBar_->Window() || scrollBar_->Window()->isHidden()) return 0;
    return scrollBar_->Window()->width();
}

void rg_VelmarZuGeKuang1::OnScrollPosition(int position) {
    // Bar positions start at 1; TopRow starts at 0.
    f.TopRow = position - 1;
    if (ScrollBarWidthShown() > 0) LayoutList();
}

void rg_VelmarZuGeKuang1::ScrollToRow(int row) {
    rg_VelmarGunDongTiao1* bar = GetScrollBar();
    if (!bar) {
        // Without a bar only the lower bound is applied.
        f.TopRow = std::max(0, row);
        return;
    }
    bar->SetPosition(row + 1);
    // The bar may clamp the position, so the top row is read back from it.
    f.TopRow = bar->f.Position - 1;
}

void rg_VelmarZuGeKuang1::ClampTopRow() {
    // At most as far down as shows the last row in the last row of the list (while the
    // list height is not known yet, as far as the last row itself).
    const int rows = std::max(1, GetVisibleRows());
    // Example: 10 items with 4 visible rows allow top rows 0 to 6.
    const int top = std::clamp(f.TopRow, 0, std::max(0, ItemCount() - rows));
    if (top == f.TopRow) return;
    f.TopRow = top;
    if (!scrollBar_) return;
    // The bar follows without a redraw of its own (which would pump the event loop in the
    // middle of an item change); the next layout draws it when it shows.
    std::lock_guard lock(scrollBar_->PositionLock);
    scrollBar_->f.Position = top + 1;
    scrollBar_->f.LastRaisedPosition = top + 1;
}

void rg_VelmarZuGeKuang1::ScrollToTop() {
    if (scrollBar_)
        ScrollToRow(0);
    else
        f.TopRow = 0;
}

void rg_VelmarZuGeKuang1::BringCurrentIntoView() {
    const CAliveWatch alive = AliveWatch();
    // Outside mode 2 the edit text selects the first item with equal text, so a typed value shows
    // in the list.
    if (f.Mode != 2 && ItemCount() > 0) {
        const QString text = GetText();
        for (int i = 0; i < ItemCount(); ++i) {
            if (f.Items[i].Text == text) {
                if (i != f.SelectedIndex) SelectIndex(i);
                if (alive.Gone()) return;
                break;
            }
        }
    }
    const int s = GetSelectedIndex();
    if (s < 0) return;
    // PlacePopup computes the list height for an opening list, which GetVisibleRows needs.
    PlacePopup();
    const int rows = GetVisibleRows();
    // Example with top row 0, 4 rows and selection 6: the list scrolls to row 3, making 6 the last
    // visible.
    if (s < f.TopRow)
        ScrollToRow(s);
    else if (s > f.TopRow + rows - 1)
        ScrollToRow(s - rows + 1);
}

void rg_VelmarZuGeKuang1::LayoutList() {
    // Before the first show, while painting is disabled, or without a window there is nothing to
    // place or paint.
    if (!f.Shown || !f.PaintEnabled || !HasWindow()) return;
    if (inLayout_) return; // the outer layout paints the state as it stands
    inLayout_ = true;
    const CAliveWatch alive = AliveWatch();
    PlacePopup();
    // PlacePopup can raise ListClosed, whose handler may destroy the combo.
    if (alive.Gone()) return;
    if (!HasWindow()) {
        inLayout_ = false;
        return;
    }
    const int b = f.BodyHeight;
    const int w = ClientWidth();
    const int pad = ScaleByDpi(f.Padding);
    // When dropping upward the body sits below the list.
    const int bodyY = f.ListOpen && f.DropUpward ? f.ListHeight : 0;
    // x0 is where the text area starts after the icon and caption columns: icon width 16, padding
    // 4 and caption 40 give 24 + 44 = 68.
    const int x0 =
        (f.Pictures.MaxWidth > 0 ? f.Pictures.MaxWidth + 2 * pad : 0) +
        (f.CaptionWidth > 0 ? f.CaptionWidth + pad * (f.Pictures.MaxWidth > 0 ? 1 : 2) : 0);
    if (f.Mode == 2) {
        EditBox.Hide();
    } else {
        EditBox.Move(x0 + 1, bodyY + 1, GetButtonLeft() - b / 8 - x0 - 1, b - 2);
        EditBox.Show();
    }
    if (!f.ListOpen) {
        // While closed the window is cut back to the body height unless it already matches.
        if (b != 0 && b != DrawBuffer().height())
            OwnSetGeometry(QRect(Window()->pos(), QSize(w, b)));
        if (scrollBar_) scrollBar_->Hide();
    } else {
        OwnSetGeometry(QRect(Window()->pos(), QSize(w, b + f.ListHeight)));
        ClampTopRow(); // the items may have changed behind the combo's back
        const int rows = GetVisibleRows();
        if (ItemCount() > rows) {
            rg_VelmarGunDongTiao1* bar = GetScrollBar();
            if (bar) {
                bar->SetExtent(ItemCount());
                // With 10 items and 4 rows the maximum is 7, so positions 1 to 7 give top rows 0
                // to 6.
                bar->SetMaximum(ItemCount() - rows + 1);
                const int barW = bar->Window() ? bar->Window()->width() : 0;
                // The bar fills the list's height at its right edge, below the body or above it
                // when dropping upward.
                bar->Move(w - barW - 1, f.DropUpward ? 0 : b, barW, ClientHeight() - b);
                bar->Show();
                if (bar->Window()) bar->Window()->raise();
            }
        } else if (scrollBar_) {
            scrollBar_->Hide();
        }
    }
    if (alive.Gone()) return;
    // The canvases are fitted when the window size has changed since the buffer was made.
    if (DrawBuffer().size() != Window()->size()) {
        LayoutChildren(Window()->width(), Window()->height());
        DrawCanvas.FitBufferToWindow();
    }
    if (!DrawBuffer().isNull()) {
        PaintInto(DrawBuffer());
        if (alive.Gone()) return;
        PresentDrawBuffer();
    }
    inLayout_ = false;
}

void rg_VelmarZuGeKuang1::PaintInto(QImage& canvas) {
    if (canvas.isNull()) return;
    // Recorded so CanvasWidth works without a window.
    paintWidth_ = canvas.width();
    const int W = canvas.width();
    const int canvasH = canvas.height();
    const int b = f.BodyHeight;
    const int pad = ScaleByDpi(f.Padding);
    const int rowH = GetRowHeight();
    const bool open = f.ListOpen != 0;
    const int bodyY = open && f.DropUpward ? f.ListHeight : 0;
    // The long-text tooltip from a hovered row is undone once no row is hovered.
    if (longTipShown_ && f.HoverRow == -1) {
        longTipShown_ = false;
        f.SavedTooltip.clear();
        SetCanvasTooltip(FullTooltip(f.TooltipText));
    }
    QPainter p(&canvas);
    p.fillRect(canvas.rect(), Colour(kColourButtonFace));
    if (open) {
        // The list frame is drawn above or below the body; PaintY is where the first row's top
        // goes.
        if (f.DropUpward) {
            drawkit::Rectangle(p, 0, 0, W, canvasH - b, Colour(0xC0C0C0), Colour(0xFFFFFF));
            f.PaintY = pad;
        } else {
            drawkit::Rectangle(p, 0, b, W, canvasH, Colour(0xC0C0C0), Colour(0xFFFFFF));
            f.PaintY = pad + b;
        }
        const QList<int> numbers = ComboRowNumbers(f.Items);
        // NumberedCount is the number of non-separator rows, used for zero padding.
        if (f.NumberItems)
            f.NumberedCount =
                int(std::count_if(numbers.begin(), numbers.end(), [](int n) { return n > 0; }));
        const int rows = GetVisibleRows();
        // One row more than fits is drawn, so a partly visible last row still shows.
        for (int i = f.TopRow; i < f.TopRow + rows + 1; ++i) {
            if (i < 0 || i >= ItemCount()) continue;
            f.PaintX = pad;
            DrawItems(p, W, f.Items[i], rowH, i == f.HoverRow, i == f.SelectedIndex, false, 0,
                      false, numbers[i], false);
            f.PaintY += rowH;
        }
    }
    // The body is drawn after the list, with PaintY moved to its top.
    f.PaintY = bodyY;
    const int32_t border = f.MouseOver ? f.BorderHoverColour : f.BorderColour;
    drawkit::Rectangle(p, 0, bodyY, W, bodyY + b, Colour(border), Colour(f.BodyColour));
    if (f.Mode != 2) {
        const int x0 =
            (f.Pictures.MaxWidth > 0 ? f.Pictures.MaxWidth + 2 * pad : 0) +
            (f.CaptionWidth > 0 ? f.CaptionWidth + pad * (f.Pictures.MaxWidth > 0 ? 1 : 2) : 0);
        const int bx = GetButtonLeft() - b / 8;
        // Dividers after the icon and caption columns and before the button, in the border colour.
        if (b > 0 && (f.Pictures.MaxWidth > 0 || f.CaptionWidth > 0))
            drawkit::Line(p, x0, bodyY, x0, bodyY + b, Colour(border));
        if (b > 0) drawkit::Line(p, bx, bodyY, bx, bodyY + b, Colour(border));
    }
    f.PaintX = pad;
    const int selected = GetSelectedIndex();
    if (selected >= 0) {
        // The selected item in the body: text is skipped unless mode 2 (the edit box shows it),
        // and the area right of the button's left edge is kept clear.
        DrawItems(p, W, f.Items[selected], b, false, false, f.Mode != 2, W - GetButtonLeft(), true,
                  0, false);
    } else {
        // With no selection a placeholder draws only the caption.
        rg_VelmarXiangMu placeholder;
        placeholder.IconIndex = -1;
        DrawItems(p, W, placeholder, b, false, false, true, 0, true, 0, true);
    }
    const int m = b / 4;
    if (!f.NoButton && m != 0) {
        // Three squares of size b/4 with gaps of a sixth of that, centred: body 24 gives squares
        // of 6, a gap of 1 and a top of bodyY + 2.
        const int g = m / 6;
        const bool active = f.MouseOverButton || open;
        const int32_t pen = active ? 0xF9B7B7 : 0xAD9EB1;
        const int32_t fill = active ? 0x1981F4 : 0xFFF2FA;
        int y = bodyY + (b - 3 * m - 2 * g) / 2;
        const int left = GetButtonLeft();
        for (int k = 0; k < 3; ++k, y += m + g)
            drawkit::Rectangle(p, left, y, left + m, y + m, Colour(pen), Colour(fill));
    }
}

void rg_VelmarZuGeKuang1::DrawItems(QPainter& p, int canvasWidth, const rg_VelmarXiangMu& item,
                                    int rowHeight, bool hovered, bool selected, bool textless,
                                    int rightLimit, bool bodyRow, int number, bool placeholder) {
    int x = f.PaintX;
    const int y = f.PaintY;
    const int pad = ScaleByDpi(f.Padding);
    const int barW = ScrollBarWidthShown();
    // Separators in the list are a rule across the row, short of the scroll bar; in the body they
    // draw as text.
    if (!placeholder && !bodyRow && item.IsSeparator()) {
        const int left = 2 * pad, right = canvasWidth - 2 * pad - barW, mid = y + rowHeight / 2;
        if (right > left) drawkit::Line(p, left, mid, right, mid, Colour(0xC0C0C0));
        return;
    }
    const rg_VelmarTuPianZu& pics = f.Pictures;
    if (pics.MaxWidth > 0) {
        const int i = item.IconIndex;
        if (i >= 0 && i < pics.ImageCount() && !pics.Images[i].isNull()) {
            const int iw = pics.GetImageWidth(i), ih = pics.GetImageHeight(i);
            const int dw = f.IconDrawWidth != 0 ? f.IconDrawWidth : iw;
            const int dh = f.IconDrawHeight != 0 ? f.IconDrawHeight : ih;
            // The icon is centred in the icon column and row by its rendered size, then drawn at
            // the draw size when one is set.
            const QRect target(x + 1 + (pics.MaxWidth - iw) / 2, y + 1 + (rowHeight - ih) / 2, dw,
                               dh);
            const int mode = i < pics.DrawModes.size() ? pics.DrawModes[i] : 0;
            // Only plain copies occur in this program; other raster operations draw the
            // same way.
            Q_UNUSED(mode);
            p.drawImage(target, pics.Images[i]);
        }
        x += pad + pics.MaxWidth;
    }
    rg_VelmarZiTiLei1 font = f.ItemFont;
    // The selected row is drawn bold.
    font.Bold = selected ? 1 : 0;
    p.setFont(FontFromDescription(font.FormatText()));
    const auto drawText = [&p](int tx, int ty, const QString& text, int32_t colour) {
        p.setPen(Colour(colour));
        p.drawText(QRect(tx, ty, 100000, 10000), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text);
    };
    // The caption is only drawn in the body row, one line per CRLF-separated line.
    if (bodyRow && f.CaptionWidth > 0) {
        const int th = f.CaptionHeight != 0 ? f.CaptionHeight + 2 : f.TextHeight;
        int cy = y + (rowHeight - th) / 2;
        for (const QString& line : f.Caption.split(QStringLiteral("\r\n"))) {
            drawText(x, cy, line, f.CaptionColour);
            cy += f.TextHeight + 2;
        }
        x += pad + f.CaptionWidth;
    }
    // A textless call stops after the icon and caption.
    if (textless) return;
    int32_t colour = 0;
    // Colour choice in order: greyed, the item's own colour (styles above 1 are colour values),
    // then blue when hovered.
    if (f.GreyAll || item.Style == 1) {
        colour = 0x808080;
    } else if (item.Style > 1) {
        colour = item.Style;
    } else if (hovered) {
        colour = 0x0000FF;
        // A hovered row whose text runs past the scroll bar puts its full text in the tooltip; the
        // tooltip is restored once a row fits.
        if (x + TextWidthIn(f.FontText, item.Text) > canvasWidth - barW) {
            // The row's text does not fit: its whole text becomes the tooltip.
            f.SavedTooltip = f.TooltipText;
            longTipShown_ = true;
            SetCanvasTooltip(item.Text);
        } else if (longTipShown_) {
            longTipShown_ = false;
            f.SavedTooltip.clear();
            SetCanvasTooltip(FullTooltip(f.TooltipText));
        }
    }
    // The placeholder stops here, after the hover tooltip handling.
    if (placeholder) return;
    const int ty = y + (rowHeight - f.TextHeight) / 2;
    if (f.ColourMode > 0) {
        int32_t fill = item.Value;
        // Value -2 means the last chosen colour, -1 white, and kColourParent the system button
        // face.
        if (fill == -2) fill = f.CurrentColour;
        if (fill == -1) fill = 0xFFFFFF;
        if (fill == kColourParent) fill = int32_t(SystemButtonFaceColour());
        // The swatch stops short of the button area in the body, or of the scroll bar in the list.
        const int limit = rightLimit != 0                      ? rightLimit
                          : scrollBar_ && scrollBar_->Window() ? scrollBar_->Window()->width()
                                                               : 0;
        // The hovered swatch is drawn larger by 3 scaled pixels on each side.
        const int k = hovered ? ScaleByDpi(3) : 0;
        drawkit::Rectangle(p, x - k, ty - k, canvasWidth - limit - ScaleByDpi(5) + k,
                           ty + f.TextHeight + k, Colour(0x999999), Colour(fill));
        const uint32_t c = uint32_t(fill);
        // The low byte is taken as red, so 0x0000FF gives 0.299 x 255 = 76 and white text; light
        // fills get black text.
        const double luminance =
            0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF);
        drawText(x + ScaleByDpi(3), ty, item.Text, luminance >= 128 ? 0 : 0xFFFFFF);
        return;
    }
    // In the body a handler may replace the text colour.
    if (bodyRow && f.AskTextColour) colour = BodyTextColour.Raise(*this, colour);
    const QString prefix = f.NumberItems
                               ? ComboRowNumberText(number, f.NumberedCount, f.ZeroPadNumbers != 0)
                               : QString();
    drawText(x, ty, prefix + item.Text, colour);
}

// ---- opening, closing and input ----------------------------------------------------------

void rg_VelmarZuGeKuang1::ToggleList() {
    const CAliveWatch alive = AliveWatch();
    // ListOpen is set before Opening is raised, and a non-zero result from the handler vetoes the
    // opening.
    if (!f.ListOpen) {
        f.ListOpen = 1;
        const int veto = Opening.Raise(*this);
        if (alive.Gone()) return;
        if (veto != 0) {
            f.ListOpen = 0;
            return;
        }
        if (f.ColourMode > 0) {
            // In colour mode Ctrl held while opening brings the current colour into view;
            // otherwise the list starts at the top.
            if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)
                BringCurrentIntoView();
            else
                ScrollToTop();
        } else if (f.ColourMode == 0) {
            if (f.OpenScroll == 1)
                BringCurrentIntoView();
            else if (f.OpenScroll == 2)
                ScrollToTop();
        }
        if (alive.Gone()) return;
        LayoutList();
    } else {
        f.ListOpen = 0;
        const int r = f.HoverRow;
        // Closing without a choosable hovered row just repaints the closed list.
        if (r < 0 || r >= ItemCount() || !f.Items[r].IsChoosable()) {
            LayoutList();
        } else {
            SelectIndex(r);
            if (alive.Gone()) return;
            if (f.ColourMode > 0) {
                // A colour row other than row 0 takes its value as the current colour directly.
                if (GetSelectedIndex() != 0) {
                    f.CurrentColour = f.Items[GetSelectedIndex()].Value;
                    // Pending events run first; the combo may be gone afterwards, hence the check.
                    PumpPendingMessages();
                    if (alive.Gone()) return;
                    ColourChosen.Raise(*this);
                } else {
                    // The first row asks for any colour.
                    int chosen = -1;
                    {
                        // The chooser lives in an inner scope, so it is gone before the combo
                        // carries on.
                        rg_VelmarYanSeXuanZeChuangKouLei chooser;
                        chosen = chooser.PopUpAt(Window(), f.CurrentColour);
                    }
                    if (alive.Gone()) return;
                    if (chosen == -1) {
                        // A cancelled chooser (-1) reselects whatever row matches the unchanged
                        // colour.
                        SelectByValue(f.CurrentColour);
                    } else {
                        SelectByValue(chosen);
                        PumpPendingMessages();
                        if (alive.Gone()) return;
                        ColourChosen.Raise(*this);
                    }
                }
            } else if (f.Mode == 1) {
                ChosenInEditMode.Raise(*this);
            } else {
                PumpPendingMessages();
                if (alive.Gone()) return;
                Chosen.Raise(*this);
            }
            if (alive.Gone()) return;
        }
    }
    // The canvas takes the focus back after a close if the combo had it.
    if (f.HasFocus && !f.ListOpen) SetFocus();
}

int rg_VelmarZuGeKuang1::OnCanvasLeftDown(int source, int x, int y, int modifiers) {
    if (source != 103) return 0;
    const CAliveWatch alive = AliveWatch();
    MouseDown.Raise(*this, x, y, modifiers);
    if (alive.Gone()) return 0;
    // Pressed marks a press on the canvas; OnCanvasLeftUp only acts for such a press.
    f.Pressed = 1;
    f.MouseHeld = 1;
    return 0;
}

int rg_VelmarZuGeKuang1::OnCanvasLeftUp(int source, int x, int, int) {
    if (source != 103) return 0;
    f.MouseHeld = 0;
    if (!f.Pressed) return 0;
    f.Pressed = 0;
    // Any release while open closes the list, choosing the hovered row if it can be chosen.
    if (f.ListOpen) {
        ToggleList();
        return 0;
    }
    // A release over the text area, left of the button less the padding, first goes to
    // TextAreaClicked; a result of 1 takes it, and an empty list does not open unless
    // OpenWhenEmpty.
    if (x < GetButtonLeft() - ScaleByDpi(f.Padding)) {
        const CAliveWatch alive = AliveWatch();
        if (TextAreaClicked.Raise(*this) == 1) return 0;
        if (alive.Gone()) return 0;
        if (ItemCount() == 0 && !f.OpenWhenEmpty) return 0;
    }
    ToggleList();
    return 0;
}

int rg_VelmarZuGeKuang1::OnCanvasDoubleClick(int source, int, int, int) {
    if (source != 103) return 0;
    const CAliveWatch alive = AliveWatch();
    // An open list is closed before DoubleClicked is raised.
    if (f.ListOpen) ToggleList();
    if (alive.Gone()) return 0;
    DoubleClicked.Raise(*this);
    return 0;
}

int rg_VelmarZuGeKuang1::OnCanvasRightUp(int source, int, int, int) {
    if (source != 103) return 0;
    const CAliveWatch alive = AliveWatch();
    if (f.ListOpen) ToggleList();
    if (alive.Gone()) return 0;
    // Outside mode 2 a right click pastes; in mode 2 it opens the selected item as an address when
    // address mode is on.
    if (f.Mode != 2)
        PasteFromClipboard();
    else if (GetSelectedIndex() >= 0 && f.UrlMode != 0)
        OpenSelectedAddress();
    if (alive.Gone()) return 0;
    RightClicked.Raise(*this);
    return 0;
}

int rg_VelmarZuGeKuang1::OnCanvasMouseMove(int source, int x, int y, int modifiers) {
    if (source != 103) return 0;
    const int b = f.BodyHeight;
    const int pad = ScaleByDpi(f.Padding);
    const int rowH = GetRowHeight();
    // t is the list's top: below the body, or at 0 when dropping upward.
    const int t = f.DropUpward ? 0 : b;
    const int e = y - pad / 2 - t;
    // Example with body 24, padding 4, row height 24 and top row 2: y 60 gives e = 34 and hover
    // row 1 + 2 = 3. The row can lie past the items; ToggleList checks the range.
    if (e < 0 || (f.DropUpward && e > f.ListHeight) || rowH <= 0)
        f.HoverRow = -1;
    else
        f.HoverRow = e / rowH + f.TopRow;
    bool repaint = false;
    if (f.HoverRow != f.LastHoverRow) {
        f.LastHoverRow = f.HoverRow;
        repaint = true;
    }
    // A non-zero result from the watcher stops the outside-press watch, since the pointer is back
    // over the combo.
    if (ViewCanvas.Widget() && HoverWatcher.OnMouseMove(ViewCanvas.Widget(), x, y) != 0) {
        f.MouseOver = 1;
        repaint = true;
        PollTimer.SetInterval(0);
        WatchPresses(false);
    }
    const int H = HasWindow() ? ClientHeight() : 0;
    // The button is hit only within the body's band, at the bottom when dropping upward.
    const bool inBody = f.DropUpward ? y > H - b : y < b;
    const bool over = x >= GetButtonLeft() && inBody;
    // A change of button hover always repaints, since the button's colours depend on it.
    if (int(over) != f.MouseOverButton) {
        f.MouseOverButton = over ? 1 : 0;
        LayoutList();
    } else if (repaint) {
        LayoutList();
    }
    MouseMoved.Raise(*this, x, y, modifiers);
    return 0;
}

void rg_VelmarZuGeKuang1::OnHoverLeave() {
    f.MouseOver = 0;
    f.MouseOverButton = 0;
    f.HoverRow = -1;
    f.LastHoverRow = -1;
    LayoutList();
    // With the list open and the pointer gone, a 50 ms poll and the application-wide filter watch
    // for a press elsewhere.
    if (f.ListOpen) {
        pressWatch_->pressedOutside = false;
        WatchPresses(true);
        PollTimer.SetInterval(50);
    }
}

void rg_VelmarZuGeKuang1::OnPollTick() {
    // A press too short to be seen as held at a tick is still caught by the filter's flag.
    const bool down =
        (QGuiApplication::mouseButtons() & Qt::LeftButton) || pressWatch_->pressedOutside;
    // Without a press, MouseHeld is cleared so a release outside ends a press that began inside.
    if (!down) {
        f.MouseHeld = 0;
        return;
    }
    // A press that began inside (on the body, edit box or bar) keeps the list open.
    if (f.MouseHeld) return; // the press began inside the combo
    PollTimer.SetInterval(0);
    WatchPresses(false);
    // A press elsewhere closes the list without choosing a row.
    if (f.ListOpen) {
        f.ListOpen = 0;
        if (f.HasFocus) SetFocus();
        LayoutList();
    }
}

void rg_VelmarZuGeKuang1::WatchPresses(bool on) {
    if (!pressWatch_ || !qApp) return;
    // Removed first, so the filter is never installed twice.
    qApp->removeEventFilter(pressWatch_.get());
    if (on)
        qApp->installEventFilter(pressWatch_.get());
    else
        pressWatch_->pressedOutside = false;
}

int rg_VelmarZuGeKuang1::OnCanvasWheel(int source, int notches, int, int, int) {
    if (source != 103 || notches == 0) return 0;
    const int d = notches > 0 ? 1 : -1;
    if (ScrollBarWidthShown() > 0) {
        // One row per notch; a turn of several notches in one event scrolls as many.
        scrollBar_->SetPosition(scrollBar_->f.Position - notches);
        return 0;
    }
    // Otherwise the wheel changes the selection only while the pointer is over the combo.
    if (!f.MouseOver) return 0;
    const int n = ItemCount();
    if (n == 0) return 0;
    // Steps over separators and rows that cannot be chosen; with none choosable nothing
    // changes.
    int i = GetSelectedIndex();
    // Example with 4 items and no selection: forward gives -2, wrapping to 3; backward gives 0. At
    // most n steps are tried, so a list of separators only changes nothing.
    for (int tries = 0; tries < n; ++tries) {
        i -= d;
        if (i < 0) i = n - 1;
        if (i > n - 1) i = 0;
        if (f.Items[i].IsChoosable()) {
            const CAliveWatch alive = AliveWatch();
            SelectIndex(i);
            if (alive.Gone()) return 0;
            Chosen.Raise(*this);
            return 0;
        }
    }
    return 0;
}

int rg_VelmarZuGeKuang1::OnCanvasGotFocus(int source) {
    if (source == 103) f.HasFocus = 1;
    return 0;
}

int rg_VelmarZuGeKuang1::OnCanvasLostFocus(int source) {
    // A focus loss caused by PlacePopup reparenting the window is ignored.
    if (source != 103 || lifting_) return 0;
    f.HasFocus = 0;
    // The focus going to the combo's own edit box or scroll bar stays within the combo.
    QWidget* now = QApplication::focusWidget();
    // Focus moving to a descendant such as the edit box leaves the list as it is; focus anywhere
    // else closes it.
    if (now && Window() && Window()->isAncestorOf(now)) return 0;
    f.ListOpen = 0;
    LayoutList();
    return 0;
}
