/*
 * Tests for the super edit box and its log-showing control: which context menu commands are
 * enabled, where the menu opens, what chosen commands do, how whole text keeps CRLF and no-break
 * spaces, and how a menu is shared by a copy. The remaining tests cover SuperEditControl as a
 * bounded log: cut lines, dropped old lines, undo that reaches only typed text, and appends merged
 * into a later event loop pass. MenuProbe stands in for the real popup: it counts showings,
 * records the position and enabled states, and returns the item a test picks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>

#include "framework/gui/gui_services.h"
#include "support/wait_until.h"
#include "widgets/control_shell.h"
#include "widgets/cursor_pos.h"
#include "widgets/super_edit.h"

using Menu = rg_ChaoJiBianJiKuangYouJianCaiChanLei;

namespace {
struct MenuProbe {
    std::map<int, bool> enabled;
    QPoint at;
    int shown = 0;
    int choose = 0;
    MenuProbe(rg_VelmarChaoJiBianJiKuang1& edit) {
        // The hook runs in place of showing the menu, so the enabled states are read at the moment
        // the edit would show it, after it has updated them.
        SetPopupMenuHookForTesting([this, &edit](QMenu*, QPoint p) {
            ++shown;
            at = p;
            // These six ids are the commands whose states the tests check; 9001 is treated as undo
            // and 9006 is expected enabled in every case.
            for (int id = 9001; id <= 9006; ++id)
                enabled[id] = edit.Menu().Item(id)->isEnabled();
            // A null return means the user picked nothing; returning an item makes ShowContextMenu
            // run that command, as the select-all and delete steps below rely on.
            return choose ? edit.Menu().Item(choose) : nullptr;
        });
    }
    // The cursor hook is cleared here too, because one test sets it before making a probe and
    // counts on the probe's end to undo it.
    ~MenuProbe() {
        SetPopupMenuHookForTesting(nullptr);
        SetScreenCursorHookForTesting(nullptr);
    }
};
} // namespace

TEST(SuperEdit, MenuEnabledStates) {
    struct Case {
        const char* name;
        QString text;
        int selStart, selEnd;
        bool readOnly;
        QString clipboard;
        bool cut, copy, paste, del;
    };
    // In the read-only case with a selection only copy and paste are expected enabled; with no
    // selection, cut, copy and delete stay off whatever the text.
    const Case cases[] = {
        {"empty writable, empty clipboard", "", 0, 0, false, "", false, false, false, false},
        {"read-only with selection", "abcdef", 1, 4, true, "x", false, true, true, false},
        {"text, no selection", "abcdef", 2, 2, false, "", false, false, false, false},
        {"writable with selection", "abcdef", 0, 3, false, "y", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty QMimeData leaves the clipboard with no text, so paste has nothing to offer.
        if (c.clipboard.isEmpty())
            QApplication::clipboard()->setMimeData(new QMimeData);
        else
            QApplication::clipboard()->setText(c.clipboard);
        rg_VelmarChaoJiBianJiKuang1 edit;
        edit.SetWholeText(c.text);
        edit.setReadOnly(c.readOnly);
        // The selection runs from selStart to selEnd, with the anchor kept at the start.
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(c.selStart);
        cursor.setPosition(c.selEnd, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        MenuProbe probe(edit);
        edit.ShowContextMenu();
        ASSERT_EQ(probe.shown, 1);
        EXPECT_FALSE(probe.enabled[9001]); // nothing to undo after setting the text
        EXPECT_EQ(probe.enabled[9002], c.cut);
        EXPECT_EQ(probe.enabled[9003], c.copy);
        EXPECT_EQ(probe.enabled[9004], c.paste);
        EXPECT_EQ(probe.enabled[9005], c.del);
        EXPECT_TRUE(probe.enabled[9006]);
    }
}

TEST(SuperEdit, UndoEnabledAfterAnEditAndMenuOpensBesideTheCursor) {
    rg_VelmarChaoJiBianJiKuang1 edit;
    edit.insertPlainText("typed");
    SetScreenCursorHookForTesting([] { return QPoint(100, 200); });
    MenuProbe probe(edit);
    edit.ShowContextMenu();
    EXPECT_TRUE(probe.enabled[9001]);
    // The menu opens 3 pixels right of and below the cursor: (100, 200) becomes (103, 203).
    EXPECT_EQ(probe.at, QPoint(103, 203));
}

TEST(SuperEdit, RightPressShowsOurMenuOnceAndCommandsAct) {
    QWidget window;
    window.resize(300, 200);
    auto* edit = new rg_VelmarChaoJiBianJiKuang1(&window);
    edit->setGeometry(0, 0, 300, 200);
    edit->SetWholeText("line one\r\nline two");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MenuProbe probe(*edit);
    probe.choose = Menu::kSelectAll;
    QTest::mouseClick(edit->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(probe.shown, 1);
    // The document holds the break as one character where WholeText gives CRLF, so the selection
    // is measured against toPlainText, not the CRLF string.
    EXPECT_EQ(edit->textCursor().selectedText().size(), edit->toPlainText().size());
    EXPECT_EQ(edit->WholeText(), "line one\r\nline two");
    probe.choose = Menu::kDelete;
    edit->ShowContextMenu();
    EXPECT_EQ(edit->WholeText(), "");
    edit->SetWholeText("keep");
    edit->selectAll();
    edit->setReadOnly(true);
    edit->OnMenuCommand(Menu::kDelete); // a read-only editor keeps its text
    EXPECT_EQ(edit->WholeText(), "keep");
}

TEST(SuperEdit, WholeTextKeepsNoBreakSpacesAndCrLf) {
    rg_VelmarChaoJiBianJiKuang1 edit;
    const QString text = QString("a") + QChar(0xA0) + "b\r\n\r\nc";
    edit.SetWholeText(text);
    EXPECT_EQ(edit.WholeText(), text);
}

TEST(SuperEditMenu, DefinitionAndSharedBuiltMenu) {
    Menu a;
    const QStringList lines = a.GetMenuDefinition().split('\n');
    // A header line of 1, then 9 records of 11 lines each, 100 lines in all.
    ASSERT_EQ(lines.size(), 1 + 9 * 11);
    EXPECT_EQ(lines[0], "1");
    // Each record's second line is its caption and its fourth line its id; the second record is
    // undo.
    EXPECT_EQ(lines[1 + 11 + 1], "撤销(&U)");
    EXPECT_EQ(lines[1 + 11 + 3], "9001");
    EXPECT_EQ(lines[1 + 22 + 8], "1"); // the separator after undo
    ASSERT_NE(a.FirstSubMenu(), nullptr);
    QStringList captions;
    for (QAction* act : a.FirstSubMenu()->actions())
        captions << (act->isSeparator() ? QStringLiteral("-") : act->text());
    EXPECT_EQ(captions, QStringList({"撤销(&U)", "-", "剪切(&C)", "复制(&O)", "粘贴(&P)",
                                     "删除(&D)", "-", "全选(&A)"}));
    // A copy shares the built menu rather than building its own, so disabling copy in a also shows
    // in b.
    Menu b = a;
    EXPECT_TRUE(b.IsEqual(a));
    a.Item(Menu::kCopy)->setEnabled(false);
    EXPECT_FALSE(b.Item(Menu::kCopy)->isEnabled());
    // Reset detaches b and builds a fresh menu, whose items start enabled again.
    b.Reset();
    EXPECT_FALSE(b.IsEqual(a));
    EXPECT_TRUE(b.Item(Menu::kCopy)->isEnabled()); // built again
}

// A box that only shows a log: a line longer than the bound is cut and marked, each line
// of an append on its own, never inside a surrogate pair; past the line count the oldest
// lines go.
TEST(SuperEditControl, ShownBoundsCutLongLinesAndDropTheOldest) {
    QWidget window;
    window.resize(400, 300);
    SuperEditControl box;
    ASSERT_TRUE(box.CreateInWidget(&window, QRect(0, 0, 300, 200), 1));
    window.show();
    // At most 5 UTF-16 units per line and 3 lines in all.
    box.SetShownBounds(5, 3);
    const QString pair = QString::fromUtf16(u"\U0001F600"); // one character, two units
    const QString mark(QChar(0x2026));
    // The pair counts as two units: after "abcd" it would end at unit 6, past 5, so it is dropped
    // whole; after "abc" it ends exactly at 5 and stays, and the "x" is cut.
    const struct {
        QString appended, shown;
    } cases[] = {
        {"abcde\r\n", "abcde\r\n"},
        {"abcdef\r\n", "abcde" + mark + "\r\n"},
        {"abcd" + pair + "\r\n", "abcd" + mark + "\r\n"},
        {"abc" + pair + "x\r\n", "abc" + pair + mark + "\r\n"},
        {"1234567\r\n12\r\n", "12345" + mark + "\r\n12\r\n"},
        {"\r\n\r\nabcdefgh", "\r\n\r\nabcde" + mark},
    };
    for (const auto& c : cases) {
        box.SetText(QString());
        box.AppendText(c.appended);
        QCoreApplication::processEvents();
        EXPECT_EQ(box.Text(), c.shown) << c.appended.toStdString();
    }
    // SetText applies the same cut as AppendText.
    box.SetText("abcdefgh\r\nx");
    EXPECT_EQ(box.Text(), "abcde" + mark + "\r\nx");

    box.SetText(QString());
    for (int i = 0; i < 10; ++i)
        box.AppendText(QStringLiteral("L%1\r\n").arg(i));
    QCoreApplication::processEvents();
    // The three lines kept are L8, L9 and the empty line after the last CRLF.
    EXPECT_EQ(box.Text(), "L8\r\nL9\r\n");
    // Dropping the oldest lines leaves no undo step.
    EXPECT_FALSE(box.Edit()->document()->isUndoAvailable()); // the program's lines stay
}

// A line of 20 MB goes into a bounded box cut, at once; a box without bounds (an edited
// text) keeps every line whole and its undo.
TEST(SuperEditControl, HugeLineIsCutOnlyInABoundedBox) {
    QWidget window;
    window.resize(400, 300);
    SuperEditControl bounded, plain;
    ASSERT_TRUE(bounded.CreateInWidget(&window, QRect(0, 0, 300, 100), 1));
    ASSERT_TRUE(plain.CreateInWidget(&window, QRect(0, 100, 300, 100), 2));
    window.show();
    bounded.SetShownBounds(2000, 100);
    const QString huge(20'000'000, QLatin1Char('n'));
    bounded.AppendText("a\r\n" + huge + "\r\nb\r\n");
    QCoreApplication::processEvents();
    // The 20,000,000-unit line keeps its first 2000 units and the mark; the lines around it come
    // through whole.
    EXPECT_EQ(bounded.Text(),
              "a\r\n" + huge.left(2000) + QChar(0x2026) + QStringLiteral("\r\nb\r\n"));

    const QString longLine(5000, QLatin1Char('p'));
    plain.AppendText(longLine + "\r\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.Text(), longLine + "\r\n");
    EXPECT_TRUE(plain.Edit()->document()->isUndoRedoEnabled());
}

// What the user types into a box is undone with Ctrl+Z; the lines the program appended and
// those it dropped past the bound are never undone, bounded or not.
TEST(SuperEditControl, TypingIsUndoneButAppendedAndDroppedLinesAreNot) {
    for (bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "bounded" : "unbounded");
        QWidget window;
        window.resize(400, 300);
        SuperEditControl box;
        ASSERT_TRUE(box.CreateInWidget(&window, QRect(0, 0, 300, 200), 1));
        window.show();
        if (bounded) box.SetShownBounds(2000, 3);
        rg_VelmarChaoJiBianJiKuang1* edit = box.Edit();
        const auto undo = [&] { QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier); };
        box.AppendText("L1\r\nL2\r\n");
        // Two CRLF-ended lines make three blocks, the last one empty.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return edit->blockCount() == 3; }));
        EXPECT_FALSE(edit->document()->isUndoAvailable());

        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, "typed");
        EXPECT_EQ(box.Text(), "L1\r\nL2\r\ntyped");
        EXPECT_TRUE(edit->document()->isUndoAvailable());
        undo();
        EXPECT_EQ(box.Text(), "L1\r\nL2\r\n");
        // A second undo finds nothing further: the appended lines are not an undo step.
        undo();
        EXPECT_EQ(box.Text(), "L1\r\nL2\r\n");

        box.AppendText("L3\r\nL4\r\n");
        // With a bound of 3 lines, L1 and L2 are dropped, leaving L3, L4 and the empty last line.
        const QString shown = bounded ? "L3\r\nL4\r\n" : "L1\r\nL2\r\nL3\r\nL4\r\n";
        ASSERT_TRUE(testsupport::WaitUntil([&] { return edit->WholeText() == shown; }));
        EXPECT_FALSE(edit->document()->isUndoAvailable());
        undo();
        EXPECT_EQ(box.Text(), shown);
        // The typed "x" is undone, but the undo does not reach past it into the appended or
        // dropped lines.
        QTest::keyClicks(edit, "x");
        undo();
        EXPECT_EQ(box.Text(), shown);
    }
}

// Lines appended just after an insertion wait for a later pass of the event loop and then
// go in together, with no reader asking for them: none is lost.
TEST(SuperEditControl, LinesAppendedJustAfterAnInsertionGoInAtALaterPass) {
    QWidget window;
    window.resize(400, 300);
    SuperEditControl box;
    ASSERT_TRUE(box.CreateInWidget(&window, QRect(0, 0, 300, 200), 1));
    window.show();
    QTextDocument* document = box.Edit()->document();
    int insertions = 0;
    // Only changes that add characters are counted, so each append that reaches the document
    // counts once.
    QObject::connect(document, &QTextDocument::contentsChange,
                     [&](int, int, int added) { insertions += added > 0 ? 1 : 0; });
    box.AppendText("a\r\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(insertions, 1);
    // Both lines are appended before the event loop runs again; they go in as one insertion, so
    // the count ends at 2, not 3.
    box.AppendText("b\r\n");
    box.AppendText("c\r\n");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return document->toPlainText() == "a\nb\nc\n"; }));
    EXPECT_EQ(insertions, 2);
}
