// The main window's collection commands: the run engine on the real controls.
#include <QObject>

#include "app/area_requests.h"
#include "app/collection_run.h"
#include "app/main_window.h"
#include "app/service_origin.h"
#include "framework/base/pump.h"

namespace {

// What the log pane shows of a run: a line of any length would be laid out whole (a huge
// field froze the window for minutes), and a long run would grow the pane without end.
// The output files keep every line whole.
constexpr qsizetype kLogLineLength = 2000;
constexpr int kLogLines = 10000;

// The main window as the run sees it: every control read at the moment of use.
class MainWindowView : public CollectionView {
public:
    explicit MainWindowView(rg_ZhuChuangKouLei& w) : w_(w) {}
    ~MainWindowView() override {
        if (collectedPosted_) w_.LogLabel.SetText(collected_);
    }

    QString StartCaption() override { return w_.StartButton.GetText(); }
    void SetStartCaption(const QString& caption) override { w_.StartButton.SetText(caption); }
    // A program that is quitting ends its run as a stop request would.
    bool StopFlag() override { return w_.StopFlag || IsQuitting(); }
    void SetStopFlag(bool stop) override { w_.StopFlag = stop; }

    void AppendLogLine(const QString& line) override {
        w_.LogBox.AppendText(line + QStringLiteral("\r\n"));
    }
    void ClearLog() override { w_.LogBox.SetText(QString()); }
    // The heading changes with every collected line but is seen once a pass of the event
    // loop: the latest caption goes in then (and when the run ends), not once a line.
    void SetCollectedCaption(const QString& caption) override {
        collected_ = caption;
        if (collectedPosted_) return;
        collectedPosted_ = true;
        // Dropped with the context if the run ends first; the destructor sets it then.
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                collectedPosted_ = false;
                w_.LogLabel.SetText(collected_);
            },
            Qt::QueuedConnection);
    }

    bool CommentAreaSelected() override { return w_.CommentAreaRadio.IsChecked(); }
    bool RepostAreaSelected() override { return w_.RepostAreaRadio.IsChecked(); }
    bool LikeAreaSelected() override { return w_.LikeAreaRadio.IsChecked(); }
    QString PageLimitText() override { return w_.PageCountEdit.Text(); }
    QString PageIntervalText() override { return w_.PageIntervalEdit.Text(); }
    QString MinLengthText() override { return w_.MinLengthEdit.Text(); }
    QString MaxLengthText() override { return w_.MaxLengthEdit.Text(); }
    QString LineTemplateText() override { return w_.TemplateEdit.Text(); }
    QString SaveDirectoryText() override { return w_.SaveDirEdit.Text(); }
    bool MergeChecked() override { return w_.MergeSaveCheckBox.f.Checked != 0; }
    QString AddressListText() override { return w_.UrlListBox.Text(); }

    QString CookieText() override { return w_.CookieText; }
    bool LoginWindowVisible() override { return w_.LoginWindowVisible(); }
    void HarvestLoginCookies() override { w_.StoreHarvestedCookies(w_.LoginWindow.HarvestNow()); }
    QString LoginCaption() override { return w_.LoginButton.GetText(); }
    void RunLogin() override { w_.RunLoginCommand(); }
    void SaveSettings() override { w_.BindSettings(1); }

    void Pump() override { PumpPendingMessages(); }

private:
    rg_ZhuChuangKouLei& w_;
    QString collected_;
    bool collectedPosted_ = false;
    QObject context_;
};

} // namespace

void rg_ZhuChuangKouLei::RunCollection() {
    LogBox.SetShownBounds(kLogLineLength, kLogLines);
    MainWindowView view(*this);
    ::RunCollection(view, ServiceOrigin());
}

QString rg_ZhuChuangKouLei::BuildAreaUrl(int area, int page, const QString& postId,
                                         const QString& uid, const QString& maxId) {
    return BuildAreaPageUrl(ServiceOrigin(), area, page, postId, uid, maxId);
}
