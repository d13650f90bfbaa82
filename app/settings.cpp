#include <QAbstractButton>
#include <QLineEdit>

#include "app/main_window.h"
#include "core/text_files.h"
#include "framework/base/program_folder.h"
#include "widgets/control_binding.h"

namespace {
const QString kCollectSection = QStringLiteral("主界面.采集设置");
const QString kSaveSection = QStringLiteral("主界面.保存设置");
const QString kTooltipPrefix = QStringLiteral("已登录的Cookies（点击可以再次重新登录）：");

QString CookieFile() {
    return ProgramFolder() + QStringLiteral("Cookies.txt");
}

void BindEdit(rg_edit_box& edit, const QString& name) {
    if (auto* line = qobject_cast<QLineEdit*>(edit.Widget())) GlobalConfig.BindEditBox(*line, name);
}

void BindRadio(rg_radio_box& radio) {
    if (auto* button = qobject_cast<QAbstractButton*>(radio.Widget()))
        GlobalConfig.BindRadioBox(*button, QString());
}

void BindSuper(SuperEditControl& edit, const QString& name) {
    if (auto* box = edit.Edit()) GlobalConfig.BindSuperEditBox(*box, name);
}
} // namespace

void rg_ZhuChuangKouLei::BindSettings(int direction) {
    GlobalConfig.SaveFlag = direction;
    GlobalConfig.CurrentSection = kCollectSection;
    BindRadio(CommentAreaRadio);
    BindRadio(RepostAreaRadio);
    BindRadio(LikeAreaRadio);
    BindEdit(PageIntervalEdit, QStringLiteral("换页间隔秒"));
    BindEdit(PageCountEdit, QStringLiteral("采集页数"));
    BindSuper(UrlListBox, QStringLiteral("微博地址"));
    BindEdit(MaxLengthEdit, QStringLiteral("评论最多字数"));
    BindEdit(MinLengthEdit, QStringLiteral("评论最少字数"));
    GlobalConfig.CurrentSection = kSaveSection;
    BindEdit(TemplateEdit, QStringLiteral("保存模板"));
    BindEdit(SaveDirEdit, QStringLiteral("保存目录"));
    if (MergeSaveCheckBox.HasWindow()) GlobalConfig.BindCheckBox(MergeSaveCheckBox, QString());
    if (direction == 1)
        GlobalConfig.SaveFile();
    else
        UpdateLengthFilters();
}

int rg_ZhuChuangKouLei::LoadSettingsAndCookies() {
    BindSettings(0);
    QString encoding;
    CookieText = ReadTextFileAuto(CookieFile(), encoding);
    ShowLoginState();
    return 0;
}

QString rg_ZhuChuangKouLei::LoginTooltipFor(const QString& cookies) {
    // Cookie values are secrets: only the names are shown. A piece without "=" is all
    // value, so nothing of it is shown.
    QStringList masked;
    const QStringList pairs = cookies.split(QStringLiteral("; "), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        masked << (eq < 0 ? QStringLiteral("***") : pair.left(eq) + QStringLiteral("=***"));
    }
    return kTooltipPrefix + masked.join(QStringLiteral("; ")).left(100);
}

void rg_ZhuChuangKouLei::ShowLoginState() {
    if (CookieText.isEmpty()) {
        LoginButton.SetText(QStringLiteral("登录微博"));
        LoginButton.SetTooltip(QStringLiteral("请先登录再采集"));
    } else {
        LoginButton.SetText(QStringLiteral("已登录微博"));
        LoginButton.SetTooltip(LoginTooltipFor(CookieText));
    }
}

void rg_ZhuChuangKouLei::SaveCookies() {
    // An empty text would wipe the cookies saved by an earlier login.
    if (!CookieText.isEmpty())
        WriteTextFileEncoded(CookieText, CookieFile(), QStringLiteral("UTF-16"), QString(), true);
    ShowLoginState();
}

void rg_ZhuChuangKouLei::StoreHarvestedCookies(const QString& harvested) {
    if (!harvested.isEmpty()) CookieText = harvested;
    SaveCookies();
}

int rg_ZhuChuangKouLei::UpdateLengthFilters() {
    const bool likes = LikeAreaRadio.IsChecked();
    MinLengthEdit.SetEnabled(!likes);
    MaxLengthEdit.SetEnabled(!likes);
    return 0;
}
