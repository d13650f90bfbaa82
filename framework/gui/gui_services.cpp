/*
 * Desktop implementations of the platform services, plus test seams that answer in place of the
 * user: a queue of open-file answers, a pop-up menu hook and a browser-usability callback.
 * MessageBox splits the type word into icon bits (0xF0) and button bits (0xF), builds a
 * QMessageBox from them and maps the button pressed back to an answer id. ShellOpen accepts only a
 * few URL schemes or a local path before handing the target to the desktop. Owners arrive as
 * untyped pointers and are cast to QWidget.
 */
#include "framework/gui/gui_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <deque>

namespace {
std::function<bool()> g_browserCheck;
// First in, first out: each ShowOpenFileDialog call consumes one queued answer before any real
// dialog is shown.
std::deque<QStringList> g_fileAnswers;

bool TakeFileAnswer(QStringList& out) {
    if (g_fileAnswers.empty()) return false;
    out = g_fileAnswers.front();
    g_fileAnswers.pop_front();
    return true;
}

// noOwner takes priority over a given owner; with neither, the active window is used, which may
// itself be null.
QWidget* OwnerWidget(void* owner, bool noOwner) {
    if (noOwner) return nullptr;
    if (owner) return static_cast<QWidget*>(owner);
    return QApplication::activeWindow();
}
} // namespace

QUrl ShellOpenUrl(const QString& target) {
    if (target.isEmpty()) return QUrl();
    // StrictMode rejects loosely formed text instead of repairing it, so such a target falls
    // through to the local-path case.
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // One-letter schemes would be drive letters elsewhere; here a path starts with "/".
    if (url.isValid() && scheme.size() > 1) {
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto") || scheme == QLatin1String("file"))
            return url;
        return QUrl();
    }
    return QUrl::fromLocalFile(target);
}

bool GuiPlatformServices::ShellOpen(const QString& target) {
    const QUrl url = ShellOpenUrl(target);
    // An empty URL means the target was refused by ShellOpenUrl or was empty.
    if (!url.isValid() || url.isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}

bool GuiPlatformServices::SetClipboardText(const QString& text) {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return false;
    c->setText(text);
    return true;
}

QString GuiPlatformServices::ClipboardText() {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}

int GuiPlatformServices::MessageBox(const QString& text, const QString& title, int type,
                                    void* owner, bool noOwner) {
    QMessageBox box(OwnerWidget(owner, noOwner));
    box.setWindowTitle(title);
    box.setText(text);
    // Any icon value not listed, including 0, leaves the box without an icon.
    switch (type & 0xF0) {
    case mb::IconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case mb::IconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case mb::IconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case mb::IconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Choice> choices;
    // For example IconWarning with YesNo gives a warning box with Yes and No, and Yes is the
    // default.
    switch (type & 0xF) {
    case mb::OkCancel:
        choices = {{QMessageBox::Ok, mb::IdOk}, {QMessageBox::Cancel, mb::IdCancel}};
        break;
    case mb::YesNoCancel:
        choices = {{QMessageBox::Yes, mb::IdYes},
                   {QMessageBox::No, mb::IdNo},
                   {QMessageBox::Cancel, mb::IdCancel}};
        break;
    case mb::YesNo:
        choices = {{QMessageBox::Yes, mb::IdYes}, {QMessageBox::No, mb::IdNo}};
        break;
    case mb::RetryCancel:
        choices = {{QMessageBox::Retry, mb::IdRetry}, {QMessageBox::Cancel, mb::IdCancel}};
        break;
    default:
        choices = {{QMessageBox::Ok, mb::IdOk}};
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    // The first choice in each list is the default button: Ok, Yes or Retry.
    box.setDefaultButton(choices.front().button);
    // Saved before exec because the modal box takes the focus, and returning it lets the caller
    // keep typing where it was.
    QWidget* focus = QApplication::focusWidget();
    const int pressed = box.exec();
    if (focus) focus->setFocus(); // give the focus back to where it was
    for (const Choice& c : choices)
        if (c.button == pressed) return c.answer;
    // Closed without a button (Escape, close box): cancel where there is one, else the
    // only button's answer.
    for (const Choice& c : choices)
        if (c.answer == mb::IdCancel) return c.answer;
    // Only YesNo has neither a cancel nor a single button, so closing it without a button reads as
    // No.
    return choices.size() == 1 ? choices.front().answer : mb::IdNo;
}

QString GuiPlatformServices::WindowTitle(void* window) {
    return window ? static_cast<QWidget*>(window)->windowTitle() : QString();
}

void GuiPlatformServices::SetWindowTitle(void* window, const QString& title) {
    if (window) static_cast<QWidget*>(window)->setWindowTitle(title);
}

bool GuiPlatformServices::IsBrowserComponentUsable() {
    return g_browserCheck ? g_browserCheck() : false;
}

void InstallGuiPlatformServices() {
    SetPlatformServices(std::make_unique<GuiPlatformServices>());
}

void SetBrowserUsableCheck(std::function<bool()> check) {
    g_browserCheck = std::move(check);
}

void PushNextFileDialogAnswer(const QStringList& answer) {
    g_fileAnswers.push_back(answer);
}

QStringList ShowOpenFileDialog(const QString& title, const QString& filter, const QString& folder,
                               bool multiple, QWidget* owner) {
    QStringList answer;
    if (TakeFileAnswer(answer)) return answer;
    // A cancelled multiple-choice dialog already returns an empty list.
    if (multiple) return QFileDialog::getOpenFileNames(owner, title, folder, filter);
    const QString one = QFileDialog::getOpenFileName(owner, title, folder, filter);
    // Turns the single dialog's empty string on cancel into the empty list that means cancelled.
    return one.isEmpty() ? QStringList() : QStringList{one};
}

namespace {
std::function<QAction*(QMenu*, QPoint)>& PopupMenuHook() {
    // A function-local static, so the hook exists before its first use wherever the first call
    // comes from.
    static std::function<QAction*(QMenu*, QPoint)> hook;
    return hook;
}
} // namespace

QAction* ExecPopupMenu(QMenu* menu, const QPoint& at) {
    if (!menu) return nullptr;
    // A set hook replaces the menu's own modal loop entirely; the menu is never shown.
    if (const auto& hook = PopupMenuHook()) return hook(menu, at);
    return menu->exec(at);
}

void SetPopupMenuHookForTesting(std::function<QAction*(QMenu*, QPoint)> hook) {
    PopupMenuHook() = std::move(hook);
}
