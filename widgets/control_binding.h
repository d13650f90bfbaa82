#pragma once
#include <QAbstractButton>
#include <QHash>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <map>

class rg_VelmarChaoJiBianJiKuang1;
class rg_VelmarXuanZhongKuang1;

// ---------------------------------------------------------------------------------------
// STAND-IN for the configuration store, which is being written in parallel: the in-memory
// sections with their text and boolean values and the per-key value files beside the
// configuration file. Only what the binding needs; replace by the real class when merged.
namespace binding_standin {
class rg_VelmarPeiZhiLei {
public:
    QString CurrentSection;
    QString FilePath; // the configuration file; value files live in "ini/" beside it

    QString GetText(const QString& key, const QString& defaultValue) const;
    int32_t SetText(const QString& key, const QString& value);
    bool GetBool(const QString& key, bool defaultValue) const;
    void SetBool(const QString& key, bool value);
    QString ReadKeyFile(const QString& key, const QString& defaultValue);
    // Skipped when the text's hash is non-zero and equals the one last read or written.
    void WriteKeyFile(const QString& key, const QString& text);
    QString KeyFilePath(const QString& key) const;
    bool HasSection(const QString& section) const { return sections_.count(section) != 0; }
    void ResetStore();

private:
    std::map<QString, std::map<QString, QString>> sections_;
    QHash<QString, uint32_t> keyFileHashes_;
};
} // namespace binding_standin
// ---------------------------------------------------------------------------------------

// control-binding configuration: carries control values to and from the current section
class rg_VelmarMFCZuJianPeiZhiLei : public binding_standin::rg_VelmarPeiZhiLei {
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
