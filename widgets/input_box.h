#pragma once
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "core/records.h"
#include "framework/base/alive_guard.h"
#include "framework/base/stream.h"
#include "framework/gui/controls.h"
#include "framework/gui/form.h"
#include "framework/gui/painter.h"
#include "widgets/button.h"
#include "widgets/combo_box.h"
#include "widgets/super_edit.h"

namespace rg_Velmar_MingLingJi {
class rg_VelmarPeiZhiLei;
}

// The input box's text area: the super edit box, read-only or writable, taking dropped
// local files while writable.
class InputBoxTextArea : public SuperEditControl {
public:
    void SetReadOnly(bool on);
    bool IsReadOnly() const { return readOnly_; }
    void SetBackColour(int colour);

    // Local files dropped on the writable text area, whole paths in drop order.
    EventBinding<CWinControl*, QStringList> FilesDroppedOnText;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    QWidget* InputWidget() const override;
    bool FilterWindowEvent(QObject* watched, QEvent* event) override;

private:
    void Apply();
    bool readOnly_ = false;
    int back_ = 0xFFFFFF;
};

// The input box's own fields in declaration order: what copies, comparisons and streams
// carry. The child controls (declared between Metrics and SkipNextChoice) belong to the
// form's window and keep their own state.
struct InputBoxFields {
    int32_t InsertMode = 0;
    QString OwnCommands;    // the user's own commands, CR LF between them
    QString CommandSection; // configuration section of the own commands
    QString ResultText;     // the content when "确定" was pressed
    int32_t Confirmed = 0;  // 1 when the last showing ended with "确定"
    rg_VelmarWeiZhiLei Metrics;
    int32_t SkipNextChoice = 0;

    bool operator==(const InputBoxFields& o) const;
    InputBoxFields Clone() const { return *this; }
    void CopyFrom(const InputBoxFields& o) { *this = o; }
    void Reset() { *this = InputBoxFields(); }
    void SaveToStream(CObjectStream& s) const;
    // A short read leaves the stream's status at -3 and takes nothing.
    void LoadFromStream(CObjectStream& s);
};

// input box: one process-wide form that shows a text in a large text area, read-only (an
// information box) or to be edited and handed back, and waits until it is closed.
class rg_VelmarShuRuKuangLei : public CFormWindow, public InputBoxFields {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarShuRuKuangLei";

    rg_VelmarShuRuKuangLei();
    ~rg_VelmarShuRuKuangLei() override;

    // Client size at creation: 884 x 610 designer units.
    QSize DefaultSize() const override;
    // The smallest client size the user can drag the frame to.
    QSize MinimumClientSize() const;
    // The form embeds its controls: it equals only itself.
    bool IsEqual(const rg_VelmarShuRuKuangLei& other) const { return this == &other; }

    // ---- child controls, in declaration order (the fields are InputBoxFields)
    rg_ZuJianBuJuQi Toolbar;             // 101
    rg_VelmarAnNiu1 RestoreButton;       // 102
    rg_VelmarAnNiu1 ClearButton;         // 103
    rg_VelmarAnNiu1 PasteButton;         // 104
    rg_VelmarAnNiu1 ImportContentButton; // 105
    rg_VelmarAnNiu1 ImportPathButton;    // 106
    rg_VelmarAnNiu1 OkButton;            // 107
    rg_edit_box PromptEdit;              // 108
    rg_painter MeasureCanvas;            // 109: never shown
    InputBoxTextArea TextArea;           // 110
    rg_VelmarAnNiu1 CloseButton;         // 111
    rg_VelmarZuGeKuang1 CommandList;     // 112
    rg_VelmarAnNiu1 AddButton;           // 113
    rg_VelmarAnNiu1 DeleteButton;        // 114
    rg_VelmarAnNiu1 ModifyButton;        // 115

    // The text the box was opened with in the input mode, as its editor shows it ("恢复"
    // brings it back; a close after a change asks first); empty in the information mode.
    QString InitialText;

    // The showing behind ShowInputBox: result null is the information mode.
    int Show(const QString& content, const QString& prompt, const QString& title, QString* result,
             const QString& commands, const QString& listLabel, const QString& commandSection);
    // Destroys the window at once, without a question (the main window does so when it
    // closes). Not for the box's own handlers.
    void DestroyWindowWithoutQuestion();

    // The configuration store that keeps the own commands: the process-wide one unless
    // another is given (null: the process-wide one again; a store given must outlive the box).
    void SetConfigStore(rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei* store) { config_ = store; }
    rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei& ConfigStore() const;

    int OnLayout();
    int OnSizeChanged();
    int OnCommandButtons(rg_VelmarAnNiu1& button);
    int OnFilesDropped(const QStringList& paths);
    int OnCloseQuery();
    int OnCommandSelected();
    // Writes the own commands (the items above the first "[-]") under "自定义".
    void SaveCustomCommands();
    void ShowNotice(const QString& text);

protected:
    void CreateChildren() override;
    void OnWindowDestroyed() override;

private:
    void AttachEventHandlers();
    void SetupButton(rg_VelmarAnNiu1& b, const QString& caption, int icon, int iconSize,
                     bool bigFont);

    void FillCommandList(const QString& commands, const QString& commandSection);
    // The selected item when it is one of the user's own commands (above the first
    // "[-]"); -1 otherwise.
    int SelectedOwnCommand() const;

    // Whether this showing has a command section: only then are own commands edited and
    // saved.
    bool ownCommandsEditable_ = false;
    // The input mode's text as given to this showing, handed back when left unchanged.
    QString givenText_;
    rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei* config_ = nullptr;
    CAliveGuard alive_;
};

// The one input box of the process.
extern rg_VelmarShuRuKuangLei GlobalInputBox;
inline rg_VelmarShuRuKuangLei& SharedInputBox = GlobalInputBox;

// Shows the input box and returns once it is closed: 1 when it was closed with "确定"
// (the result, when given, then receives the text), else 0. Without a result it is an
// information box. A call while the box is open returns 0 at once. UI thread only.
// content "-1" keeps the text area's content; commands (one a line) fill the command
// list; commandSection names the configuration section of the user's own commands.
int ShowInputBox(const QString& content, const QString& prompt, const QString& title,
                 QString* result = nullptr, const QString& commands = QString(),
                 const QString& listLabel = QString(), const QString& commandSection = QString());

// The text after a leading tag "【...】" that starts within its first four characters; the
// text itself otherwise. The text passed in becomes the result as well.
QString StripCommandTag(QString& text);

// A file dialog filter of "description|patterns" pairs (patterns separated by ";") in the
// form Qt's file dialogs read: "description (patterns)" entries joined by ";;".
QString QtFileDialogFilter(const QString& filter);
