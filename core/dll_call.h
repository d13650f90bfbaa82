#pragma once
#include <QString>
#include <cstdint>

#include "framework/base/stream.h"

namespace rg_VelmarMingLingJi_API {

// dynamic library call: loads a shared library at run time and calls one of its
// functions with up to five pointer-size integer arguments
class rg_class_DongTaiDiaoYongDLL {
public:
    static constexpr const char* ClassName = "rg_VelmarMingLingJi_API::rg_class_DongTaiDiaoYongDLL";

    uint32_t Flags = 0;
    int32_t Tag = 0;
    intptr_t ModuleHandle = 0; // the loaded library; 0 when none
    intptr_t ProcAddress = 0;  // the resolved function; 0 when none
    QString DllName;
    QString SecondName;
    int32_t ArgCount = 0; // arguments CallProc passes, 0..5

    // Loads the library unless a module is already held (then nothing changes).
    void Load(const QString& dllName);
    // Resolves the function in the held module; a missing one leaves ProcAddress 0.
    void GetProc(const QString& procName, int32_t argCount);
    // Calls the function with the first ArgCount arguments; 0 without calling when no
    // function is resolved or ArgCount is outside 0..5.
    intptr_t CallProc(intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0, intptr_t a4 = 0,
                      intptr_t a5 = 0) const;
    // Releases the module. Handle and function address are cleared, since both are
    // invalid afterwards and calling through them would crash.
    void Free();

    // Object protocol: copies carry the handle and address as plain numbers; destruction
    // never frees the module.
    void CopyFrom(const rg_class_DongTaiDiaoYongDLL& other) { *this = other; }
    void Reset() { *this = rg_class_DongTaiDiaoYongDLL(); }
    bool IsEqual(const rg_class_DongTaiDiaoYongDLL& other) const;
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);
};

} // namespace rg_VelmarMingLingJi_API

using rg_VelmarMingLingJi_API::rg_class_DongTaiDiaoYongDLL;
