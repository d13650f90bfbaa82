#pragma once
#include <QByteArray>
#include <QString>

// A shared library opened by name (dlopen) and its functions found by name (dlsym).
// Closed when destroyed. Not copyable; movable.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    explicit DynamicLibrary(const QString& name) { Open(name); }
    ~DynamicLibrary() { Close(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_) {
        other.handle_ = nullptr;
    }
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    bool Open(const QString& name);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};
