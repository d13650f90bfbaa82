/*
 * Produces content hashes as hex text. CRC-32 is computed locally from a table built at compile
 * time, while MD5 and SHA-1 go through libcrypto's EVP functions, bound by name on first use. The
 * binding lives in one mutex-guarded static: the first digest call opens the library and looks up
 * each function, and later calls reuse that outcome, a failed one included, until
 * SetDigestLibraryForTesting clears it so that the next call binds again.
 */
#include "core/hash_text.h"

#include <array>
#include <mutex>

#include "framework/base/dynlib.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
// The table depends on nothing, so it is computed once at compile time.
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// libcrypto's EVP digest functions, bound by name at run time.
struct EvpFunctions {
    using MdFn = const void* (*)();
    using CtxNewFn = void* (*)();
    using CtxFreeFn = void (*)(void*);
    using InitFn = int (*)(void*, const void*, void*);
    using UpdateFn = int (*)(void*, const void*, size_t);
    using FinalFn = int (*)(void*, unsigned char*, unsigned int*);

    MdFn md5 = nullptr;
    MdFn sha1 = nullptr;
    CtxNewFn ctxNew = nullptr;
    CtxFreeFn ctxFree = nullptr;
    InitFn init = nullptr;
    UpdateFn update = nullptr;
    FinalFn final = nullptr;
    // Digests are offered only when every function was found; a library missing any one of them
    // counts as absent.
    bool Complete() const { return md5 && sha1 && ctxNew && ctxFree && init && update && final; }
};

struct DigestBinding {
    std::mutex lock;
    QString libraryName = QStringLiteral("libcrypto.so.3");
    bool bound = false;
    DynamicLibrary library;
    EvpFunctions fns;
};

DigestBinding& Binding() {
    static DigestBinding binding;
    return binding;
}

// The bound functions, or nullptr when the library or one of them is missing.
const EvpFunctions* BoundEvp() {
    DigestBinding& b = Binding();
    std::lock_guard<std::mutex> guard(b.lock);
    if (!b.bound) {
        // The flag is set before the attempt, so a missing library is tried once per binding
        // rather than on every digest.
        b.bound = true;
        b.fns = EvpFunctions{};
        if (b.library.Open(b.libraryName)) {
            b.fns.md5 = reinterpret_cast<EvpFunctions::MdFn>(b.library.Symbol("EVP_md5"));
            b.fns.sha1 = reinterpret_cast<EvpFunctions::MdFn>(b.library.Symbol("EVP_sha1"));
            b.fns.ctxNew =
                reinterpret_cast<EvpFunctions::CtxNewFn>(b.library.Symbol("EVP_MD_CTX_new"));
            b.fns.ctxFree =
                reinterpret_cast<EvpFunctions::CtxFreeFn>(b.library.Symbol("EVP_MD_CTX_free"));
            b.fns.init =
                reinterpret_cast<EvpFunctions::InitFn>(b.library.Symbol("EVP_DigestInit_ex"));
            b.fns.update =
                reinterpret_cast<EvpFunctions::UpdateFn>(b.library.Symbol("EVP_DigestUpdate"));
            b.fns.final =
                reinterpret_cast<EvpFunctions::FinalFn>(b.library.Symbol("EVP_DigestFinal_ex"));
        }
    }
    return b.fns.Complete() ? &b.fns : nullptr;
}

} // namespace

QString Crc32Hex(const QByteArray& bytes) {
    // Without this check the empty block would give "0", since the start value xored with itself
    // is zero.
    if (bytes.isEmpty()) return QString();
    uint32_t c = 0xFFFFFFFFu;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        c = (c >> 8) ^ kCrcTable[(c ^ p[i]) & 0xFFu];
    c ^= 0xFFFFFFFFu;
    // QString::number drops leading zeros, so a CRC of 0x0000ABCD prints as "ABCD".
    return QString::number(c, 16).toUpper();
}

QString DigestHex(const QByteArray& bytes, uint32_t algorithm, int32_t digestLength) {
    const EvpFunctions* evp = BoundEvp();
    if (!evp) return QString();
    const void* md = nullptr;
    unsigned int size = 0;
    if (algorithm == kCalgSha1) {
        md = evp->sha1();
        size = 20;
    } else if (algorithm == kCalgMd5) {
        md = evp->md5();
        size = 16;
    }
    // A result buffer smaller than the digest cannot take it: the read fails.
    if (!md || digestLength < int32_t(size)) return QString();

    void* ctx = evp->ctxNew();
    if (!ctx) return QString();
    // The buffer holds digestLength bytes, and any bytes past the digest stay zero. MD5 with
    // digestLength 20, for example, gives 32 hex digits followed by eight zeros.
    QByteArray result(digestLength, '\0');
    unsigned int written = 0;
    bool ok = evp->init(ctx, md, nullptr) == 1 &&
              evp->update(ctx, bytes.isEmpty() ? nullptr : bytes.constData(),
                          size_t(bytes.size())) == 1 &&
              evp->final(ctx, reinterpret_cast<unsigned char*>(result.data()), &written) == 1 &&
              written == size;
    // The context is freed before the outcome is checked, so it is given back whichever step
    // failed.
    evp->ctxFree(ctx);
    if (!ok) return QString();
    return QString::fromLatin1(result.toHex().toUpper());
}

QString Sha1Hex(const QByteArray& bytes) {
    // Asking for exactly 20 bytes leaves no zero padding; the upper-case hex is then lowered.
    return DigestHex(bytes, kCalgSha1, 20).toLower();
}

void SetDigestLibraryForTesting(const QString& libraryName) {
    DigestBinding& b = Binding();
    std::lock_guard<std::mutex> guard(b.lock);
    b.libraryName = libraryName.isEmpty() ? QStringLiteral("libcrypto.so.3") : libraryName;
    // The pointers are cleared together with the library, and bound is reset, so the next digest
    // call binds again from the newly named library.
    b.library.Close();
    b.fns = EvpFunctions{};
    b.bound = false;
}
