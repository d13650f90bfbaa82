// The main window's collection commands: the run engine on the real controls.
#include "app/area_requests.h"
#include "app/collection_run.h"
#include "app/main_window.h"
#include "app/service_origin.h"
#include "framework/base/pump.h"

namespace {

// The main window as the run sees it: every control read at the moment of use.
class MainWindowView : public CollectionView {
public:
    explicit MainWindowView(rg_ZhuChuangKouLei& w) : w_(w) {}

    QString StartCaption() override { return w_.StartButton.GetText(); }
    void SetStartCaption(const QString& caption) override { w_.StartButton.SetText(caption); }
    // A program that is quitting ends its run as a stop request would.
    bool StopFlag() override { return w_.StopFlag || IsQuitting(); }
    void SetStopFlag(bool stop) override { w_.StopFlag = stop; }

    void AppendLogLine(const QString& line) override {
        w_.LogBox.AppendText(line + QStringLiteral("\r\n"));
    }
    void ClearLog() override { w_.LogBox.SetText(QString()); }
    void SetCollectedCaption(const QString& caption) override { w_.LogLabel.SetText(caption); }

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
};

} // namespace

void rg_ZhuChuangKouLei::RunCollection() {
    MainWindowView view(*this);
    ::RunCollection(view, ServiceOrigin());
}

QString rg_ZhuChuangKouLei::BuildAreaUrl(int area, int page, const QString& postId,
                                         const QString& uid, const QString& maxId) {
    return BuildAreaPageUrl(ServiceOrigin(), area, page, postId, uid, maxId);
}
