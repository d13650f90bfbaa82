/*
 * Provides a plain-text editor with its own right-click menu, and a form control that wraps it for
 * log-style use. The menu class builds its menu from kRows on first use and shares the built menu
 * between copies. The editor shows that menu on every right press on its viewport and carries out
 * the chosen command. SuperEditControl keeps text in pending_ until the editor exists, cuts
 * over-long lines and drops the oldest lines when bounds are set. It batches appended text into
 * timed insertions that OutsideUndoHistory keeps out of the undo history.
 */
#include "widgets/super_edit.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "framework/gui/gui_app.h"
#include "framework/gui/gui_services.h"
#include "widgets/cursor_pos.h"
#include "widgets/fonts.h"

namespace {

// level, caption, name, id, separator
constexpr MenuDefinitionRow kRows[] = {
    {0, u"顶级菜单", u"顶级菜单", 9000},
    {1, u"撤销(&U)", u"撤销", 9001},
    {1, u"", u"", 0, 1},
    {1, u"剪切(&C)", u"剪切", 9002},
    {1, u"复制(&O)", u"复制", 9003},
    {1, u"粘贴(&P)", u"粘贴", 9004},
    {1, u"删除(&D)", u"删除", 9005},
    {1, u"", u"", 0, 1},
    {1, u"全选(&A)", u"全选", 9006},
};

// The program's own changes to a box stay out of its undo history: kept there, every line
// a log pane ever showed would be held for undoing, and an undo would take back the
// program's text. Switching the history off drops what could be undone so far, as
// setting the whole text does; the user's typing after the change is undoable again.
class OutsideUndoHistory {
public:
    // Records whether the history was on and switches it off only then, so a document whose
    // history was already off stays off after destruction. Copying is deleted so the history is
    // restored only once.
    explicit OutsideUndoHistory(QTextDocument* document)
        : document_(document), wasOn_(document->isUndoRedoEnabled()) {
        if (wasOn_) document_->setUndoRedoEnabled(false);
    }
    ~OutsideUndoHistory() {
        if (wasOn_) document_->setUndoRedoEnabled(true);
    }
    OutsideUndoHistory(const OutsideUndoHistory&) = delete;
    OutsideUndoHistory& operator=(const OutsideUndoHistory&) = delete;

private:
    QTextDocument* document_;
    bool wasOn_;
};
} // namespace

QString rg_ChaoJiBianJiKuangYouJianCaiChanLei::GetMenuDefinition() const {
    return MenuDefinitionText(kRows);
}

QMenu* rg_ChaoJiBianJiKuangYouJianCaiChanLei::BuiltMenu() {
    // The menu is built once and cached. If building fails, holder_ stays null and the next call
    // tries again.
    if (!holder_) holder_ = BuildDefinedMenu(GetMenuDefinition());
    return holder_ ? holder_->top.get() : nullptr;
}

QMenu* rg_ChaoJiBianJiKuangYouJianCaiChanLei::FirstSubMenu() {
    // Returns null when the menu cannot be built; the sub menu is the one actually popped up.
    return BuiltMenu() ? holder_->sub : nullptr;
}

QAction* rg_ChaoJiBianJiKuangYouJianCaiChanLei::Item(int id) {
    return BuiltMenu() ? holder_->Item(id) : nullptr;
}

rg_VelmarChaoJiBianJiKuang1::rg_VelmarChaoJiBianJiKuang1(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(FontFromDescription(DefaultFontText()));
    // Our own menu only: the editor's built-in one is switched off.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Right presses arrive at the viewport, so the filter installed on it is what calls
    // ShowContextMenu.
    viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->installEventFilter(this);
}

QString rg_VelmarChaoJiBianJiKuang1::WholeText() const {
    // toRawText keeps block breaks as U+2029 and line separators as U+2028; both become CR LF, so
    // blocks "a" and "b" give "a\r\nb".
    QString text = document()->toRawText();
    text.replace(QChar(0x2029), QStringLiteral("\r\n"));
    text.replace(QChar(0x2028), QStringLiteral("\r\n"));
    return text;
}

void rg_VelmarChaoJiBianJiKuang1::SetWholeText(const QString& text) {
    QString plain = text;
    // This is the inverse of WholeText: "a\r\nb" becomes "a\nb", which is stored as two blocks and
    // read back as "a\r\nb".
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(plain);
}

bool rg_VelmarChaoJiBianJiKuang1::eventFilter(QObject* watched, QEvent* event) {
    // The menu runs during the press; the event still goes on to the base filter afterwards.
    if (watched == viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        ShowContextMenu();
    return QPlainTextEdit::eventFilter(watched, event);
}

int rg_VelmarChaoJiBianJiKuang1::ShowContextMenu() {
    if (!menu_.BuiltMenu()) return 0;
    const QTextCursor cursor = textCursor();
    const bool hasSelection = cursor.selectionEnd() - cursor.selectionStart() > 0;
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // Any clipboard format enables Paste, not only text.
    const bool canPaste = clip && (clip->hasText() || !clip->formats().isEmpty());
    auto enable = [&](int id, bool on) {
        if (QAction* a = menu_.Item(id)) a->setEnabled(on);
    };
    enable(rg_ChaoJiBianJiKuangYouJianCaiChanLei::kUndo, document()->isUndoAvailable());
    // Cut and Delete need an editable box; Copy needs only a selection.
    enable(rg_ChaoJiBianJiKuangYouJianCaiChanLei::kCut, hasSelection && !isReadOnly());
    enable(rg_ChaoJiBianJiKuangYouJianCaiChanLei::kCopy, hasSelection);
    enable(rg_ChaoJiBianJiKuangYouJianCaiChanLei::kPaste, canPaste);
    enable(rg_ChaoJiBianJiKuangYouJianCaiChanLei::kDelete, hasSelection && !isReadOnly());
    enable(rg_ChaoJiBianJiKuangYouJianCaiChanLei::kSelectAll, true);
    setFocus(Qt::MouseFocusReason);
    QMenu* sub = menu_.FirstSubMenu();
    if (!sub) return 0;
    const QPoint at = ScreenCursorPos() + QPoint(3, 3);
    QAction* chosen = ExecPopupMenu(sub, at);
    // Only an enabled item runs; its command id comes from the action's data.
    if (chosen && chosen->isEnabled()) OnMenuCommand(chosen->data().toInt());
    return 0;
}

int rg_VelmarChaoJiBianJiKuang1::OnMenuCommand(int id) {
    switch (id) {
    case rg_ChaoJiBianJiKuangYouJianCaiChanLei::kUndo:
        undo();
        break;
    case rg_ChaoJiBianJiKuangYouJianCaiChanLei::kCut:
        cut();
        break;
    case rg_ChaoJiBianJiKuangYouJianCaiChanLei::kCopy:
        copy();
        break;
    case rg_ChaoJiBianJiKuangYouJianCaiChanLei::kPaste:
        paste();
        break;
    case rg_ChaoJiBianJiKuangYouJianCaiChanLei::kDelete:
        // textCursor() returns a copy, but removing through it still edits the document. A
        // read-only box keeps its text even if this command is called directly.
        if (!isReadOnly()) textCursor().removeSelectedText();
        break;
    case rg_ChaoJiBianJiKuangYouJianCaiChanLei::kSelectAll:
        selectAll();
        break;
    default:
        break;
    }
    return 0;
}

QWidget* SuperEditControl::MakeWidget(QWidget* parent) {
    auto* edit = new rg_VelmarChaoJiBianJiKuang1(parent);
    // Lines wrap at the widget's width, so the horizontal bar is never needed; the vertical bar is
    // always shown.
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return edit;
}

void SuperEditControl::OnWindowCreated() {
    auto* edit = Edit();
    if (!edit) return;
    // Text set before the window existed goes in now, and then the line limit applies.
    edit->SetWholeText(pending_);
    DropOldestLines(*edit);
}

void SuperEditControl::SetShownBounds(qsizetype lineLength, int maxLines) {
    // Negative bounds become 0, which means off. Only text added later is cut; lines already shown
    // stay, though the line limit applies at once.
    lineLength_ = std::max<qsizetype>(lineLength, 0);
    maxLines_ = std::max(maxLines, 0);
    if (auto* edit = Edit()) DropOldestLines(*edit);
}

void SuperEditControl::DropOldestLines(rg_VelmarChaoJiBianJiKuang1& edit) const {
    QTextDocument* document = edit.document();
    // For example, maxLines 1000 and blockCount 1003 give excess 3. The cursor selects from the
    // start to the first character of block 3 and removes blocks 0–2 with their breaks.
    const int excess = document->blockCount() - maxLines_;
    if (maxLines_ <= 0 || excess <= 0) return;
    const OutsideUndoHistory outside(document);
    // By positions in one edit block: the document's own line limit moves a cursor block
    // by block and lays out every line it drops.
    QTextCursor cut(document);
    cut.beginEditBlock();
    cut.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.endEditBlock();
}

QString SuperEditControl::CutLongLines(const QString& text) const {
    // A text no longer than the bound cannot hold a longer line, so it is returned unchanged.
    if (lineLength_ <= 0 || text.size() <= lineLength_) return text;
    const auto isBreak = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
               c == QChar::LineSeparator;
    };
    QString out;
    qsizetype start = 0; // of the current line
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isBreak(text[end]))
            ++end;
        // For example, lineLength 5 turns "abcdefg\r\nxy" into "abcde…\r\nxy".
        if (end - start <= lineLength_) {
            out += QStringView(text).sliced(start, end - start);
        } else {
            qsizetype keep = lineLength_;
            // Never half a character: a pair of surrogates stays whole or goes whole.
            if (text[start + keep - 1].isHighSurrogate()) --keep;
            out += QStringView(text).sliced(start, keep);
            out += QChar(0x2026);
        }
        // The run of break characters is copied unchanged, so CR LF stays together and empty lines
        // remain.
        qsizetype next = end;
        while (next < text.size() && isBreak(text[next]))
            ++next;
        out += QStringView(text).sliced(end, next - end);
        start = next;
    }
    return out;
}

rg_VelmarChaoJiBianJiKuang1* SuperEditControl::Edit() const {
    // Returns null before the window exists or when the widget is of another type.
    return dynamic_cast<rg_VelmarChaoJiBianJiKuang1*>(Widget());
}

void SuperEditControl::SetText(const QString& text) {
    // Text still waiting to be appended is dropped, so it cannot appear after the new text.
    appended_.clear();
    // pending_ is kept even when the editor exists; OnWindowCreated puts it in again.
    pending_ = CutLongLines(text);
    if (auto* edit = Edit()) {
        edit->SetWholeText(pending_);
        DropOldestLines(*edit);
    }
}

QString SuperEditControl::Text() const {
    // Flushing first makes any waiting appended text part of the result.
    FlushAppended();
    if (auto* edit = Edit()) return edit->WholeText();
    return pending_;
}

void SuperEditControl::AppendText(const QString& text) {
    auto* edit = Edit();
    // Without the editor the text joins pending_, which goes in at OnWindowCreated.
    if (!edit) {
        pending_ += CutLongLines(text);
        return;
    }
    appended_ += CutLongLines(text);
    if (flushPosted_) return;
    flushPosted_ = true;
    // At the next pass of the event loop, and no sooner than kAppendedGap after the last
    // insertion: each insertion lays out and repaints the lines in view, which cost a run
    // more than the insertion itself, and a pane updated 20 times a second still looks
    // live. Dropped with the editor.
    const auto due = lastFlush_ + kAppendedGap;
    const auto now = std::chrono::steady_clock::now();
    // For example, a last flush 20 ms ago gives a 30 ms wait. Rounding up to whole milliseconds
    // means the timer never fires early. A first append, with lastFlush_ at the clock's epoch,
    // waits 0.
    const auto wait = due > now ? std::chrono::ceil<std::chrono::milliseconds>(due - now)
                                : std::chrono::milliseconds(0);
    QTimer::singleShot(wait, edit, [this] {
        // Cleared first, so the next AppendText posts a new flush.
        flushPosted_ = false;
        FlushAppended();
    });
}

void SuperEditControl::FlushAppended() const {
    auto* edit = Edit();
    if (appended_.isEmpty() || !edit) return;
    lastFlush_ = std::chrono::steady_clock::now();
    // exchange empties appended_ before the insertion.
    QString plain = std::exchange(appended_, QString());
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const OutsideUndoHistory outside(edit->document());
    QTextCursor cursor(edit->document());
    // The insertion uses its own cursor at the end, not the user's cursor.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(plain);
    DropOldestLines(*edit);
    // Scrolls to the bottom only after old lines are dropped, so the maximum reflects the trimmed
    // text.
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}
