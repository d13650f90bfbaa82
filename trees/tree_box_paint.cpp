// Layout and painting of the tree box: one page of rows from the top node, drawn on the
// hidden canvas and copied once onto the visible one.
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "trees/tree_box.h"
#include "widgets/dpi.h"

namespace {
constexpr uint32_t kSelectionBack = 0xC06000;
constexpr uint32_t kLineColour = 0xC0C0C0;
constexpr int kCaptionLimit = 1000;
constexpr int kCanvasCap = 0xFFFF;

QColor Colour(int32_t colorRef) {
    return ColorFromColorRef(uint32_t(colorRef));
}

// GDI's Rectangle(l, t, r, b): brush inside, pen outline, covering l..r-1 and t..b-1. A
// colour of -1 draws no pen or no brush.
void GdiRectangle(QPainter& p, int l, int t, int r, int b, int32_t pen, int32_t brush) {
    if (r <= l || b <= t) return;
    if (brush >= 0) p.fillRect(QRect(l, t, r - l, b - t), Colour(brush));
    if (pen >= 0) {
        p.setPen(QPen(Colour(pen), 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    }
}

// GDI's MoveTo/LineTo: the end point itself is not drawn.
void GdiLine(QPainter& p, int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;
    const int dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
    if (x1 == x2 - dx && y1 == y2 - dy)
        p.drawPoint(x1, y1);
    else
        p.drawLine(x1, y1, x2 - dx, y2 - dy);
}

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
    const double f = DpiScale();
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
    ComputeMetrics(ch);
    QImage& image = DrawCanvas.BackBuffer();
    const QSize canvasSize(std::max(1, DrawCanvas.ClientWidth()), ch);
    if (image.size() != canvasSize) image = QImage(canvasSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Colour(back));
    PageRowNodes.clear();
    PageExpandX.clear();
    PageCheckX.clear();
    PageSpanLeft.clear();
    PageSpanRight.clear();
    RowTooltips.clear();
    if (EnsureRowTable() || topLocatorGeneration_ != Generation()) TopLocatorCache.Clear();

    const double f = DpiScale();
    const int pitch = RowHeight + RowGap;
    const int halfGap = RowGap / 2;
    const int g = ExpandColumnWidth ? int(Margin * 0.8) : 0;
    const int iconMargin = IconSize ? Margin : 0;
    std::vector<RowPlace> rows;
    int contentWidth = 0;
    {
        QPainter p(&image);
        NodeLocator prevLoc;
        int32_t prev = -1;
        int32_t n = TopNode;
        for (int i = 0; i < RowsPerPage; ++i) {
            if (TakePending()) return PassEnd::Restart;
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
            PageRowNodes.append(n);
            const int y = i * pitch + Margin;
            const int level = GetNodeLevel(n, loc);
            const int state = GetNodeState(n, loc);
            const bool selected = n == SelectedNode;
            if (FullRowSelect && selected)
                GdiRectangle(p, 0, y - halfGap, image.width(), y + RowHeight + halfGap, back,
                             kSelectionBack);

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
            contentWidth = std::max(contentWidth, textRight + Margin);

            const bool expandBox = ExpandColumnWidth >= 1 && HasChildren(n, loc);
            if (expandBox) {
                DrawExpandBox(p, x, y + Centre(RowHeight, BoxSize), BoxSize, state);
                PageExpandX.append(x);
            } else {
                PageExpandX.append(kNoBox);
            }
            const int checkX = x + ExpandColumnWidth + g;
            if (CheckColumnWidth >= 1 && DrawCheckBox(p, checkX, y + Centre(RowHeight, BoxSize),
                                                      BoxSize, GetNodeCheck(n, loc)))
                PageCheckX.append(checkX);
            else
                PageCheckX.append(kNoBox);
            if (IconSize > 0) {
                int icon = selected ? GetNodeSelectedIcon(n, loc) : -1;
                if (icon == -1) icon = GetNodeType(n, loc);
                DrawIcon(p, checkX + checkColumn + checkMargin, y + Centre(RowHeight, IconSize),
                         IconSize, icon);
            }
            if (FullRowSelect) {
                PageSpanLeft.append(0);
                PageSpanRight.append(image.width());
            } else {
                PageSpanLeft.append(textX - IconSize - iconMargin);
                PageSpanRight.append(textRight);
            }

            int32_t textBack = -1;
            const int32_t textColour = CaptionColours(n, loc, textBack);
            if (selected && !FullRowSelect && !DisabledLook)
                GdiRectangle(p, textX - 2, y - halfGap, textRight + 2, y + RowHeight + halfGap,
                             back, kSelectionBack);
            const int ty = y + Centre(RowHeight, TextHeight);
            const QFontMetrics& fm = *widths_[fontIndex];
            if (textBack >= 0)
                p.fillRect(QRect(textX, ty, textRight - textX, fm.height()), Colour(textBack));
            p.setFont(fonts_[fontIndex]);
            p.setPen(Colour(textColour));
            p.drawText(QPoint(textX, ty + fm.ascent()), caption);

            rows.push_back({x, y, level, textX, textRight, expandBox, caption, loc, n});
            prev = n;
            prevLoc = loc;
            if (!IsExpandedState(state)) { // collapsed: past its descendants
                NodeLocator range;
                n = n + 1 + std::max(0, GetSubtreeRange(n, loc, range, 0));
            } else {
                n = n + 1;
            }
        }
        if (ShowLines) {
            bool restart = false;
            DrawTreeLines(p, rows, restart);
            if (restart) return PassEnd::Restart;
        }
    }

    VerticalBarShown = VisibleRowCount() > RowsPerPage - 1;
    int w = contentWidth;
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
    for (int r = 0; r < int(rows.size()); ++r) {
        const bool cut = rows[r].textRight + left > view || rows[r].textX < -left;
        RowTooltips[r] = cut ? rows[r].caption.left(kCaptionLimit) : QString();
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

void rg_VelmarShuXingKuang::DrawTreeLines(QPainter& p, const std::vector<RowPlace>& rows,
                                          bool& restart) {
    if (rows.empty()) return;
    p.setPen(QPen(Colour(kLineColour), 0));
    const int m = Margin, h = RowHeight / 2;
    const int32_t first = rows.front().node, last = rows.back().node;
    const int bottom = p.device()->height();
    auto X = [&](const RowPlace& r) { return r.x - m; };
    auto Y = [&](const RowPlace& r) { return r.y + h; };
    auto connector = [&](const RowPlace& r) {
        GdiLine(p, X(r), Y(r), r.x + (r.hasExpandBox ? 0 : BoxSize), Y(r));
    };
    std::vector<int> lastAt; // per level: the last page row seen there, -1 none
    int prevLevel = -1;
    for (int r = 0; r < int(rows.size()); ++r) {
        if (TakePending()) {
            restart = true;
            return;
        }
        const RowPlace& row = rows[r];
        const int level = row.level;
        if (level < 0) continue;
        if (int(lastAt.size()) <= level) lastAt.resize(level + 1, -1);
        if (level < prevLevel)
            for (int l = level + 1; l <= prevLevel && l < int(lastAt.size()); ++l)
                lastAt[l] = -1;
        prevLevel = level;
        NodeLocator loc = row.loc;
        if (lastAt[level] < 0) {
            if (level > 0) {
                NodeLocator sibling;
                const int32_t s = GetPreviousSibling(row.node, loc, &sibling, 0, nullptr);
                if (s >= 0 && s < first) {
                    GdiLine(p, X(row), 0, X(row), Y(row));
                    connector(row);
                }
            }
        } else if (level > 0) {
            const RowPlace& j = rows[lastAt[level]];
            GdiLine(p, X(j), Y(j), X(row), Y(row));
            connector(j);
            connector(row);
        }
        lastAt[level] = r;
        if (level > 0) {
            NodeLocator sibling;
            const int32_t s = GetNextSibling(row.node, loc, &sibling, 0, nullptr);
            if (s >= 0 && s > last) {
                GdiLine(p, X(row), Y(row), X(row), bottom);
                connector(row);
            }
        }
    }
    // Lines of ancestors whose next sibling lies below the page, through the whole page.
    if (!IsIndex3Current() || !IsIndex4Current()) return;
    int32_t node = first;
    NodeLocator loc = rows.front().loc;
    for (;;) {
        NodeLocator parentLoc;
        const int32_t parent = GetParentNode(node, loc, &parentLoc, 0, nullptr);
        if (parent < 0) break;
        const int v = GetNodeLevel(parent, parentLoc);
        if (v > 0) {
            NodeLocator sibling;
            const int32_t s = GetNextSibling(parent, parentLoc, &sibling, 0, nullptr);
            if (s > last) {
                const int x = v * (BoxSize + m);
                GdiLine(p, x, 0, x, bottom);
            }
        }
        node = parent;
        loc = parentLoc;
    }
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
    GdiRectangle(p, x + 2, y + 2, x + size - 2, y + size - 2, 0xFF8080, 0xFFFFFF);
    p.setPen(QPen(Colour(0), 0));
    const int e = (size - 4) / 2 + 2;
    GdiLine(p, x + 4, y + e, x + size - 4, y + e);
    if (!IsExpandedState(state)) GdiLine(p, x + e, y + 4, x + e, y + size - 4);
}

int rg_VelmarShuXingKuang::DrawCheckBox(QPainter& p, int x, int y, int size, int check) {
    if (check < 0 || check > 2) return 0;
    GdiRectangle(p, x, y, x + size, y + size, 0xFF0000, 0xFFFFFF);
    const int d = int(DpiScale() * 2);
    const int32_t back = DrawCanvas.backColour;
    if (check == 1) {
        GdiRectangle(p, x + d, y + d, x + size - d, y + size - d, back, 0x0000FF);
    } else if (check == 2) {
        const QPolygon triangle({QPoint(x + d, y + d - 1), QPoint(x + d, y + size - d - 1),
                                 QPoint(x + size - d, y + size - d - 1)});
        p.setPen(QPen(Colour(back), 0));
        p.setBrush(Colour(0x0000FF));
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
