/*
 * Runs a pop-up colour chooser: PopUpAt builds the window beside an anchor, fills it from a
 * starting colour, and blocks in a nested wait until a choice or a loss of activation releases the
 * window, then returns ResultColour. SetColour is the hub: a change in any edit, a paste, the
 * saturation bar or a hovered palette cell computes one colour and writes it to every edit group
 * except the one it came from. Updating stops the edits' change handlers from feeding back. The
 * palette is a grid of cells drawn on the hidden PaletteCanvas and copied to the visible
 * PaletteView; whole drawings are cached per window size, while mouse moves redraw only the old
 * and new hovered cells.
 */
#include "widgets/colour_chooser.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <map>

#include "core/byte_blocks.h"
#include "core/colour_conversions.h"
#include "core/text_pieces.h"
#include "core/text_values.h"
#include "framework/base/platform_services.h"
#include "framework/base/pump.h"
#include "framework/base/text.h"
#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "framework/gui/keys.h"
#include "widgets/draw_kit.h"
#include "widgets/fonts.h"
#include "widgets/window_geometry.h"

namespace {
// The whole palette of each window size, drawn once per run (saturation 240 only beyond
// the life of a chooser).
std::map<int, QImage>& PaletteCache() {
    // Constructed on first call and kept for the process, keyed by the window's frame width and
    // height packed by MakeLongFromWords.
    static std::map<int, QImage> cache;
    return cache;
}

// Numeric reads of the edits go through here, taking only the text's leading integer, so trailing
// junk is ignored.
int Number(const rg_edit_box& edit) {
    return ReadLeadingInt(edit.Text(), LeadingBlanks::CLibrary);
}

// Used to break pasted RGB and ESL triples at their commas.
QStringList SplitParts(const QString& text) {
    return SplitTextAtAnyChar(text, QStringLiteral(","), true, true);
}

} // namespace

// Every handler is bound through receiver_, which the destructor marks as destroying before it
// tears the window down.
rg_VelmarYanSeXuanZeChuangKouLei::rg_VelmarYanSeXuanZeChuangKouLei() {
    const CEventReceiverRef me = receiver_.ReceiverRef();
    Created.Bind(
        [this](CWinControl*) {
            // The HSL lists start at three zeros; OnSaturationChanged does nothing unless
            // CurrentHsl holds exactly three values.
            CurrentHsl = {0, 0, 0};
            HoveredHsl = {0, 0, 0};
            return 0;
        },
        me);
    SizeChanged.Bind(
        [this](CWinControl*, int, int) {
            LayoutOnResize();
            return 0;
        },
        me);
    Activated.Bind(
        [this](CWinControl*) {
            wasActive_ = true;
            return 0;
        },
        me);
    // Only a chooser that was active can lose activation: a window manager's passing
    // activation of another window while the pop-up appears does not cancel it.
    Deactivated.Bind(
        [this](CWinControl*) {
            if (wasActive_) CloseChooser();
            return 0;
        },
        me);
    Destroyed.Bind(
        [this](CWinControl*) {
            // Only a saturation-240 palette outlives a chooser; PaletteKey falls back to
            // windowSize_ here because the window is already gone.
            if (Saturation != 240) PaletteCache().erase(PaletteKey());
            return 0;
        },
        me);
}

rg_VelmarYanSeXuanZeChuangKouLei::~rg_VelmarYanSeXuanZeChuangKouLei() {
    receiver_.MarkDestroying();
    DestroyWindow();
}

QSize rg_VelmarYanSeXuanZeChuangKouLei::DefaultSize() const {
    return QSize(ScaleDesigner(797), ScaleDesigner(490));
}

void rg_VelmarYanSeXuanZeChuangKouLei::OnWindowCreated() {
    Widget()->setStyleSheet(drawkit::TooltipStyleSheet());
    CFormWindow::OnWindowCreated();
}

// Creates the children at designer coordinates with ids 101 to 118, then binds their events.
// Number edits are 32x26, text edits 90x26, and labels get a hand cursor because clicks on them
// paste and copy.
void rg_VelmarYanSeXuanZeChuangKouLei::CreateChildren() {
    const CEventReceiverRef me = receiver_.ReceiverRef();
    const QString font = DefaultFontText();
    const auto numberEdit = [&](rg_edit_box& edit, int x, int y, int id, const QString& tip) {
        edit.SetFontText(font);
        edit.SetTooltip(tip);
        edit.CreateInContainer(*this, x, y, 32, 26, id);
        if (auto* line = qobject_cast<QLineEdit*>(edit.Widget())) {
            line->setAlignment(Qt::AlignCenter);
            // Digits only (the lower bound 0); values beyond a range wrap when used.
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), line));
        }
    };
    const auto textEdit = [&](rg_edit_box& edit, int x, int y, int id, const QString& tip) {
        edit.SetFontText(font);
        edit.SetTooltip(tip);
        edit.CreateInContainer(*this, x, y, 90, 26, id);
    };
    const auto label = [&](rg_label& l, int x, int y, int w, int id, const QString& text,
                           const QString& tip) {
        l.SetFontText(font);
        l.SetText(text);
        l.SetTooltip(tip);
        l.CreateInContainer(*this, x, y, w, 26, id);
        if (l.Widget()) l.Widget()->setCursor(Qt::PointingHandCursor);
    };
    numberEdit(RedEdit, 234, 5, 101,
               QStringLiteral("R，红色分量，值范围 0-255。手动输入后回车即可完成设置"));
    // The canvas stays hidden: the palette is drawn on it and copied to PaletteView by
    // ShowPalette.
    PaletteCanvas.SetVisible(false);
    PaletteCanvas.backColour = int(SystemButtonFaceColour());
    PaletteCanvas.CreateInContainer(*this, 205, 147, 557, 358, 102);
    textEdit(HexEdit, 73, 5, 103, QStringLiteral("颜色的十六进制。手动输入后回车即可完成设置"));
    textEdit(DecimalEdit, 73, 37, 104, QStringLiteral("颜色的十进制。手动输入后回车即可完成设置"));
    label(DecimalLabel, 6, 37, 70, 105, QStringLiteral("10进制："),
          QStringLiteral("点击粘贴10进制颜色值，右击则复制。"));
    label(RgbLabel, 186, 5, 51, 106, QStringLiteral("RGB："),
          QStringLiteral("点击粘贴 RGB(128,128,128)，右击则复制。"));
    numberEdit(BlueEdit, 337, 5, 107,
               QStringLiteral("B，蓝色分量，值范围 0-255。手动输入后回车即可完成设置"));
    numberEdit(GreenEdit, 286, 5, 108,
               QStringLiteral("G，绿色分量，值范围 0-255。手动输入后回车即可完成设置"));
    PaletteView.backColour = int(SystemButtonFaceColour());
    PaletteView.CreateInContainer(*this, 6, 68, 570, 358, 109);
    numberEdit(HueEdit, 234, 37, 110,
               QStringLiteral("E，色调，值范围 0-240。手动输入后回车即可完成设置"));
    numberEdit(LightnessEdit, 337, 37, 111,
               QStringLiteral("L，亮度，值范围 0-240。手动输入后回车即可完成设置"));
    numberEdit(SaturationEdit, 286, 37, 112,
               QStringLiteral("S，饱和度，值范围 0-240。手动输入后回车即可完成设置"));
    Swatch.SetFontText(QStringLiteral("微软雅黑, 9, 0, 0, 0, 0, 0"));
    Swatch.SetText(QStringLiteral("当前颜色"));
    Swatch.SetTooltip(QStringLiteral("点击完成设置"));
    Swatch.CreateInContainer(*this, 407, 37, 382, 26, 113);
    if (auto* l = qobject_cast<QLabel*>(Swatch.Widget())) l->setFrameStyle(QFrame::Box);
    label(EslLabel, 186, 37, 51, 114, QStringLiteral("ESL："),
          QStringLiteral("点击粘贴ESL (128,240,120)，右击则复制。"));
    label(HexLabel, 6, 5, 70, 115, QStringLiteral("16进制："),
          QStringLiteral("点击粘贴16进制颜色值，右击则复制。"));
    // Saturation is 241 minus the position, so position 1 gives 240 and position 241 gives 0.
    SaturationBar.f.ArrowStep = 10;
    SaturationBar.f.Position = 1;
    SaturationBar.f.Maximum = 241;
    SaturationBar.PositionChanged.Bind(
        [this](rg_VelmarGunDongTiao1&, int position) {
            OnSaturationChanged(position);
            return 0;
        },
        me);
    // Unlike the other children, the bar gets a rectangle already scaled from designer units and
    // is placed in the window's widget.
    const QRect bar = ScaleDesignerRect(407, 8, 382, 19);
    SaturationBar.CreateInContainer(Widget(), bar.x(), bar.y(), bar.width(), bar.height(), 116);
    // Besides ticking, the timer's text holds the swatch text that a tip covers up.
    TipTimer.CreateInContainer(*this, 672, 218, 21, 21, 117);
    TipTimer.Tick.Bind(
        [this](CWinControl*) {
            OnTipTimer();
            return 0;
        },
        me);
    SpareCanvas.SetVisible(false);
    SpareCanvas.CreateInContainer(*this, 237, 122, 557, 358, 118);

    // For each edit, a text change recomputes the colour, Return completes, Up and Down step the
    // number edits, and a double click copies.
    for (rg_edit_box* edit : {&RedEdit, &HexEdit, &DecimalEdit, &BlueEdit, &GreenEdit, &HueEdit,
                              &LightnessEdit, &SaturationEdit}) {
        edit->TextChanged.Bind(
            [this, edit](CWinControl*) {
                UpdateFromEdit(edit);
                return 0;
            },
            me);
        edit->KeyDown.Bind(
            [this, edit](CWinControl*, int key, int) {
                // Return in any edit completes from the decimal edit, which SetColour keeps in
                // step with the others, so a hex typed and confirmed ends as the same colour.
                if (key == vk::Return) {
                    CompleteFromDecimal();
                    return 1;
                }
                // The up-down control of the number edits, from the keyboard.
                const bool number = edit != &HexEdit && edit != &DecimalEdit;
                if (number && (key == vk::Up || key == vk::Down)) {
                    // Stepping down stops at 0, but stepping up has no ceiling: 255 goes to 256,
                    // which the RGB path masks to 0.
                    const int n = std::max(0, Number(*edit) + (key == vk::Up ? 1 : -1));
                    edit->SetText(QString::number(n));
                    return 1;
                }
                return 0;
            },
            me);
        edit->LeftDoubleClick.Bind(
            [this, edit](CWinControl*, int, int, int) {
                CopyNumberText(edit);
                return 0;
            },
            me);
    }
    // A left press pastes (PasteColourText ignores the swatch), a right release copies, and a left
    // release on the swatch completes the choice.
    for (rg_label* l : {&DecimalLabel, &RgbLabel, &Swatch, &EslLabel, &HexLabel}) {
        l->LeftDown.Bind(
            [this, l](CWinControl*, int, int, int) {
                PasteColourText(l);
                return 0;
            },
            me);
        l->RightUp.Bind(
            [this, l](CWinControl*, int, int, int) {
                CopyColourText(l);
                return 0;
            },
            me);
        l->LeftUp.Bind(
            [this, l](CWinControl*, int, int, int) {
                if (l == &Swatch) CompleteFromDecimal();
                return 0;
            },
            me);
    }
    // Tracking is needed so moves with no button held reach MouseMove and drive the hover.
    if (PaletteView.Widget()) PaletteView.Widget()->setMouseTracking(true);
    PaletteView.MouseMove.Bind(
        [this](CWinControl*, int x, int y, int) {
            DrawPalette(x, y);
            return 0;
        },
        me);
    PaletteView.LeftUp.Bind(
        [this](CWinControl*, int, int, int) {
            // A release over a gap or outside the grid leaves the chooser open.
            if (HoverRow != -1 && HoverColumn != -1) CompleteFromPalette();
            return 0;
        },
        me);
    PaletteView.RightUp.Bind(
        [this](CWinControl*, int x, int y, int) {
            OnPaletteRightUp(x, y);
            return 0;
        },
        me);
}

// Places a window of the given size below the anchor, or above it when there is more room above.
// It is left-aligned to the anchor, or right-aligned when there is more room to the left, and then
// clamped into the screen. Example on a 1920x1080 screen: anchor (100,1000) 200x30, size 797x490
// gives top 1000 against 50 below, so y = 510, and left 300 against 1820, so x = 100.
QPoint rg_VelmarYanSeXuanZeChuangKouLei::PlaceBeside(const QRect& a, const QSize& size,
                                                     const QRect& screen) {
    // Screen-relative edges, so a screen that does not start at 0 behaves as the first.
    const int top = a.top() - screen.top(), bottom = a.bottom() + 1 - screen.top();
    const int left = a.left() - screen.left(), right = a.right() + 1 - screen.left();
    const int sw = screen.width(), sh = screen.height();
    int y = top > sh - bottom ? top - size.height() : bottom;
    int x = right > sw - left ? right - size.width() : left;
    x = std::max(x, 0);
    if (x + size.width() > sw) x = sw - size.width();
    y = std::max(y, 0);
    if (y + size.height() > sh) y = sh - size.height();
    return QPoint(x + screen.left(), y + screen.top());
}

int rg_VelmarYanSeXuanZeChuangKouLei::PopUpAt(QWidget* anchor, int colour) {
    // Reusing a chooser that still has a window: it is dropped and the shared fields are brought
    // back to their starting values.
    if (HasWindow()) {
        DestroyWindow();
        ResultColour = -1;
        HoverRow = HoverColumn = ShownHoverRow = ShownHoverColumn = -1;
        CurrentHsl.clear();
        HoveredHsl.clear();
        Gap = Updating = Pinned = 0;
        Saturation = 240;
    }
    // Cleared so that a deactivation arriving before this window is first activated does not close
    // it.
    wasActive_ = false;
    if (!Create(nullptr)) return -1;
    QWidget* w = Widget();
    // A pop-up: a press anywhere else ends it, as losing activation does.
    w->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    const rg_JuXingLei a = GetWindowRectangle(anchor, true, false);
    QScreen* screen =
        anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    // Colours from outside are kept to 24 bits; -1 and the button-face mark keep their
    // meaning.
    uint32_t c = uint32_t(colour);
    if (colour != -1 && c != 0xFF000000u) c &= 0xFFFFFF;
    CurrentHsl = RgbToHsl(c == 0xFFFFFFFFu   ? 0xFFFFFF
                          : c == 0xFF000000u ? SystemButtonFaceColour()
                                             : c);
    // The frame size is read before showing, so placement uses the size the window was created
    // with.
    w->move(PlaceBeside(QRect(a.left, a.top, a.Width(), a.Height()), w->frameGeometry().size(),
                        screenRect));
    QList<int> none;
    // Source 0 fills every edit group and the swatch from the starting colour; SetColour maps -1
    // and the face mark itself.
    SetColour(none, c, 0);
    UpdateStatusLine();
    SetVisible(true);
    w->show();
    // Blocks the caller, pumping events, until CloseChooser's deferred release removes the window.
    // The result is whatever a completing handler stored; Create failing gives -1.
    RunNestedWait([this] { return !HasWindow(); });
    return ResultColour;
}

void rg_VelmarYanSeXuanZeChuangKouLei::CloseChooser() {
    // The window is released later rather than here, and PopUpAt's wait ends once it is gone.
    if (HasWindow()) ReleaseWindowLater();
}

// h is in and out: with kFromHsl it is read, padded with zeros to three values; otherwise it is
// overwritten with the colour's HSL. The source selects the group left unwritten: 1 RGB, 2
// decimal, 3 hex, 4 HSL, 0 none. The Updating flag turns away re-entry from the edits' change
// handlers.
void rg_VelmarYanSeXuanZeChuangKouLei::SetColour(QList<int>& h, uint32_t c, int source) {
    if (Updating) return;
    Updating = 1;
    if (c == kFromHsl) {
        while (h.size() < 3)
            h.append(0);
        c = HslToRgb(h[0], h[1], h[2]);
    } else {
        if (c == 0xFFFFFFFFu)
            c = 0xFFFFFF;
        else if (c == 0xFF000000u)
            c = SystemButtonFaceColour();
        c &= 0xFFFFFF;
        h = RgbToHsl(c);
    }
    // The colour is COLORREF, with red in the low byte, but the decimal is written red-high: c =
    // 0x0000FF (red) gives r = 255 and decimal 16711680.
    const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
    if (source != 2) DecimalEdit.SetText(QString::number(r * 65536 + g * 256 + b));
    if (source != 3) HexEdit.SetText(ColorToHexText(c));
    if (source != 1) {
        RedEdit.SetText(QString::number(r));
        GreenEdit.SetText(QString::number(g));
        BlueEdit.SetText(QString::number(b));
    }
    if (source != 4) {
        HueEdit.SetText(QString::number(h.value(0)));
        SaturationEdit.SetText(QString::number(h.value(1)));
        LightnessEdit.SetText(QString::number(h.value(2)));
    }
    // The swatch's text colour comes from the HSL of the red-blue swapped colour, offset by
    // HslOffsetColour.
    const QList<int> swapped = RgbToHsl(SwapRedBlue(c));
    Swatch.SetBackColour(int(c));
    Swatch.SetTextColour(int(HslOffsetColour(swapped[0], swapped[1], swapped[2])));
    Updating = 0;
}

// Returns at once while SetColour or a paste is writing the edits, so their change events do not
// recompute from half-written values.
void rg_VelmarYanSeXuanZeChuangKouLei::UpdateFromEdit(rg_edit_box* source) {
    if (Updating) return;
    if (source == &HueEdit || source == &SaturationEdit || source == &LightnessEdit) {
        QList<int> hsl{Number(HueEdit), Number(SaturationEdit), Number(LightnessEdit)};
        SetColour(hsl, kFromHsl, 4);
    } else if (source == &RedEdit || source == &GreenEdit || source == &BlueEdit) {
        // Each component is masked to a byte: R 300, G 0, B 0 gives 300 & 0xFF = 44, i.e.
        // 0x00002C.
        const uint32_t c = (uint32_t(Number(RedEdit)) & 0xFF) |
                           ((uint32_t(Number(GreenEdit)) & 0xFF) << 8) |
                           ((uint32_t(Number(BlueEdit)) & 0xFF) << 16);
        QList<int> none;
        SetColour(none, c, 1);
    } else if (source == &DecimalEdit) {
        QList<int> none;
        SetColour(none, DecimalEditColour(), 2);
    } else if (source == &HexEdit) {
        QList<int> none;
        SetColour(none, HexTextToColor(HexEdit.Text()) & 0xFFFFFF, 3);
    }
}

uint32_t rg_VelmarYanSeXuanZeChuangKouLei::DecimalEditColour() const {
    // The decimal edit holds red-high numbers, so the value is swapped back to COLORREF: 16711680
    // gives 0x0000FF, red.
    return SwapRedBlue(uint32_t(Number(DecimalEdit))) & 0xFFFFFF;
}

void rg_VelmarYanSeXuanZeChuangKouLei::CompleteFromDecimal() {
    ResultColour = int32_t(DecimalEditColour());
    CloseChooser();
}

void rg_VelmarYanSeXuanZeChuangKouLei::CompleteFromPalette() {
    // Takes the hovered cell's HSL, which differs from the shown values while they are pinned.
    ResultColour =
        int32_t(HslToRgb(HoveredHsl.value(0), HoveredHsl.value(1), HoveredHsl.value(2)) & 0xFFFFFF);
    CloseChooser();
}

// The palette cache key is the window's frame size, so each window size has its own cached
// palette.
int rg_VelmarYanSeXuanZeChuangKouLei::PaletteKey() const {
    // Once the window is gone (its destroyed event) the size it last had counts.
    const QSize size = HasWindow() ? Widget()->frameGeometry().size() : windowSize_;
    return MakeLongFromWords(size.width(), size.height());
}

bool rg_VelmarYanSeXuanZeChuangKouLei::PaletteCached(int width, int height) {
    return PaletteCache().count(MakeLongFromWords(width, height)) != 0;
}

// Splits the client into kCells slots per axis: each cell is (size − kCells·gap)/kCells wide, and
// cell k starts at gap·k + int(k·cellWidth) + gap/2. Fractional widths are truncated per cell, so
// spacing stays even without drift.
ColourPaletteGrid ColourPaletteGrid::For(const QSize& client, int gap) {
    ColourPaletteGrid g;
    g.client = client;
    g.gap = gap;
    g.cellWidth = double(client.width() - kCells * gap) / kCells;
    g.cellHeight = double(client.height() - kCells * gap) / kCells;
    for (int k = 0; k < kCells; ++k) {
        g.left[k] = gap * k + int(k * g.cellWidth) + gap / 2;
        g.top[k] = gap * k + int(k * g.cellHeight) + gap / 2;
    }
    return g;
}

QRect ColourPaletteGrid::Cell(int row, int column) const {
    return QRect(left[column], top[row], int(cellWidth), int(cellHeight));
}

// The row band includes both its edges, but the column band excludes the left one. A point in a
// gap matches no band and gives the default Index.
ColourPaletteGrid::Index ColourPaletteGrid::CellAt(int x, int y) const {
    // Rows and columns are tested apart: a point is in a cell exactly when it is within
    // that cell's row band and column band.
    Index at;
    for (int k = 0; k < kCells && at.row < 0; ++k)
        if (top[k] <= y && y <= top[k] + cellHeight) at.row = k;
    for (int k = 0; k < kCells && at.column < 0; ++k)
        if (left[k] < x && x <= left[k] + cellWidth) at.column = k;
    if (at.row < 0 || at.column < 0) return Index();
    return at;
}

const ColourPaletteGrid& rg_VelmarYanSeXuanZeChuangKouLei::Grid() const {
    const QSize client(PaletteCanvas.ClientWidth(), PaletteCanvas.ClientHeight());
    // grid_ is rebuilt only when the canvas client size or Gap has changed since the last call.
    if (!grid_.Fits(client, Gap)) grid_ = ColourPaletteGrid::For(client, Gap);
    return grid_;
}

QRect rg_VelmarYanSeXuanZeChuangKouLei::CellRect(int i, int j) const {
    return Grid().Cell(i, j);
}

QList<int> rg_VelmarYanSeXuanZeChuangKouLei::CellHsl(int i, int j, int saturation) {
    // The hue rises with the row, reaching 240 at row 29. The lightness rises with row plus column
    // and folds back past 240: i=20, j=15 gives hue int(165.5)=165 and t=int(289.7)=289, so
    // lightness 480−289=191.
    const int hue = int(i * 240 / 29.0);
    const int t = int((i + j) * 240 / 29.0);
    return {hue, saturation, t <= 240 ? t : 480 - t};
}

QRect rg_VelmarYanSeXuanZeChuangKouLei::DrawnCellRect(const ColourPaletteGrid& grid, int i, int j,
                                                      bool enlarged) const {
    QRect r = grid.Cell(i, j);
    // An enlarged cell grows by half a gap on each side, so the hovered cell covers its
    // surrounding gaps; Gap 2 adds one pixel per side.
    if (enlarged) r.adjust(-(Gap / 2), -(Gap / 2), Gap / 2, Gap / 2);
    return r;
}

void rg_VelmarYanSeXuanZeChuangKouLei::DrawCell(QPainter& p, const ColourPaletteGrid& grid, int i,
                                                int j, bool enlarged) const {
    const QRect r = DrawnCellRect(grid, i, j, enlarged);
    // On a very small window the cells can be empty and are skipped.
    if (r.isEmpty()) return;
    const QList<int> hsl = CellHsl(i, j, Saturation);
    // Rectangle takes exclusive right and bottom edges, hence the +1. The border is grey and the
    // fill is the cell's colour at the current saturation.
    drawkit::Rectangle(p, r.left(), r.top(), r.right() + 1, r.bottom() + 1,
                       ColorFromColorRef(0x999999),
                       ColorFromColorRef(HslToRgb(hsl[0], hsl[1], hsl[2])));
}

void rg_VelmarYanSeXuanZeChuangKouLei::TakeHoveredCell(const ColourPaletteGrid& grid) {
    if (HoverRow < 0 || HoverColumn < 0) return;
    // A cell too small to be drawn is not taken either.
    if (DrawnCellRect(grid, HoverRow, HoverColumn, true).isEmpty()) return;
    HoveredHsl = CellHsl(HoverRow, HoverColumn, Saturation);
    // While pinned, only HoveredHsl follows the pointer; the edits keep the pinned colour.
    if (!Pinned) {
        CurrentHsl = HoveredHsl;
        SetColour(CurrentHsl, kFromHsl, 0);
    }
}

void rg_VelmarYanSeXuanZeChuangKouLei::CoverCell(QPainter& p, const ColourPaletteGrid& grid, int i,
                                                 int j) {
    // Erases the enlarged area with the face colour so the old highlight's overhang does not stay
    // behind when the cell is redrawn at normal size.
    QRect r = grid.Cell(i, j).adjusted(-(Gap / 2), -(Gap / 2), Gap / 2, Gap / 2);
    p.fillRect(r, ColorFromColorRef(SystemButtonFaceColour()));
}

void rg_VelmarYanSeXuanZeChuangKouLei::DrawPalette(int a, int b) {
    // (-1,-1) means a whole redraw; any other pair is a pointer position. Nothing is drawn once a
    // result has been set.
    if (ResultColour != -1 || !HasWindow() || !PaletteCanvas.HasWindow()) return;
    const bool whole = a == -1 && b == -1;
    QImage& canvas = PaletteCanvas.BackBuffer();
    // A hidden canvas hears of no resize: its picture follows its window's size here.
    const QSize size = PaletteCanvas.Widget()->size();
    // A size change replaces the buffer with a face-coloured one at the widget's size.
    if (canvas.size() != size) {
        canvas = QImage(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(ColorFromColorRef(SystemButtonFaceColour()));
    }
    if (whole) {
        const auto hit = PaletteCache().find(PaletteKey());
        // A cached palette for this window size is copied in, and the cells are not drawn again.
        if (hit != PaletteCache().end()) {
            QPainter p(&canvas);
            p.drawImage(0, 0, hit->second);
            p.end();
            ShowPalette();
            return;
        }
        canvas.fill(ColorFromColorRef(SystemButtonFaceColour()));
    }
    HoverRow = HoverColumn = -1;
    int oldRow = -1, oldColumn = -1;
    const ColourPaletteGrid& grid = Grid();
    if (!whole) {
        // Ctrl held: highlight and values stay as they are.
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) return;
        const ColourPaletteGrid::Index at = grid.CellAt(a, b);
        HoverRow = at.row;
        HoverColumn = at.column;
        // Still on the same cell, or still outside the grid: nothing to redraw.
        if (HoverRow == ShownHoverRow && HoverColumn == ShownHoverColumn) return;
        oldRow = ShownHoverRow;
        oldColumn = ShownHoverColumn;
        ShownHoverRow = HoverRow;
        ShownHoverColumn = HoverColumn;
        TakeHoveredCell(grid);
    }
    {
        QPainter p(&canvas);
        if (whole) {
            for (int i = 0; i < 30; ++i)
                for (int j = 0; j < 30; ++j)
                    DrawCell(p, grid, i, j, false);
        } else {
            if (oldRow >= 0 && oldColumn >= 0) {
                CoverCell(p, grid, oldRow, oldColumn);
                DrawCell(p, grid, oldRow, oldColumn, false);
            }
            if (HoverRow >= 0 && HoverColumn >= 0) DrawCell(p, grid, HoverRow, HoverColumn, true);
        }
    }
    ShowPalette();
    // Only whole drawings are cached, and only the first for a key; they carry no hover highlight,
    // so the cached image can be reused as is.
    if (whole && PaletteCache().count(PaletteKey()) == 0)
        PaletteCache()[PaletteKey()] = canvas.copy();
}

void rg_VelmarYanSeXuanZeChuangKouLei::ShowPalette() {
    // The view gets a copy, so later drawing on the canvas does not reach the view until the next
    // ShowPalette.
    PaletteView.BackBuffer() = PaletteCanvas.BackBuffer().copy();
    PaletteView.Refresh();
}

void rg_VelmarYanSeXuanZeChuangKouLei::OnPaletteRightUp(int x, int y) {
    if (ShownHoverRow == -1 || ShownHoverColumn == -1) return;
    // Pinned and hovering another cell: the pin moves to that cell's values and stays on.
    if (Pinned && HoveredHsl != CurrentHsl) {
        CurrentHsl = HoveredHsl;
        SetColour(CurrentHsl, kFromHsl, 0);
        return;
    }
    Pinned = Pinned ? 0 : 1;
    UpdateStatusLine();
    // Unpinning clears the shown hover, so the redraw treats the pointer's cell as new and takes
    // its values at once.
    if (!Pinned) {
        ShownHoverRow = ShownHoverColumn = -1;
        DrawPalette(x, y);
    }
}

void rg_VelmarYanSeXuanZeChuangKouLei::OnSaturationChanged(int position) {
    if (CurrentHsl.size() != 3) return;
    // Position 101 gives saturation 140. The old cache entry is erased because it was drawn at the
    // previous saturation, and the whole redraw then caches the new one.
    Saturation = 241 - position;
    CurrentHsl[1] = 241 - position;
    SetColour(CurrentHsl, kFromHsl, 0);
    UpdateStatusLine();
    PaletteCache().erase(PaletteKey());
    DrawPalette(-1, -1);
}

void rg_VelmarYanSeXuanZeChuangKouLei::UpdateStatusLine() {
    QString text = QStringLiteral("当前颜色 ");
    text += Pinned ? QStringLiteral("(已钉.同色右击解钉.不同色右击再钉)")
                   : QStringLiteral("(右击下面色格可钉住数值不动)");
    // The saturation is added to the status line only when it is not the default 240.
    if (Saturation != 240) text += QStringLiteral(" 饱和度") + QString::number(Saturation);
    Swatch.SetText(text);
}

void rg_VelmarYanSeXuanZeChuangKouLei::PasteColourText(rg_label* source) {
    if (source == &RgbLabel || source == &EslLabel) {
        const QString t = Platform().ClipboardText();
        int32_t position = 0;
        // Uses the text between the parentheses, or the whole clipboard when there is none. It
        // must split into exactly three parts: "RGB (10, 20,300)" sets 10, 20 and 300, and blue
        // then wraps to 44.
        QStringList parts =
            SplitParts(TextBetween(t, QStringLiteral("("), QStringLiteral(")"), position));
        if (parts.isEmpty()) parts = SplitParts(t);
        const bool rgb = source == &RgbLabel;
        if (parts.size() != 3) {
            ShowTip(rgb ? QStringLiteral("你粘贴的RGB不合规，格式为 RGB (128,128,128)")
                        : QStringLiteral("你粘贴的ESL不合规，格式为 ESL (128,240,120)"));
            return;
        }
        rg_edit_box& first = rgb ? RedEdit : HueEdit;
        rg_edit_box& second = rgb ? GreenEdit : SaturationEdit;
        rg_edit_box& third = rgb ? BlueEdit : LightnessEdit;
        // Updating holds off the first two edits' change events, so the colour is computed once
        // from all three values.
        Updating = 1;
        first.SetText(QString::number(ReadLeadingInt(parts[0], LeadingBlanks::CLibrary)));
        second.SetText(QString::number(ReadLeadingInt(parts[1], LeadingBlanks::CLibrary)));
        third.SetText(QString::number(ReadLeadingInt(parts[2], LeadingBlanks::CLibrary)));
        Updating = 0;
        // The last edit's change recomputes the colour from all three, also when its text
        // stayed the same.
        UpdateFromEdit(&third);
    } else if (source == &DecimalLabel) {
        // Setting the text fires TextChanged, which recomputes the colour as typing would.
        DecimalEdit.SetText(Platform().ClipboardText());
    } else if (source == &HexLabel) {
        HexEdit.SetText(Platform().ClipboardText());
    }
}

void rg_VelmarYanSeXuanZeChuangKouLei::CopyColourText(rg_label* source) {
    QString text;
    if (source == &RgbLabel)
        text = QStringLiteral("RGB (") + RedEdit.Text() + QLatin1Char(',') + GreenEdit.Text() +
               QLatin1Char(',') + BlueEdit.Text() + QLatin1Char(')');
    else if (source == &EslLabel)
        text = QStringLiteral("ESL (") + HueEdit.Text() + QLatin1Char(',') + SaturationEdit.Text() +
               QLatin1Char(',') + LightnessEdit.Text() + QLatin1Char(')');
    else if (source == &HexLabel)
        text = HexEdit.Text();
    else if (source == &DecimalLabel)
        text = DecimalEdit.Text();
    else
        return;
    Platform().SetClipboardText(text);
    ShowTip(QStringLiteral("已复制"));
}

void rg_VelmarYanSeXuanZeChuangKouLei::CopyNumberText(rg_edit_box* source) {
    QString text;
    if (source == &DecimalEdit) {
        // Copies the COLORREF value as a number: decimal 16711680 copies as 255. Hex copies the
        // swapped colour's hex with a 0x prefix.
        text = QString::number(SwapRedBlue(uint32_t(Number(DecimalEdit))) & 0xFFFFFF);
    } else if (source == &HexEdit) {
        const uint32_t c = HexTextToColor(HexEdit.Text()) & 0xFFFFFF;
        text =
            ReplaceText(ColorToHexText(SwapRedBlue(c)), QStringLiteral("#"), QStringLiteral("0x"));
    } else {
        return;
    }
    Platform().SetClipboardText(text);
    // The tip shows the clipboard as read back after the set.
    ShowTip(QStringLiteral("已复制Corvane颜色:") + Platform().ClipboardText());
}

void rg_VelmarYanSeXuanZeChuangKouLei::ShowTip(const QString& text) {
    // A tip shown while another is up keeps the text from before the first tip, so the
    // status line always comes back.
    if (!TipTimer.IsRunning()) tipKeptText_ = Swatch.Text();
    TipTimer.SetText(tipKeptText_);
    Swatch.SetText(text);
    // OnTipTimer puts the kept text back on the swatch when the interval has passed.
    TipTimer.SetInterval(1000);
}

void rg_VelmarYanSeXuanZeChuangKouLei::OnTipTimer() {
    // Stopped first so each tip restores the text only once.
    TipTimer.Stop();
    if (HasWindow()) Swatch.SetText(TipTimer.Text());
}

void rg_VelmarYanSeXuanZeChuangKouLei::LayoutOnResize() {
    if (!HasWindow()) return;
    const int w = ClientWidth(), h = ClientHeight();
    if (w == 0 || h == 0) return;
    // The gap grows with the width and is at least 2: a width of 797 gives 3, and 300 gives 2.
    Gap = std::max(w / 200, 2);
    // Kept for PaletteKey, which needs the size after the window is destroyed.
    windowSize_ = Widget()->frameGeometry().size();
    const QRect view = PaletteView.WindowRect();
    const int l = view.left(), t = view.top();
    const QRect canvas = PaletteCanvas.WindowRect();
    // Both palette controls keep the view's left margin on the right as well and get the same
    // margin at the bottom.
    PaletteCanvas.Move(canvas.left(), canvas.top(), w - 2 * l, h - t - l);
    PaletteView.Move(l, t, w - 2 * l, h - t - l);
    const QRect swatch = Swatch.WindowRect();
    // The swatch and the bar end half a gap before the palette's right edge.
    const int swatchWidth = PaletteView.ClientWidth() + l - Gap / 2 - swatch.left();
    Swatch.Move(swatch.left(), swatch.top(), swatchWidth, swatch.height());
    const QRect bar = SaturationBar.WindowRect();
    SaturationBar.Move(bar.left(), bar.top(), swatchWidth, bar.height());
    DrawPalette(-1, -1);
}

void ColourChooserFields::SaveToStream(CObjectStream& s) const {
    s.WriteAll(ResultColour, HoverRow, HoverColumn, ShownHoverRow, ShownHoverColumn, CurrentHsl,
               HoveredHsl, Gap, Updating, Pinned, Saturation);
}

void ColourChooserFields::LoadFromStream(CObjectStream& s) {
    ColourChooserFields r; // taken only whole: a short read leaves these fields as they were
    s.ReadAll(r.ResultColour, r.HoverRow, r.HoverColumn, r.ShownHoverRow, r.ShownHoverColumn,
              r.CurrentHsl, r.HoveredHsl, r.Gap, r.Updating, r.Pinned, r.Saturation);
    // Status 0 means every field was read; only then is the whole set taken.
    if (s.Status() == 0) *this = std::move(r);
}
