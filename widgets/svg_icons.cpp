#include "widgets/svg_icons.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstring>
#include <vector>

#include "core/text_files.h"
#include "framework/base/hash.h"
#include "framework/base/program_folder.h"
#include "framework/gui/colour.h"
#include "widgets/window_geometry.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Larger requests than this are refused rather than allocated (a corrupt size would
// otherwise ask for gigabytes).
constexpr int64_t kMaxRenderPixels = 4096 * 4096;
// Far above what the program's icons at any size add up to.
constexpr qint64 kMaxCacheFileBytes = qint64(256) << 20;

void AppendBytes(void* context, void* data, int size) {
    static_cast<QByteArray*>(context)->append(static_cast<const char*>(data), size);
}

uint32_t ReadU32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void AppendU32(QByteArray& b, uint32_t v) {
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char((v >> 24) & 0xFF)};
    b.append(bytes, 4);
}

// One record: [length N][hash, width, height, format, (colour when non-zero)][N bytes].
struct Record {
    qsizetype start = 0; // offset of the length field
    int keyLength = 16;  // 16, or 20 with a colour
};

struct SvgCache {
    QByteArray buffer;
    bool loaded = false;
    uint32_t hash = 0;
    std::vector<Record> records;
    std::function<QByteArray(int)> resourceLoader;
};

SvgCache& Cache() {
    static SvgCache cache;
    return cache;
}

bool LooksLikeImage(const QByteArray& b, qsizetype at) {
    return b.size() - at >= 4 && (std::memcmp(b.constData() + at, "\x89PNG", 4) == 0 ||
                                  std::memcmp(b.constData() + at, "BM", 2) == 0);
}

// Whether a record could start at `at` (or the buffer ends there).
bool PlausibleStart(const QByteArray& b, qsizetype at) {
    if (at == b.size()) return true;
    return b.size() - at >= 20 && qsizetype(ReadU32(b, at)) <= b.size() - at - 20;
}

// Walks the records of a loaded file. The colour field is present only when non-zero, so
// a record's key length is told from where its image begins (PNG and BMP signatures) and
// from where the next record would start. Returns where the readable records end; a
// tail that is cut short or unreadable is dropped, and its icons are drawn again.
qsizetype IndexRecords(const QByteArray& b, std::vector<Record>& out) {
    qsizetype at = 0;
    while (at < b.size()) {
        if (b.size() - at < 20) break;
        const qsizetype n = ReadU32(b, at);
        const qsizetype left = b.size() - at;
        const bool plainFits = n <= left - 20;
        const bool colourFits = left >= 24 && n <= left - 24 && ReadU32(b, at + 20) != 0;
        struct Option {
            bool fits;
            int key;
        };
        const Option options[2] = {{plainFits, 16}, {colourFits, 20}};
        int chosen = 0;
        for (int pass = 0; pass < 2 && !chosen; ++pass) {
            for (const Option& o : options) {
                if (!o.fits) continue;
                const qsizetype image = at + 4 + o.key;
                if (pass == 0 && !(n > 0 && LooksLikeImage(b, image))) continue;
                if (!PlausibleStart(b, image + n)) continue;
                chosen = o.key;
                break;
            }
        }
        if (!chosen) break;
        out.push_back({at, chosen});
        at += 4 + chosen + n;
    }
    return at;
}

void EnsureLoaded() {
    SvgCache& c = Cache();
    if (c.loaded) return;
    c.loaded = true;
    // Only a regular file of a size the cache can reach is read: a pipe there must not hold
    // the start, a device must not fill the memory. Anything else starts an empty cache.
    ReadRegularFile(SvgIconCacheFile(), kMaxCacheFileBytes, c.buffer);
    c.hash = ByteBufferHash(c.buffer);
    c.records.clear();
    c.buffer.truncate(IndexRecords(c.buffer, c.records));
}

} // namespace

QByteArray rg_SVGHuiZhiLei::RenderToBytes(const QByteArray& source, int width, int height,
                                          uint32_t colour, int format) {
    if (source.isEmpty() || width <= 0 || height <= 0 || int64_t(width) * height > kMaxRenderPixels)
        return {};
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (colour != 0)
        image.fill(ColorFromColorRef(colour));
    else
        image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    QByteArray out;
    // An opaque background gives a plain 24-bit BMP; otherwise the alpha channel is kept.
    const bool opaque = colour != 0;
    if (format != 0 && opaque) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        QByteArray packed;
        packed.reserve(qsizetype(width) * height * 3);
        for (int y = 0; y < height; ++y)
            packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), width * 3);
        if (!stbi_write_bmp_to_func(AppendBytes, &out, width, height, 3, packed.constData()))
            return {};
        return out;
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int ok =
        format != 0 ? stbi_write_bmp_to_func(AppendBytes, &out, width, height, 4, rgba.constBits())
                    : stbi_write_png_to_func(AppendBytes, &out, width, height, 4, rgba.constBits(),
                                             int(rgba.bytesPerLine()));
    return ok ? out : QByteArray();
}

QString SvgIconCacheFile() {
    return ProgramFolder() + QStringLiteral("velmar.svgs");
}

void SetSvgResourceLoader(std::function<QByteArray(int)> loader) {
    Cache().resourceLoader = std::move(loader);
}

// The icons of this library's own forms are compiled into it; its resource initialiser
// runs only when called.
static void InitWidgetResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(widgets);
        return true;
    }();
    (void)done;
}

QByteArray LoadSvgResource(int resourceId) {
    if (Cache().resourceLoader) return Cache().resourceLoader(resourceId);
    if (resourceId == 0) return {};
    InitWidgetResources();
    return SvgResourceFile(resourceId);
}

QByteArray SvgResourceFile(int resourceId) {
    QFile f(QStringLiteral(":/rcdata/%1.svg").arg(resourceId));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray RenderSvgCached(int resourceId, QByteArray& source, int width, int height, int format,
                           bool noScale, uint32_t colour) {
    EnsureLoaded();
    SvgCache& c = Cache();
    if (source.isEmpty()) source = LoadSvgResource(resourceId);
    if (!noScale) {
        width = ScaleByDpi(width);
        height = ScaleByDpi(height);
    }
    QByteArray key;
    AppendU32(key, ByteBufferHash(source));
    AppendU32(key, uint32_t(width));
    AppendU32(key, uint32_t(height));
    AppendU32(key, uint32_t(format));
    if (colour != 0) AppendU32(key, colour);

    // Whole keys, record by record: a key without a colour never matches the front of a
    // coloured one.
    for (const Record& r : c.records) {
        if (r.keyLength != key.size() ||
            std::memcmp(c.buffer.constData() + r.start + 4, key.constData(), size_t(key.size())))
            continue;
        return c.buffer.mid(r.start + 4 + r.keyLength, ReadU32(c.buffer, r.start));
    }

    const QByteArray image = rg_SVGHuiZhiLei::RenderToBytes(source, width, height, colour, format);
    c.records.push_back({c.buffer.size(), int(key.size())});
    AppendU32(c.buffer, uint32_t(image.size()));
    c.buffer.append(key);
    c.buffer.append(image);
    return image;
}

QByteArray RenderSvgIcon(int resourceId, int width, int height) {
    QByteArray source;
    return RenderSvgCached(resourceId, source, width, height, 0, false, 0);
}

bool SaveSvgIconCache() {
    SvgCache& c = Cache();
    const uint32_t hash = ByteBufferHash(c.buffer);
    if (hash == c.hash) return true;
    if (c.buffer.isEmpty()) {
        c.hash = hash;
        return true;
    }
    // Remembered only once written, so a failed write is tried again at the next save.
    if (!WriteBytesToFile(SvgIconCacheFile(), c.buffer)) return false;
    c.hash = hash;
    return true;
}

const QByteArray& SvgCacheBufferForTesting() {
    EnsureLoaded();
    return Cache().buffer;
}

void ResetSvgIconCacheForTesting() {
    SvgCache& c = Cache();
    c.buffer.clear();
    c.records.clear();
    c.loaded = false;
    c.hash = 0;
}
