// Layout and painting of the tree box: one page of rows from the top node, laid out into a
// plain list first, then drawn from that list on the hidden canvas and copied once onto the
// visible one.
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "trees/tree_box.h"
#include "trees/tree_box_paint.h"
#include "widgets/draw_kit.h"

namespace {
constexpr uint32_t kSelectionBack = 0xC06000;
constexpr uint32_t kLineColour = 0xC0C0C0;
constexpr int kCaptionLimit = 1000;
constexpr int kCanvasCap = 0xFFFF;

// Vertical centring of an item of height h in a row, halves rounded up.
int Centre(int rowHeight, int h) {
    return int(std::floor((rowHeight - h) * 0.5 + 0.5));
}

QString PlainCaption(QString text) {
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    if (text.size() > kCaptionLimit) text = text.left(kCaptionLimit) + QStringLiteral("..");
    return text;
}
} // namespace

int TreeBoxSize(double dpiFactor) {
    int size = int(dpiFactor * 15);
    if (size % 2 == 0) ++size;
    return size;
}

void rg_VelmarShuXingKuang::ComputeMetrics(int clientHeight) {
    const double f = GuiDpiFactor();
    BoxSize = TreeBoxSize(f);
    const QString description = (FontFace.isEmpty() ? rg_VelmarZiTiLei1().FaceName : FontFace) +
                                QStringLiteral(", ") + QString::number(FontSize) +
                                QStringLiteral(", 0, 0, 0, 0, 0");
    const QString key = description + QLatin1Char('@') + QString::number(f);
    if (key != fontDescription_) {
        fontDescription_ = key;
        DrawCanvas.SetFontText(description);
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
    const int pitch = RowHeight + RowGap;
    RowsPerPage = HasWindow() && pitch > 0 ? (clientHeight + pitch - 1) / pitch : 0;
}

bool rg_VelmarShuXingKuang::TakePending() {
    std::lock_guard lock(PaintGuard.GuardLock);
    if (!PaintGuard.Pending) return false;
    PaintGuard.Pending = 0;
    return true;
}

int rg_VelmarShuXingKuang::BarRoom() const {
    return VerticalBarShown ? VerticalBar.WindowRect().width() + 1 : 0;
}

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
        if (!alive.IsAlive()) return;
        if (end == PassEnd::Done) return;
        if (end == PassEnd::Fresh) {
            {
                std::lock_guard lock(PaintGuard.GuardLock);
                PaintGuard.Claimed = 0;
                PaintGuard.Pending = 0;
            }
            LayoutAndPaint(freshStart_);
            return;
        }
    }
}

rg_VelmarShuXingKuang::PassEnd rg_VelmarShuXingKuang::PaintPass(int32_t start) {
    if (!NoIndexing) RefreshIndexes();
    const int32_t back = DisabledLook ? 0xECECEC : BackColour;
    DrawCanvas.backColour = back;
    if (TextBackColour == -1) TextBackColour = back;
    if (start >= 0) {
        if (start != TopNode) TopLocatorCache.Clear();
        TopNode = start;
    }
    const int cw = ClientWidth(), ch = std::max(1, ClientHeight());
    QImage& image = DrawCanvas.BackBuffer();
    const QSize canvasSize(std::max(1, DrawCanvas.ClientWidth()), ch);
    if (image.size() != canvasSize) image = QImage(canvasSize, QImage::Format_ARGB32_Premultiplied);
    RowTooltips.clear();
    if (!LayOutPage(image.width(), ch)) return PassEnd::Restart;
    PaintPage(image);

    VerticalBarShown = VisibleRowCount() > RowsPerPage - 1;
    int w = page_.contentWidth;
    if (w < cw - BarRoom()) w = cw - BarRoom();
    w = std::clamp(w, 1, kCanvasCap);
    const int oldWidth = DrawCanvas.ClientWidth();
    if (w != oldWidth) {
        DrawCanvas.Resize(w, ch);
        ViewCanvas.Resize(w, ch);
        if (w > oldWidth) { // the canvas was too narrow for this page
            freshStart_ = -1;
            return PassEnd::Fresh;
        }
    }

    const int view = ClientWidth() - (VerticalBarShown ? VerticalBar.WindowRect().width() : 0);
    const int left = ViewCanvas.WindowRect().x();
    for (int r = 0; r < int(page_.rows.size()); ++r) {
        const TreeRowLayout& row = page_.rows[r];
        const bool cut = row.textRight + left > view || row.textX < -left;
        RowTooltips[r] = cut ? row.caption.left(kCaptionLimit) : QString();
    }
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
    return PaintGuard.ReleaseOrRerun() ? PassEnd::Restart : PassEnd::Done;
}

bool rg_VelmarShuXingKuang::LayOutPage(int canvasWidth, int canvasHeight) {
    ComputeMetrics(canvasHeight);
    if (EnsureRowTable() || topLocatorGeneration_ != Generation()) TopLocatorCache.Clear();
    TreePageLayout& page = page_;
    page.back = DisabledLook ? 0xECECEC : BackColour;
    page.margin = Margin;
    page.pitch = RowHeight + RowGap;
    page.contentWidth = 0;
    page.rows.clear();
    page.lines.clear();

    const double f = GuiDpiFactor();
    const int halfGap = RowGap / 2;
    const int g = ExpandColumnWidth ? int(Margin * 0.8) : 0;
    const int iconMargin = IconSize ? Margin : 0;
    NodeLocator prevLoc;
    int32_t prev = -1;
    int32_t n = TopNode;
    for (int i = 0; i < RowsPerPage; ++i) {
        if (TakePending()) return false;
        NodeLocator loc;
        if (i == 0) {
            if (!TopLocatorCache.IsEmpty()) {
                loc = TopLocatorCache;
            } else {
                if (!LocateNode(n, loc, 0)) break;
                TopLocatorCache = loc;
                topLocatorGeneration_ = Generation();
            }
        } else if (n == prev + 1 || !IsIndex1Current()) {
            loc = prevLoc; // from the previous row onwards
            if (!LocateNode(n, loc, prev)) break;
        } else if (!LocateNode(n, loc, 0)) { // past a collapsed subtree: index 1 answers
            break;
        }
        TreeRowLayout& row = page.rows.emplace_back();
        row.node = n;
        const int y = i * page.pitch + Margin;
        const int level = GetNodeLevel(n, loc);
        const int state = GetNodeState(n, loc);
        const bool selected = n == SelectedNode;
        if (FullRowSelect && selected)
            row.rowBand =
                QRect(QPoint(0, y - halfGap), QPoint(canvasWidth - 1, y + RowHeight + halfGap - 1));

        QString caption = PlainCaption(GetNodeText(n, loc));
        if (level == CountLevel) {
            NodeLocator range;
            const int k = GetSubtreeRange(n, loc, range, 0);
            if (k > 0) caption += QStringLiteral(" (") + QString::number(k) + QLatin1Char(')');
        }
        if (CaptionHook) CaptionQuery.Raise(*this, n, caption);

        int x = Margin + level * (Margin + BoxSize) + int(LeftIndent * f);
        if (level == 1) x += int(LevelOneIndent * f);
        const bool bold = state == 1 || state == 3;
        const bool underline = n == HoverNode && !selected && HoverUnderline;
        const int fontIndex = (bold ? 1 : 0) | (underline ? 2 : 0);
        const int checkColumn = level == NoCheckLevel ? 0 : CheckColumnWidth;
        const int checkMargin = checkColumn ? Margin : 0;
        const int textX =
            x + ExpandColumnWidth + g + checkColumn + checkMargin + IconSize + iconMargin;
        const int textRight = textX + widths_[fontIndex]->horizontalAdvance(caption);
        page.contentWidth = std::max(page.contentWidth, textRight + Margin);

        if (ExpandColumnWidth >= 1 && HasChildren(n, loc)) {
            row.expandBox = QRect(x, y + Centre(RowHeight, BoxSize), BoxSize, BoxSize);
        }
        const int checkX = x + ExpandColumnWidth + g;
        if (CheckColumnWidth >= 1) {
            row.check = GetNodeCheck(n, loc);
            if (CheckBoxShown(row.check))
                row.checkBox = QRect(checkX, y + Centre(RowHeight, BoxSize), BoxSize, BoxSize);
        }
        if (IconSize > 0) {
            int icon = selected ? GetNodeSelectedIcon(n, loc) : -1;
            if (icon == -1) icon = GetNodeType(n, loc);
            row.hasIcon = true;
            row.icon = icon;
            row.iconAt =
                QPoint(checkX + checkColumn + checkMargin, y + Centre(RowHeight, IconSize));
        }
        if (FullRowSelect) {
            row.spanLeft = 0;
            row.spanRight = canvasWidth;
        } else {
            row.spanLeft = textX - IconSize - iconMargin;
            row.spanRight = textRight;
        }

        int32_t textBack = -1;
        row.textColour = CaptionColours(n, loc, textBack);
        if (selected && !FullRowSelect && !DisabledLook)
            row.captionBand = QRect(QPoint(textX - 2, y - halfGap),
                                    QPoint(textRight + 1, y + RowHeight + halfGap - 1));
        const QFontMetrics& fm = *widths_[fontIndex];
        row.textBack = textBack;
        row.textTop = y + Centre(RowHeight, TextHeight);
        row.textHeight = fm.height();
        row.baseline = row.textTop + fm.ascent();
        row.fontIndex = fontIndex;
        row.x = x;
        row.y = y;
        row.level = level;
        row.state = state;
        row.textX = textX;
        row.textRight = textRight;
        row.caption = std::move(caption);
        row.loc = loc;

        prev = n;
        prevLoc = loc;
        if (!IsExpandedState(state)) { // collapsed: past its descendants
            NodeLocator range;
            n = n + 1 + std::max(0, GetSubtreeRange(n, loc, range, 0));
        } else {
            n = n + 1;
        }
    }
    // The stored form of the page that the box's streams and its owners read.
    PageRowNodes.clear();
    PageExpandX.clear();
    PageCheckX.clear();
    PageSpanLeft.clear();
    PageSpanRight.clear();
    for (const TreeRowLayout& row : page.rows) {
        PageRowNodes.append(row.node);
        PageExpandX.append(row.expandBox.isEmpty() ? kNoBox : row.expandBox.x());
        PageCheckX.append(row.checkBox.isEmpty() ? kNoBox : row.checkBox.x());
        PageSpanLeft.append(row.spanLeft);
        PageSpanRight.append(row.spanRight);
    }
    return !ShowLines || LayOutTreeLines(canvasHeight);
}

void rg_VelmarShuXingKuang::PaintPage(QImage& image) {
    const TreePageLayout& page = page_;
    image.fill(ColorFromColorRef(uint32_t(page.back)));
    QPainter p(&image);
    const QColor bandEdge = drawkit::ColourOrNone(page.back);
    const QColor bandFill = ColorFromColorRef(kSelectionBack);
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

uint32_t rg_VelmarShuXingKuang::CaptionColours(int32_t n, NodeLocator& loc, int32_t& background) {
    if (DisabledLook) {
        background = -1;
        return 0x808080;
    }
    if (n == SelectedNode) {
        background = SelectedBackHook ? SelectedBackQuery.Raise(*this, n, int(kSelectionBack))
                                      : int32_t(kSelectionBack);
        return 0xFFFFFF;
    }
    int32_t colour = lastTextColour_;
    switch (ColourMode) {
    case 0:
        colour = GetNodeTextColour(n, loc);
        if (NodeColourHook) colour = NodeColourQuery.Raise(*this, n, colour);
        break;
    case 1:
        colour = DimColour;
        break;
    case 2: {
        const int32_t sel = GetSelectedNode();
        int32_t p = -1;
        if (sel >= 0) {
            NodeLocator sl;
            p = GetParentNode(sel, sl, nullptr, 0, nullptr);
            if (p < 0) p = sel;
        }
        NodeLocator pl = loc;
        const int32_t parent = GetParentNode(n, pl, nullptr, 0, nullptr);
        colour = parent == p || n == p ? HighlightColour : DimColour;
        break;
    }
    case 3: {
        const int32_t sel = GetSelectedNode();
        int32_t a = -1;
        if (sel >= 0) {
            NodeLocator sl;
            a = GetTopAncestor(sel, sl);
            if (a < 0) a = sel;
        }
        NodeLocator tl = loc;
        colour = GetTopAncestor(n, tl) == a || n == a ? HighlightColour : DimColour;
        break;
    }
    default:
        break;
    }
    if (ColourMode != 0) {
        if (NodeColourHook && colour == HighlightColour)
            colour = NodeColourQuery.Raise(*this, n, colour);
        if (colour == -1) colour = GetNodeTextColour(n, loc);
    }
    if (colour == -1) colour = TextColour;
    lastTextColour_ = colour;
    background = GetNodeBackColour(n, loc);
    if (background == -1) background = TextBackColour;
    return uint32_t(colour);
}

bool rg_VelmarShuXingKuang::LayOutTreeLines(int bottom) {
    const std::vector<TreeRowLayout>& rows = page_.rows;
    std::vector<QLine>& lines = page_.lines;
    if (rows.empty()) return true;
    const int m = Margin, h = RowHeight / 2;
    const int32_t first = rows.front().node, last = rows.back().node;
    auto X = [&](const TreeRowLayout& r) { return r.x - m; };
    auto Y = [&](const TreeRowLayout& r) { return r.y + h; };
    auto line = [&](int x1, int y1, int x2, int y2) { lines.emplace_back(x1, y1, x2, y2); };
    auto connector = [&](const TreeRowLayout& r) {
        line(X(r), Y(r), r.x + (r.expandBox.isEmpty() ? BoxSize : 0), Y(r));
    };
    std::vector<int> lastAt; // per level: the last page row seen there, -1 none
    int prevLevel = -1;
    for (int r = 0; r < int(rows.size()); ++r) {
        if (TakePending()) return false;
        const TreeRowLayout& row = rows[r];
        const int level = row.level;
        if (level < 0) continue;
        if (int(lastAt.size()) <= level) lastAt.resize(level + 1, -1);
        if (level < prevLevel)
            for (int l = level + 1; l <= prevLevel && l < int(lastAt.size()); ++l)
                lastAt[l] = -1;
        prevLevel = level;
        if (lastAt[level] < 0) {
            if (level > 0) {
                NodeLocator loc = row.loc, sibling;
                const int32_t s = GetPreviousSibling(row.node, loc, &sibling, 0, nullptr);
                if (s >= 0 && s < first) {
                    line(X(row), 0, X(row), Y(row));
                    connector(row);
                }
            }
        } else if (level > 0) {
            const TreeRowLayout& j = rows[lastAt[level]];
            line(X(j), Y(j), X(row), Y(row));
            connector(j);
            connector(row);
        }
        lastAt[level] = r;
        if (level > 0) {
            NodeLocator loc = row.loc, sibling;
            const int32_t s = GetNextSibling(row.node, loc, &sibling, 0, nullptr);
            if (s >= 0 && s > last) {
                line(X(row), Y(row), X(row), bottom);
                connector(row);
            }
        }
    }
    // Lines of ancestors whose next sibling lies below the page, through the whole page. A
    // parent sits one level above its child.
    if (!IsIndex3Current() || !IsIndex4Current()) return true;
    int level = rows.front().level;
    for (int32_t parent = ParentAndNextSibling(first).parent; parent >= 0;) {
        --level;
        const TreeNodeKin kin = ParentAndNextSibling(parent);
        if (level > 0 && kin.next > last) {
            const int x = level * (BoxSize + m);
            line(x, 0, x, bottom);
        }
        parent = kin.parent;
    }
    return true;
}

void rg_VelmarShuXingKuang::PlaceScrollBars(bool& freshFromTop) {
    const int cw = ClientWidth(), ch = ClientHeight();
    const int vbw = VerticalBar.WindowRect().width();
    const int hbh = HorizontalBar.WindowRect().height();
    HorizontalBarShown = !NoHorizontalBar && DrawCanvas.ClientWidth() > cw - BarRoom() &&
                         !VerticalBar.f.ThumbDragged;
    HorizontalBar.Move(1, ch - hbh - 1, cw - 2 - (VerticalBarShown ? vbw : 0), hbh);
    VerticalBar.Move(cw - vbw - 1, 1, vbw, ch - 2 - (HorizontalBarShown ? hbh : 0));

    if (HorizontalBarShown) {
        const int over = BarRoom() + DrawCanvas.ClientWidth() - cw;
        const int th = std::max(1, TextHeight);
        HorizontalBar.SetMaximum((over + th - 1) / th + 1);
    } else if (HorizontalBar.f.Position != 1) {
        HorizontalBar.SetPosition(1);
    }
    if (VerticalBarShown) {
        const int m = (HorizontalBarShown ? 1 : 0) - RowsPerPage + 2 + VisibleRowCount();
        if (m != VerticalBar.f.Maximum) {
            SnapToEnd = HorizontalBarShown && VerticalBar.f.Position == VerticalBar.f.Maximum;
            VerticalBar.SetExtent(VisibleRowCount());
            VerticalBar.SetMaximum(m);
        }
    } else {
        if (VerticalBar.f.Position != 1) VerticalBar.SetPosition(1);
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
    const int e = (size - 4) / 2 + 2;
    drawkit::Line(p, x + 4, y + e, x + size - 4, y + e, sign);
    if (!IsExpandedState(state)) drawkit::Line(p, x + e, y + 4, x + e, y + size - 4, sign);
}

int rg_VelmarShuXingKuang::DrawCheckBox(QPainter& p, int x, int y, int size, int check) {
    if (!CheckBoxShown(check)) return 0;
    drawkit::Rectangle(p, x, y, x + size, y + size, ColorFromColorRef(0xFF0000),
                       ColorFromColorRef(0xFFFFFF));
    const int d = int(GuiDpiFactor() * 2);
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
        p.setBrush(Qt::NoBrush);
    }
    return 1;
}

void rg_VelmarShuXingKuang::DrawIcon(QPainter& p, int x, int y, int, int index) {
    if (index < 0 || index >= IconList.size()) return;
    const QImage& icon = IconList[index];
    p.drawImage(x + (IconSize - icon.width()) / 2, y + (IconSize - icon.height()) / 2, icon);
}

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
