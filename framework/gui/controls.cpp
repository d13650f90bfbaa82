/*
 * Builds the concrete controls on CWinControl: label, edit box, check and radio box, hyperlink box
 * and timer. Each keeps its properties in fields and pushes them into its widget when the widget
 * is made in OnWindowCreated, or at once when one already exists, so setters work with or without
 * a window. Text passes between the program's CR LF line ends and the widgets' LF through
 * TextToWidget and TextFromWidget. Clicks and edits raise the control's own events; a check box
 * also reports a click to its container through NotifyCommand. The timer's widget only decides
 * whether its QTimer runs.
 */
#include "framework/gui/controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "framework/base/platform_services.h"
#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"

// CR LF is replaced before single CRs: "a\r\nb" becomes "a\nb", where the other order would give
// "a\n\nb".
QString TextToWidget(const QString& crlfText) {
    QString t = crlfText;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// LF, U+2028 and U+2029 each become CR LF: "a\nb" gives "a\r\nb". The reserve leaves room for one
// line end in 16 characters before the string has to grow. A CR already in the text is kept.
QString TextFromWidget(const QString& widgetText) {
    QString t;
    t.reserve(widgetText.size() + widgetText.size() / 16);
    for (QChar c : widgetText) {
        if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            t += QLatin1String("\r\n");
        else
            t += c;
    }
    return t;
}

namespace {
// A negative colour leaves that palette entry as it is. The text colour goes to both WindowText,
// which labels use, and Text, which edits use. The background is filled only when a back colour is
// given; otherwise the parent shows through.
void SetColours(QWidget* w, int text, int back) {
    QPalette pal = w->palette();
    if (text >= 0) pal.setColor(QPalette::WindowText, ColorFromColorRef(uint32_t(text)));
    if (text >= 0) pal.setColor(QPalette::Text, ColorFromColorRef(uint32_t(text)));
    if (back >= 0) pal.setColor(QPalette::Window, ColorFromColorRef(uint32_t(back)));
    w->setPalette(pal);
    w->setAutoFillBackground(back >= 0);
}
} // namespace

// ---- label

QWidget* rg_label::MakeWidget(QWidget* parent) {
    return new QLabel(parent);
}
void rg_label::OnWindowCreated() {
    Apply();
}

// Reapplies every kept property; without a window they stay kept for OnWindowCreated. Plain-text
// format shows a caption that looks like markup as written.
void rg_label::Apply() {
    auto* l = static_cast<QLabel*>(Widget());
    if (!l) return;
    l->setText(TextToWidget(caption_));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wordWrap_);
    l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    SetColours(l, textColour_, backColour_);
}

void rg_label::SetText(const QString& text) {
    caption_ = text;
    // Only the text changed: a label set for every collected line need not restyle.
    if (auto* l = static_cast<QLabel*>(Widget())) l->setText(TextToWidget(caption_));
}
void rg_label::SetTextColour(int colour) {
    textColour_ = colour;
    Apply();
}
void rg_label::SetBackColour(int colour) {
    backColour_ = colour;
    Apply();
}
void rg_label::SetWordWrap(bool on) {
    wordWrap_ = on;
    Apply();
}

// ---- edit box

namespace {
// Makes the protected setViewportMargins callable, so the multi-line edit can take the kept
// margins.
class PlainEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    using QPlainTextEdit::setViewportMargins;
};
} // namespace

rg_edit_box::rg_edit_box() = default;
rg_edit_box::~rg_edit_box() = default;

// Both checked, not assumed: the widget is the kind made at creation, whatever the mode says
// now, and while Qt tears it down it still sends events (the focus leaving it), when the
// object is only a QWidget.
QLineEdit* rg_edit_box::Line() const {
    return multiLine_ ? nullptr : qobject_cast<QLineEdit*>(Widget());
}
QPlainTextEdit* rg_edit_box::Multi() const {
    return multiLine_ ? qobject_cast<QPlainTextEdit*>(Widget()) : nullptr;
}

// For the multi-line kind the viewport gets the mouse, so it is the one that Attach filters and
// focus goes to.
QWidget* rg_edit_box::InputWidget() const {
    if (QPlainTextEdit* m = Multi()) return m->viewport();
    return Widget();
}

QWidget* rg_edit_box::MakeWidget(QWidget* parent) {
    // The kind of widget is fixed when the window is made.
    if (multiLine_) return new PlainEdit(parent);
    return new QLineEdit(parent);
}

// The connections use the widget as context, so they end with it. TextChanged follows every change
// of the widget's text, including the one SetText makes.
void rg_edit_box::OnWindowCreated() {
    if (QLineEdit* l = Line()) {
        l->setText(text_);
        l->setMaxLength(32767 * 1024); // Qt's own limit, 32767, would cut longer texts
        l->setTextMargins(marginLeft_, 0, marginRight_, 0);
        QObject::connect(l, &QLineEdit::textChanged, l, [this] { TextChanged.Raise(this); });
    } else if (QPlainTextEdit* m = Multi()) {
        // Only the multi-line kind converts line ends; a line edit takes the text as it is.
        m->setPlainText(TextToWidget(text_));
        static_cast<PlainEdit*>(m)->setViewportMargins(marginLeft_, 0, marginRight_, 0);
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [this] { TextChanged.Raise(this); });
    }
}

void rg_edit_box::SetMargins(int left, int right) {
    marginLeft_ = left;
    marginRight_ = right;
    if (QLineEdit* l = Line()) l->setTextMargins(left, 0, right, 0);
    if (QPlainTextEdit* m = Multi())
        static_cast<PlainEdit*>(m)->setViewportMargins(left, 0, right, 0);
}

// With a window, TextChanged comes from the widget's signal. Without one it is raised here, so
// handlers still hear of the new text.
void rg_edit_box::SetText(const QString& text) {
    text_ = text;
    if (QLineEdit* l = Line())
        l->setText(text);
    else if (QPlainTextEdit* m = Multi())
        m->setPlainText(TextToWidget(text));
    else
        TextChanged.Raise(this);
}

// Without a window this is the last text set, not what was typed into a window that has since
// gone.
QString rg_edit_box::Text() const {
    if (QLineEdit* l = Line()) return l->text();
    // The raw text keeps U+00A0, which the plain-text export turns into a space.
    if (QPlainTextEdit* m = Multi()) return TextFromWidget(m->document()->toRawText());
    return text_;
}

void rg_edit_box::SetSelection(int start, int end) {
    // An end below 0 or past the text selects to the end, and start is clamped into 0..n: in
    // "hello", (2, -1) selects "llo".
    if (QLineEdit* l = Line()) {
        const int n = int(l->text().size());
        if (end < 0 || end > n) end = n;
        start = std::clamp(start, 0, n);
        l->setSelection(start, end - start);
    } else if (QPlainTextEdit* m = Multi()) {
        // Positions count CR LF as two units; the document counts one.
        const QString raw = m->document()->toRawText();
        // Maps a program position to a document one. For "ab", U+2029, "cd", program position 4
        // (after "ab\r\n") gives 3, the 'c'. Position 3, between the CR and the LF, also gives 3,
        // and any position past the end gives the document's length.
        auto toDoc = [&](int pos) {
            int doc = 0, prog = 0;
            while (doc < raw.size() && prog < pos) {
                const QChar c = raw[doc];
                prog += (c == QChar::ParagraphSeparator || c == QLatin1Char('\n')) ? 2 : 1;
                ++doc;
            }
            return doc;
        };
        QTextCursor c(m->document());
        // A negative start selects from the beginning, and a negative end selects to the
        // document's end.
        c.setPosition(start < 0 ? 0 : toDoc(start));
        if (end < 0)
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        else
            c.setPosition(toDoc(end), QTextCursor::KeepAnchor);
        m->setTextCursor(c);
    }
}

void rg_edit_box::ReplaceSelection(const QString& text) {
    // The text replaces the current selection, or goes in at the cursor when nothing is selected.
    // Without a window nothing happens.
    if (QLineEdit* l = Line())
        l->insert(text);
    else if (QPlainTextEdit* m = Multi())
        m->textCursor().insertText(TextToWidget(text));
}

// ---- check box and radio box

QWidget* rg_check_box::MakeWidget(QWidget* parent) {
    return new QCheckBox(parent);
}

namespace {
// A radio button that a click only ever checks.
class RadioWidget : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    // Clicking a checked radio button keeps it checked instead of clearing it.
    void nextCheckState() override { setChecked(true); }
};
} // namespace

QWidget* rg_radio_box::MakeWidget(QWidget* parent) {
    auto* r = new RadioWidget(parent);
    // Qt's exclusivity is off, so checking one button leaves its siblings unchanged.
    r->setAutoExclusive(false);
    return r;
}

// The cast to QAbstractButton fits both the check box and the radio box widget. clicked fires for
// clicks, not for setChecked, so SetChecked raises neither Clicked nor Command.
void rg_check_box::OnWindowCreated() {
    auto* b = static_cast<QAbstractButton*>(Widget());
    b->setText(caption_);
    b->setChecked(checked_);
    QObject::connect(b, &QAbstractButton::clicked, b, [this] {
        Clicked.Raise(this);
        if (Container()) Container()->NotifyCommand(Id(), 0);
    });
}

void rg_check_box::SetText(const QString& text) {
    caption_ = text;
    if (auto* b = static_cast<QAbstractButton*>(Widget())) b->setText(text);
}

void rg_check_box::SetChecked(bool on) {
    checked_ = on;
    if (auto* b = static_cast<QAbstractButton*>(Widget())) b->setChecked(on);
}

// A click changes the widget's state without updating checked_, so the widget is asked while it
// exists.
bool rg_check_box::IsChecked() const {
    if (auto* b = static_cast<QAbstractButton*>(Widget())) return b->isChecked();
    return checked_;
}

// ---- hyperlink box

class LinkWidget : public QWidget {
public:
    LinkWidget(rg_hyperlink_box* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The background is filled only when a back colour is set; otherwise nothing is painted under
    // the text. The caption is drawn as one left-aligned, vertically centred run.
    void paintEvent(QPaintEvent*) override {
        if (!owner_) return;
        PaintSection section;
        QPainter p(this);
        if (owner_->back_ >= 0) p.fillRect(rect(), ColorFromColorRef(uint32_t(owner_->back_)));
        p.setPen(ColorFromColorRef(uint32_t(owner_->CurrentTextColour())));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, owner_->caption_);
    }

private:
    rg_hyperlink_box* owner_;
};

QWidget* rg_hyperlink_box::MakeWidget(QWidget* parent) {
    return new LinkWidget(this, parent);
}

void rg_hyperlink_box::SetText(const QString& text) {
    caption_ = text;
    Repaint();
}

void rg_hyperlink_box::SetColours(int normal, int visited, int hover) {
    normal_ = normal;
    visitedColour_ = visited;
    hover_ = hover;
    Repaint();
}

void rg_hyperlink_box::SetBackColour(int colour) {
    back_ = colour;
    Repaint();
}

int rg_hyperlink_box::CurrentTextColour() const {
    // Hover takes precedence over visited: a visited link under the pointer shows hover_.
    if (hovered_) return hover_;
    return visited_ ? visitedColour_ : normal_;
}

// Enter and Leave track hovering over the link widget. Leave also reaches the base, so MouseLeave
// is still raised.
bool rg_hyperlink_box::FilterWindowEvent(QObject* watched, QEvent* event) {
    if (watched == Widget()) {
        switch (event->type()) {
        case QEvent::Enter:
            hovered_ = true;
            Repaint();
            break;
        case QEvent::Leave:
            hovered_ = false;
            Repaint();
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // The base handles the left press first, so LeftDown is raised before the address
                // opens. The link is marked visited only when opening succeeds. Clicked follows,
                // and the base's answer decides whether the press is stopped.
                const bool handled = CWinControl::FilterWindowEvent(watched, event);
                if (!address_.isEmpty() && Platform().ShellOpen(address_)) visited_ = true;
                Clicked.Raise(this);
                Repaint();
                return handled;
            }
            break;
        default:
            break;
        }
    }
    return CWinControl::FilterWindowEvent(watched, event);
}

// ---- timer

rg_timer::rg_timer() : timer_(std::make_unique<QTimer>()) {
    // The QTimer belongs to the control, not to its window, so it outlives a window that is
    // destroyed and made again.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Tick.Raise(this); });
}

rg_timer::~rg_timer() {
    timer_->stop();
}

// The widget is never put on screen and lets every mouse event pass through, so it cannot cover or
// catch clicks meant for its siblings.
QWidget* rg_timer::MakeWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

void rg_timer::OnWindowCreated() {
    Apply();
}

void rg_timer::OnWindowDestroyed() {
    // Covers a window destroyed by its parent too. interval_ is kept, so a new window restarts the
    // timer through OnWindowCreated.
    timer_->stop();
}

void rg_timer::SetInterval(int ms) {
    // A negative interval becomes 0, which stops the timer: SetInterval(-5) stops it.
    interval_ = std::max(0, ms);
    Apply();
}

void rg_timer::Apply() {
    // The timer runs only while there is a window and the interval is positive. Starting a running
    // QTimer restarts its count from the new interval.
    if (interval_ > 0 && HasWindow())
        timer_->start(interval_);
    else
        timer_->stop();
}

bool rg_timer::IsRunning() const {
    return timer_->isActive();
}
