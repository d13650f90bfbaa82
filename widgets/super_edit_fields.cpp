// The super edit box's copy, reset and streams: its name text (what the control bindings
// key its stored content by) and its right-click menu.
#include "widgets/super_edit.h"

void rg_VelmarChaoJiBianJiKuang1::CopyFrom(const rg_VelmarChaoJiBianJiKuang1& other) {
    if (&other == this) return;
    setObjectName(other.objectName());
    menu_ = other.menu_;
}

void rg_VelmarChaoJiBianJiKuang1::Reset() {
    setObjectName(QString());
    menu_.Reset();
}

void rg_VelmarChaoJiBianJiKuang1::SaveToStream(CObjectStream& s) const {
    s.Write(objectName());
}

void rg_VelmarChaoJiBianJiKuang1::LoadFromStream(CObjectStream& s) {
    QString name;
    s.Read(name);
    if (s.Status() == 0) setObjectName(name);
}
