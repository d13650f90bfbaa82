#pragma once
// SVG icons drawn as PNG or BMP file bytes, cached per source, size, format and colour in
// one process-wide buffer that mirrors "velmar.svgs" in the program's folder, so every
// icon is drawn once per size and kept across runs. UI thread only.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// rg_SVGHuiZhiLei: the SVG drawing kit (QtSvg underneath).
class rg_SVGHuiZhiLei {
public:
    // Draws the SVG source at width x height over the background colour (a COLORREF; 0
    // leaves the background transparent) and returns PNG (format 0) or BMP (format
    // non-zero) file bytes; no bytes when the source is not a drawable SVG.
    static QByteArray RenderToBytes(const QByteArray& source, int width, int height,
                                    uint32_t colour, int format);
};

// The one entry: width and height in 96-dpi units (scaled by the DPI factor and truncated)
// unless noScale is set. An empty source is first filled, in the caller's buffer, from the
// program's SVG resource of that id. Returns the image bytes, empty when nothing could be
// drawn.
QByteArray RenderSvgCached(int resourceId, QByteArray& source, int width, int height, int format,
                           bool noScale, uint32_t colour);
// A program resource as PNG without a colour, DPI-scaled.
QByteArray RenderSvgIcon(int resourceId, int width, int height);

// Writes the buffer to "velmar.svgs" when it changed since it was read or last written and
// is not empty (the main window calls this when it closes). False when a write failed.
bool SaveSvgIconCache();
// The cache file's path in the program's folder.
QString SvgIconCacheFile();

// The program's SVG resources by id: ":/rcdata/<id>.svg" unless a loader is set (tests).
void SetSvgResourceLoader(std::function<QByteArray(int)> loader);
QByteArray LoadSvgResource(int resourceId);
// The file ":/rcdata/<id>.svg" itself, from whichever library compiled it in (no loader);
// empty when there is none.
QByteArray SvgResourceFile(int resourceId);

// Test seams: the buffer as it stands, and forgetting it so the next render reads the
// file again as a new run would.
const QByteArray& SvgCacheBufferForTesting();
void ResetSvgIconCacheForTesting();
