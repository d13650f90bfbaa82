/*
 * Drives an owner-drawn push button that can also act as a two-state toggle. Mouse, focus and key
 * events from its canvas update the state, checked flag and hover data in the ButtonFields f, then
 * raise the owner's events. Nearly every change ends in Repaint, which hands f to PaintButton and
 * presents the draw buffer. Icons are rendered from each state's SVG, either at the explicit
 * render size or, when either size is 0, as a square of the caption font's line height, so a font
 * change re-renders them. The first mouse move starts a 50 ms timer that polls the screen cursor
 * to notice when the pointer leaves. Nothing is painted before the first show.
 */
#include "widgets/button.h"

#include <QFile>

#include "framework/base/clock.h"
#include "framework/gui/bitmap.h"
#include "widgets/cursor_pos.h"
#include "widgets/fonts.h"
#include "widgets/svg_icons.h"
#include "widgets/text_measure.h"

namespace {
// The line height of a font description: the probe text measured once per font.
int ProbeHeight(const QString& fontText) {
    // An empty description stands for the default font, so the height is always measured from a
    // real font.
    QString font = fontText.isEmpty() ? DefaultFontText() : fontText;
    return TextHeightCached(TextMeasureSource::ForDescription(font), HeightProbeText(), font);
}
} // namespace

rg_VelmarAnNiu1::~rg_VelmarAnNiu1() = default;

bool rg_VelmarAnNiu1::IsKindOf(const char* className) const {
    return qstrcmp(className, kClassName) == 0 || DrawnControlShell::IsKindOf(className);
}

void rg_VelmarAnNiu1::CreateExtraChildren() {
    // The lambda runs the poll and then returns 0 through the comma operator.
    HoverTimer.Tick.Bind([this](CWinControl*) { return OnHoverPoll(), 0; }, ReceiverRef());
    // The timer is created with a zero rectangle and child id 102, and stays stopped (interval 0)
    // until OnCanvasMouseMove starts it.
    HoverTimer.CreateInContainer(*this, 0, 0, 0, 0, 102);
}

void rg_VelmarAnNiu1::OnCreated() {
    // Measure before reloading: icons without an explicit render size are rendered TextHeight
    // square, so reloading first would size them from a stale height.
    f.TextHeight = ProbeHeight(f.FontText);
    ReloadStateIcons(true);
    // NoTabStop only leaves the canvas out of the Tab order; it can still take the focus.
    if (QWidget* view = ViewCanvas.Widget(); view && !f.NoTabStop)
        view->setFocusPolicy(Qt::TabFocus);
}

void rg_VelmarAnNiu1::OnResized() {
    Repaint();
}

void rg_VelmarAnNiu1::OnShown() {
    // Only the first show sets Shown and paints. Until then Repaint does nothing, so all earlier
    // property changes appear together in this first picture.
    if (f.Shown) return;
    f.Shown = 1;
    Repaint();
}

void rg_VelmarAnNiu1::Repaint() {
    // Any failing condition makes the call a no-op. PaintButton may also write into f, storing a
    // derived hover icon.
    if (!f.Shown || !f.PaintEnabled || !HasWindow() || DrawBuffer().isNull()) return;
    PaintButton(f, DrawBuffer());
    PresentDrawBuffer();
}

void rg_VelmarAnNiu1::SetText(const QString& text) {
    f.Caption = text;
    // Any line feed makes LayoutButton measure and place the caption line by line.
    f.MultiLine = text.contains(QLatin1Char('\n')) ? 1 : 0;
    QWidget* window = Window();
    // Without a window no paint is posted and the flag is left as it was; the caption first shows
    // on a later Repaint.
    if (!window) return; // nothing to paint yet
    // A caption may change many times between two frames (a collection run sets one per
    // page): the picture is drawn once, at the next pass of the event loop.
    if (captionPaintPosted_) return;
    captionPaintPosted_ = true;
    QMetaObject::invokeMethod(
        window,
        [this, alive = AliveWatch()] {
            // The control may be destroyed before the queued call runs. The flag is cleared before
            // Repaint, so a caption set during or after this paint posts a new one.
            if (alive.Gone()) return;
            captionPaintPosted_ = false;
            Repaint();
        },
        Qt::QueuedConnection);
}

void rg_VelmarAnNiu1::SetFontText(const QString& fontText) {
    CWinControl::SetFontText(fontText);
    if (HasWindow())
        ApplyFontText(fontText, false, false);
    else
        f.FontText = fontText;
}

void rg_VelmarAnNiu1::ApplyFontText(const QString& fontText, bool noRepaint, bool reloadIcons) {
    // An empty description keeps the current font, but the height is still re-measured and icons
    // re-rendered as needed.
    if (!fontText.isEmpty()) f.FontText = fontText;
    f.TextHeight = ProbeHeight(f.FontText);
    // Icons with an unset render size follow TextHeight, so a new font height must re-render them;
    // with both sizes set they are reloaded only when asked.
    if (f.IconRenderWidth == 0 || f.IconRenderHeight == 0 || reloadIcons) ReloadStateIcons(true);
    if (!noRepaint) Repaint();
}

void rg_VelmarAnNiu1::ReloadStateIcons(bool noRepaint) {
    // A state without an SVG keeps whatever image it already holds. Each render skips its own
    // repaint, so at most one repaint happens here.
    if (!f.SvgNormal.isEmpty()) SetStateIcon(f.SvgNormal, f.IconNormal, true);
    if (!f.SvgHover.isEmpty()) SetStateIcon(f.SvgHover, f.IconHover, true);
    if (!f.SvgPressed.isEmpty()) SetStateIcon(f.SvgPressed, f.IconPressed, true);
    if (!f.SvgDisabled.isEmpty()) SetStateIcon(f.SvgDisabled, f.IconDisabled, true);
    if (!noRepaint) Repaint();
}

void rg_VelmarAnNiu1::SetStateIcon(const QByteArray& svg, QImage& stateBitmap, bool noRepaint) {
    // The key colour is reset even without a window, and images rendered here carry none.
    f.IconTransparentColour = 0;
    if (HasWindow()) {
        // With an icon colour the icon comes as a BMP over that colour, else as a PNG.
        const int format = f.IconColour != 0 ? 1 : 0;
        QByteArray source = svg;
        const QByteArray bytes =
            f.IconRenderWidth != 0 && f.IconRenderHeight != 0
                ? RenderSvgCached(0, source, f.IconRenderWidth, f.IconRenderHeight, format, false,
                                  uint32_t(f.IconColour))
                : RenderSvgCached(0, source, f.TextHeight, f.TextHeight, format, true,
                                  uint32_t(f.IconColour));
        const QImage image = CFBitMap::ToGdiBitmap(bytes);
        // A failed render clears the state image rather than keeping the old one.
        stateBitmap =
            image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (!noRepaint) Repaint();
}

void rg_VelmarAnNiu1::SetIconRenderWidth(int width) {
    f.IconRenderWidth = width;
    // For example, SetIconRenderWidth(24) with the height still 0 gives a 24 by 24 render; a
    // height already set is kept.
    if (f.IconRenderHeight == 0) f.IconRenderHeight = width;
    if (HasWindow())
        ReloadStateIcons(false);
    else
        Repaint();
}

void rg_VelmarAnNiu1::SetIconRenderHeight(int height) {
    f.IconRenderHeight = height;
    if (f.IconRenderWidth == 0) f.IconRenderWidth = height;
    if (HasWindow())
        ReloadStateIcons(false);
    else
        Repaint();
}

void rg_VelmarAnNiu1::SetIconFromResource(const QString& resource) {
    // A missing or unreadable resource gives a null image, which clears the normal icon.
    QImage image(resource);
    f.IconNormal =
        image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Repaint();
}

void rg_VelmarAnNiu1::SetTooltip(const QString& text) {
    f.TooltipText = text;
    DrawnControlShell::SetTooltip(text);
}

void rg_VelmarAnNiu1::SetAccentColours(int32_t accent, int32_t back) {
    f.BackColourNormal = back;
    // A button without a caption hovers on white. Nothing is repainted here: ApplyColourPreset
    // repaints, and other callers must do so themselves.
    f.BackColourHover = f.Caption.isEmpty() ? 0xFFFFFF : back;
    f.BorderColourNormal = accent;
    f.BorderColourHover = accent;
    f.TextColourNormal = accent;
}

void rg_VelmarAnNiu1::ApplyColourPreset(int preset) {
    // Presets other than 0 and 1 change no colours and only repaint.
    if (preset == 0)
        SetAccentColours(0x000080, 0xF4EAFF);
    else if (preset == 1)
        SetAccentColours(0x008000, 0xEAFFEA);
    Repaint();
}

int rg_VelmarAnNiu1::FireClick(int argument) {
    // The time and DownSeen are recorded for every press, even when disabled, because OnMouseUp's
    // replay check reads both.
    f.LastDownTick = GetTickCount64();
    f.DownSeen = 1;
    if (f.State != kStateDisabled) f.State = kStatePressed;
    if (argument != -1 && f.State != kStateDisabled) {
        // Checked flips before CheckedChanging, so handlers see the new value. It flips on any
        // left press, toggle mode or not, though only toggle mode paints from it.
        f.Checked = f.Checked ? 0 : 1;
        const CAliveWatch alive = AliveWatch();
        const int answer = CheckedChanging.Raise(*this);
        // A handler may destroy the button, so nothing of it may be touched after that.
        if (alive.Gone()) return 0;
        // A result of exactly 1 undoes the flip, drops the pressed look and skips Clicked; any
        // other result lets the click through.
        if (answer == 1) {
            f.Checked = f.Checked ? 0 : 1;
            if (f.State != kStateDisabled) f.State = kStateNormal;
            Repaint();
            return 0;
        }
    }
    Repaint();
    if (argument != -1 && f.State != kStateDisabled) Clicked.Raise(*this);
    return 0;
}

int rg_VelmarAnNiu1::OnMouseUp(int argument) {
    const CAliveWatch alive = AliveWatch();
    // A release with no press seen since the previous release, within 500 ms of the last recorded
    // press and while focused, is treated as a press first.
    if (!f.DownSeen && GetTickCount64() - f.LastDownTick < 500 && f.HasFocus) {
        FireClick(argument);
        if (alive.Gone()) return 0;
    }
    f.DownSeen = 0;
    // After any release the pointer is assumed to still be over the button; the hover poll resets
    // the state to normal once it leaves.
    if (f.State != kStateDisabled) f.State = kStateHover;
    Repaint();
    return 0;
}

int rg_VelmarAnNiu1::OnCanvasLeftDown(int, int, int, int) {
    return FireClick(0);
}

int rg_VelmarAnNiu1::OnCanvasLeftUp(int, int, int, int) {
    return OnMouseUp(0);
}

int rg_VelmarAnNiu1::OnCanvasDoubleClick(int, int, int, int) {
    if (f.State != kStateDisabled) DoubleClicked.Raise(*this);
    return 0;
}

int rg_VelmarAnNiu1::OnCanvasRightDown(int, int, int, int) {
    f.LastDownTick = GetTickCount64();
    f.DownSeen = 1;
    if (f.State != kStateDisabled) f.State = kStatePressed;
    Repaint();
    return 0;
}

int rg_VelmarAnNiu1::OnCanvasRightUp(int, int, int, int) {
    const CAliveWatch alive = AliveWatch();
    // The replayed press passes -1, so it only shows the pressed look and never toggles or raises
    // Clicked.
    OnMouseUp(-1);
    if (alive.Gone()) return 0;
    if (f.State != kStateDisabled) RightClicked.Raise(*this);
    return 0;
}

int rg_VelmarAnNiu1::OnCanvasMouseMove(int, int x, int y, int modifiers) {
    // Only the first move while the poll is stopped records this canvas point and the screen
    // cursor as a reference pair; later moves do not refresh it.
    if (HoverTimer.Interval() == 0) {
        f.HoverMouseX = x;
        f.HoverMouseY = y;
        const QPoint cursor = ScreenCursorPos();
        f.HoverScreenX = cursor.x();
        f.HoverScreenY = cursor.y();
        HoverTimer.SetInterval(50);
    }
    // Only normal turns to hover; pressed and disabled keep their look.
    if (f.State == kStateNormal) {
        f.State = kStateHover;
        Repaint();
    }
    MouseMoved.Raise(*this, x, y, modifiers);
    return 0;
}

void rg_VelmarAnNiu1::OnHoverPoll() {
    const QPoint cursor = ScreenCursorPos();
    // The canvas point is the reference point plus the screen movement since then. Recorded (10,
    // 5) at screen (300, 200) with the cursor now at (295, 200) gives x = 5, y = 5.
    const int x = f.HoverMouseX + cursor.x() - f.HoverScreenX;
    const int y = f.HoverMouseY + cursor.y() - f.HoverScreenY;
    const int w = HasWindow() ? ClientWidth() : 0;
    const int h = HasWindow() ? ClientHeight() : 0;
    // Edges count as inside (0 to w inclusive). Without a window w and h are 0, so only (0, 0)
    // counts as inside.
    if (x >= 0 && x <= w && y >= 0 && y <= h) return;
    HoverTimer.SetInterval(0);
    // Leaving stops the poll until the next move and resets pressed and hover alike to normal.
    if (f.State != kStateDisabled) {
        f.State = kStateNormal;
        Repaint();
    }
}

int rg_VelmarAnNiu1::OnCanvasKeyDown(int source, int key, int modifiers) {
    // Key and focus events count only when they come from the view canvas; other sources are
    // ignored.
    if (source == ViewCanvasId()) KeyDown.Raise(*this, key, modifiers);
    return 0;
}

int rg_VelmarAnNiu1::OnCanvasGotFocus(int source) {
    if (source == ViewCanvasId()) f.HasFocus = 1;
    return 0;
}

int rg_VelmarAnNiu1::OnCanvasLostFocus(int source) {
    if (source == ViewCanvasId()) f.HasFocus = 0;
    return 0;
}
