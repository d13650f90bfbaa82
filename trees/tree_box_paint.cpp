// Painting of the tree box: one page of rows from the top node, laid out by the page
// layouter into a plain list first, then drawn from that list on the hidden canvas and
// copied once onto the visible one.
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <mutex>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "trees/tree_box.h"
#include "trees/tree_page_layout.h"
#include "widgets/draw_kit.h"

namespace {
constexpr uint32_t kLineColour = 0xC0C0C0;
// Upper bound for the canvas width: PaintPass clamps the page width into the range 1 to this value
// before resizing both canvases.
constexpr int kCanvasCap = 0xFFFF;
} // namespace

// Scales a 15-pixel box by the DPI factor and bumps an even result by one, so the size is always
// odd; for example, a factor of 1.5 gives 22, which becomes 23.
int TreeBoxSize(double dpiFactor) {
    int size = int(dpiFactor * 15);
    if (size % 2 == 0) ++size;
    return size;
}

// Recomputes the box, font and row metrics before each layout. The four fonts are rebuilt only
// when the description or the DPI factor changes. The row height is the largest of the custom or
// text height, the box size, the text height and the icon size. For example, text 16, box 15, icon
// 20 and no custom height give a row height of 20.
void rg_VelmarShuXingKuang::ComputeMetrics(int clientHeight) {
    const double f = DpiScale();
    BoxSize = TreeBoxSize(f);
    const QString description = (FontFace.isEmpty() ? rg_VelmarZiTiLei1().FaceName : FontFace) +
                                QStringLiteral(", ") + QString::number(FontSize) +
                                QStringLiteral(", 0, 0, 0, 0, 0");
    // The DPI factor is part of the key, so a scale change rebuilds the fonts even when the
    // description text is the same.
    const QString key = description + QLatin1Char('@') + QString::number(f);
    if (key != fontDescription_) {
        fontDescription_ = key;
        DrawCanvas.SetFontText(description);
        // Bit 0 of the index sets bold and bit 1 sets underline, which matches the order of
        // TreeRowLayout::fontIndex: plain, bold, underlined, both.
        for (int i = 0; i < 4; ++i) {
            QFont font = FontFromDescription(description);
            font.setBold(i & 1);
            font.setUnderline(i & 2);
            fonts_[i] = font;
            widths_[i] = std::make_unique<QFontMetrics>(font);
        }
    }
    TextHeight = widths_[0]->height(); // the height of "A": one line in the caption font
    RowHeight = CustomRowHeight >= 1 ? int(CustomRowHeight * f) : TextHeight;
    RowHeight = std::max({RowHeight, BoxSize, TextHeight, IconSize});
    ExpandColumnWidth = BoxSize;
    CheckColumnWidth = ShowCheckBoxes ? BoxSize : 0;
    // Without a window no rows fit, so RowsPerPage is 0.
    RowsPerPage = HasWindow() ? TreePageLayouter::RowsOnPage(clientHeight, RowHeight + RowGap) : 0;
}

// Reads and clears the pending flag in one step under the guard's lock. The layouter's stop hook
// uses it, and so does PaintPass just before it copies the page.
bool rg_VelmarShuXingKuang::TakePending() {
    std::lock_guard lock(PaintGuard.GuardLock);
    if (!PaintGuard.Pending) return false;
    PaintGuard.Pending = 0;
    return true;
}

int rg_VelmarShuXingKuang::BarRoom() const {
    return VerticalBarShown ? VerticalBar.WindowRect().width() + 1 : 0;
}

// Only one paint runs at a time. A call made while a paint is claimed only records its top node in
// pendingStart_. The running loop picks that up at the start of its next pass. Restart repeats the
// pass. Fresh drops the claim and lays out again from freshStart_: -1 keeps TopNode and 0 goes to
// the top.
void rg_VelmarShuXingKuang::LayoutAndPaint(int32_t start) {
    if (!Redraw || !Shown || !HasWindow()) return;
    if (!PaintGuard.TryClaim()) {
        // A paint is running: it starts over, from the top node asked for here.
        if (start >= 0) pendingStart_ = start;
        return;
    }
    const CEventReceiverRef alive = CWinControl::ReceiverRef();
    PaintSection section; // no pumping (hence no window events) while the page is drawn
    for (;;) {
        if (pendingStart_ >= 0) {
            start = pendingStart_;
            pendingStart_ = -1;
        }
        const PassEnd end = PaintPass(start);
        // A pass can raise hooks; once the receiver is no longer alive, nothing of the box is
        // touched again.
        if (!alive.IsAlive()) return;
        if (end == PassEnd::Done) return;
        if (end == PassEnd::Fresh) {
            {
                std::lock_guard lock(PaintGuard.GuardLock);
                // Both flags are cleared before the nested call, so it can claim the guard itself
                // instead of only recording a pending start.
                PaintGuard.Claimed = 0;
                PaintGuard.Pending = 0;
            }
            LayoutAndPaint(freshStart_);
            return;
        }
    }
}

// One pass runs in this order: indexes, colours, top node, back buffer size, layout, painting,
// width fit, tooltips, pending check, scroll bars, and finally the copy to the view. A stopped
// layout or a pending request gives Restart before anything becomes visible.
rg_VelmarShuXingKuang::PassEnd rg_VelmarShuXingKuang::PaintPass(int32_t start) {
    if (!NoIndexing) RefreshIndexes();
    const int32_t back = DisabledLook ? kTreeDisabledBack : BackColour;
    DrawCanvas.backColour = back;
    // -1 means unset, so the first pass adopts the background; later passes keep whatever value is
    // stored.
    if (TextBackColour == -1) TextBackColour = back;
    if (start >= 0) {
        // The cached locator belongs to the old top node, so it is dropped when a different top
        // node is asked for.
        if (start != TopNode) TopLocatorCache.Clear();
        TopNode = start;
    }
    const int cw = ClientWidth(), ch = std::max(1, ClientHeight());
    QImage& image = DrawCanvas.BackBuffer();
    const QSize canvasSize(std::max(1, DrawCanvas.ClientWidth()), ch);
    // The back buffer is reallocated only when its size changes; otherwise the same image is
    // reused and filled again by PaintPage.
    if (image.size() != canvasSize) image = QImage(canvasSize, QImage::Format_ARGB32_Premultiplied);
    RowTooltips.clear();
    // LayOutPage fails when the layouter is stopped by a pending paint request; that pass is then
    // simply run again.
    if (!LayOutPage(image.width(), ch)) return PassEnd::Restart;
    PaintPage(image);

    // For example, with RowsPerPage 10, ten visible rows already show the bar.
    VerticalBarShown = VisibleRowCount() > RowsPerPage - 1;
    int w = page_.contentWidth;
    // The canvas is at least as wide as the client area left of the bar room. For example, content
    // 300, client 500 and a 17-pixel bar give 500 - 18 = 482.
    if (w < cw - BarRoom()) w = cw - BarRoom();
    w = std::clamp(w, 1, kCanvasCap);
    const int oldWidth = DrawCanvas.ClientWidth();
    if (w != oldWidth) {
        DrawCanvas.Resize(w, ch);
        ViewCanvas.Resize(w, ch);
        // Shrinking keeps this pass's drawing; only growth forces a new layout at the wider
        // canvas.
        if (w > oldWidth) { // the canvas was too narrow for this page
            freshStart_ = -1;
            return PassEnd::Fresh;
        }
    }

    const int view = ClientWidth() - (VerticalBarShown ? VerticalBar.WindowRect().width() : 0);
    const int left = ViewCanvas.WindowRect().x();
    RowTooltips.insert(TreeCutCaptionTips(page_, left, view));
    if (TakePending()) return PassEnd::Restart;

    bool fromTop = false;
    PlaceScrollBars(fromTop);
    if (fromTop) {
        freshStart_ = 0;
        return PassEnd::Fresh;
    }

    // One copy of the finished page onto the visible canvas.
    ViewCanvas.BackBuffer() = DrawCanvas.BackBuffer();
    ViewCanvas.Refresh();
    // ReleaseOrRerun reporting true means another request arrived during this pass, so the loop
    // runs again.
    return PaintGuard.ReleaseOrRerun() ? PassEnd::Restart : PassEnd::Done;
}

// The layout memory is written back even when the rows are not finished, so a stopped layout keeps
// its cached top locator and colour. The stored page lists change only after all rows are laid
// out.
bool rg_VelmarShuXingKuang::LayOutPage(int canvasWidth, int canvasHeight) {
    ComputeMetrics(canvasHeight);
    TreeLayoutMemory memory{TopLocatorCache, topLocatorGeneration_, lastTextColour_};
    TreePageLayouter layouter(
        *this, LayoutSettings(),
        {widths_[0].get(), widths_[1].get(), widths_[2].get(), widths_[3].get()}, LayoutHooks());
    const bool allRows = layouter.LayOutRows(page_, memory, canvasWidth);
    TopLocatorCache = memory.topLocator;
    topLocatorGeneration_ = memory.topGeneration;
    lastTextColour_ = memory.lastTextColour;
    if (!allRows) return false;
    KeepPageLists();
    return layouter.LayOutLines(page_, canvasHeight);
}

TreeLayoutSettings rg_VelmarShuXingKuang::LayoutSettings() const {
    const double f = DpiScale();
    TreeLayoutSettings s;
    s.margin = Margin;
    s.rowGap = RowGap;
    s.rowHeight = RowHeight;
    s.textHeight = TextHeight;
    s.boxSize = BoxSize;
    s.expandColumnWidth = ExpandColumnWidth;
    s.checkColumnWidth = CheckColumnWidth;
    s.iconSize = IconSize;
    s.rowsPerPage = RowsPerPage;
    s.leftIndent = int(LeftIndent * f);
    s.levelOneIndent = int(LevelOneIndent * f);
    s.noCheckLevel = NoCheckLevel;
    s.countLevel = CountLevel;
    s.hoverNode = HoverNode;
    s.hoverUnderline = HoverUnderline != 0;
    s.fullRowSelect = FullRowSelect != 0;
    s.disabledLook = DisabledLook != 0;
    s.showLines = ShowLines != 0;
    s.backColour = BackColour;
    s.colourMode = ColourMode;
    s.textColour = TextColour;
    s.textBackColour = TextBackColour;
    s.dimColour = DimColour;
    s.highlightColour = HighlightColour;
    return s;
}

TreeLayoutHooks rg_VelmarShuXingKuang::LayoutHooks() {
    // The hook switches are read at each call, as an owner may turn one while a page is laid
    // out.
    TreeLayoutHooks hooks;
    // Returning true here makes LayOutRows stop early, which turns into a Restart in PaintPass.
    hooks.stop = [this] { return TakePending(); };
    hooks.caption = [this](int32_t n, QString& caption) {
        if (CaptionHook) CaptionQuery.Raise(*this, n, caption);
    };
    hooks.nodeColour = [this](int32_t n, int32_t colour) {
        return NodeColourHook ? int32_t(NodeColourQuery.Raise(*this, n, colour)) : colour;
    };
    hooks.selectedBack = [this](int32_t n, int32_t back) {
        return SelectedBackHook ? int32_t(SelectedBackQuery.Raise(*this, n, back)) : back;
    };
    return hooks;
}

void rg_VelmarShuXingKuang::KeepPageLists() {
    // The stored form of the page that the box's streams and its owners read.
    PageRowNodes.clear();
    PageExpandX.clear();
    PageCheckX.clear();
    PageSpanLeft.clear();
    PageSpanRight.clear();
    for (const TreeRowLayout& row : page_.rows) {
        PageRowNodes.append(row.node);
        // kNoBox stands in for a row without an expand box; the same holds for the check box
        // below.
        PageExpandX.append(row.expandBox.isEmpty() ? kNoBox : row.expandBox.x());
        PageCheckX.append(row.checkBox.isEmpty() ? kNoBox : row.checkBox.x());
        PageSpanLeft.append(row.spanLeft);
        PageSpanRight.append(row.spanRight);
    }
}

// Paints back to front: the row band, then the boxes and the icon, then the caption band over the
// icon column, then the text back and the caption. The tree lines are drawn last, over every row.
void rg_VelmarShuXingKuang::PaintPage(QImage& image) {
    const TreePageLayout& page = page_;
    image.fill(ColorFromColorRef(uint32_t(page.back)));
    QPainter p(&image);
    const QColor bandEdge = drawkit::ColourOrNone(page.back);
    const QColor bandFill = ColorFromColorRef(kTreeSelectionBack);
    auto band = [&](const QRect& r) {
        if (!r.isEmpty())
            drawkit::Rectangle(p, r.left(), r.top(), r.right() + 1, r.bottom() + 1, bandEdge,
                               bandFill);
    };
    for (const TreeRowLayout& row : page.rows) {
        band(row.rowBand);
        if (!row.expandBox.isEmpty())
            DrawExpandBox(p, row.expandBox.x(), row.expandBox.y(), row.expandBox.width(),
                          row.state);
        if (!row.checkBox.isEmpty())
            DrawCheckBox(p, row.checkBox.x(), row.checkBox.y(), row.checkBox.width(), row.check);
        if (row.hasIcon) DrawIcon(p, row.iconAt.x(), row.iconAt.y(), IconSize, row.icon);
        band(row.captionBand);
        if (row.textBack >= 0)
            p.fillRect(QRect(row.textX, row.textTop, row.textRight - row.textX, row.textHeight),
                       ColorFromColorRef(uint32_t(row.textBack)));
        p.setFont(fonts_[row.fontIndex]);
        p.setPen(ColorFromColorRef(row.textColour));
        p.drawText(QPoint(row.textX, row.baseline), row.caption);
    }
    const QColor lineColour = ColorFromColorRef(kLineColour);
    for (const QLine& l : page.lines)
        drawkit::Line(p, l.x1(), l.y1(), l.x2(), l.y2(), lineColour);
}

void rg_VelmarShuXingKuang::PlaceScrollBars(bool& freshFromTop) {
    const int cw = ClientWidth(), ch = ClientHeight();
    const int vbw = VerticalBar.WindowRect().width();
    const int hbh = HorizontalBar.WindowRect().height();
    // The horizontal bar stays hidden while the vertical thumb is dragged, and whenever the canvas
    // fits the client width.
    HorizontalBarShown = !NoHorizontalBar && DrawCanvas.ClientWidth() > cw - BarRoom() &&
                         !VerticalBar.f.ThumbDragged;
    HorizontalBar.Move(1, ch - hbh - 1, cw - 2 - (VerticalBarShown ? vbw : 0), hbh);
    VerticalBar.Move(cw - vbw - 1, 1, vbw, ch - 2 - (HorizontalBarShown ? hbh : 0));

    if (HorizontalBarShown) {
        // The maximum counts overflow pixels in text-height steps. For example, bar room 18,
        // canvas 800 and client 500 give 318 pixels over; with a text height of 16 that is
        // ceil(318/16) + 1 = 21.
        const int over = BarRoom() + DrawCanvas.ClientWidth() - cw;
        const int th = std::max(1, TextHeight);
        HorizontalBar.SetMaximum((over + th - 1) / th + 1);
    } else if (HorizontalBar.f.Position != 1) {
        HorizontalBar.SetPosition(1);
    }
    if (VerticalBarShown) {
        // Rows beyond one page, plus 2, plus 1 when the horizontal bar takes space. For example,
        // 50 rows with 20 per page give 32, or 33 with the horizontal bar.
        const int m = (HorizontalBarShown ? 1 : 0) - RowsPerPage + 2 + VisibleRowCount();
        if (m != VerticalBar.f.Maximum) {
            // Records whether the thumb sat at the old maximum while the horizontal bar is shown,
            // before the new maximum is set.
            SnapToEnd = HorizontalBarShown && VerticalBar.f.Position == VerticalBar.f.Maximum;
            VerticalBar.SetExtent(VisibleRowCount());
            VerticalBar.SetMaximum(m);
        }
    } else {
        if (VerticalBar.f.Position != 1) VerticalBar.SetPosition(1);
        // Everything fits but the page does not start at node 0, so PaintPass lays out again from
        // the top.
        if (TopNode != 0) freshFromTop = true;
    }
    const QRect vr = VerticalBar.WindowRect(), hr = HorizontalBar.WindowRect();
    VerticalBarBed.Move(vr.x(), vr.y(), vbw + 1, ch);
    HorizontalBarBed.Move(hr.x(), hr.y(), cw, hbh + 1);
    VerticalBar.SetVisible(VerticalBarShown);
    VerticalBarBed.SetVisible(VerticalBarShown);
    HorizontalBar.SetVisible(HorizontalBarShown);
    HorizontalBarBed.SetVisible(HorizontalBarShown);
}

void rg_VelmarShuXingKuang::DrawExpandBox(QPainter& p, int x, int y, int size, int state) {
    drawkit::Rectangle(p, x + 2, y + 2, x + size - 2, y + size - 2, ColorFromColorRef(0xFF8080),
                       ColorFromColorRef(0xFFFFFF));
    const QColor sign = ColorFromColorRef(0);
    // The midline offset of the sign; size 15 gives e = 7, so the minus runs from x+4 to x+11 at
    // y+7.
    const int e = (size - 4) / 2 + 2;
    drawkit::Line(p, x + 4, y + e, x + size - 4, y + e, sign);
    // The vertical stroke is added only for a collapsed node, turning the minus into a plus.
    if (!IsExpandedState(state)) drawkit::Line(p, x + e, y + 4, x + e, y + size - 4, sign);
}

// Returns 0 and draws nothing when the check value is not one that shows a box. Value 1 fills an
// inner square, value 2 draws a triangle, and any other shown value draws only the frame. The
// inset d is 2 pixels scaled by DPI.
int rg_VelmarShuXingKuang::DrawCheckBox(QPainter& p, int x, int y, int size, int check) {
    if (!CheckBoxShown(check)) return 0;
    drawkit::Rectangle(p, x, y, x + size, y + size, ColorFromColorRef(0xFF0000),
                       ColorFromColorRef(0xFFFFFF));
    const int d = int(DpiScale() * 2);
    const int32_t back = DrawCanvas.backColour;
    if (check == 1) {
        drawkit::Rectangle(p, x + d, y + d, x + size - d, y + size - d, drawkit::ColourOrNone(back),
                           ColorFromColorRef(0x0000FF));
    } else if (check == 2) {
        const QPolygon triangle({QPoint(x + d, y + d - 1), QPoint(x + d, y + size - d - 1),
                                 QPoint(x + size - d, y + size - d - 1)});
        p.setPen(QPen(ColorFromColorRef(uint32_t(back)), 0));
        p.setBrush(ColorFromColorRef(0x0000FF));
        p.drawPolygon(triangle);
        // Resets the brush so that later drawing with this painter is not filled.
        p.setBrush(Qt::NoBrush);
    }
    return 1;
}

void rg_VelmarShuXingKuang::DrawIcon(QPainter& p, int x, int y, int, int index) {
    // An index outside the list draws nothing. An icon smaller than the cell is centred in the
    // IconSize square.
    if (index < 0 || index >= IconList.size()) return;
    const QImage& icon = IconList[index];
    p.drawImage(x + (IconSize - icon.width()) / 2, y + (IconSize - icon.height()) / 2, icon);
}

// Appends the decoded image and returns its index. IconSize follows the larger side of this latest
// image. An image with no size, such as empty or undecodable bytes, empties the whole list and
// gives -1.
int rg_VelmarShuXingKuang::AddIcon(const QByteArray& bytes) {
    const QImage image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    IconList.append(image);
    IconModes.append(-1);
    IconSize = std::max(image.width(), image.height());
    int result = int(IconList.size()) - 1;
    if (IconSize == 0) {
        IconList.clear();
        IconModes.clear();
        result = -1;
    }
    if (Redraw) LayoutAndPaint(-1);
    return result;
}
