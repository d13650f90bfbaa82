/*
 * Tests the one shared input box, reached through Box() and shown with ShowInputBox. That call
 * waits until the box closes, gives 1 for a confirmed close and 0 otherwise, and writes the result
 * only when confirmed. Because the wait runs its own event loop, each test queues its user actions
 * with WhileShown before the call, and they run once the window exists. Message boxes, file
 * dialogs and key states are answered through hooks that SetUp installs and TearDown removes;
 * TearDown also destroys the window and empties the text, so each test starts from a closed, blank
 * box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <set>

#include "core/file_names.h"
#include "core/wrapped_lines.h"
#include "framework/base/platform_services.h"
#include "framework/base/pump.h"
#include "framework/gui/gui_app.h"
#include "framework/gui/gui_services.h"
#include "framework/gui/key_state_lookup.h"
#include "framework/gui/keys.h"
#include "support/raw_names.h"
#include "support/stream_checks.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "widgets/control_binding.h"
#include "widgets/input_box.h"
#include "widgets/super_edit.h"

namespace {
// All tests share this one box, and the text area's content carries over from one showing to the
// next, which the "-1" tests rely on.
rg_VelmarShuRuKuangLei& Box() {
    return SharedInputBox;
}

// Runs the action inside the box's wait, once its window is there.
void WhileShown(std::function<void()> action) {
    // A zero-delay single shot runs from the event loop that ShowInputBox's wait spins, so the
    // action starts after the call begins; WaitUntil then holds it until the window exists.
    QTimer::singleShot(0, [action] {
        ASSERT_TRUE(testsupport::WaitUntil([] { return Box().HasWindow(); }));
        action();
    });
}

void Click(rg_VelmarAnNiu1& button) {
    ASSERT_TRUE(button.HasWindow());
    // A press and a release at the same point inside the button make one full click on its canvas
    // widget.
    QTest::mousePress(button.ViewCanvas.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseRelease(button.ViewCanvas.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

// Types into the text area as the user would.
void Type(const QString& text) {
    // Key clicks go to the editor widget itself, so they pass through the same handling as real
    // typing and count as edits.
    QTest::keyClicks(Box().TextArea.Edit(), text);
}

void PressEscape() {
    QTest::keyClick(Box().TextArea.Edit(), Qt::Key_Escape);
}

// The enter's acceptance is not checked, so a refused drag shows only as unchanged text.
void Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

class InputBoxTest : public ::testing::Test {
protected:
    // Scale 1 keeps the layout test's pixel sizes fixed; answers left by an earlier failure are
    // cleared, and every message box shown is recorded in asked.
    void SetUp() override {
        SetDpiScale(1.0);
        ClearNextMessageBoxAnswers();
        SetMessageBoxObserver([this](const ShownMessageBox& b) { asked.push_back(b); });
    }
    void TearDown() override {
        SetMessageBoxObserver(nullptr);
        ClearNextMessageBoxAnswers();
        SetKeyStateQuery(nullptr);
        // The window is destroyed with no question and the text is emptied, since otherwise the
        // shared box would carry both into the next test.
        Box().DestroyWindow();
        Box().TextArea.SetText(QString());
    }
    std::vector<ShownMessageBox> asked;
};
} // namespace

TEST_F(InputBoxTest, InformationBoxIsReadOnlyGreyWithOnlyACloseButtonWhicheverWayItCloses) {
    // The same checks run for three ways of closing, and every one must give 0 and ask nothing.
    const std::pair<const char*, std::function<void()>> closers[] = {
        {"close button", [] { Click(Box().CloseButton); }},
        {"escape", [] { PressEscape(); }},
        {"title bar", [] { Box().Close(); }},
    };
    for (const auto& [name, close] : closers) {
        bool checked = false;
        WhileShown([&checked, close = close] {
            rg_VelmarShuRuKuangLei& b = Box();
            ASSERT_NE(b.TextArea.Edit(), nullptr);
            ASSERT_NE(b.Toolbar.Widget(), nullptr);
            ASSERT_NE(b.OkButton.Widget(), nullptr);
            ASSERT_NE(b.CloseButton.Widget(), nullptr);
            EXPECT_EQ(b.Title(), QStringLiteral("信息："));
            EXPECT_EQ(b.Widget()->windowTitle(), QStringLiteral("信息："));
            EXPECT_TRUE(b.TextArea.Edit()->isReadOnly());
            EXPECT_EQ(b.TextArea.Edit()->palette().color(QPalette::Base), QColor(0xEC, 0xEC, 0xEC));
            EXPECT_EQ(b.TextArea.Text(), QStringLiteral("a\r\nb"));
            EXPECT_TRUE(b.Toolbar.Widget()->isHidden());
            EXPECT_TRUE(b.OkButton.Widget()->isHidden());
            EXPECT_FALSE(b.CloseButton.Widget()->isHidden());
            EXPECT_EQ(b.CloseButton.GetText(), QStringLiteral("关闭"));
            EXPECT_TRUE(b.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
            // Typing changes nothing, so closing asks nothing.
            Type(QStringLiteral("x"));
            checked = true;
            close();
        });
        // With no result pointer the box opens in its read-only information form, and the call
        // gives 0 however the box closes.
        EXPECT_EQ(ShowInputBox(QStringLiteral("a\r\nb"), QString(), QString()), 0) << name;
        EXPECT_TRUE(checked) << name;
        EXPECT_FALSE(Box().HasWindow()) << name;
        // Confirmed records how the last showing ended; it stays 0 here.
        EXPECT_EQ(Box().Confirmed, 0);
    }
    EXPECT_TRUE(asked.empty());
}

TEST_F(InputBoxTest, OkHandsBackTheEditedTextAndEveryOtherWayKeepsTheResult) {
    QString result = QStringLiteral("before");
    WhileShown([] {
        rg_VelmarShuRuKuangLei& b = Box();
        EXPECT_EQ(b.Title(), QStringLiteral("输入："));
        EXPECT_FALSE(b.TextArea.Edit()->isReadOnly());
        EXPECT_EQ(b.TextArea.Edit()->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_FALSE(b.Toolbar.Widget()->isHidden());
        EXPECT_TRUE(b.ImportContentButton.Widget()->isHidden());
        EXPECT_TRUE(b.ImportPathButton.Widget()->isHidden());
        EXPECT_EQ(b.CloseButton.GetText(), QStringLiteral("取消"));
        // The cursor is moved to the end so the typed character lands after line2.
        b.TextArea.Edit()->moveCursor(QTextCursor::End);
        Type(QStringLiteral("!"));
        Click(b.OkButton);
    });
    EXPECT_EQ(ShowInputBox(QStringLiteral("line1\r\nline2"), QStringLiteral("prompt"), QString(),
                           &result),
              1);
    // The result keeps the CRLF break it was given, with the typed character at its end.
    EXPECT_EQ(result, QStringLiteral("line1\r\nline2!"));
    EXPECT_EQ(Box().Confirmed, 1);

    // Unedited "确定" hands back what was passed in.
    WhileShown([] { Click(Box().OkButton); });
    EXPECT_EQ(ShowInputBox(QStringLiteral("same"), QString(), QStringLiteral("T"), &result), 1);
    EXPECT_EQ(result, QStringLiteral("same"));

    // "取消" after an edit closes without a question and leaves the result alone.
    WhileShown([] {
        Type(QStringLiteral("zzz"));
        Click(Box().CloseButton);
    });
    EXPECT_EQ(ShowInputBox(QStringLiteral("x"), QString(), QStringLiteral("T"), &result), 0);
    EXPECT_EQ(result, QStringLiteral("same"));
    EXPECT_EQ(Box().Confirmed, 0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(InputBoxTest, ClosingAfterAnEditAsksAndCancelKeepsTheBoxOpen) {
    QString result = QStringLiteral("kept");
    // -1 shows that the action never ran; 1 afterwards shows the box survived the cancelled
    // question.
    int stillOpen = -1;
    WhileShown([&stillOpen] {
        Type(QStringLiteral("edit"));
        // Each answer is queued before the step that asks: Cancel keeps the box open after Escape,
        // then OK lets Close go through.
        PushNextMessageBoxAnswer(mb::IdCancel);
        PressEscape();
        stillOpen = Box().HasWindow();
        PushNextMessageBoxAnswer(mb::IdOk);
        Box().Close();
    });
    EXPECT_EQ(ShowInputBox(QStringLiteral("a"), QString(), QString(), &result), 0);
    EXPECT_EQ(stillOpen, 1);
    EXPECT_EQ(result, QStringLiteral("kept"));
    // There are two questions, one for each attempt to close.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, QStringLiteral("内容已经修改，确认要放弃？"));
    EXPECT_EQ(asked[0].title, QStringLiteral("信息:"));
    EXPECT_EQ(asked[0].type, 0x3001);
}

TEST_F(InputBoxTest, AnUntouchedTextWithLineBreaksClosesWithoutAQuestion) {
    QString result;
    // Trailing, leading and repeated CRLFs and a no-break space must not count as an edit when the
    // box closes untouched.
    for (const QString& content :
         {QStringLiteral("a\r\nb\r\n"), QStringLiteral("\r\n\r\nc"), QStringLiteral("x\u00A0y")}) {
        WhileShown([] { Box().Close(); });
        EXPECT_EQ(ShowInputBox(content, QString(), QString(), &result), 0);
        EXPECT_FALSE(Box().HasWindow());
    }
    EXPECT_TRUE(asked.empty());
}

// Line breaks the editor writes its own way (LF alone, CR alone, U+2028): left untouched,
// the text closes without a question and "确定" hands it back exactly as it was given.
TEST_F(InputBoxTest, AnUntouchedTextComesBackAsGivenWhateverItsLineBreaks) {
    for (const QString& content : {QStringLiteral("a\nb"), QStringLiteral("a\rb\n"),
                                   QStringLiteral("a\u2028b"), QStringLiteral("\n\r\n\r")}) {
        QString result = QStringLiteral("unset");
        WhileShown([] { Box().Close(); });
        EXPECT_EQ(ShowInputBox(content, QString(), QString(), &result), 0);
        EXPECT_FALSE(Box().HasWindow());
        EXPECT_TRUE(asked.empty()) << content.toStdString();
        // asked is cleared for each text, so a failure names the text that asked.
        asked.clear();

        WhileShown([] { Click(Box().OkButton); });
        EXPECT_EQ(ShowInputBox(content, QString(), QString(), &result), 1);
        EXPECT_EQ(result, content) << content.toStdString();

        // An edit still goes back as the editor shows it, and "恢复" brings the given text
        // back as the editor shows it.
        QString restored;
        WhileShown([&restored] {
            Type(QStringLiteral("!"));
            Click(Box().RestoreButton);
            restored = Box().TextArea.Text();
            Box().TextArea.Edit()->moveCursor(QTextCursor::End);
            Type(QStringLiteral("!"));
            Click(Box().OkButton);
        });
        EXPECT_EQ(ShowInputBox(content, QString(), QString(), &result), 1);
        Box().TextArea.SetText(content);
        // The editor's spelling: CRLF, a lone CR and U+2028 each become one break, written back as
        // CRLF. For example, \n\r\n\r becomes \n\n\r, then \n\n\n, and then three CRLFs.
        const QString shown = QString(content)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                  .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                  .replace(QChar(0x2028), QLatin1Char('\n'))
                                  .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        EXPECT_EQ(restored, shown) << content.toStdString();
        EXPECT_EQ(result, shown + QStringLiteral("!")) << content.toStdString();
    }
}

// "-1" shows the content as the user left it at the last showing, however the box closed.
TEST_F(InputBoxTest, MinusOneShowsWhatTheUserTypedLastTime) {
    // The typed text must be remembered whether the box closed by Cancel or was destroyed from
    // outside with no question.
    const std::pair<const char*, std::function<void()>> closers[] = {
        {"cancel", [] { Click(Box().CloseButton); }},
        {"main window", [] { Box().DestroyWindowWithoutQuestion(); }},
    };
    for (const auto& [name, close] : closers) {
        QString result = QStringLiteral("unset");
        WhileShown([&close] {
            Box().TextArea.Edit()->moveCursor(QTextCursor::End);
            Type(QStringLiteral(" typed"));
            close();
        });
        EXPECT_EQ(ShowInputBox(QStringLiteral("start"), QString(), QString(), &result), 0);
        QString shown;
        WhileShown([&shown] {
            shown = Box().TextArea.Text();
            PushNextMessageBoxAnswer(mb::IdOk); // should it ask, it does not wait
            Box().Close();                      // nothing changed: no question
        });
        // With "-1" the text area is kept as it was left; shown unchanged, it asks nothing on
        // close.
        EXPECT_EQ(ShowInputBox(QStringLiteral("-1"), QString(), QString(), &result), 0);
        ClearNextMessageBoxAnswers();
        EXPECT_EQ(shown, QStringLiteral("start typed")) << name;
        WhileShown([] { Click(Box().OkButton); });
        // OK hands back the kept text even though nothing was typed in this showing.
        EXPECT_EQ(ShowInputBox(QStringLiteral("-1"), QString(), QString(), &result), 1);
        EXPECT_EQ(result, QStringLiteral("start typed")) << name;
        EXPECT_TRUE(asked.empty()) << name;
    }
}

TEST_F(InputBoxTest, ASecondShowingWhileOpenReturnsAtOnce) {
    int inner = -1;
    QString result = QStringLiteral("r");
    WhileShown([&inner, &result] {
        // The inner call comes during the first showing's wait and gives 0 at once, leaving the
        // title, the text and its result alone.
        inner = ShowInputBox(QStringLiteral("other"), QString(), QStringLiteral("second"), &result);
        EXPECT_EQ(Box().Title(), QStringLiteral("first"));
        EXPECT_EQ(Box().TextArea.Text(), QStringLiteral("one"));
        Click(Box().CloseButton);
    });
    EXPECT_EQ(ShowInputBox(QStringLiteral("one"), QString(), QStringLiteral("first")), 0);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(result, QStringLiteral("r"));
}

TEST_F(InputBoxTest, AProgramQuittingDuringTheWaitTakesTheBoxWithItAndKeepsTheResult) {
    struct QuitScope {
        // Quitting is set for the whole process; this guard clears it even when an assertion ends
        // the test early.
        ~QuitScope() { SetQuitting(false); }
    } unquit;
    QString result = QStringLiteral("r");
    WhileShown([] {
        Type(QStringLiteral("x")); // a change would ask before a close, not here
        // Once the program is quitting, the wait ends and the box goes without the edit question,
        // so the result keeps its old value.
        SetQuitting(true);
    });
    EXPECT_EQ(ShowInputBox(QStringLiteral("a"), QString(), QString(), &result), 0);
    EXPECT_FALSE(Box().HasWindow());
    EXPECT_EQ(result, QStringLiteral("r"));
    EXPECT_TRUE(asked.empty());
}

TEST_F(InputBoxTest, RestoreClearAndPaste) {
    // The clipboard is filled before showing, so Paste reads a known text.
    Platform().SetClipboardText(QStringLiteral("from\r\nclipboard"));
    QString result;
    WhileShown([] {
        rg_VelmarShuRuKuangLei& b = Box();
        Click(b.ClearButton);
        EXPECT_EQ(b.TextArea.Text(), QString());
        Click(b.PasteButton);
        EXPECT_EQ(b.TextArea.Text(), QStringLiteral("from\r\nclipboard"));
        Click(b.RestoreButton);
        // Restore brings back the content the box was shown with, even after both clear and paste.
        EXPECT_EQ(b.TextArea.Text(), QStringLiteral("start\r\ntext"));
        Click(b.CloseButton);
    });
    ShowInputBox(QStringLiteral("start\r\ntext"), QString(), QString(), &result);

    // "-1" keeps the text area's content, and that content is what "恢复" brings back; an
    // untouched box then closes without a question.
    WhileShown([] {
        rg_VelmarShuRuKuangLei& b = Box();
        EXPECT_EQ(b.TextArea.Text(), QStringLiteral("start\r\ntext"));
        Click(b.ClearButton);
        Click(b.RestoreButton);
        EXPECT_EQ(b.TextArea.Text(), QStringLiteral("start\r\ntext"));
        b.Close();
    });
    ShowInputBox(QStringLiteral("-1"), QString(), QString(), &result);
    EXPECT_TRUE(asked.empty());
}

TEST_F(InputBoxTest, DroppedLocalFilesReplaceTheTextOnlyInTheInputMode) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write(QStringLiteral("one.txt"), "1") &&
                dir.Write(QStringLiteral("two.log"), "2"));
    const QList<QUrl> files = {QUrl::fromLocalFile(dir.File(QStringLiteral("one.txt"))),
                               QUrl::fromLocalFile(dir.File(QStringLiteral("two.log")))};
    QString result;
    bool ctrl = false;
    // Control is the only key ever reported held, and only while ctrl is true.
    SetKeyStateQuery([&ctrl](int32_t key) { return key == vk::Control && ctrl; });
    WhileShown([&] {
        QWidget* viewport = Box().TextArea.Edit()->viewport();
        // A URL that is not a local file is ignored, and the text stays as given.
        Drop(viewport, {QUrl(QStringLiteral("https://example.org/a.txt"))});
        EXPECT_EQ(Box().TextArea.Text(), QStringLiteral("text"));
        // Without Control, the full paths joined by CRLF replace the text; with Control, the names
        // without extension do.
        Drop(viewport, files);
        EXPECT_EQ(Box().TextArea.Text(), dir.File(QStringLiteral("one.txt")) +
                                             QStringLiteral("\r\n") +
                                             dir.File(QStringLiteral("two.log")));
        ctrl = true;
        Drop(viewport, files);
        EXPECT_EQ(Box().TextArea.Text(), QStringLiteral("one\r\ntwo"));
        Click(Box().OkButton);
    });
    EXPECT_EQ(ShowInputBox(QStringLiteral("text"), QString(), QString(), &result), 1);
    EXPECT_EQ(result, QStringLiteral("one\r\ntwo"));

    ctrl = false;
    // Opened with no result pointer, the box is in its read-only form, and drops change nothing.
    WhileShown([&] {
        Drop(Box().TextArea.Edit()->viewport(), files);
        EXPECT_EQ(Box().TextArea.Text(), QStringLiteral("info"));
        Click(Box().CloseButton);
    });
    ShowInputBox(QStringLiteral("info"), QString(), QString());
}

TEST_F(InputBoxTest, LayoutFollowsTheMeasuredPromptAndTheFormKeepsAMinimumSize) {
    QString result;
    const QString prompt = QString(200, QChar(u'国'));
    WhileShown([&prompt] {
        rg_VelmarShuRuKuangLei& b = Box();
        // At scale 1 the form opens at a fixed size, and its metrics hold a real character width
        // and height.
        EXPECT_EQ(b.Widget()->size(), QSize(884, 610));
        EXPECT_GT(b.Metrics.f.Width, 0);
        EXPECT_GT(b.Metrics.f.Height, 0);
        const int W = b.ClientWidth(), H = b.ClientHeight();
        // CountWrappedLines, given the width less 12 and the box's own metrics, gives the prompt's
        // height in pixels; 200 wide characters wrap onto several lines.
        const int promptHeight = CountWrappedLines(prompt, W - 12, &b.Metrics);
        EXPECT_GT(promptHeight, b.Metrics.f.Height); // wrapped onto several lines
        EXPECT_EQ(b.PromptEdit.WindowRect(), QRect(5, 5, W - 10, promptHeight));
        const QRect text = b.TextArea.WindowRect();
        EXPECT_EQ(text.top(), 5 + promptHeight + 5);
        EXPECT_EQ(text.width(), W - 10);
        const QRect bar = b.Toolbar.WindowRect();
        EXPECT_EQ(bar.width(), 445 + 136); // up to the last import button's right edge
        // The text area takes what is left: the client height less the toolbar, the prompt with
        // its 5-pixel top margin, and 15 for the other three 5-pixel gaps.
        EXPECT_EQ(text.height(), H - bar.height() - (5 + promptHeight) - 15);
        EXPECT_EQ(bar.topLeft(), QPoint(5, text.bottom() + 1 + 5));
        const QRect close = b.CloseButton.WindowRect();
        // The buttons are 96 wide and placed from the right edge with 5-pixel gaps, Close first
        // and OK to its left, both centred on the toolbar's height.
        EXPECT_EQ(close.left(), W - 96 - 5);
        EXPECT_EQ(close.top(), bar.top() + bar.height() / 2 - close.height() / 2);
        EXPECT_EQ(b.OkButton.WindowRect(), QRect(close.left() - 96 - 5, close.top(), 96, 45));
        // Focus can be expected only while the window is active.
        EXPECT_TRUE(b.TextArea.Edit()->hasFocus() || !b.Widget()->isActiveWindow());

        // Dragged ever smaller, the form stops at its minimum; nothing gets a negative size.
        b.Widget()->resize(1, 1);
        QCoreApplication::processEvents();
        // Once events are processed, the resize to 1 by 1 is held at MinimumClientSize.
        EXPECT_EQ(b.Widget()->size(), b.MinimumClientSize());
        EXPECT_GT(b.TextArea.WindowRect().height(), 0);
        EXPECT_GT(b.PromptEdit.WindowRect().height(), 0);
        b.Close();
    });
    ShowInputBox(QStringLiteral("t"), prompt, QString(), &result);
}

TEST_F(InputBoxTest, ImportButtonsTakeFileContentsOrPaths) {
    testsupport::TempDir dir;
    // The bytes in a.txt ahead of alpha do not reach the imported text, as the expected results
    // show.
    ASSERT_TRUE(dir.Write(QStringLiteral("a.txt"), "\xEF\xBB\xBF"
                                                   "alpha") &&
                dir.Write(QStringLiteral("b.htm"), "beta"));
    const QStringList files = {dir.File(QStringLiteral("a.txt")),
                               dir.File(QStringLiteral("b.htm"))};
    std::set<int32_t> held;
    SetKeyStateQuery([&held](int32_t key) { return held.count(key) != 0; });
    struct Case {
        rg_VelmarAnNiu1 rg_VelmarShuRuKuangLei::*button;
        std::set<int32_t> keys;
        QString expected;
    };
    // Content import replaces the text with the files' contents, or adds them after the old text
    // while Control is held. Path import gives full paths, or adds the names without extension
    // after the old text while Control and Menu are held.
    const Case cases[] = {
        {&rg_VelmarShuRuKuangLei::ImportContentButton, {}, QStringLiteral("alpha\r\nbeta")},
        {&rg_VelmarShuRuKuangLei::ImportContentButton,
         {vk::Control},
         QStringLiteral("old\r\nalpha\r\nbeta")},
        {&rg_VelmarShuRuKuangLei::ImportPathButton, {}, files.join(QStringLiteral("\r\n"))},
        {&rg_VelmarShuRuKuangLei::ImportPathButton,
         {vk::Control, vk::Menu},
         QStringLiteral("old\r\na\r\nb")},
    };
    for (const Case& c : cases) {
        WhileShown([&] {
            held = c.keys;
            // The queued list is what the next file dialog returns; the empty list queued next is
            // read as a cancelled dialog.
            PushNextFileDialogAnswer(files);
            Box().OnCommandButtons(Box().*c.button);
            EXPECT_EQ(Box().TextArea.Text(), c.expected);
            // A cancelled dialog changes nothing.
            PushNextFileDialogAnswer({});
            Box().OnCommandButtons(Box().*c.button);
            EXPECT_EQ(Box().TextArea.Text(), c.expected);
            Box().DestroyWindowWithoutQuestion();
        });
        QString result;
        ShowInputBox(QStringLiteral("old"), QString(), QString(), &result);
    }
}

// The import dialogs get their filters in Qt's form, one entry a filter, all files last.
TEST_F(InputBoxTest, ImportDialogsOfferTheFiltersInQtsForm) {
    const QStringList expected = {QStringLiteral("文本文件 (*.txt)"),
                                  QStringLiteral("网页文件 (*.htm *.html)"),
                                  QStringLiteral("全部文件 (*)")};
    // No answer is queued here, so a real QFileDialog opens. The timer finds it as the active
    // modal widget, reads its filters and rejects it, which lets OnCommandButtons return.
    for (rg_VelmarAnNiu1 rg_VelmarShuRuKuangLei::*button :
         {&rg_VelmarShuRuKuangLei::ImportContentButton,
          &rg_VelmarShuRuKuangLei::ImportPathButton}) {
        QStringList offered;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                offered = dialog->nameFilters();
                dialog->reject();
            }
        });
        poll.start();
        Box().TextArea.SetText(QStringLiteral("kept"));
        Box().OnCommandButtons(Box().*button);
        poll.stop();
        EXPECT_EQ(offered, expected);
        EXPECT_EQ(Box().TextArea.Text(), QStringLiteral("kept"));
    }
}

TEST(InputBoxCommands, WindowsFiltersBecomeQtFilters) {
    // As the cases show, each description|pattern pair becomes "description (patterns)". Patterns
    // split on ';' and are trimmed, *.* becomes *, a parenthesised part already in the description
    // is replaced, and pairs are joined with ;;. An unpaired trailing description and a pair with
    // an empty pattern are left out.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Text|*.txt"), QStringLiteral("Text (*.txt)")},
        {QStringLiteral("Pages (*.htm;*.html)|*.htm; *.html|All|*.*"),
         QStringLiteral("Pages (*.htm *.html);;All (*)")},
        {QStringLiteral("Images|*.png|Unpaired"), QStringLiteral("Images (*.png)")},
        {QStringLiteral("Nothing||Text|*.txt"), QStringLiteral("Text (*.txt)")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(QtFileDialogFilter(in), out) << in.toStdString();
}

TEST(InputBoxCommands, StripCommandTagTakesTheTextAfterAnEarlyTag) {
    // A tag in 【】 is removed together with everything before it only when it starts early: at
    // index 3 it is removed, at index 4 it is not, and an unclosed bracket leaves the text as it
    // is. The argument is changed in place as well as returned.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("【a】b"), QStringLiteral("b")},
        {QStringLiteral("【自定义】x"), QStringLiteral("x")},
        {QStringLiteral("123【e】f"), QStringLiteral("f")},
        {QStringLiteral("abcd【e】f"), QStringLiteral("abcd【e】f")},
        {QStringLiteral("【open"), QStringLiteral("【open")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases) {
        QString text = in;
        EXPECT_EQ(StripCommandTag(text), out) << in.toStdString();
        EXPECT_EQ(text, out);
    }
}

// ---- the command list

namespace {
const QString kSection = QStringLiteral("测试.指令");

// Gives the item texts in list order, separators included.
QStringList Items() {
    QStringList texts;
    for (const rg_VelmarXiangMu& item : Box().CommandList.f.Items)
        texts << item.Text;
    return texts;
}

// Picks a row as the user does: opens the list and closes it over that row.
void Choose(int row) {
    // The second toggle takes HoverRow as the pick, as closing the list over a row does for the
    // user.
    rg_VelmarZuGeKuang1& list = Box().CommandList;
    list.ToggleList();
    list.f.HoverRow = row;
    list.ToggleList();
}

class CommandListTest : public InputBoxTest {
protected:
    void SetUp() override {
        InputBoxTest::SetUp();
        // GlobalConfig is reset so a later check can show that the box wrote only to its own
        // store, config.
        GlobalConfig.Reset();
        Box().SetConfigStore(&config);
    }
    void TearDown() override {
        InputBoxTest::TearDown();
        Box().SetConfigStore(nullptr);
    }
    // Shows the input box with the commands and runs the action inside it.
    void WithCommands(const QString& commands, const QString& section,
                      std::function<void()> action) {
        WhileShown([action] {
            action();
            // Every action is followed by a close with no question, so each showing ends whatever
            // the action left behind.
            Box().DestroyWindowWithoutQuestion();
        });
        QString result;
        // The commands, their caption and the section follow the usual arguments; an empty section
        // leaves nowhere to keep own commands.
        ShowInputBox(QStringLiteral("content"), QString(), QString(), &result, commands,
                     QStringLiteral("指令："), section);
    }

    // The box's own configuration store for these tests.
    rg_VelmarPeiZhiLei config;
};
} // namespace

TEST_F(CommandListTest, CallerCommandsAloneGiveANumberedListWithoutOwnCommandButtons) {
    WithCommands(QStringLiteral("a\r\nb"), QString(), [] {
        rg_VelmarShuRuKuangLei& b = Box();
        EXPECT_EQ(Items(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_FALSE(b.CommandList.Widget()->isHidden());
        EXPECT_EQ(b.CommandList.f.NumberItems, 1);
        EXPECT_EQ(b.CommandList.GetCaption(), QStringLiteral("指令："));
        EXPECT_EQ(b.CommandList.GetSelectedIndex(), -1);
        // Nowhere to keep own commands: their buttons are hidden, and nothing is stored.
        for (rg_VelmarAnNiu1* button : {&b.AddButton, &b.DeleteButton, &b.ModifyButton})
            EXPECT_TRUE(button->Widget()->isHidden());
        // Saving with no section must store nothing, which is checked after the showing.
        b.SaveCustomCommands();
        // The list stands between the prompt and the text area.
        const QRect list = b.CommandList.WindowRect();
        // The list has a 5-pixel gap above and below it, and the own-command buttons sit 7 pixels
        // to its right.
        EXPECT_EQ(list.top(), b.PromptEdit.WindowRect().bottom() + 1 + 5);
        EXPECT_EQ(b.TextArea.WindowRect().top(), list.bottom() + 1 + 5);
        EXPECT_EQ(b.AddButton.WindowRect().left(), list.right() + 1 + 7);
    });
    EXPECT_TRUE(config.Sections.isEmpty());

    // Lines of LF alone are commands too, one a line.
    WithCommands(QStringLiteral("a|1\nb\nc"), QString(), [] {
        EXPECT_EQ(Items(),
                  (QStringList{QStringLiteral("a|1"), QStringLiteral("b"), QStringLiteral("c")}));
    });
    // Without commands there is no list.
    WithCommands(QString(), kSection, [] {
        EXPECT_TRUE(Box().CommandList.Widget()->isHidden());
        EXPECT_TRUE(Box().AddButton.Widget()->isHidden());
        EXPECT_TRUE(Items().isEmpty());
    });
}

TEST_F(CommandListTest, AddedCommandsStandAboveTheCallersAndAreKeptUnderTheirSection) {
    WithCommands(QStringLiteral("a\r\nb"), kSection, [] {
        rg_VelmarShuRuKuangLei& b = Box();
        EXPECT_FALSE(b.AddButton.Widget()->isHidden());
        // Each non-blank line, trimmed, becomes an own command tagged 【自定义】, placed above a [-]
        // separator and the caller's commands.
        b.TextArea.SetText(QStringLiteral(" x \r\n\r\ny"));
        Click(b.AddButton);
        EXPECT_EQ(Items(),
                  (QStringList{QStringLiteral("【自定义】x"), QStringLiteral("【自定义】y"),
                               QStringLiteral("[-]"), QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(b.CommandList.f.Items[0].IconIndex, 1);
        EXPECT_EQ(b.CommandList.f.Items[2].IconIndex, -1);
        EXPECT_EQ(b.CommandList.GetSelectedIndex(), 0);
        EXPECT_EQ(b.TextArea.Text(), QStringLiteral(" x \r\n\r\ny"));
        // SkipNextChoice is back at 0 after the add selects row 0, so the next pick takes effect.
        EXPECT_EQ(b.SkipNextChoice, 0);
        // The next real choice is not swallowed.
        Choose(3);
        EXPECT_EQ(b.TextArea.Text(), QStringLiteral("a"));
    });
    // Own commands are stored under the section's 自定义 key joined by U+001E, and kept in
    // OwnCommands joined by CRLF.
    EXPECT_EQ(config.GetValue(kSection, QStringLiteral("自定义"), QString()),
              QStringLiteral("x\u001Ey"));
    EXPECT_FALSE(GlobalConfig.HasSection(kSection)) << "the box keeps to the store it was given";
    EXPECT_EQ(Box().OwnCommands, QStringLiteral("x\r\ny"));

    // The next showing reads them back.
    WithCommands(QStringLiteral("a\r\nb"), kSection, [] {
        EXPECT_EQ(Items(),
                  (QStringList{QStringLiteral("【自定义】x"), QStringLiteral("【自定义】y"),
                               QStringLiteral("[-]"), QStringLiteral("a"), QStringLiteral("b")}));
        // After the read-back, no row is selected.
        EXPECT_EQ(Box().CommandList.GetSelectedIndex(), -1);
    });
}

TEST_F(CommandListTest, ChoosingPutsTheCommandWithoutItsTagAndSeparatorsChangeNothing) {
    config.CurrentSection = kSection;
    config.SetText(QStringLiteral("自定义"), QStringLiteral("x"));
    WithCommands(QStringLiteral("【a】b\r\nabcd【e】f"), kSection, [] {
        rg_VelmarShuRuKuangLei& b = Box();
        // Row 0 is the own command, row 1 the separator, row 2 a caller's command whose early tag
        // is removed, and row 3 one whose tag comes too late to remove.
        const std::pair<int, QString> picks[] = {
            {0, QStringLiteral("x")}, {2, QStringLiteral("b")}, {3, QStringLiteral("abcd【e】f")}};
        for (const auto& [row, text] : picks) {
            Choose(row);
            EXPECT_EQ(b.TextArea.Text(), text) << row;
        }
        // "[-]" is no command: neither a pick nor a chosen event with it selected changes
        // the text.
        Choose(1);
        EXPECT_EQ(b.TextArea.Text(), QStringLiteral("abcd【e】f"));
        b.CommandList.SelectIndex(1);
        b.OnCommandSelected();
        EXPECT_EQ(b.TextArea.Text(), QStringLiteral("abcd【e】f"));
        // Nor is a disabled row.
        b.CommandList.f.Items[2].Style = 1;
        b.CommandList.SelectIndex(2);
        b.OnCommandSelected();
        EXPECT_EQ(b.TextArea.Text(), QStringLiteral("abcd【e】f"));
    });
}

TEST_F(CommandListTest, DeleteAndModifyWorkOnOwnCommandsOnly) {
    config.CurrentSection = kSection;
    config.SetText(QStringLiteral("自定义"), QStringLiteral("x\r\ny"));
    WithCommands(QStringLiteral("a\r\nb"), kSection, [this] {
        rg_VelmarShuRuKuangLei& b = Box();
        // A caller's command selected: a notice each, nothing changes.
        b.CommandList.SelectIndex(3);
        PushNextMessageBoxAnswer(mb::IdOk);
        Click(b.DeleteButton);
        PushNextMessageBoxAnswer(mb::IdOk);
        Click(b.ModifyButton);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].text, QStringLiteral("请先选择一个你自己的添加的指令才能删除！"));
        EXPECT_EQ(asked[1].text, QStringLiteral("请先选择一个你自己的添加的指令才能修改！"));
        EXPECT_EQ(asked[1].title, QStringLiteral("信息:"));
        EXPECT_EQ(Items().size(), 5);

        // Modify takes the first line of the text.
        b.CommandList.SelectIndex(1);
        // Modify takes the first non-blank line, trimmed, which here is z.
        b.TextArea.SetText(QStringLiteral("\r\n z \r\nw"));
        Click(b.ModifyButton);
        EXPECT_EQ(b.CommandList.GetItemText(1), QStringLiteral("【自定义】z"));
        EXPECT_EQ(b.OwnCommands, QStringLiteral("x\r\nz"));
        // Text made only of spaces and line breaks counts as empty for both modify and add.
        b.TextArea.SetText(QStringLiteral(" \r\n"));
        PushNextMessageBoxAnswer(mb::IdOk);
        Click(b.ModifyButton);
        EXPECT_EQ(asked.back().text, QStringLiteral("指令为空，不能修改！"));
        PushNextMessageBoxAnswer(mb::IdOk);
        Click(b.AddButton);
        EXPECT_EQ(asked.back().text, QStringLiteral("指令为空，不能添加！"));

        // Deleting the last own command takes the separator with it.
        b.CommandList.SelectIndex(0);
        Click(b.DeleteButton);
        EXPECT_EQ(b.OwnCommands, QStringLiteral("z"));
        b.CommandList.SelectIndex(0);
        Click(b.DeleteButton);
        EXPECT_EQ(Items(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    });
    // With no own commands left, the key is stored empty rather than removed, so the default "-"
    // does not come back.
    EXPECT_EQ(config.GetValue(kSection, QStringLiteral("自定义"), QStringLiteral("-")), QString());
}

TEST_F(CommandListTest, AListLeftOpenWhenTheBoxClosedIsClosedAtTheNextShowing) {
    int bodyHeight = 0;
    WithCommands(QStringLiteral("a\r\nb"), QString(), [&bodyHeight] {
        rg_VelmarZuGeKuang1& list = Box().CommandList;
        // Closed, the list has its body height; opening it makes the window taller to show the
        // rows.
        bodyHeight = list.Window()->height();
        list.ToggleList();
        ASSERT_EQ(list.f.ListOpen, 1);
    });
    WithCommands(QStringLiteral("a\r\nb"), QString(), [bodyHeight] {
        rg_VelmarZuGeKuang1& list = Box().CommandList;
        // The box closed with the list open, yet the next showing starts with the list closed and
        // at its body height.
        EXPECT_EQ(list.f.ListOpen, 0);
        EXPECT_EQ(list.Window()->height(), bodyHeight);
        list.ToggleList();
        EXPECT_EQ(list.f.ListOpen, 1);
        EXPECT_GT(list.Window()->height(), bodyHeight);
    });
}

// The box's fields copy, compare and stream in their declaration order; a stream cut short
// anywhere fails and takes nothing; the form itself equals only itself.
TEST(InputBoxFieldsTest, CopyCompareAndStreamInDeclarationOrder) {
    InputBoxFields fields;
    fields.InsertMode = 2;
    fields.OwnCommands = QStringLiteral("x\r\ny");
    fields.CommandSection = QStringLiteral("节");
    fields.ResultText = QStringLiteral("结果");
    fields.Confirmed = 1;
    fields.Metrics.SetWidth(9);
    fields.Metrics.SetHeight(17);
    fields.SkipNextChoice = 1;

    CObjectStream expected;
    // The expected bytes are built field by field in declaration order: mode, own commands,
    // section, result and confirmed, then the metrics' own stream, then SkipNextChoice.
    expected.WriteAll(int32_t(2), QStringLiteral("x\r\ny"), QStringLiteral("节"),
                      QStringLiteral("结果"), int32_t(1));
    fields.Metrics.SaveToStream(expected);
    expected.Write(int32_t(1));
    CObjectStream out;
    fields.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), expected.Bytes());

    CObjectStream in(out.Bytes());
    InputBoxFields back;
    back.LoadFromStream(in);
    // Status 0 means the whole stream was read back with no error.
    EXPECT_EQ(in.Status(), 0);
    EXPECT_TRUE(back == fields);
    // Values other than the stream's and the defaults, so that a part taken or a reset shows.
    InputBoxFields holding;
    holding.InsertMode = 1;
    holding.OwnCommands = QStringLiteral("own");
    holding.CommandSection = QStringLiteral("段");
    holding.ResultText = QStringLiteral("kept");
    holding.Metrics.SetWidth(40);
    holding.Metrics.SetHeight(5);
    testsupport::ExpectEveryCutTakesNothing(holding, out.Bytes());
    InputBoxFields other = fields.Clone();
    other.Metrics.SetWidth(10);
    EXPECT_FALSE(other == fields);
    // Reset returns every field, metrics included, to a default-built InputBoxFields.
    other.Reset();
    EXPECT_TRUE(other == InputBoxFields());

    // The one box takes the fields and gives them back; it equals only itself.
    const InputBoxFields before = Box().Clone();
    Box().CopyFrom(fields);
    EXPECT_TRUE(Box().Clone() == fields);
    Box().CopyFrom(before);
    EXPECT_TRUE(Box().IsEqual(Box()));
}

// A dropped file in a folder whose name is not UTF-8 is taken as itself, not as the file of
// the same name in the look-alike folder beside it.
TEST_F(InputBoxTest, ADroppedFileKeepsTheBytesOfItsFolderName) {
    testsupport::RawTempDir dir;
    for (const QByteArray& folder : {QByteArray("x\xFF"), QByteArray("x\xEF\xBF\xBD")}) {
        ASSERT_TRUE(dir.MakeFolder(folder));
        ASSERT_TRUE(testsupport::RawWrite(dir.Raw(folder + "/one.txt"), folder));
    }
    const QByteArray real = dir.Raw("x\xFF/one.txt");
    QString result;
    WhileShown([&] {
        QMimeData data;
        // Raw URI-list bytes keep the folder name's bytes, which a QUrl would turn into the
        // look-alike.
        data.setData(QStringLiteral("text/uri-list"), testsupport::FileUriList({real}));
        QWidget* viewport = Box().TextArea.Edit()->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &drop);
        Click(Box().OkButton);
    });
    EXPECT_EQ(ShowInputBox(QStringLiteral("text"), QString(), QString(), &result), 1);
    // Encoded back, the result must equal the real file's bytes, and reading it gives that
    // folder's content rather than the look-alike's.
    EXPECT_EQ(testsupport::Spelt({EncodeFileName(result)}), testsupport::Spelt({real}));
    EXPECT_EQ(testsupport::RawRead(EncodeFileName(result)), "x\xFF");
}
