#pragma once
#include <QString>
#include <memory>

#include "framework/gui/control.h"

class QTimer;

// Line breaks: the program's texts use CR LF; Qt's text widgets use LF (and paragraph
// separators inside documents). These convert at the widget boundary, keeping U+00A0.
QString TextToWidget(const QString& crlfText);
QString TextFromWidget(const QString& widgetText);

// Static text.
class rg_label : public CWinControl {
public:
    void SetText(const QString& text) override;
    QString Text() const override { return caption_; }
    void SetTextColour(int colour); // -1: the system's
    void SetBackColour(int colour); // -1: transparent
    void SetWordWrap(bool on);

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;

private:
    void Apply();
    QString caption_;
    int textColour_ = -1, backColour_ = -1;
    bool wordWrap_ = false;
};

// Edit box, single-line or multi-line (set before creation). Text goes in and out with
// CR LF line breaks.
class rg_edit_box : public CWinControl {
public:
    rg_edit_box();
    ~rg_edit_box() override;
    void SetMultiLine(bool on) { multiLine_ = on; }
    bool IsMultiLine() const { return multiLine_; }
    void SetMargins(int left, int right);

    void SetText(const QString& text) override;
    QString Text() const override;
    void SetSelection(int start, int end); // code-unit positions; -1 end: to the end
    void SelectAll() { SetSelection(0, -1); }
    void ReplaceSelection(const QString& text);

    // Raised on every change of the text, by the user or the program.
    EventBinding<CWinControl*> TextChanged;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    QWidget* InputWidget() const override;

private:
    class QLineEdit* Line() const;
    class QPlainTextEdit* Multi() const;
    bool multiLine_ = false;
    int marginLeft_ = 0, marginRight_ = 0;
    QString text_;
};

// Rich edit holding plain text: a multi-line, word-wrapping edit box.
class rg_ChaoJiBianJiKuang : public rg_edit_box {
public:
    rg_ChaoJiBianJiKuang() { SetMultiLine(true); }
};

// Check box; a click toggles it and raises Clicked (and the container's Command).
class rg_check_box : public CWinControl {
public:
    void SetText(const QString& text) override;
    QString Text() const override { return caption_; }
    void SetChecked(bool on);
    bool IsChecked() const;
    EventBinding<CWinControl*> Clicked;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    QString caption_;
    bool checked_ = false;
};

// Radio box: a click checks it; unchecking the others of a group is the program's work.
class rg_radio_box : public rg_check_box {
protected:
    QWidget* MakeWidget(QWidget* parent) override;
};

// Hyperlink box: a caption in the normal colour, the hover colour under the pointer and the
// visited colour once opened; a left press opens its address with the desktop.
class rg_hyperlink_box : public CWinControl {
public:
    void SetText(const QString& text) override;
    QString Text() const override { return caption_; }
    void SetAddress(const QString& address) { address_ = address; }
    QString Address() const { return address_; }
    void SetColours(int normal, int visited, int hover);
    void SetBackColour(int colour); // -1: transparent
    // The colour the caption is painted in now.
    int CurrentTextColour() const;
    EventBinding<CWinControl*> Clicked;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    bool FilterWindowEvent(QObject* watched, QEvent* event) override;

private:
    friend class LinkWidget;
    QString caption_, address_;
    int normal_ = 0xFF0000, visitedColour_ = 0x800080, hover_ = 0x0000FF, back_ = -1;
    bool visited_ = false, hovered_ = false;
};

// Timer component: ticks every Interval ms on the UI thread while its window exists. Its
// window is never shown and lets the mouse through, wherever the timer is placed.
class rg_timer : public CWinControl {
public:
    rg_timer();
    ~rg_timer() override;
    // 0 stops it; a positive interval (re)starts it.
    void SetInterval(int ms);
    int Interval() const { return interval_; }
    void Stop() { SetInterval(0); }
    bool IsRunning() const;
    EventBinding<CWinControl*> Tick;
    QSize DefaultSize() const override { return QSize(0, 0); }

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    void OnWindowDestroyed() override;
    bool ShowsWindow() const override { return false; }

private:
    void Apply();
    std::unique_ptr<QTimer> timer_;
    int interval_ = 0;
};
