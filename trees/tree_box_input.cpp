// Input of the tree box: mouse, wheel, keys, scroll bars, timers and in-place renaming.
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <mutex>

#include "framework/gui/gui_app.h"
#include "framework/gui/keys.h"
#include "trees/tree_box.h"
#include "widgets/cursor_pos.h"

int rg_VelmarShuXingKuang::RaiseExpanding(int32_t node) {
    return Expanding.Raise(*this, node);
}

void rg_VelmarShuXingKuang::RaiseItemClick(int32_t node) {
    ItemClick.Raise(*this, node);
}

int rg_VelmarShuXingKuang::OnMouseClick(CWinControl*, int button, int x, int y) {
    // ClickBusy drops a press that arrives while an earlier press is still running its handlers.
    if (ClickBusy) return 0;
    ClickBusy = 1;
    const CEventReceiverRef alive = CWinControl::ReceiverRef();
    // Cleared on every way out, unless a handler destroyed the box.
    struct Busy {
        rg_VelmarShuXingKuang* box;
        const CEventReceiverRef& alive;
        ~Busy() {
            if (alive.IsAlive()) box->ClickBusy = 0;
        }
    } busy{this, alive};
    // Any new press disarms a pending click-to-rename; OnLeftButtonUp arms it again only when the
    // press and release match.
    RenameArmed = 0;
    PointerRow = PageRowOf(y);
    const int r = PointerRow;
    if (IsValidRow(r)) {
        // Read before any handler runs: a repaint lays the page out afresh.
        const TreeRowLayout& row = page_.rows[size_t(r)];
        const int32_t n = row.node;
        if (button == 0 && row.OnExpandBox(x)) {
            if (RaiseExpanding(n) == 0 && alive.IsAlive()) {
                NodeLocator loc;
                // Expanding is raised first, and a non-zero answer vetoes the change.
                // ExpandToggled follows only while the box is still alive.
                SetExpanded(n, 1, 1, loc);
                if (alive.IsAlive()) ExpandToggled.Raise(*this, n);
            }
            return 0;
        }
        if (button == 0 && row.OnCheckBox(x)) {
            if (CheckToggling.Raise(*this, n) != 0 || !alive.IsAlive()) return 0;
            NodeLocator loc;
            SetCheckState(n, 0, 1, loc, 0);
            if (alive.IsAlive()) CheckToggled.Raise(*this, n);
            return 0;
        }
        if (row.OnCaption(x)) {
            const int32_t old = SelectedNode;
            SelectedNode = n;
            LayoutAndPaint(-1);
            // The right button reports cause 3 and the left button cause 1. A click on the node
            // that is already selected is reported, with unchanged set to 1, only when
            // AlwaysRaiseSelect is set.
            if (n != old || AlwaysRaiseSelect) {
                NodeSelected.Raise(*this, GetSelectedNode(), button == -1 ? 3 : 1,
                                   n == old ? 1 : 0);
                if (!alive.IsAlive()) return 0;
            }
            if (button == -1) {
                ItemRightClick.Raise(*this);
                return 0;
            }
            // The row is looked up again because the repaint and the handlers may have laid the
            // page out anew. Renaming is armed only for a second left click on the selected
            // caption, to the right of its icon. With spanLeft 40, IconSize 16 and Margin 6, x
            // must be above 62.
            if (n == old && ClickRename && IsValidRow(r) &&
                x > page_.rows[size_t(r)].spanLeft + IconSize + Margin)
                RenameArmed = 1;
            ItemClick.Raise(*this, SelectedNode);
            return 0;
        }
    }
    // A press that misses every caption reports -1. With ClearOnEmptyClick set, it also clears the
    // selection and reports node -1 with cause 1.
    ItemClick.Raise(*this, -1);
    if (!alive.IsAlive()) return 0;
    if (ClearOnEmptyClick) {
        SelectedNode = -1;
        LayoutAndPaint(-1);
        NodeSelected.Raise(*this, -1, 1, 0);
    }
    return 0;
}

int rg_VelmarShuXingKuang::OnLeftButtonUp(CWinControl*, int y) {
    if (!RenameArmed) return 0;
    // A rename starts only when the button is released on the same valid row where it was pressed.
    ReleaseRow = PageRowOf(y);
    if (ReleaseRow == PointerRow && IsValidRow(PointerRow)) {
        // Setting the interval to 0 and then 200 restarts the countdown. A double click within the
        // delay clears RenameArmed in OnDoubleClick, so the tick then does nothing.
        RenameTimer.SetInterval(0);
        RenameTimer.SetInterval(200);
    } else {
        RenameArmed = 0;
    }
    return 0;
}

int rg_VelmarShuXingKuang::OnDoubleClick(CWinControl*, int x) {
    // Uses the row recorded by the preceding press or move. Presses on the expand box or the check
    // box are left to OnMouseClick.
    const int r = PointerRow;
    if (Renaming || !IsValidRow(r)) return 0;
    const TreeRowLayout& row = page_.rows[size_t(r)];
    if (row.OnExpandBox(x) || row.OnCheckBox(x) || !row.OnCaption(x)) return 0;
    RenameArmed = 0;
    // The row's own node: the hover node may be stale after a wheel or key scroll.
    const int32_t n = row.node;
    const CEventReceiverRef alive = CWinControl::ReceiverRef();
    // The double click toggles expansion only when no Expanding handler vetoes it.
    if (RaiseExpanding(n) != 0 || !alive.IsAlive()) return 0;
    NodeLocator loc;
    ToggleExpansion(n, loc, 0);
    return 0;
}

void rg_VelmarShuXingKuang::SetRowTooltip(const QString& text) {
    // An unchanged tip is not set again, so moving within one row does not hide a visible tooltip.
    if (text == ViewCanvas.Tooltip()) return;
    ViewCanvas.SetTooltip(text);
    // A tip still showing belongs to the row the pointer left.
    if (QToolTip::isVisible()) QToolTip::hideText();
}

int rg_VelmarShuXingKuang::OnMouseMove(CWinControl* source, int x, int y) {
    // Only the visible canvas tracks hovering.
    if (source != &ViewCanvas) return 0;
    PointerRow = PageRowOf(y);
    const int r = PointerRow;
    if (IsValidRow(r) && page_.rows[size_t(r)].OnCaption(x)) {
        const int32_t n = page_.rows[size_t(r)].node;
        HoverNode = n;
        // LastHoverNode lets each caption be reported once per entry, not on every move within it.
        if (n == LastHoverNode) return 0;
        LastHoverNode = n;
        const CEventReceiverRef alive = CWinControl::ReceiverRef();
        // With HoverUnderline set, a repaint is needed to move the underline to the new caption.
        if (HoverUnderline) LayoutAndPaint(-1);
        NodeHovered.Raise(*this, n);
        if (alive.IsAlive()) SetRowTooltip(RowTooltips.value(PointerRow));
        return 0;
    }
    HoverNode = -1;
    SetRowTooltip(QString());
    // Leaving every caption clears the tip, and it repaints only once, when a hover actually ends.
    if (LastHoverNode != -1) {
        LastHoverNode = -1;
        if (HoverUnderline) LayoutAndPaint(-1);
    }
    return 0;
}

int rg_VelmarShuXingKuang::OnWheel(CWinControl*, int notches) {
    // Wheel turns are ignored while the vertical bar is hidden.
    if (!VerticalBarShown) return 0;
    {
        std::lock_guard lock(VerticalBar.PositionLock);
        // A positive delta (wheel away from the user) lowers the position, which scrolls toward
        // the top.
        VerticalBar.f.Position -= notches;
    }
    VerticalBar.Redraw(0, 0, 0);
    return 0;
}

int rg_VelmarShuXingKuang::OnKeyDown(CWinControl*, int key, int modifiers) {
    const CEventReceiverRef alive = CWinControl::ReceiverRef();
    if (key == vk::Left || key == vk::Right) {
        // Left or Right without Alt collapses or expands the selected node. With Alt alone, they
        // move the horizontal bar one step instead.
        if (modifiers != modkey::Alt) {
            const int32_t sel = GetSelectedNode();
            if (sel >= 0 && RaiseExpanding(sel) == 0 && alive.IsAlive()) {
                NodeLocator loc;
                const int s = GetNodeState(sel, loc);
                // States 1 and 3 count as bold, and the step keeps that. Right picks 3 or 2, Left
                // picks 1 or 0. So state 1 with Right becomes 3, and state 2 with Left becomes 0.
                const bool bold = s == 1 || s == 3;
                const int next = key == vk::Right ? (bold ? 3 : 2) : (bold ? 1 : 0);
                // Writes the state and patches the visible rows when the expansion changed.
                SetNodeState(sel, next, loc, 1);
                if (Redraw) LayoutAndPaint(-1);
            }
        } else if (HorizontalBarShown) {
            HorizontalBar.SetPosition(HorizontalBar.f.Position + (key == vk::Left ? -1 : 1));
        }
    } else if (key == vk::Up || key == vk::Down) {
        {
            // KeyMoveIdle, read and written under the lock, drops an Up or Down that arrives while
            // an earlier move is still selecting its node.
            std::lock_guard lock(KeyMoveLock);
            if (VisibleRowCount() == 0 || KeyMoveIdle == 0) return 0;
            KeyMoveIdle = 0;
        }
        // Rows count from 1. With 5 visible rows and the selection on row 5, Down gives 6, which
        // wraps to row 1.
        int r = RowOfNode(SelectedNode) + (key == vk::Up ? -1 : 1);
        if (r < 1) r = VisibleRowCount(); // Up from the first row wraps to the last
        if (r > VisibleRowCount()) r = 1;
        // Cause 2 marks the selection as made by the keyboard.
        SelectCause = 2;
        const int32_t n = NodeAtRow(r);
        if (n >= 0) SelectNode(n);
        if (!alive.IsAlive()) return 0;
        std::lock_guard lock(KeyMoveLock);
        KeyMoveIdle = 1;
    } else if (key == vk::F2) {
        // F2 opens the editor over the selected node and scrolls it into view if needed.
        if (SelectedNode != -1) BeginRename(SelectedNode, -1);
    }
    // The owner sees every key, including those the tree acted on, unless a handler destroyed the
    // box.
    if (alive.IsAlive()) KeyDown.Raise(*this, key, modifiers);
    return 0;
}

int rg_VelmarShuXingKuang::OnScrollPositionChanged(rg_VelmarGunDongTiao1& bar, int position) {
    // An open rename is ended before the page scrolls away from its caption.
    if (RenameEdit.IsVisible()) {
        // Taking the focus away commits the rename.
        ViewCanvas.SetFocus();
        if (RenameEdit.IsVisible()) CommitRename(&RenameEdit);
    }
    if (&bar == &VerticalBar) {
        LayoutAndPaint(NodeAtRow(position));
    } else if (&bar == &HorizontalBar) {
        // Each step left of position 1 shifts the canvas one text height. Position 3 with
        // TextHeight 16 gives left -32.
        int left = (1 - position) * TextHeight;
        // At the maximum, the canvas's right edge lines up with the client width less the room for
        // the bar.
        if (position == HorizontalBar.f.Maximum)
            left = ClientWidth() - ViewCanvas.ClientWidth() - BarRoom();
        const QRect r = ViewCanvas.WindowRect();
        ViewCanvas.Move(left, r.y(), r.width(), r.height());
    }
    return 0;
}

int rg_VelmarShuXingKuang::OnScrollDragFinished(rg_VelmarGunDongTiao1& bar) {
    if (&bar != &VerticalBar) return 0;
    LayoutAndPaint(-1);
    // SnapToEnd acts once, after a drag ends: the bar jumps to its maximum and the flag is
    // cleared.
    if (SnapToEnd) {
        SnapToEnd = 0;
        {
            std::lock_guard lock(VerticalBar.PositionLock);
            VerticalBar.f.Position = VerticalBar.f.Maximum;
        }
        VerticalBar.Redraw(0, 0, 0);
    }
    return 0;
}

int rg_VelmarShuXingKuang::OnTimerTick(CWinControl* timer) {
    if (timer == &RenameTimer) {
        // Stopping the timer on its first tick makes the rename delay fire only once.
        RenameTimer.SetInterval(0);
        if (RenameArmed) {
            RenameArmed = 0;
            if (IsValidRow(PointerRow)) BeginRename(GetSelectedNode(), PointerRow);
        }
    } else if (timer == &ResizeTimer) {
        // The resize timer keeps ticking while the left button is held, and repaints once it is
        // released.
        LeftButtonDown();
        if (!LeftButtonDown()) { // the second answer counts
            ResizeTimer.SetInterval(0);
            LayoutAndPaint(-1);
        }
    }
    return 0;
}

int rg_VelmarShuXingKuang::BeginRename(int32_t node, int row) {
    const CEventReceiverRef alive = CWinControl::ReceiverRef();
    NodeLocator loc;
    QString caption = GetNodeText(node, loc);
    // A non-zero answer from RenameStarting vetoes the rename. Without a page row, the node is
    // first scrolled into view, or selected if it is not the selection.
    if (RenameStarting.Raise(*this, node, caption) != 0 || !alive.IsAlive()) return 0;
    if (row == -1) {
        if (node == SelectedNode) {
            NodeLocator l;
            ScrollIntoView(SelectedNode, l);
        } else {
            SelectNode(node);
        }
        if (!alive.IsAlive()) return 0;
    }
    const auto shown = std::find_if(page_.rows.begin(), page_.rows.end(),
                                    [&](const TreeRowLayout& r) { return r.node == SelectedNode; });
    // The editor goes over the selected node's row when that node is on the page. Otherwise it
    // uses the given row, or gives up when there is none.
    int i = shown == page_.rows.end() ? -1 : int(shown - page_.rows.begin());
    if (i < 0) {
        if (row == -1) return 0;
        i = row;
    }
    if (!IsValidRow(i)) return 0; // no caption to place the editor over
    Renaming = 1;
    // The editor takes the box's font face and size, or the default face when FontFace is empty.
    RenameEdit.SetFontText((FontFace.isEmpty() ? rg_VelmarZiTiLei1().FaceName : FontFace) +
                           QStringLiteral(", ") + QString::number(FontSize) +
                           QStringLiteral(", 0, 0, 0, 0, 0"));
    const TreeRowLayout& place = page_.rows[size_t(i)];
    const int y = place.y;
    // With spanLeft 40, spanRight 140, IconSize 16 and Margin 6, the width is 84, but never less
    // than three text heights. It is then cut to end at the client's right edge. The editor starts
    // at x = 6 + canvas x + 40 + 16 - 1.
    int w = place.spanRight - place.spanLeft - IconSize - Margin + 6;
    w = std::max(w, 3 * TextHeight);
    const int x = Margin + ViewCanvas.WindowRect().x() + place.spanLeft + IconSize - 1;
    if (x + w > ClientWidth()) w = ClientWidth() - x;
    RenameEdit.Move(x, y, w, RowHeight);
    RenameEdit.SetText(caption);
    // The editor's own text is kept so RenameDone can be given both the old caption and the new
    // one.
    renameStartText_ = RenameEdit.Text();
    RenameEdit.Show();
    if (RenameEdit.Widget()) RenameEdit.Widget()->raise();
    renameNode_ = node;
    RenameEdit.SelectAll();
    RenameEdit.SetFocus();
    return 1;
}

int rg_VelmarShuXingKuang::CommitRename(CWinControl* source) {
    if (source != &RenameEdit || !RenameEdit.IsVisible()) return 0;
    const CEventReceiverRef alive = CWinControl::ReceiverRef();
    // The focus is read before hiding the editor, because hiding it may move the focus.
    const bool hadFocus = RenameEdit.HasFocus();
    RenameEdit.Hide(); // a focus loss this causes finds the editor closed
    if (!alive.IsAlive()) return 0;
    if (hadFocus) ViewCanvas.SetFocus(); // the keys stay with the tree
    const QString text = RenameEdit.Text();
    const int32_t node = renameNode_;
    // A non-zero answer from RenameDone leaves the caption as it was; either way, Renaming is
    // cleared.
    const int veto = RenameDone.Raise(*this, node, renameStartText_, text);
    if (!alive.IsAlive()) return 0;
    if (veto == 0) {
        NodeLocator loc;
        SetNodeCaption(node, text, loc, 0);
    }
    Renaming = 0;
    return 0;
}
