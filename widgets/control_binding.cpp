#include "widgets/control_binding.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "framework/base/hash.h"
#include "widgets/check_box.h"
#include "widgets/super_edit.h"

// ---------------------------------------------------------------------------------------
// STAND-IN configuration store (see the header).
namespace binding_standin {
namespace {
const QChar kRecordSeparator(0x1E); // CR LF inside a stored value
const QString kCrLf = QStringLiteral("\r\n");

QByteArray Utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
} // namespace

QString rg_VelmarPeiZhiLei::GetText(const QString& key, const QString& defaultValue) const {
    auto s = sections_.find(CurrentSection);
    if (s == sections_.end()) return defaultValue;
    auto k = s->second.find(key);
    if (k == s->second.end()) return defaultValue;
    QString value = k->second;
    return value.replace(kRecordSeparator, kCrLf);
}

int32_t rg_VelmarPeiZhiLei::SetText(const QString& key, const QString& value) {
    QString stored = value;
    sections_[CurrentSection][key] = stored.replace(kCrLf, QString(kRecordSeparator));
    return 1;
}

bool rg_VelmarPeiZhiLei::GetBool(const QString& key, bool defaultValue) const {
    auto s = sections_.find(CurrentSection);
    if (s == sections_.end()) return defaultValue;
    auto k = s->second.find(key);
    if (k == s->second.end()) return defaultValue;
    return k->second == QStringLiteral("真");
}

void rg_VelmarPeiZhiLei::SetBool(const QString& key, bool value) {
    SetText(key, value ? QStringLiteral("真") : QStringLiteral("假"));
}

QString rg_VelmarPeiZhiLei::KeyFilePath(const QString& key) const {
    const QFileInfo config(FilePath);
    const QString stem = config.completeBaseName();
    QString name = QLatin1Char('[') + CurrentSection + QLatin1Char(']') + key;
    if (stem != QStringLiteral("软件配置")) name.prepend(stem);
    return config.absolutePath() + QStringLiteral("/ini/") + name;
}

QString rg_VelmarPeiZhiLei::ReadKeyFile(const QString& key, const QString& defaultValue) {
    const QString path = KeyFilePath(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        keyFileHashes_[path] = 0;
        return defaultValue;
    }
    const QByteArray bytes = file.readAll();
    keyFileHashes_[path] = ByteBufferHash(bytes);
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

void rg_VelmarPeiZhiLei::WriteKeyFile(const QString& key, const QString& text) {
    const QString path = KeyFilePath(key);
    const QByteArray bytes = Utf16Bytes(text);
    const uint32_t hash = ByteBufferHash(bytes);
    if (hash != 0 && keyFileHashes_.value(path, 0) == hash) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return; // the old file stays
    keyFileHashes_[path] = hash;
}

void rg_VelmarPeiZhiLei::ResetStore() {
    sections_.clear();
    keyFileHashes_.clear();
    CurrentSection.clear();
    FilePath.clear();
}
} // namespace binding_standin
// ---------------------------------------------------------------------------------------

rg_VelmarMFCZuJianPeiZhiLei GlobalConfig;

QString rg_VelmarMFCZuJianPeiZhiLei::FormKey(const void* control, const QString& prefix,
                                             const QString& key, const QString& name) {
    if (!key.isEmpty()) return prefix + key; // an explicit key is never remembered
    QString& remembered = ControlKeyMap[reinterpret_cast<intptr_t>(control)];
    if (remembered.isEmpty()) remembered = prefix + name;
    return remembered;
}

void rg_VelmarMFCZuJianPeiZhiLei::BindEditBox(QLineEdit& edit, const QString& key) {
    const QString k = FormKey(&edit, QStringLiteral("编辑框"), key, edit.objectName());
    if (SaveFlag != 0)
        SetText(k, edit.text());
    else
        edit.setText(GetText(k, edit.text()));
}

void rg_VelmarMFCZuJianPeiZhiLei::BindSuperEditBox(rg_VelmarChaoJiBianJiKuang1& edit,
                                                   const QString& key) {
    const QString k = FormKey(&edit, QStringLiteral("Velmar超级编辑框"), key, edit.objectName());
    if (SaveFlag != 0)
        WriteKeyFile(k, edit.WholeText());
    else
        edit.SetWholeText(ReadKeyFile(k, edit.WholeText()));
}

void rg_VelmarMFCZuJianPeiZhiLei::BindRadioBox(QAbstractButton& radio, const QString& key) {
    const QString k = FormKey(&radio, QStringLiteral("单选框"), key, radio.text());
    if (SaveFlag != 0) {
        SetBool(k, radio.isChecked());
        return;
    }
    const bool value = GetBool(k, radio.isChecked());
    // Setting one radio button must not clear or refuse its siblings.
    const bool autoExclusive = radio.autoExclusive();
    QButtonGroup* group = radio.group();
    const bool groupExclusive = group && group->exclusive();
    radio.setAutoExclusive(false);
    if (group) group->setExclusive(false);
    radio.setChecked(value);
    if (group) group->setExclusive(groupExclusive);
    radio.setAutoExclusive(autoExclusive);
}

void rg_VelmarMFCZuJianPeiZhiLei::BindCheckBox(rg_VelmarXuanZhongKuang1& box, const QString& key) {
    const QString k = FormKey(&box, QStringLiteral("Velmar选中框"), key, box.GetText());
    if (SaveFlag != 0) {
        SetBool(k, box.f.Checked != 0);
        return;
    }
    const bool value = GetBool(k, box.f.Checked != 0);
    if (value == (box.f.Checked != 0)) return;
    box.f.Checked = value ? 1 : 0;
    box.Repaint();
}

void rg_VelmarMFCZuJianPeiZhiLei::Reset() {
    ResetStore();
    ControlKeyMap.clear();
    SaveFlag = 0;
}
