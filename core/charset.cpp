#include "core/charset.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "framework/base/text.h"

namespace {

const char16_t kReplacementChar = 0xFFFD;

// Windows names its code-page charsets differently from iconv; names outside this table go
// to iconv as they are. Keys are upper case.
struct CharsetAlias {
    const char* name;
    const char* iconvName;
};
const CharsetAlias kCharsetAliases[] = {
    {"GBK", "CP936"},
    {"GB2312", "CP936"},
    {"X-GBK", "CP936"},
    {"CP936", "CP936"},
    {"GB_2312-80", "CP936"},
    {"CSGB2312", "CP936"},
    {"CHINESE", "CP936"},
    {"BIG5", "CP950"},
    {"BIG-5", "CP950"},
    {"CN-BIG5", "CP950"},
    {"X-X-BIG5", "CP950"},
    {"CSBIG5", "CP950"},
    {"SHIFT_JIS", "CP932"},
    {"SHIFT-JIS", "CP932"},
    {"SJIS", "CP932"},
    {"X-SJIS", "CP932"},
    {"MS_KANJI", "CP932"},
    {"CSSHIFTJIS", "CP932"},
    {"WINDOWS-31J", "CP932"},
    {"KS_C_5601-1987", "CP949"},
    {"KS_C_5601-1989", "CP949"},
    {"KS_C_5601", "CP949"},
    {"KSC_5601", "CP949"},
    {"KOREAN", "CP949"},
    {"CSKSC56011987", "CP949"},
    {"ISO-IR-149", "CP949"},
    {"EUC-KR", "CP949"},
    {"ISO-8859-1", "CP1252"},
    {"ISO_8859-1", "CP1252"},
    {"LATIN1", "CP1252"},
    {"L1", "CP1252"},
    {"ISO-8859-9", "CP1254"},
    {"ISO_8859-9", "CP1254"},
    {"LATIN5", "CP1254"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ASMO-708", "ISO-8859-6"},
    {"DOS-862", "CP862"},
    {"UNICODE", "UTF-16LE"},
    {"UTF-16", "UTF-16LE"},
    {"UTF-16LE", "UTF-16LE"},
    {"UTF-16BE", "UTF-16BE"},
    {"UNICODEFFFE", "UTF-16BE"},
    {"UTF-32", "UTF-32LE"},
    {"UTF8", "UTF-8"},
};

// The iconv name for a charset name, or empty when the name cannot be one (outside input:
// page declarations reach here, so only plain charset-name characters pass).
QByteArray IconvName(const QString& name) {
    if (name.isEmpty() || name.size() > 64) return QByteArray();
    for (QChar ch : name) {
        char16_t c = ch.unicode();
        bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                  (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.' || c == u':' ||
                  c == u'(' || c == u')';
        if (!ok) return QByteArray();
    }
    QByteArray upper = AsciiUpper(name).toLatin1();
    for (const CharsetAlias& a : kCharsetAliases)
        if (upper == a.name) return QByteArray(a.iconvName);
    return upper;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Output buffer for an iconv run that grows on demand.
class Sink {
public:
    // Exactly the room asked for: resize() would round a large block up to a power of two,
    // which for a few megabytes means fresh pages from the system on every conversion.
    explicit Sink(size_t guess) : out_(qsizetype(guess < 16 ? 16 : guess), Qt::Uninitialized) {}
    char** cursor() { return &op_; }
    size_t* room() { return &left_; }
    void Start() {
        op_ = out_.data() + used_;
        left_ = size_t(out_.size()) - used_;
    }
    void Commit() { used_ = size_t(op_ - out_.data()); }
    void Grow() {
        Commit();
        out_.resize(out_.size() * 2);
        Start();
    }
    void Append(const char* data, size_t n) {
        Commit();
        if (size_t(out_.size()) - used_ < n) out_.resize(qsizetype(used_ + n) * 2);
        std::memcpy(out_.data() + used_, data, n);
        used_ += n;
        Start();
    }
    QByteArray Take() {
        Commit();
        out_.resize(qsizetype(used_));
        return std::move(out_);
    }
    // Writes what the converter still holds (a stateful charset's closing shift) and
    // takes the output.
    QByteArray Finish(iconv_t cd) {
        while (iconv(cd, nullptr, nullptr, cursor(), room()) == size_t(-1) && errno == E2BIG)
            Grow();
        return Take();
    }

private:
    QByteArray out_;
    size_t used_ = 0;
    char* op_ = nullptr;
    size_t left_ = 0;
};

// Decodes bytes of a charset into UTF-16LE. Invalid or incomplete input becomes U+FFFD and
// the conversion goes on; false only when iconv does not know the charset.
bool IconvDecode(const QByteArray& charset, const char* data, size_t size, QByteArray& out) {
    Iconv cd("UTF-16LE", charset.constData());
    if (!cd.ok()) return false;
    static const char kFffd[2] = {char(0xFD), char(0xFF)};
    Sink sink(size * 2 + 16);
    sink.Start();
    char* ip = const_cast<char*>(data);
    size_t left = size;
    while (left > 0) {
        if (iconv(cd.get(), &ip, &left, sink.cursor(), sink.room()) != size_t(-1)) break;
        if (errno == E2BIG) {
            sink.Grow();
        } else if (errno == EILSEQ) {
            sink.Append(kFffd, 2);
            ++ip;
            --left;
        } else { // EINVAL: an incomplete sequence at the end
            sink.Append(kFffd, 2);
            left = 0;
        }
    }
    out = sink.Finish(cd.get());
    return true;
}

// Encodes UTF-16LE units into a charset. Characters the charset lacks become "?"; false
// only when iconv does not know the charset.
// The units are read as bytes: after an odd byte-order-mark length they need not be aligned.
bool IconvEncode(const QByteArray& charset, const char* units, size_t count, QByteArray& out) {
    Iconv cd(charset.constData(), "UTF-16LE");
    if (!cd.ok()) return false;
    Sink sink(count * 2 + 16);
    sink.Start();
    char* ip = const_cast<char*>(units);
    size_t left = count * 2;
    auto replace = [&] {
        // "?" in the target charset, through the same converter (stateful charsets).
        char16_t q = u'?';
        char* qp = reinterpret_cast<char*>(&q);
        size_t qleft = 2;
        while (iconv(cd.get(), &qp, &qleft, sink.cursor(), sink.room()) == size_t(-1)) {
            if (errno != E2BIG) {
                sink.Append("?", 1);
                break;
            }
            sink.Grow();
        }
    };
    while (left > 0) {
        if (iconv(cd.get(), &ip, &left, sink.cursor(), sink.room()) != size_t(-1)) break;
        if (errno == E2BIG) {
            sink.Grow();
        } else if (errno == EILSEQ) {
            replace();
            size_t skip = 2;
            char16_t c = 0;
            std::memcpy(&c, ip, 2);
            if (c >= 0xD800 && c <= 0xDBFF && left >= 4) {
                char16_t d = 0;
                std::memcpy(&d, ip + 2, 2);
                if (d >= 0xDC00 && d <= 0xDFFF) skip = 4;
            }
            ip += skip;
            left -= skip;
        } else {
            replace();
            left = 0;
        }
    }
    out = sink.Finish(cd.get());
    return true;
}

const QByteArray& AnsiIconvName() {
    static const QByteArray name = IconvName(CodePageToCharset(SystemAnsiCodePage()));
    return name;
}

// The upper-cased ANSI charset name ("GBK").
const QString& AnsiName() {
    static const QString name = CodePageToCharset(SystemAnsiCodePage());
    return name;
}

qsizetype ZeroByteEnd(const QByteArray& bytes) {
    const void* z = std::memchr(bytes.constData(), 0, size_t(bytes.size()));
    return z ? static_cast<const char*>(z) - bytes.constData() : bytes.size();
}

qsizetype ZeroUnitEnd(const QByteArray& bytes) {
    const qsizetype units = bytes.size() / 2;
    const char* p = bytes.constData();
    for (qsizetype i = 0; i < units; ++i)
        if (p[2 * i] == 0 && p[2 * i + 1] == 0) return i;
    return units;
}

// Unit i of UTF-16LE bytes, read by bytes: a block whose front was dropped by an odd count
// may start at an odd address.
char16_t UnitAt(const char* bytes, qsizetype i) {
    return char16_t(uchar(bytes[2 * i]) | uchar(bytes[2 * i + 1]) << 8);
}

// Decodes well-formed UTF-8 into `out` (room for one unit per byte) up to the first sequence
// that is not, and returns the units written; `used` is the bytes taken. Every reply body
// goes through here, so ASCII runs are widened 16 bytes at a time and the common two-,
// three- and four-byte sequences are read straight; anything malformed is left to the
// caller's full decoder, which then starts at a character boundary.
qsizetype DecodeWellFormedUtf8(const uchar* const begin, const uchar* const end, char16_t* out,
                               qsizetype& used) {
    const uchar* p = begin;
    char16_t* dst = out;
    while (p < end) {
#if defined(__SSE2__)
        // Writes 16 units even when fewer are taken: the room is there, as `dst` never runs
        // ahead of `p`.
        while (end - p >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(chunk, zero));
            const unsigned high = unsigned(_mm_movemask_epi8(chunk));
            const int ascii = high ? __builtin_ctz(high) : 16;
            p += ascii;
            dst += ascii;
            if (high) break;
        }
#endif
        // One character at a time until the next ASCII one, which goes back to the wide loop.
        while (p < end) {
            const unsigned b0 = *p;
            if (b0 < 0x80) {
                *dst++ = char16_t(b0);
                ++p;
                break;
            }
            if (b0 >= 0xE0 && b0 <= 0xEF && end - p >= 3) {
                const unsigned b1 = p[1], b2 = p[2];
                const unsigned c = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
                if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80 || c < 0x800 ||
                    (c >= 0xD800 && c <= 0xDFFF))
                    goto done;
                *dst++ = char16_t(c);
                p += 3;
            } else if (b0 >= 0xC2 && b0 <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                *dst++ = char16_t(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
            } else if (b0 >= 0xF0 && b0 <= 0xF4 && end - p >= 4) {
                const unsigned b1 = p[1], b2 = p[2], b3 = p[3];
                const unsigned c =
                    ((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
                if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80 ||
                    c < 0x10000 || c > 0x10FFFF)
                    goto done;
                *dst++ = char16_t(0xD7C0 + (c >> 10));
                *dst++ = char16_t(0xDC00 | (c & 0x3FF));
                p += 4;
            } else {
                goto done;
            }
        }
    }
done:
    used = p - begin;
    return dst - out;
}

// Decodes UTF-8 as the system's converter does: malformed sequences become U+FFFD and a
// leading byte-order mark stays in the text as U+FEFF (Qt's decoder would drop it).
QString DecodeUtf8(const char* data, qsizetype size) {
    QString text(size, Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const uchar*>(data);
    qsizetype used = 0;
    const qsizetype units =
        DecodeWellFormedUtf8(bytes, bytes + size, reinterpret_cast<char16_t*>(text.data()), used);
    text.resize(units);
    // The rest starts at a malformed sequence, never at a mark Qt would drop.
    if (used < size) text += QString::fromUtf8(data + used, size - used);
    return text;
}

// Text from UTF-16LE bytes that may start at an odd address.
QString TextFromUnits(const char* bytes, qsizetype units) {
    if (reinterpret_cast<quintptr>(bytes) % alignof(char16_t) == 0)
        return QString(reinterpret_cast<const QChar*>(bytes), units);
    QString text(units, Qt::Uninitialized);
    std::memcpy(text.data(), bytes, size_t(units) * 2);
    return text;
}

void DropFront(QByteArray& bytes, int32_t count) {
    if (count <= 0) return;
    bytes.remove(0, qMin<qsizetype>(count, bytes.size()));
}

// Finds an ASCII-lower-case marker in a lower-cased copy.
QString BetweenMarkers(const QString& text, const QString& lower, QStringView start,
                       QStringView end) {
    qsizetype a = lower.indexOf(start);
    if (a < 0) return QString();
    a += start.size();
    qsizetype b = lower.indexOf(end, a);
    if (b < 0) return QString();
    return text.mid(a, b - a);
}

// Conversion for charsets outside the built-in list, by way of UTF-16LE. Unknown charsets
// give an empty block.
void ConvertThroughIconv(QByteArray& bytes, const QString& from, const QString& to,
                         int32_t bomLength) {
    QByteArray fromName = IconvName(from), toName = IconvName(to);
    QByteArray out;
    if (fromName.isEmpty() || toName.isEmpty()) {
        bytes.clear();
        return;
    }
    const qsizetype skip = bomLength >= 1 ? qMin<qsizetype>(bomLength, bytes.size()) : 0;
    QByteArray text;
    if (fromName == "UTF-16LE") {
        text = bytes.mid(skip, (bytes.size() - skip) & ~qsizetype(1));
    } else if (!IconvDecode(fromName, bytes.constData() + skip, size_t(bytes.size() - skip),
                            text)) {
        bytes.clear();
        return;
    }
    if (toName == "UTF-16LE") {
        bytes = text;
    } else if (IconvEncode(toName, text.constData(), size_t(text.size() / 2), out)) {
        bytes = out;
    } else {
        bytes.clear();
    }
}

} // namespace

const QString& CodePageTable() {
    static const QString table = QStringLiteral("\r\n"
                                                "708,ASMO-708,阿拉伯字符 (ASMO 708)\r\n"
                                                "720,DOS-720,阿拉伯字符 (DOS)\r\n"
                                                "28596,iso-8859-6,阿拉伯字符 (ISO)\r\n"
                                                "1256,windows-1256,阿拉伯字符 (Windows)\r\n"
                                                "1257,windows-1257,波罗的海字符 (Windows)\r\n"
                                                "852,ibm852,中欧字符 (DOS)\r\n"
                                                "28592,iso-8859-2,中欧字符 (ISO)\r\n"
                                                "1250,windows-1250,中欧字符 (Windows)\r\n"
                                                "936,gbk,简体中文 (GB2312)\r\n"
                                                "950,big5,繁体中文 (Big5)\r\n"
                                                "862,DOS-862,希伯来字符 (DOS)\r\n"
                                                "866,cp866,西里尔字符 (DOS)\r\n"
                                                "874,windows-874,泰语 (Windows)\r\n"
                                                "932,shift_jis,日语 (Shift-JIS)\r\n"
                                                "949,ks_c_5601-1987,朝鲜语\r\n"
                                                "1251,windows-1251,西里尔字符 (Windows)\r\n"
                                                "1252,iso-8859-1,西欧字符\r\n"
                                                "1253,windows-1253,希腊字符 (Windows)\r\n"
                                                "1254,iso-8859-9,土耳其字符 (Windows)\r\n"
                                                "1255,windows-1255,希伯来字符 (Windows)\r\n"
                                                "1258,windows-1258,越南字符 (Windows)\r\n"
                                                "20866,koi8-r,西里尔字符 (KOI8-R)\r\n"
                                                "21866,koi8-ru,西里尔字符 (KOI8-U)\r\n"
                                                "28595,iso-8859-5,西里尔字符 (ISO)\r\n"
                                                "28597,iso-8859-7,希腊字符 (ISO)\r\n"
                                                "28598,iso-8859-8,希伯来字符 (ISO-Visual)\r\n"
                                                "38598,iso-8859-8-i,希伯来字符 (ISO-Logical)\r\n"
                                                "50932,_autodetect,日语 (自动选择)\r\n"
                                                "51932,euc-jp,日语 (EUC)\r\n"
                                                "52936,hz-gb-2312,简体中文 (HZ)\r\n"
                                                "65001,utf-8,Unicode (UTF-8) \r\n");
    return table;
}

int32_t SystemAnsiCodePage() {
    return 936;
}

// Reading left to right, a 2-byte sequence takes a lead 110xxxxx and one continuation byte
// 10xxxxxx, a 3-byte one a lead 1110xxxx and two; any other byte from 0x80 up counts as
// invalid and the reading goes on at the next byte. No sequence ever spans a byte that is
// not a continuation byte, so every such byte is the start of a step wherever the reading
// began: the counts are plain sums over positions, with no walk from byte to byte.
int32_t LooksLikeUtf8(const char* data, qsizetype n) {
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    qsizetype high = 0, two = 0, three = 0; // bytes from 0x80 up; valid sequences
    auto cont = [](unsigned c) { return unsigned((c & 0xC0) == 0x80); };
    auto count = [&](qsizetype from, qsizetype to) {
        qsizetype h = 0, t2 = 0, t3 = 0;
        for (qsizetype j = from; j < to; ++j) {
            const unsigned c = b[j], k1 = cont(b[j + 1]), k2 = cont(b[j + 2]);
            h += c >> 7;
            t2 += unsigned((c & 0xE0) == 0xC0) & k1;
            t3 += unsigned((c & 0xF0) == 0xE0) & k1 & k2;
        }
        high += h;
        two += t2;
        three += t3;
    };
    const qsizetype body = n - 2; // positions with two bytes after them
    qsizetype j0 = 0;
#if defined(__SSE2__)
    // Sixteen positions at a time, counted in byte lanes (a true compare is -1) for up to
    // 255 rounds, then summed; the three loads stay within the bytes (j + 17 < n).
    const __m128i zero = _mm_setzero_si128();
    const __m128i c0 = _mm_set1_epi8(char(0xC0)), c80 = _mm_set1_epi8(char(0x80));
    const __m128i e0 = _mm_set1_epi8(char(0xE0)), f0 = _mm_set1_epi8(char(0xF0));
    auto sum = [&](__m128i lanes) {
        const __m128i s = _mm_sad_epu8(lanes, zero);
        return qsizetype(_mm_cvtsi128_si32(s)) + qsizetype(_mm_extract_epi16(s, 4));
    };
    while (j0 + 16 <= body) {
        __m128i h = zero, t2 = zero, t3 = zero;
        for (int round = 0; round < 255 && j0 + 16 <= body; ++round, j0 += 16) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j0));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j0 + 1));
            const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j0 + 2));
            const __m128i k1 = _mm_cmpeq_epi8(_mm_and_si128(v1, c0), c80);
            const __m128i k2 = _mm_cmpeq_epi8(_mm_and_si128(v2, c0), c80);
            const __m128i lead2 = _mm_cmpeq_epi8(_mm_and_si128(v0, e0), c0);
            const __m128i lead3 = _mm_cmpeq_epi8(_mm_and_si128(v0, f0), e0);
            h = _mm_sub_epi8(h, _mm_cmplt_epi8(v0, zero));
            t2 = _mm_sub_epi8(t2, _mm_and_si128(lead2, k1));
            t3 = _mm_sub_epi8(t3, _mm_and_si128(_mm_and_si128(lead3, k1), k2));
        }
        high += sum(h);
        two += sum(t2);
        three += sum(t3);
    }
#endif
    if (j0 < body) count(j0, body);
    // The last two positions, where a sequence would run past the end.
    for (qsizetype j = qMax<qsizetype>(body, 0); j < n; ++j) {
        const unsigned c = b[j];
        high += c >> 7;
        if (j + 1 < n && (c & 0xE0) == 0xC0 && cont(b[j + 1])) ++two;
    }
    if (high == 0) return 0; // plain ASCII or nothing
    const qsizetype valid = two + three;
    const qsizetype invalid = high - 2 * two - 3 * three;
    return valid > invalid ? 1 : 0;
}

int32_t LooksLikeUtf8(const QByteArray& bytes) {
    return LooksLikeUtf8(bytes.constData(), bytes.size());
}

QByteArray EncodingBom(const QString& name) {
    const QString u = AsciiUpper(name);
    if (u == u"UTF-8") return QByteArray("\xEF\xBB\xBF", 3);
    if (u == u"UTF-16" || u == u"UTF-16LE") return QByteArray("\xFF\xFE", 2);
    if (u == u"UTF-16BE") return QByteArray("\xFE\xFF", 2);
    return QByteArray();
}

QString CodePageToCharset(int32_t codePage) {
    const QString& table = CodePageTable();
    const QString key = QStringLiteral("\r\n") + QString::number(codePage) + u',';
    const qsizetype at = table.indexOf(key);
    if (at < 0) return QString();
    const qsizetype from = at + key.size();
    const qsizetype comma = table.indexOf(u',', from);
    return AsciiUpper(table.mid(from, (comma < 0 ? table.size() : comma) - from));
}

QString ReadMetaCharset(const QString& page) {
    const QString lower = AsciiLower(page);
    qsizetype p = 0;
    while (true) {
        const qsizetype meta = lower.indexOf(u"<meta", p);
        if (meta < 0) return QString();
        const qsizetype begin = meta + 5;
        const qsizetype close = lower.indexOf(u'>', begin);
        if (close < 0) return QString();
        const QString s = page.mid(begin, close - begin);
        const QString sl = lower.mid(begin, close - begin);
        p = close + 1;
        QString name = BetweenMarkers(s, sl, u"charset=\"", u"\"");
        if (name.isEmpty()) name = BetweenMarkers(s, sl, u"charset='", u"'");
        if (name.isEmpty()) name = BetweenMarkers(s, sl, u"charset=", u"\"");
        if (!name.isEmpty()) return name;
    }
}

QString DetectEncoding(const QByteArray& bytes, bool scanMeta, int32_t& bomLength,
                       const QString& defaultName) {
    const qsizetype n = bytes.size();
    const char* b = bytes.constData();
    if (n >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0) {
        bomLength = 3;
        return QStringLiteral("UTF-8");
    }
    if (n >= 2 && std::memcmp(b, "\xFF\xFE", 2) == 0) {
        bomLength = 2;
        return QStringLiteral("UTF-16");
    }
    if (n >= 2 && std::memcmp(b, "\xFE\xFF", 2) == 0) {
        bomLength = 2;
        return QStringLiteral("UTF-16BE");
    }
    if (n > 1) {
        if (b[1] == 0) return QStringLiteral("UTF-16");
        if (b[0] == 0) return QStringLiteral("UTF-16BE");
    }
    if (scanMeta) {
        QByteArray asText = bytes;
        AnsiToUtf16Bytes(asText);
        const QString name = ReadMetaCharset(Utf16BytesToText(asText));
        const QString upper = AsciiUpper(name);
        if ((upper == u"GBK" || upper == u"GB2312") && LooksLikeUtf8(bytes))
            return QStringLiteral("UTF-8");
        if (!name.isEmpty()) return name;
    }
    if (LooksLikeUtf8(bytes)) return QStringLiteral("UTF-8");
    if (!defaultName.isEmpty()) return defaultName;
    const QString ansi = CodePageToCharset(SystemAnsiCodePage());
    return ansi.isEmpty() ? QStringLiteral("GBK") : ansi;
}

int32_t IsOneOfAlternatives(const QString& text, const QString& list, const QString& separator) {
    const QStringList parts = SplitTextAtAnyChar(list, separator, true, true);
    for (const QString& part : parts)
        if (part == text) return 1;
    return 0;
}

void ConvertEncoding(QByteArray& bytes, QString& from, QString& to, int32_t bomLength,
                     const QString& ansiName) {
    const QString& F = AnsiName();
    auto resolve = [&](QString& name) {
        const QString u = AsciiUpper(name);
        if (u == u"ANSI")
            name = ansiName.isEmpty() ? F : ansiName;
        else if (u == u"UTF8")
            name = QStringLiteral("UTF-8");
    };
    resolve(from);
    resolve(to);
    const QString uf = AsciiUpper(from), ut = AsciiUpper(to);
    if (uf == ut) {
        DropFront(bytes, bomLength);
        return;
    }
    auto builtIn = [&](const QString& u) {
        return u == F || u == u"UTF-8" || u == u"UTF-16" || u == u"UTF-16LE" || u == u"UTF-16BE";
    };
    if (!(builtIn(uf) && builtIn(ut))) {
        ConvertThroughIconv(bytes, from, to, bomLength);
        return;
    }
    DropFront(bytes, bomLength);
    if (uf == F) {
        AnsiToUtf16Bytes(bytes);
        if (ut == u"UTF-8")
            Utf16BytesToUtf8(bytes);
        else if (ut == u"UTF-16BE")
            SwapUtf16Bytes(bytes);
    } else if (uf == u"UTF-8") {
        Utf8BytesToUtf16(bytes);
        if (ut == F)
            Utf16BytesToAnsi(bytes);
        else if (ut == u"UTF-16BE")
            SwapUtf16Bytes(bytes);
    } else if (uf == u"UTF-16BE") {
        SwapUtf16Bytes(bytes);
        if (ut == u"UTF-8")
            Utf16BytesToUtf8(bytes);
        else if (ut == F)
            Utf16BytesToAnsi(bytes);
    } else { // "UTF-16" or "UTF-16LE"
        if (ut == u"UTF-8")
            Utf16BytesToUtf8(bytes);
        else if (ut == F)
            Utf16BytesToAnsi(bytes);
        else if (ut == u"UTF-16BE")
            SwapUtf16Bytes(bytes);
    }
}

void ConvertEncoding(QByteArray& bytes, const QString& from, const QString& to, int32_t bomLength,
                     const QString& ansiName) {
    QString f = from, t = to;
    ConvertEncoding(bytes, f, t, bomLength, ansiName);
}

QString ConvertToText(const QByteArray& bytes, const QString& from, int32_t bomLength) {
    const QString u = AsciiUpper(from);
    if ((u == u"UTF-8" || u == u"UTF8") && u != AnsiName()) {
        const qsizetype skip = qBound(qsizetype(0), qsizetype(bomLength), bytes.size());
        const char* data = bytes.constData() + skip;
        const void* zero = std::memchr(data, 0, size_t(bytes.size() - skip));
        const qsizetype end = zero ? static_cast<const char*>(zero) - data : bytes.size() - skip;
        return DecodeUtf8(data, end);
    }
    QByteArray b = bytes;
    ConvertEncoding(b, from, QStringLiteral("UTF-16"), bomLength);
    return TextFromUnits(b.constData(), b.size() / 2);
}

void SwapUtf16Bytes(QByteArray& bytes) {
    const qsizetype n = bytes.size();
    QByteArray out(n, '\0');
    const char* in = bytes.constData();
    char* o = out.data();
    for (qsizetype i = 0; i + 1 < n; i += 2) {
        o[i] = in[i + 1];
        o[i + 1] = in[i];
    }
    bytes = out; // an odd last byte has no partner and stays 0
}

void AnsiToUtf16Bytes(QByteArray& bytes) {
    const qsizetype end = ZeroByteEnd(bytes);
    QByteArray out;
    if (end > 0 && !IconvDecode(AnsiIconvName(), bytes.constData(), size_t(end), out)) out.clear();
    bytes = out;
}

void Utf16BytesToAnsi(QByteArray& bytes) {
    const qsizetype units = ZeroUnitEnd(bytes);
    QByteArray out;
    if (units > 0 && !IconvEncode(AnsiIconvName(), bytes.constData(), size_t(units), out))
        out.clear();
    bytes = out;
}

void AppendUtf8(QByteArray& out, uint32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

void Utf16BytesToUtf8(QByteArray& bytes) {
    const qsizetype units = ZeroUnitEnd(bytes);
    const char* b = bytes.constData();
    QByteArray out;
    out.reserve(units * 3);
    for (qsizetype i = 0; i < units; ++i) {
        uint32_t c = UnitAt(b, i);
        const uint32_t next = i + 1 < units ? UnitAt(b, i + 1) : 0;
        if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacementChar; // a lone surrogate
        }
        AppendUtf8(out, c);
    }
    bytes = out;
}

void Utf8BytesToUtf16(QByteArray& bytes) {
    const qsizetype end = ZeroByteEnd(bytes);
    const QString text = DecodeUtf8(bytes.constData(), end);
    bytes = TextToUtf16Bytes(text);
}

QByteArray TextToUtf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QString Utf16BytesToText(const QByteArray& bytes) {
    return TextFromUnits(bytes.constData(), ZeroUnitEnd(bytes));
}

qsizetype AnsiByteCount(QStringView text) {
    bool allAscii = true;
    for (QChar c : text)
        allAscii = allAscii && c.unicode() < 0x80;
    if (allAscii) return text.size();
    QByteArray out;
    if (!IconvEncode(AnsiIconvName(), reinterpret_cast<const char*>(text.utf16()),
                     size_t(text.size()), out))
        return text.size();
    return out.size();
}
