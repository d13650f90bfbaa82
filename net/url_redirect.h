#pragma once
#include <cstdint>
#include <memory>

#include "framework/base/stream.h"

namespace rg_Velmar_MingLingJi {

// URL redirect object. It wrapped a system HTTP automation object that nothing ever
// called; there is no such object here, so the holder stays empty.
class rg_VelmarWangZhiChongDingXiangLei {
public:
    static constexpr const char* ClassName =
        "rg_Velmar_MingLingJi::rg_VelmarWangZhiChongDingXiangLei";

    uint32_t Flags = 0;
    int32_t Tag = 0;
    // The wrapped automation object: shared between copies, empty when none was created.
    std::shared_ptr<void> HttpRequest;

    bool HasRequestObject() const { return HttpRequest != nullptr; }

    // Object protocol: copies share the wrapped object; only an object compared with
    // itself is equal; the stream carries whether an object is held.
    void CopyFrom(const rg_VelmarWangZhiChongDingXiangLei& other) { *this = other; }
    void Reset() { *this = rg_VelmarWangZhiChongDingXiangLei(); }
    bool IsEqual(const rg_VelmarWangZhiChongDingXiangLei& other) const { return this == &other; }
    void SaveToStream(CObjectStream& s) const { s.Write(int32_t(HasRequestObject() ? 1 : 0)); }
    void LoadFromStream(CObjectStream& s) {
        int32_t held = 0;
        s.Read(held); // an object cannot be rebuilt from a stream; the holder stays empty
    }
};

} // namespace rg_Velmar_MingLingJi

// The one process-wide instance, built with the program's globals.
extern rg_Velmar_MingLingJi::rg_VelmarWangZhiChongDingXiangLei GlobalRedirector;
