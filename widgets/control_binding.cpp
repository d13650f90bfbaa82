/*
 * Moves values between controls and the configuration held by the base class. Each Bind method
 * forms a key for the control. When SaveFlag is non-zero it stores the control's value under that
 * key. Otherwise it loads the stored value into the control, with the control's current value as
 * the default. Keys made from a control's name or caption are kept in ControlKeyMap by control
 * address, so later binds of the same control reuse that key until Reset clears the map.
 */
#include "widgets/control_binding.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "framework/base/hash.h"
#include "widgets/check_box.h"
#include "widgets/super_edit.h"

rg_VelmarMFCZuJianPeiZhiLei GlobalConfig;

QString rg_VelmarMFCZuJianPeiZhiLei::FormKey(const void* control, const QString& prefix,
                                             const QString& key, const QString& name) {
    if (!key.isEmpty()) return prefix + key; // an explicit key is never remembered
    // operator[] inserts an empty entry on first use, which the next line fills. A new control at
    // the address of a destroyed one is given the old control's key.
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
    // The radio's current state is the default when nothing is stored under k.
    const bool value = GetBool(k, radio.isChecked());
    // Setting one radio button must not clear or refuse its siblings.
    const bool autoExclusive = radio.autoExclusive();
    QButtonGroup* group = radio.group();
    const bool groupExclusive = group && group->exclusive();
    radio.setAutoExclusive(false);
    // A group's exclusivity is switched off along with autoExclusive, since either one alone would
    // still uncheck the siblings.
    if (group) group->setExclusive(false);
    radio.setChecked(value);
    // The two settings are restored in the reverse order of the one they were switched off in,
    // each to its saved value.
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
    // An equal stored value returns before Repaint, so loading draws nothing when nothing changes.
    if (value == (box.f.Checked != 0)) return;
    box.f.Checked = value ? 1 : 0;
    box.Repaint();
}

void rg_VelmarMFCZuJianPeiZhiLei::Reset() {
    // The base state is reset first, then the map and the flag, so the next bind loads and forms
    // its keys anew.
    rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei::Reset();
    ControlKeyMap.clear();
    SaveFlag = 0;
}
