/*
 * Calls a function in a shared library loaded at run time. The calls go in order: Load opens the
 * library once, GetProc resolves a symbol and records how many arguments to pass, and CallProc
 * calls through a pointer type with that many parameters. Free closes the library and clears both
 * pointers. Handle and address are kept as integers, so they copy and stream as plain numbers.
 */
#include "core/dll_call.h"

#include <QFile>
#include <dlfcn.h>

namespace rg_VelmarMingLingJi_API {

void rg_class_DongTaiDiaoYongDLL::Load(const QString& dllName) {
    // There is no code-pointer probe here: a non-zero handle counts as valid.
    if (ModuleHandle != 0) return;
    DllName = dllName;
    if (DllName.isEmpty()) return; // dlopen(NULL) would hand out the program itself
    // RTLD_NOW resolves every symbol at load, so a library with an unresolved symbol fails here
    // and the handle stays 0; RTLD_LOCAL keeps its symbols from resolving other libraries'
    // references.
    ModuleHandle = reinterpret_cast<intptr_t>(
        ::dlopen(QFile::encodeName(DllName).constData(), RTLD_NOW | RTLD_LOCAL));
}

void rg_class_DongTaiDiaoYongDLL::GetProc(const QString& procName, int32_t argCount) {
    // The count is recorded even when resolution fails. The address is cleared first, so a failed
    // lookup never leaves the previous function callable.
    ArgCount = argCount;
    ProcAddress = 0;
    // dlsym with a null handle searches the whole process; a missing module finds nothing.
    if (ModuleHandle == 0 || procName.isEmpty()) return;
    ProcAddress = reinterpret_cast<intptr_t>(
        ::dlsym(reinterpret_cast<void*>(ModuleHandle), procName.toUtf8().constData()));
}

intptr_t rg_class_DongTaiDiaoYongDLL::CallProc(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                                               intptr_t a5) const {
    if (ProcAddress == 0) return 0;
    void* p = reinterpret_cast<void*>(ProcAddress);
    using F0 = intptr_t (*)();
    using F1 = intptr_t (*)(intptr_t);
    using F2 = intptr_t (*)(intptr_t, intptr_t);
    using F3 = intptr_t (*)(intptr_t, intptr_t, intptr_t);
    using F4 = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t);
    using F5 = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
    // Each case casts to a pointer type with exactly that many parameters; with ArgCount 3, only
    // a1 to a3 are passed.
    switch (ArgCount) {
    case 0:
        return reinterpret_cast<F0>(p)();
    case 1:
        return reinterpret_cast<F1>(p)(a1);
    case 2:
        return reinterpret_cast<F2>(p)(a1, a2);
    case 3:
        return reinterpret_cast<F3>(p)(a1, a2, a3);
    case 4:
        return reinterpret_cast<F4>(p)(a1, a2, a3, a4);
    case 5:
        return reinterpret_cast<F5>(p)(a1, a2, a3, a4, a5);
    default:
        return 0;
    }
}

void rg_class_DongTaiDiaoYongDLL::Free() {
    if (ModuleHandle != 0) ::dlclose(reinterpret_cast<void*>(ModuleHandle));
    ModuleHandle = 0;
    ProcAddress = 0;
}

bool rg_class_DongTaiDiaoYongDLL::IsEqual(const rg_class_DongTaiDiaoYongDLL& o) const {
    // Only bit 0 of Flags takes part in the comparison.
    return (Flags & 1u) == (o.Flags & 1u) && Tag == o.Tag && ModuleHandle == o.ModuleHandle &&
           ProcAddress == o.ProcAddress && DllName == o.DllName && SecondName == o.SecondName &&
           ArgCount == o.ArgCount;
}

void rg_class_DongTaiDiaoYongDLL::SaveToStream(CObjectStream& s) const {
    // Flags and Tag are not streamed, and LoadFromStream must read the fields in this same order.
    s.WriteAll(ModuleHandle, ProcAddress, DllName, SecondName, ArgCount);
}

void rg_class_DongTaiDiaoYongDLL::LoadFromStream(CObjectStream& s) {
    s.ReadAll(ModuleHandle, ProcAddress, DllName, SecondName, ArgCount);
}

} // namespace rg_VelmarMingLingJi_API
