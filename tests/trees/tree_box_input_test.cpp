/*
 * Drives a shown tree box through Qt test input, direct OnKeyDown calls and, where an X display
 * exists, real pointer and key events sent with xdotool, then checks what the box reports.
 * EventLog binds the owner events and keeps one text line per event, so a test can compare the
 * exact sequence, such as the selection arriving before the click. Click positions come from the
 * box's own last page layout, through PageExpandX, PageCheckX and ShownTree::OnCaption. A box that
 * has just loaded or reset therefore has no rows to hit until it paints. Handlers that return
 * non-zero veto the expansion, check, rename start and rename commit, as the tests show.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>

#include "framework/gui/keys.h"
#include "support/gui_xdotool.h"
#include "support/wait_until.h"
#include "tests/trees/tree_box_fixture.h"
#include "widgets/cursor_pos.h"

using namespace treetest;

namespace {
// The canvas widget that receives the mouse events.
QWidget* View(ShownTree& t) {
    return t.box.ViewCanvas.Widget();
}

// Records the owner events in the order they arrive.
struct EventLog {
    std::vector<std::string> lines;
    // The handlers capture this, so the log must not be destroyed while the box can still raise
    // events. Each handler returns Add's 0, so logging never vetoes anything.
    explicit EventLog(rg_VelmarShuXingKuang& box) {
        using Box = rg_VelmarShuXingKuang;
        // One line holds the node, the cause, and the third argument, which becomes 1 when
        // AlwaysRaiseSelect re-raises an unchanged selection.
        box.NodeSelected.Bind([this](Box&, int n, int cause, int same) {
            return Add("selected " + std::to_string(n) + " " + std::to_string(cause) + " " +
                       std::to_string(same));
        });
        box.ItemClick.Bind([this](Box&, int n) { return Add("click " + std::to_string(n)); });
        box.ItemRightClick.Bind([this](Box&) { return Add("right"); });
        box.Expanding.Bind([this](Box&, int n) { return Add("expanding " + std::to_string(n)); });
        box.ExpandToggled.Bind([this](Box&, int n) { return Add("toggled " + std::to_string(n)); });
        box.KeyDown.Bind([this](Box&, int key, int) { return Add("key " + std::to_string(key)); });
    }
    int Add(std::string line) {
        lines.push_back(std::move(line));
        return 0;
    }
    // Empties the log as it returns it, so each check sees only the events since the previous one.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};
using Lines = std::vector<std::string>;
} // namespace

TEST(TreeBoxInput, ClicksOnBoxesCaptionsAndEmptySpace) {
    ShownTree t;
    t.Build({{"Alpha", 0}, {"Beta", 1}, {"Gamma", 0}});
    EventLog log(t.box);
    // The expand box toggles without touching the selection; the top margin is row 0.
    QTest::mouseClick(View(t), Qt::LeftButton, {}, QPoint(t.box.PageExpandX[0] + 7, 2));
    // Collapsing Alpha hides Beta, so the page now lists nodes 0 and 2.
    EXPECT_EQ(log.Take(), (Lines{"expanding 0", "toggled 0"}));
    EXPECT_EQ(t.box.SelectedNode, -1);
    EXPECT_EQ(t.box.PageRowNodes, (QList<int>{0, 2}));

    // Row 1 now shows Gamma, node 2, so the selection (cause 1) comes before the click.
    QTest::mouseClick(View(t), Qt::LeftButton, {}, t.OnCaption(1));
    EXPECT_EQ(log.Take(), (Lines{"selected 2 1 0", "click 2"}));
    // A second click on the selected row reports only the click.
    QTest::mouseClick(View(t), Qt::LeftButton, {}, t.OnCaption(1));
    EXPECT_EQ(log.Take(), (Lines{"click 2"}));
    t.box.AlwaysRaiseSelect = 1;
    // With AlwaysRaiseSelect, the unchanged selection is raised again with its third argument set
    // to 1.
    QTest::mouseClick(View(t), Qt::LeftButton, {}, t.OnCaption(1));
    EXPECT_EQ(log.Take(), (Lines{"selected 2 1 1", "click 2"}));

    // A right click selects with cause 3 before reporting "right".
    QTest::mouseClick(View(t), Qt::RightButton, {}, t.OnCaption(0));
    EXPECT_EQ(log.Take(), (Lines{"selected 0 3 0", "right"}));
    // A right click on empty space reports only a click on node -1.
    QTest::mouseClick(View(t), Qt::RightButton, {}, QPoint(250, 150));
    EXPECT_EQ(log.Take(), (Lines{"click -1"}));
    t.box.ClearOnEmptyClick = 1;
    // With ClearOnEmptyClick, the click is reported first and the selection is cleared after it.
    QTest::mouseClick(View(t), Qt::LeftButton, {}, QPoint(250, 150));
    EXPECT_EQ(log.Take(), (Lines{"click -1", "selected -1 1 0"}));

    // A vetoed expansion leaves the node as it is.
    t.box.Expanding.Bind([](rg_VelmarShuXingKuang&, int) { return 1; });
    // The rebound Expanding handler returns 1, so the row list stays {0, 2}.
    QTest::mouseClick(View(t), Qt::LeftButton, {}, QPoint(t.box.PageExpandX[0] + 7, 8));
    EXPECT_EQ(t.box.PageRowNodes, (QList<int>{0, 2}));
}

TEST(TreeBoxInput, CheckBoxesCycleUnlessVetoed) {
    ShownTree t;
    t.box.ShowCheckBoxes = 1;
    t.Build({{"Alpha", 0}, {"Beta", 0}});
    // Check boxes must be laid out on row 0 before their positions can be clicked.
    ASSERT_NE(t.box.PageCheckX[0], t.box.kNoBox);
    int vetoes = 0;
    // Vetoes only node 1 and counts how often it does.
    t.box.CheckToggling.Bind([&](rg_VelmarShuXingKuang&, int n) { return n == 1 ? ++vetoes : 0; });
    const int y = t.RowY(0) + t.box.RowHeight / 2;
    NodeLocator l0, l1;
    // An unvetoed click moves node 0's check from 0 to 1.
    QTest::mouseClick(View(t), Qt::LeftButton, {}, QPoint(t.box.PageCheckX[0] + 5, y));
    EXPECT_EQ(t.box.GetNodeCheck(0, l0), 1);
    QTest::mouseClick(View(t), Qt::LeftButton, {}, QPoint(t.box.PageCheckX[1] + 5, t.RowY(1) + 5));
    EXPECT_EQ(vetoes, 1);
    // The vetoed node keeps check 0.
    EXPECT_EQ(t.box.GetNodeCheck(1, l1), 0);
}

TEST(TreeBoxInput, DoubleClickTogglesTheRowUnderThePointer) {
    ShownTree t;
    t.Build({{"Alpha", 0}, {"Beta", 1}, {"Gamma", 0}, {"Delta", 1}});
    EventLog log(t.box);
    t.box.HoverNode = 2; // stale, as after a wheel scroll under a still pointer
    // The double click acts on the row under the pointer, collapsing node 0 to state 0 while node
    // 2 stays at 2.
    QTest::mouseDClick(View(t), Qt::LeftButton, {}, t.OnCaption(0));
    NodeLocator l0, l2;
    EXPECT_EQ(t.box.GetNodeState(0, l0), 0);
    EXPECT_EQ(t.box.GetNodeState(2, l2), 2);
    const Lines lines = log.Take();
    // Expanding is raised exactly once for node 0, and toggled is not raised for it at all.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "expanding 0"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "toggled 0"), 0);
}

TEST(TreeBoxInput, UpAndDownWrapThroughTheVisibleRows) {
    ShownTree t;
    t.Build({});
    EventLog log(t.box);
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Up, 0);
    EXPECT_TRUE(log.Take().empty()); // an empty tree neither moves nor reports the key

    t.Build({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}});
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Up, 0); // no selection: Up takes the last row
    // A key move selects with cause 2 and then reports the key.
    EXPECT_EQ(log.Take(), (Lines{"selected 3 2 0", "key 38"}));
    // The selection wraps at both ends: Down from row 3 gives 0 and Up from 0 gives 3.
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Down, 0); // from the last row to the first
    EXPECT_EQ(t.box.SelectedNode, 0);
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Up, 0);
    EXPECT_EQ(t.box.SelectedNode, 3);
    t.box.SelectedNode = -1;
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Down, 0); // no selection: Down takes the second
    EXPECT_EQ(t.box.SelectedNode, 1);
    // After a key move with no prior selection, SelectCause ends at 0 and KeyMoveIdle at 1.
    EXPECT_EQ(t.box.SelectCause, 0);
    EXPECT_EQ(t.box.KeyMoveIdle, 1);
}

TEST(TreeBoxInput, LeftAndRightExpandOrScrollWithAlt) {
    ShownTree t(200, 150);
    // An 80-character caption is wider than the 200-pixel box, so the horizontal bar is shown.
    const QByteArray wide(80, 'w');
    // Alpha starts collapsed (state 0), and Gamma starts at state 1, which this test treats as
    // bold.
    t.Build({{"Alpha", 0, 0}, {"Beta", 1}, {wide.constData(), 0}, {"Gamma", 0, 1}});
    ASSERT_EQ(t.box.HorizontalBarShown, 1);
    t.box.SelectedNode = 0;
    NodeLocator loc;
    // Alt with Right scrolls one step of the text height; Alt+Shift with Right expands.
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Right, modkey::Alt);
    // One Alt+Right step moves the bar from 1 to 2 and shifts the canvas left by TextHeight.
    EXPECT_EQ(t.box.HorizontalBar.f.Position, 2);
    EXPECT_EQ(t.box.ViewCanvas.WindowRect().x(), -t.box.TextHeight);
    EXPECT_EQ(t.box.GetNodeState(0, loc), 0);
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Right, modkey::Alt | modkey::Shift);
    EXPECT_EQ(t.box.GetNodeState(0, loc), 2);
    EXPECT_EQ(t.box.PageRowNodes.mid(0, 2), (QList<int>{0, 1}));
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Left, modkey::Alt);
    // Alt+Left undoes the step: position 1 and x back at 0.
    EXPECT_EQ(t.box.HorizontalBar.f.Position, 1);
    EXPECT_EQ(t.box.ViewCanvas.WindowRect().x(), 0);
    // A plain Left collapses the selected node.
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Left, 0);
    EXPECT_EQ(t.box.GetNodeState(0, loc), 0);
    // A bold node stays bold through Right and Left.
    t.box.SelectedNode = 3;
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Right, 0);
    NodeLocator l3;
    // A bold node goes 1 to 3 on Right and back to 1 on Left, so the bold part of the state
    // survives expanding and collapsing.
    EXPECT_EQ(t.box.GetNodeState(3, l3), 3);
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::Left, 0);
    EXPECT_EQ(t.box.GetNodeState(3, l3), 1);
}

TEST(TreeBoxInput, RenameCommitsOnEnterAndOnFocusLossWithTheVeto) {
    ShownTree t;
    // The window must be active for the editor to take the keyboard focus.
    t.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.window));
    t.Build({{"Alpha", 0}, {"Beta", 1}, {"Gamma", 0}});
    std::vector<std::string> done;
    int veto = 0;
    // Records each commit as "node:before>after" and returns veto, so a commit can be refused.
    t.box.RenameDone.Bind([&](rg_VelmarShuXingKuang&, int n, const QString& before,
                              const QString& after) {
        done.push_back(std::to_string(n) + ":" + before.toStdString() + ">" + after.toStdString());
        return veto;
    });
    auto* edit = qobject_cast<QLineEdit*>(t.box.RenameEdit.Widget());
    ASSERT_NE(edit, nullptr);

    // F2 selects nothing new: the selected node is renamed, Enter commits.
    t.box.SelectedNode = 1;
    t.box.OnKeyDown(&t.box.ViewCanvas, vk::F2, 0);
    ASSERT_TRUE(t.box.RenameEdit.IsVisible());
    EXPECT_EQ(t.box.Renaming, 1);
    // The editor opens holding the caption with all of it selected, placed on the row's y.
    EXPECT_EQ(edit->text(), QStringLiteral("Beta"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Beta"));
    EXPECT_EQ(t.box.RenameEdit.WindowRect().y(), t.RowY(1));
    QTest::keyClicks(edit, QStringLiteral("Bee"));
    // Typing replaces the selected text, so Enter commits "Bee".
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(t.box.RenameEdit.IsVisible());
    EXPECT_EQ(t.box.Renaming, 0);
    NodeLocator loc;
    EXPECT_EQ(t.box.GetNodeText(1, loc), QStringLiteral("Bee"));

    // Renaming another node selects it first; losing the focus commits, and a veto keeps
    // the caption.
    veto = 1;
    ASSERT_EQ(t.box.BeginRename(2, -1), 1);
    EXPECT_EQ(t.box.SelectedNode, 2);
    // The focus moves to the editor asynchronously, so the test polls for it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return edit->hasFocus(); }));
    edit->setText(QStringLiteral("Gone"));
    // Moving the focus back to the canvas commits the rename, and the vetoed commit keeps "Gamma".
    t.box.ViewCanvas.SetFocus();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !t.box.RenameEdit.IsVisible(); }));
    NodeLocator l2;
    EXPECT_EQ(t.box.GetNodeText(2, l2), QStringLiteral("Gamma"));
    // Both commits are reported, including the vetoed one.
    EXPECT_EQ(done, (std::vector<std::string>{"1:Beta>Bee", "2:Gamma>Gone"}));

    // A start veto opens nothing.
    t.box.RenameStarting.Bind([](rg_VelmarShuXingKuang&, int, QString&) { return 1; });
    // BeginRename returns 0 when RenameStarting vetoes it.
    EXPECT_EQ(t.box.BeginRename(0, -1), 0);
    EXPECT_FALSE(t.box.RenameEdit.IsVisible());
}

TEST(TreeBoxInput, SecondClickOnTheSelectedCaptionRenamesAfterTheDelay) {
    ShownTree t;
    t.Build({{"Alpha", 0}, {"Beta", 0}});
    t.box.ClickRename = 1;
    // The offset of 10 keeps the click inside the caption while staying off its edge.
    QTest::mouseClick(View(t), Qt::LeftButton, {}, t.OnCaption(1) + QPoint(10, 0));
    EXPECT_EQ(t.box.RenameArmed, 0); // first click selects
    QTest::mouseClick(View(t), Qt::LeftButton, {}, t.OnCaption(1) + QPoint(10, 0));
    // The second click on the selected caption arms a 200 ms timer instead of opening at once; the
    // interval reads 0 after it has fired.
    EXPECT_EQ(t.box.RenameTimer.Interval(), 200);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return t.box.RenameEdit.IsVisible(); }));
    EXPECT_EQ(t.box.RenameTimer.Interval(), 0);
    // Closes the editor so that the press-and-release check below starts clean.
    t.box.CommitRename(&t.box.RenameEdit);
    // Released on another row: no rename.
    QTest::mousePress(View(t), Qt::LeftButton, {}, t.OnCaption(1) + QPoint(10, 0));
    QTest::mouseRelease(View(t), Qt::LeftButton, {}, t.OnCaption(0) + QPoint(10, 0));
    EXPECT_EQ(t.box.RenameArmed, 0);
}

TEST(TreeBoxInput, ThreeDroppedFilesRaiseOneEvent) {
    ShownTree t;
    std::vector<QStringList> drops;
    t.box.FilesDropped.Bind([&](rg_VelmarShuXingKuang&, const QStringList& paths) {
        return drops.push_back(paths), 0;
    });
    // Drops reach the box only through a window registered with its DropTarget.
    t.box.DropTarget.RegisterWindow(View(t));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/b")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/c.png"))});
    // DeliverDrop reports three files, and the box raises one FilesDropped event with all of them,
    // in order.
    EXPECT_EQ(rg_VelmarWenJianTuoFangLei::DeliverDrop(View(t), &data), 3);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0], (QStringList{"/tmp/a.txt", "/tmp/b", "/tmp/c.png"}));
}

// Clicks go by the page the box itself laid out. A load or a reset leaves none until the next
// paint, whatever page lists the stream held: here a row list without the boxes and spans
// that go with it.
TEST(TreeBoxInput, ALoadedOrResetBoxHasNoRowsToClickUntilItPaints) {
    rg_VelmarShuXingKuang source;
    source.AddNode(QStringLiteral("Alpha"), -1, -1, 0, 2, 0, -1, -1, 0);
    source.AddNode(QStringLiteral("Beta"), -1, -1, 0, 2, 0, -1, -1, 1);
    // A row list saved without the boxes and spans that go with it.
    source.PageRowNodes = {0, 1};
    CObjectStream out;
    source.SaveToStream(out);

    for (const bool load : {true, false}) {
        SCOPED_TRACE(load);
        ShownTree t;
        t.Build({{"One", 0}, {"Two", 1}});
        EventLog log(t.box);
        // Taken before the load or reset, so it points where row 1 was painted.
        const QPoint onTwo = t.OnCaption(1);
        if (load) {
            CObjectStream in(out.Bytes());
            ASSERT_TRUE(t.box.LoadFromStream(in));
        } else {
            t.box.Reset();
        }
        QTest::mouseClick(View(t), Qt::LeftButton, {}, onTwo);
        QTest::mouseClick(View(t), Qt::LeftButton, {}, QPoint(8, 8));
        // Both clicks miss every row, even though the loaded stream carried its own row list.
        EXPECT_EQ(log.Take(), (Lines{"click -1", "click -1"}));
        EXPECT_EQ(t.box.SelectedNode, -1);
        if (!load) continue;
        // Its first paint gives the loaded tree's rows to click.
        t.box.LayoutAndPaint(0);
        QTest::mouseClick(View(t), Qt::LeftButton, {}, t.OnCaption(1));
        EXPECT_EQ(t.box.SelectedNode, 1);
    }
}

TEST(TreeBoxComponent, DefaultsIdentityAndCopies) {
    rg_VelmarShuXingKuang box;
    EXPECT_EQ(box.NodeCount(), 0);
    EXPECT_EQ(box.SelectedNode, -1);
    EXPECT_EQ(box.Redraw, 1);
    EXPECT_EQ(box.FixedPartLength(), 26);
    EXPECT_EQ(box.RecordMarker(), QByteArray("\x01\x02\x03\x04", 4));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(box.IndexBuiltFor(i), -1);
    EXPECT_EQ(box.DefaultSize(), QSize(ScaleDesigner(500), ScaleDesigner(350)));

    int added = 0;
    box.NodeAdded.Bind([&](rg_VelmarShuXingKuang&, const QString&, int, int, int, int, int, int,
                           int, int) { return ++added, 0; });
    box.AddNode({.caption = QStringLiteral("Alpha"), .icon = 1, .value = 7});
    box.Margin = 9;
    rg_VelmarShuXingKuang copy;
    copy.CopyFrom(box);
    EXPECT_TRUE(box.IsEqual(box));
    EXPECT_FALSE(copy.IsEqual(box));
    NodeLocator loc;
    EXPECT_EQ(copy.GetNodeText(0, loc), QStringLiteral("Alpha"));
    EXPECT_EQ(copy.Margin, 9);
    copy.AddNode({.caption = QStringLiteral("Beta"), .icon = 1, .value = 7});
    // 726: Only the source's first AddNode raised an event; the copy's own AddNode raised none.
    EXPECT_EQ(added, 1); // the copy has none of the source's bindings
}

TEST(TreeBoxComponent, ResizingWithTheButtonHeldRepaintsOnceReleased) {
    ShownTree t;
    t.BuildFlat(3);
    bool held = true;
    // Makes the box believe the left button is held down.
    SetLeftButtonHookForTesting([&] { return held; });
    // While the button is held, a resize arms a 50 ms timer instead of repainting, so the canvas
    // keeps its old width.
    t.box.Resize(280, 190);
    EXPECT_EQ(t.box.ResizeTimer.Interval(), 50);
    t.box.Resize(270, 180);
    EXPECT_EQ(t.box.ResizeTimer.Interval(), 50);
    const int widthBefore = t.box.DrawCanvas.ClientWidth();
    held = false;
    // Once the button is released the timer stops at 0, and the canvas takes the last width given,
    // 270.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return t.box.ResizeTimer.Interval() == 0; }));
    EXPECT_NE(t.box.DrawCanvas.ClientWidth(), widthBefore);
    EXPECT_EQ(t.box.DrawCanvas.ClientWidth(), 270);
    SetLeftButtonHookForTesting(nullptr);
}

// On a real X display (skipped offscreen), as a user: a click elsewhere in the tree ends
// the rename by taking the focus, keys then move the selection, and a cut-off caption
// shows its tooltip.
TEST(TreeBoxInput, ClickElsewhereCommitsTheRenameKeysMoveAndLongCaptionsShowTooltipsOnX11) {
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    ShownTree t(240, 160);
    t.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.window));
    const QByteArray wide(60, 'w');
    t.Build({{"Alpha", 0}, {"Beta", 0}, {wide.constData(), 0}});
    // xdotool works in screen coordinates, so view positions are mapped to global ones first.
    auto moveTo = [&](QPoint local) {
        return testsupport::XdotoolMove(View(t)->mapToGlobal(local));
    };
    QString committed;
    t.box.RenameDone.Bind([&](rg_VelmarShuXingKuang&, int, const QString&, const QString& text) {
        committed = text;
        return 0;
    });
    ASSERT_EQ(t.box.BeginRename(1, -1), 1);
    auto* edit = qobject_cast<QLineEdit*>(t.box.RenameEdit.Widget());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return edit->hasFocus(); }));
    edit->setText(QStringLiteral("Bee"));
    ASSERT_TRUE(moveTo(t.OnCaption(0)));
    ASSERT_TRUE(testsupport::Xdotool({"click", "1"}));
    // The real click takes the focus from the editor, which ends the rename.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !t.box.RenameEdit.IsVisible(); }));
    EXPECT_EQ(committed, QStringLiteral("Bee"));
    EXPECT_EQ(t.box.SelectedNode, 0); // the click went on to select its row
    EXPECT_TRUE(t.box.ViewCanvas.HasFocus());
    // The keys reach the tree that the click focused.
    ASSERT_TRUE(testsupport::Xdotool({"key", "Down"}));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return t.box.SelectedNode == 1; }));

    ASSERT_TRUE(moveTo(t.OnCaption(2) + QPoint(3, 0)));
    // Tooltips appear after a delay, so the wait is longer than the default.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return QToolTip::isVisible(); }, 4000));
    EXPECT_EQ(QToolTip::text(), QString::fromLatin1(wide));
    ASSERT_TRUE(moveTo(t.OnCaption(0)));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !QToolTip::isVisible(); }, 4000));
}

TEST(TreeBoxInput, HoverReportsEachNewCaptionOnceAndFocusAndHidingAreRaised) {
    ShownTree t;
    t.Build({{"Alpha", 0}, {"Beta", 0}});
    std::vector<int> hovered;
    int focusLost = 0, hidden = 0;
    t.box.NodeHovered.Bind([&](rg_VelmarShuXingKuang&, int n) { return hovered.push_back(n), 0; });
    t.box.FocusLost.Bind([&](rg_VelmarShuXingKuang&) { return ++focusLost, 0; });
    t.box.Hidden.Bind([&](rg_VelmarShuXingKuang&) { return ++hidden, 0; });
    QTest::mouseMove(View(t), t.OnCaption(0));
    // A second move within the same caption reports nothing new.
    QTest::mouseMove(View(t), t.OnCaption(0) + QPoint(3, 0));
    EXPECT_EQ(t.box.HoverNode, 0);
    QTest::mouseMove(View(t), QPoint(250, 150));
    // Leaving every caption resets both hover fields to -1, so returning to node 0 reports it
    // again, giving 0, 1, 0.
    EXPECT_EQ(t.box.HoverNode, -1);
    EXPECT_EQ(t.box.LastHoverNode, -1);
    QTest::mouseMove(View(t), t.OnCaption(1));
    QTest::mouseMove(View(t), t.OnCaption(0));
    EXPECT_EQ(hovered, (std::vector<int>{0, 1, 0}));

    t.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.window));
    t.box.ViewCanvas.SetFocus();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return t.box.ViewCanvas.HasFocus(); }));
    ASSERT_EQ(t.box.BeginRename(0, -1), 1); // the editor takes the focus from the canvas
    EXPECT_TRUE(testsupport::WaitUntil([&] { return focusLost == 1; }));
    t.box.CommitRename(&t.box.RenameEdit);

    t.box.Hide();
    // Hide raises Hidden once and clears Shown.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(t.box.Shown, 0);
    t.box.AddNode({.caption = QStringLiteral("Gamma"), .icon = -1});
    // Painting while hidden leaves the row list at two rows even though a third node exists.
    t.box.LayoutAndPaint(-1); // hidden: nothing is painted
    EXPECT_EQ(t.box.PageRowNodes.size(), 2);
    t.box.Show();
    EXPECT_EQ(t.box.Shown, 1);
    // Show repaints, and the page then lists all three nodes.
    EXPECT_EQ(t.box.PageRowNodes.size(), 3);
}

// On a real X display (skipped offscreen): dragging the tree's own scroll bar scrolls the
// rows as the thumb moves.
TEST(TreeBoxInput, DraggingTheVerticalThumbScrollsTheRowsOnX11) {
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    ShownTree t(240, 160);
    t.BuildFlat(100);
    ASSERT_TRUE(t.box.VerticalBar.IsVisible());
    rg_VelmarGunDongTiao1& bar = t.box.VerticalBar;
    // A point on the thumb, 3 pixels below its start in the bar's own window.
    const QPoint thumb = bar.Window()->mapToGlobal(QPoint(8, bar.f.ThumbStart + 3));
    ASSERT_TRUE(testsupport::XdotoolMove(thumb));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QCursor::pos() == thumb; }));
    ASSERT_TRUE(testsupport::Xdotool({"mousedown", "1"}));
    // Waits for the bar to register the press before dragging.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return bar.f.PressedPart == 3; }));
    ASSERT_TRUE(testsupport::XdotoolMove(thumb + QPoint(0, 40)));
    // Dragging 40 pixels down must move the bar past position 1.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return bar.f.Position > 1; }));
    ASSERT_TRUE(testsupport::Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return bar.f.ThumbDragged == 0; }));
    // After the drag, the top node is the node at the bar's position, and the page starts with
    // that node.
    EXPECT_EQ(t.box.TopNode, t.box.NodeAtRow(bar.f.Position));
    EXPECT_EQ(t.box.PageRowNodes.first(), t.box.TopNode);
    EXPECT_GT(t.box.TopNode, 0);
}

// On a real X display (skipped offscreen), as in the folder picker: a click where one of
// the tree's timers lies selects the row under it, just as a click beside it on that row.
TEST(TreeBoxInput, AClickWhereATimerLiesSelectsTheRowUnderItOnX11) {
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    ShownTree t(420, 360);
    t.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.window));
    const QByteArray wide(50, 'w'); // captions reaching past both timers
    t.Build({{"first", 0}});
    t.box.Redraw = 0;
    for (int i = 1; i < 20; ++i)
        t.box.AddNode({.caption = QString::fromLatin1(wide) + QString::number(i), .icon = -1});
    t.box.Redraw = 1;
    t.box.LayoutAndPaint(0);
    auto clickAt = [&](QPoint inView) {
        return testsupport::XdotoolClickAt(View(t)->mapToGlobal(inView));
    };
    for (rg_timer* timer : {&t.box.RenameTimer, &t.box.ResizeTimer}) {
        SCOPED_TRACE(timer == &t.box.RenameTimer ? "rename timer" : "resize timer");
        // The spot where the timer lies, in the box's own coordinates.
        const QRect spot = timer->WindowRect();
        ASSERT_FALSE(spot.isEmpty());
        // Mapped into the view, where the clicks and PageRowOf work.
        const QPoint centre = View(t)->mapFrom(t.box.Widget(), spot.center());
        // A second point on the same row, left of the timer's spot.
        const QPoint beside = centre - QPoint(spot.width() + 10, 0);
        const int row = t.box.PageRowOf(centre.y());
        ASSERT_GE(row, 1);
        ASSERT_LT(row, t.box.PageRowNodes.size());
        // Both points lie within the row's caption span, so both clicks should hit the caption.
        ASSERT_GT(beside.x(), t.box.PageSpanLeft[row]);
        ASSERT_LT(centre.x(), t.box.PageSpanRight[row]);
        const int node = t.box.PageRowNodes[row];
        for (QPoint at : {centre, beside}) {
            // Reselects node 0 and repaints before each click, so a selection of node afterwards
            // can only come from that click.
            t.box.SelectedNode = 0;
            t.box.LayoutAndPaint(-1);
            ASSERT_TRUE(clickAt(at));
            EXPECT_TRUE(testsupport::WaitUntil([&] { return t.box.SelectedNode == node; }))
                << "clicked at " << at.x() << "," << at.y();
        }
    }
}
