#pragma once
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <chrono>
#include <functional>
#include <memory>

#include "framework/base/stream.h"
#include "framework/gui/control.h"
#include "widgets/menu_definition.h"

// right-click menu of the super edit box: undo, cut, copy, paste, delete, select all.
// Copies share the built menu.
class rg_ChaoJiBianJiKuangYouJianCaiChanLei {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChangYongJiChengLei::rg_ChaoJiBianJiKuangYouJianCaiChanLei";
    enum Command {
        kUndo = 9001,
        kCut = 9002,
        kCopy = 9003,
        kPaste = 9004,
        kDelete = 9005,
        kSelectAll = 9006
    };

    // Lines separated by LF: "1", then per item level, caption, name, id, an empty field,
    // shortcut key name, Ctrl, Shift, separator and two further flags.
    QString GetMenuDefinition() const;
    // The menu built from the definition on first use; null when it cannot be built.
    QMenu* BuiltMenu();
    QMenu* FirstSubMenu();
    QAction* Item(int id);
    // Releases the built menu; it is built again on its next use.
    void Reset() { holder_.reset(); }
    bool IsEqual(const rg_ChaoJiBianJiKuangYouJianCaiChanLei& o) const {
        return holder_ == o.holder_;
    }

private:
    std::shared_ptr<DefinedMenu> holder_;
};

// super edit box: the multi-line editor with a fixed font and the right-click menu
class rg_VelmarChaoJiBianJiKuang1 : public QPlainTextEdit {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChangYongJiChengLei::rg_VelmarChaoJiBianJiKuang1";

    explicit rg_VelmarChaoJiBianJiKuang1(QWidget* parent = nullptr);

    // The whole text with CR LF line breaks, exactly as stored (no space substitution).
    QString WholeText() const;
    void SetWholeText(const QString& text);

    // Runs on every right press: sets the commands' states, takes the focus and shows the
    // menu three pixels right of and below the cursor. Returns 0 (the press goes on).
    int ShowContextMenu();
    // Carries out one of the menu's commands; other ids are ignored. Returns 0.
    int OnMenuCommand(int id);
    rg_ChaoJiBianJiKuangYouJianCaiChanLei& Menu() { return menu_; }

    // Its control part is the name text (the window is this widget itself and is never
    // shared), then the menu, whose built menu a copy shares. The streams carry the name
    // only; a short read takes nothing and leaves the stream's status at -3.
    bool IsEqual(const rg_VelmarChaoJiBianJiKuang1& other) const { return this == &other; }
    void CopyFrom(const rg_VelmarChaoJiBianJiKuang1& other);
    void Reset();
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    rg_ChaoJiBianJiKuangYouJianCaiChanLei menu_;
};

// The super edit box as a control of a form: the multi-line editor with the program's
// font and right-click menu. Text goes in and out with CR LF line breaks; before the
// window exists the text is kept and put in when it is created.
class SuperEditControl : public CWinControl {
public:
    void SetText(const QString& text) override;
    QString Text() const override;
    // Appends at the end and scrolls there (the log pane). The texts appended between two
    // passes of the event loop go into the editor together, as one insertion, at most
    // once every 50 ms: a run logs far more lines than anyone can read. Text() and
    // SetText() see them at once. Like SetText, an insertion never enters the undo
    // history and ends what could be undone before it; what the user types afterwards
    // is undoable.
    void AppendText(const QString& text);
    // Bounds what the box shows, for a pane that only shows a log: a line longer than
    // lineLength characters is cut and ends in "…", and beyond maxLines lines the oldest
    // go (outside the undo history, as appended text). Off (0, 0) by default: an edited
    // text is never cut.
    void SetShownBounds(qsizetype lineLength, int maxLines);
    rg_VelmarChaoJiBianJiKuang1* Edit() const;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;

private:
    void FlushAppended() const;
    // The text with every line longer than the bound cut.
    QString CutLongLines(const QString& text) const;
    void DropOldestLines(rg_VelmarChaoJiBianJiKuang1& edit) const;

    qsizetype lineLength_ = 0;
    int maxLines_ = 0;
    QString pending_;
    mutable QString appended_; // appended, not yet in the editor
    mutable bool flushPosted_ = false;
    mutable std::chrono::steady_clock::time_point lastFlush_{};
    static constexpr std::chrono::milliseconds kAppendedGap{50};
};
