#include "widgets/control_binding.h"

#include <QButtonGroup>

#include "framework/gui/controls.h"
#include "widgets/check_box.h"
#include "widgets/super_edit.h"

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

void rg_VelmarMFCZuJianPeiZhiLei::BindEditBox(rg_edit_box& edit, const QString& key) {
    const QString name = edit.Widget() ? edit.Widget()->objectName() : QString();
    const QString k = FormKey(&edit, QStringLiteral("编辑框"), key, name);
    if (SaveFlag != 0)
        SetText(k, edit.Text());
    else
        edit.SetText(GetText(k, edit.Text()));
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

void rg_VelmarMFCZuJianPeiZhiLei::BindRadioBox(rg_check_box& radio, const QString& key) {
    // The framework's radio boxes are not exclusive: setting one leaves the others alone.
    const QString k = FormKey(&radio, QStringLiteral("单选框"), key, radio.Text());
    if (SaveFlag != 0)
        SetBool(k, radio.IsChecked());
    else
        radio.SetChecked(GetBool(k, radio.IsChecked()));
}

void rg_VelmarMFCZuJianPeiZhiLei::BindCheckBox(rg_check_box& box, const QString& key) {
    const QString k = FormKey(&box, QStringLiteral("Velmar选中框"), key, box.Text());
    if (SaveFlag != 0)
        SetBool(k, box.IsChecked());
    else
        box.SetChecked(GetBool(k, box.IsChecked()));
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
    rg_VelmarPeiZhiLei::Reset();
    ControlKeyMap.clear();
    SaveFlag = 0;
}
