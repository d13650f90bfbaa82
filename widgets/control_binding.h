#pragma once
#include <QAbstractButton>
#include <QHash>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <map>

#include "core/config_store.h"

class rg_VelmarChaoJiBianJiKuang1;
class rg_VelmarXuanZhongKuang1;

// control-binding configuration: carries control values to and from the current section
class rg_VelmarMFCZuJianPeiZhiLei : public rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarMFCZuJianPeiZhiLei";

    // Key formed for each control first bound without a key (control identity to key).
    std::map<intptr_t, QString> ControlKeyMap;
    // 0 load (configuration to control), anything else save (control to configuration).
    int32_t SaveFlag = 0;

    // Edit box: "编辑框" + key (or + the control's name), its text as a section value.
    void BindEditBox(QLineEdit& edit, const QString& key);
    // Super edit box: "Velmar超级编辑框" + key (or + name), its whole text in a value file.
    void BindSuperEditBox(rg_VelmarChaoJiBianJiKuang1& edit, const QString& key);
    // Radio button: "单选框" + key (or + its caption), its checked state as a boolean. Other
    // radio buttons are not touched, so two stored "真" leave both selected.
    void BindRadioBox(QAbstractButton& radio, const QString& key);
    // Drawn check box: "Velmar选中框" + key (or + its caption); repainted only on a change.
    void BindCheckBox(rg_VelmarXuanZhongKuang1& box, const QString& key);

    // Back to the state of a new object: no sections, no section name, empty map, load.
    void Reset();
    bool IsEqual(const rg_VelmarMFCZuJianPeiZhiLei& other) const { return this == &other; }

private:
    QString FormKey(const void* control, const QString& prefix, const QString& key,
                    const QString& name);
};

// The process's one configuration object.
extern rg_VelmarMFCZuJianPeiZhiLei GlobalConfig;
