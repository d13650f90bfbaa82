#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// Short texts that identify a byte block's content.

// CRC-32 (reflected, polynomial 0xEDB88320) in upper-case hex without leading zeros; the
// empty block gives the empty text.
QString Crc32Hex(const QByteArray& bytes);

// Algorithm identifiers accepted by DigestHex (the CryptoAPI values).
constexpr uint32_t kCalgMd5 = 0x8003;
constexpr uint32_t kCalgSha1 = 0x8004;

// The digest of the bytes as two upper-case hex digits per byte of a zero-filled result of
// digestLength bytes; the empty text when the crypto library, the algorithm or any step
// fails, or when digestLength is too small for the digest.
QString DigestHex(const QByteArray& bytes, uint32_t algorithm, int32_t digestLength);

// SHA-1 as 40 lower-case hex digits, or the empty text on failure.
QString Sha1Hex(const QByteArray& bytes);

// Tests name another library to bind the digest functions from (a missing one makes every
// digest fail); an empty name restores libcrypto.
void SetDigestLibraryForTesting(const QString& libraryName);
