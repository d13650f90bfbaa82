#include <QAbstractButton>
#include <QLineEdit>
#include <algorithm>
#include <sys/stat.h>

#include "app/main_window.h"
#include "core/file_names.h"
#include "core/text_files.h"
#include "framework/base/platform_services.h"
#include "framework/base/program_folder.h"
#include "widgets/control_binding.h"

namespace {
const QString kCollectSection = QStringLiteral("主界面.采集设置");
const QString kSaveSection = QStringLiteral("主界面.保存设置");
const QString kTooltipPrefix = QStringLiteral("已登录的Cookies（点击可以再次重新登录）：");

// Far beyond any real login's cookies (servers refuse request headers of a few kilobytes);
// the byte bound holds that many characters in any encoding the file may be in.
constexpr qsizetype kMaxCookieChars = 16384;
constexpr qint64 kMaxCookieBytes = 4 * kMaxCookieChars + 4;

QString CookieFile() {
    return ProgramFolder() + QStringLiteral("Cookies.txt");
}

bool IsControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// The cookie file's text, or the empty text and why it cannot be a cookie: every request
// would carry it, so noise or a huge text is never sent. Only a file with nothing at all under
// its name is quietly no login.
QString ReadCookieFile(QString& problem) {
    const QString path = CookieFile();
    QByteArray bytes;
    const RegularFileRead got = ReadRegularFile(path, kMaxCookieBytes, bytes);
    if (got == RegularFileRead::Missing) return {};
    const QString name = QStringLiteral("“%1”").arg(path);
    const QString retry = QStringLiteral("已忽略它，请重新登录微博。");
    switch (got) {
    case RegularFileRead::LinkToNothing:
        // A login is saved through the link, where it leads.
        problem = QStringLiteral("Cookie 文件 %1 链接到的“%2”不存在，请重新登录微博。")
                      .arg(name, LinkTargetOf(path));
        return {};
    case RegularFileRead::NotRegular:
        // A link loop among them: no login could ever be saved through it.
        problem = QStringLiteral("Cookie 文件 %1 不是普通文件，").arg(name) + retry;
        return {};
    case RegularFileRead::TooLarge: {
        struct stat st {};
        const qint64 size =
            ::stat(EncodeFileName(path).constData(), &st) == 0 ? qint64(st.st_size) : 0;
        problem = QStringLiteral("Cookie 文件 %1 过长（%2 字节），不是有效的 Cookie，")
                      .arg(name)
                      .arg(size) +
                  retry;
        return {};
    }
    case RegularFileRead::Failed:
        problem = QStringLiteral("Cookie 文件 %1 无法读取，").arg(name) + retry;
        return {};
    case RegularFileRead::Missing:
    case RegularFileRead::Read:
        break;
    }
    QString encoding;
    QString text = TextFromFileBytes(bytes, encoding);
    // A line break that an editor added at the end is no part of the cookies.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text.size() > kMaxCookieChars) {
        problem = QStringLiteral("Cookie 文件 %1 过长（%2 个字符），不是有效的 Cookie，")
                      .arg(name)
                      .arg(text.size()) +
                  retry;
        return {};
    }
    if (std::any_of(text.cbegin(), text.cend(), IsControl)) {
        problem =
            QStringLiteral("Cookie 文件 %1 含有控制字符，不是有效的 Cookie 文本，").arg(name) +
            retry;
        return {};
    }
    return text;
}

// What became of a configuration file that could not be read.
QString UnreadableSettingsNote() {
    const QString name = QStringLiteral("“%1”").arg(GlobalConfig.FilePath);
    if (!GlobalConfig.KeptAsidePath.isEmpty())
        return QStringLiteral("配置文件 %1 无法读取，已使用默认设置；原文件已另存为“%2”。")
            .arg(name, GlobalConfig.KeptAsidePath);
    return QStringLiteral("配置文件 %1 无法读取，已使用默认设置；原文件未能另存，因此不会被覆盖。")
        .arg(name);
}

// A configuration file that is a link to nothing: the settings go where it leads.
QString MissingLinkTargetNote() {
    const QString text = QStringLiteral("配置文件 “%1” 无法读取，已使用默认设置；"
                                        "它链接到的“%2”不存在，设置将保存到该文件。");
    return text.arg(GlobalConfig.FilePath, GlobalConfig.MissingLinkTarget);
}

// A settings file beside it that was there but not read (a pipe, a device, a folder, a link
// loop, a link to nothing, a file it may not read, or far larger than any the program writes).
QString UnreadFallbackNote() {
    return QStringLiteral("配置文件 “%1” 无法读取，已使用默认设置；该文件只会被读取，保持原样。")
        .arg(GlobalConfig.UnreadFallbackPath);
}

QString UnreadValueFileNote(const rg_VelmarPeiZhiLei::UnreadFile& file) {
    const QString name = QStringLiteral("“%1”").arg(file.Path);
    if (!file.MissingLinkTarget.isEmpty()) {
        const QString text = QStringLiteral("设置文件 %1 无法读取，已使用默认内容；"
                                            "它链接到的“%2”不存在，内容将保存到该文件。");
        return text.arg(name, file.MissingLinkTarget);
    }
    if (!file.KeptAsidePath.isEmpty())
        return QStringLiteral("设置文件 %1 无法读取，已使用默认内容；原文件已另存为“%2”。")
            .arg(name, file.KeptAsidePath);
    return QStringLiteral("设置文件 %1 无法读取，已使用默认内容；原文件未能另存，因此不会被覆盖。")
        .arg(name);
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
    QStringList notes;
    if (GlobalConfig.LoadedUnreadable) {
        // Kept aside now, so the user learns where it went before anything overwrites it.
        GlobalConfig.KeepUnreadableAside();
        notes << UnreadableSettingsNote();
    }
    if (!GlobalConfig.MissingLinkTarget.isEmpty()) notes << MissingLinkTargetNote();
    if (!GlobalConfig.UnreadFallbackPath.isEmpty()) notes << UnreadFallbackNote();
    GlobalConfig.KeepUnreadKeyFilesAside();
    for (const rg_VelmarPeiZhiLei::UnreadFile& file : GlobalConfig.UnreadKeyFiles)
        notes << UnreadValueFileNote(file);
    QString cookieProblem;
    CookieText = ReadCookieFile(cookieProblem);
    if (!cookieProblem.isEmpty()) notes << cookieProblem;
    ShowLoginState();
    if (!notes.isEmpty())
        ShowMessageBox(notes.join(QStringLiteral("\r\n\r\n")), QStringLiteral("提示"),
                       mb::Ok | mb::IconWarning, nullptr);
    return 0;
}

QString rg_ZhuChuangKouLei::UnsavedSettingsText(const QStringList& files) {
    return QStringLiteral("以下文件无法写入，设置未能保存（文件原有的内容未被改动）：\r\n") +
           files.join(QStringLiteral("\r\n"));
}

QStringList rg_ZhuChuangKouLei::UnwrittenFiles() const {
    QStringList files = GlobalConfig.UnwrittenFiles();
    // A login that could not be kept is lost at the next start unless the user learns why.
    if (cookieWriteFailed_) files << CookieFile();
    return files;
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
        cookieWriteFailed_ = !WriteTextFileEncoded(CookieText, CookieFile(),
                                                   QStringLiteral("UTF-16"), QString(), true);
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
