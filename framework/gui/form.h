#pragma once
#include <QMargins>
#include <QRect>
#include <QString>

#include "framework/gui/control.h"

class FormWidget;

// Where a new top-level window of that client size goes: centred in the work area, and,
// when it is larger than the work area can hold with the window's frame (title bar
// included), shrunk so that the whole window stays inside it.
QRect PlaceInWorkArea(const QSize& client, const QRect& area, const QMargins& frame);

// The framework's form: a layouter that is a window of its own (top level, or a child of
// another form). Closing asks CloseRequest and CloseQuery first; either may refuse.
class CFormWindow : public rg_ZuJianBuJuQi {
public:
    CFormWindow();
    ~CFormWindow() override;

    // Creates the form's window (hidden), its children, and raises Created. parent: the
    // owner form (nullptr: none). asChild: a child window inside the parent instead of a
    // top-level window. The size is DefaultSize(), centred on the screen or the parent.
    bool Create(CFormWindow* parent = nullptr, bool asChild = false);
    // Shows the form, creating it first when needed.
    void ShowForm();
    // Creates and shows the form modally and returns when it has closed; the answer is the
    // modal result (-1 when closed by Escape or the close box).
    int ShowModal(CFormWindow* parent = nullptr);
    bool IsModal() const { return modalLoop_ != nullptr; }
    // Ends a modal run with a result (closes the form).
    void EndModal(int result);
    int ModalResult() const { return modalResult_; }
    // Asks the form to close, as its close box does. Returns whether it closed.
    bool Close();

    void SetTitle(const QString& title) { SetText(title); }
    QString Title() const { return Text(); }
    void SetCloseOnEscape(bool on) { closeOnEscape_ = on; }
    bool CloseOnEscape() const { return closeOnEscape_; }
    void SetAlwaysOnTop(bool on);
    // A top-level form without parent that would not fit the screen's work area (frame and
    // title bar included) is made smaller, so that all of it stays on the screen.
    void SetKeepInsideWorkArea(bool on) { keepInsideWorkArea_ = on; }
    bool IsAlwaysOnTop() const { return alwaysOnTop_; }
    bool IsMinimized() const;
    void ShowNormal();
    void Activate();
    // The client size a new window gets, in pixels.
    QSize DefaultSize() const override { return QSize(ScaledDefault(400), ScaledDefault(300)); }

    // Non-zero answers refuse the close.
    EventBinding<CWinControl*> CloseRequest, CloseQuery;
    EventBinding<CWinControl*> FirstActivation, Activated, Deactivated;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    bool FilterWindowEvent(QObject* watched, QEvent* event) override;

private:
    friend class FormWidget;
    bool AskClose(); // runs the two close events; true when the close may go on
    void AfterClosed();

    CFormWindow* parentForm_ = nullptr;
    bool asChild_ = false;
    bool closeOnEscape_ = true;
    bool keepInsideWorkArea_ = false;
    bool alwaysOnTop_ = false;
    bool activatedOnce_ = false;
    bool closing_ = false;
    int modalResult_ = 0;
    class QEventLoop* modalLoop_ = nullptr;
};
