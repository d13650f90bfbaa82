#pragma once
#include <QString>
#include <functional>
#include <memory>

// Message box types and answers keep their Windows values, which the program's code uses.
namespace mb {
constexpr int Ok = 0x0, OkCancel = 0x1, YesNoCancel = 0x3, YesNo = 0x4, RetryCancel = 0x5;
constexpr int IconError = 0x10, IconQuestion = 0x20, IconWarning = 0x30, IconInformation = 0x40;
constexpr int TaskModal = 0x2000, SystemModal = 0x1000;
constexpr int IdOk = 1, IdCancel = 2, IdRetry = 4, IdYes = 6, IdNo = 7;
} // namespace mb

// What the core needs of the desktop: opening addresses, the clipboard, questions for the
// user, window titles and whether the browser component can run. The GUI layer installs
// the real implementation; without one (tests, tools) a quiet default answers.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;
    // Opens a file, folder or URL with the desktop's handler; never through a shell string.
    virtual bool ShellOpen(const QString& target) { return false; }
    virtual bool SetClipboardText(const QString& text) {
        clipboard_ = text;
        return true;
    }
    virtual QString ClipboardText() { return clipboard_; }
    // owner: an opaque window handle (nullptr: the main window, else the active window,
    // unless noOwner). Returns one of mb::Id*.
    virtual int MessageBox(const QString& text, const QString& title, int type,
                           void* owner = nullptr, bool noOwner = false);
    virtual QString WindowTitle(void* window) { return {}; }
    virtual void SetWindowTitle(void* window, const QString& title) {}
    // Whether the embedded browser (Qt WebEngine) can be started here.
    virtual bool IsBrowserComponentUsable() { return false; }

private:
    QString clipboard_;
};

PlatformServices& Platform();
// Installs the services (the previous ones are returned to the caller).
std::unique_ptr<PlatformServices> SetPlatformServices(std::unique_ptr<PlatformServices> services);

// The "next answer" hook: a queued answer is taken by the next message box instead of
// asking, so no test ever blocks on a modal box. Every MessageBox implementation calls
// TakeNextMessageBoxAnswer() first.
void PushNextMessageBoxAnswer(int answer);
bool TakeNextMessageBoxAnswer(int& answer);
void ClearNextMessageBoxAnswers();

// Observes every message box shown (text, title, type); tests read what was asked.
struct ShownMessageBox {
    QString text, title;
    int type = 0;
};
void SetMessageBoxObserver(std::function<void(const ShownMessageBox&)> observer);
void NotifyMessageBoxShown(const ShownMessageBox& box);

// Shows a message box through the installed services (hook and observer included).
int ShowMessageBox(const QString& text, const QString& title, int type, void* owner = nullptr,
                   bool noOwner = false);
