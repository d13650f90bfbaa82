#pragma once
#include "widgets/button.h"

// check box: the drawn button in toggle mode with a box before its caption
class rg_VelmarXuanZhongKuang1 : public rg_VelmarAnNiu1 {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian::rg_VelmarXuanZhongKuang1";

    rg_VelmarXuanZhongKuang1();
    const char* ClassName() const override { return kClassName; }
    bool IsKindOf(const char* className) const override {
        return qstrcmp(className, kClassName) == 0 || rg_VelmarAnNiu1::IsKindOf(className);
    }
};
