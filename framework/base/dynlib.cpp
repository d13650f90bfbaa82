/*
 * Wraps dlopen, dlsym and dlclose around one owned handle; Open and move assignment close the old
 * handle first, so a failed open leaves the object closed.
 */
#include "framework/base/dynlib.h"

#include <QFile>
#include <dlfcn.h>

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

bool DynamicLibrary::Open(const QString& name) {
    Close();
    if (name.isEmpty()) return false;
    // RTLD_NOW resolves every symbol at once, so unresolved symbols fail here, not at a later
    // call.
    handle_ = ::dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

void DynamicLibrary::Close() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (!handle_ || !name) return nullptr;
    return ::dlsym(handle_, name);
}
