/*
 * Keeps the icon list as three parallel lists (image, draw mode, SVG source) that grow together.
 * SetImage renders an index's source into a premultiplied ARGB image, or only stores the source.
 * RenderAll re-renders every index at a new size, and UpdateMaxSize derives the column size from
 * the images or the fixed sizes. The stream methods write and read the same field order.
 */
#include "widgets/picture_group.h"

#include "framework/gui/bitmap.h"
#include "widgets/svg_icons.h"

int rg_VelmarTuPianZu::SetImage(int index, int resourceId, QByteArray& svgBytes, int width,
                                int height, bool noDpiScale, bool keepMaxSize) {
    // A single zero copies the other side: width 0 with height 24 renders 24 x 24.
    if (width == 0 && height == 0) return -1;
    if (index < 0) return -1;
    if (width == 0) width = height;
    if (height == 0) height = width;
    // Pads all three lists together, so index 5 on an empty group adds six entries.
    while (Images.size() <= index) {
        Images.append(QImage());
        DrawModes.append(0);
        Sources.append(QByteArray());
    }
    if (width == -1 || height == -1) {
        // svgBytes is in-out: an empty one is filled from the resource and handed back to the
        // caller.
        if (svgBytes.isEmpty()) svgBytes = LoadSvgResource(resourceId);
        Sources[index] = svgBytes;
        return index;
    }
    // With no id and no bytes, the stored source is reused; this is RenderAll's path. With nothing
    // stored, the index is left unchanged.
    if (resourceId == 0 && svgBytes.isEmpty()) {
        svgBytes = Sources[index];
        if (svgBytes.isEmpty()) return index;
    }
    const QByteArray bytes = RenderSvgCached(resourceId, svgBytes, width, height, 0, noDpiScale, 0);
    const QImage image = CFBitMap::ToGdiBitmap(bytes);
    Images[index] =
        image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    DrawModes[index] = 0;
    Sources[index] = svgBytes;
    // RenderAll passes keepMaxSize and recomputes only once, after the last index.
    if (!keepMaxSize) UpdateMaxSize();
    return index;
}

void rg_VelmarTuPianZu::RenderAll(int width, int height, bool noDpiScale) {
    for (int i = 0; i < Sources.size(); ++i) {
        // A fresh array on each pass, because SetImage writes the reused source into it.
        QByteArray none;
        SetImage(i, 0, none, width, height, noDpiScale, true);
    }
    UpdateMaxSize();
}

void rg_VelmarTuPianZu::UpdateMaxSize() {
    MaxWidth = 0;
    MaxHeight = 0;
    for (const QImage& image : Images) {
        // A non-zero fixed size overrides every image: FixedWidth 16 with images 24 and 32 wide
        // gives MaxWidth 16. With no images both stay 0.
        MaxWidth = std::max(MaxWidth, FixedWidth != 0 ? FixedWidth : int32_t(image.width()));
        MaxHeight = std::max(MaxHeight, FixedHeight != 0 ? FixedHeight : int32_t(image.height()));
    }
}

int rg_VelmarTuPianZu::GetImageWidth(int index) const {
    // The fixed width is returned even for an index outside the list.
    if (FixedWidth != 0) return FixedWidth;
    return index >= 0 && index < Images.size() ? Images[index].width() : 0;
}

int rg_VelmarTuPianZu::GetImageHeight(int index) const {
    if (FixedHeight != 0) return FixedHeight;
    return index >= 0 && index < Images.size() ? Images[index].height() : 0;
}

void rg_VelmarTuPianZu::SaveToStream(CObjectStream& s) const {
    s.WriteAll(MaxWidth, MaxHeight);
    s.Write(int32_t(Images.size()));
    for (const QImage& image : Images)
        s.Write(ImagePngBytes(image));
    s.Write(int32_t(DrawModes.size()));
    for (int mode : DrawModes)
        s.Write(int32_t(mode));
    s.WriteAll(FixedWidth, FixedHeight);
    s.Write(int32_t(Sources.size()));
    for (const QByteArray& source : Sources)
        s.Write(source);
}

void rg_VelmarTuPianZu::LoadFromStream(CObjectStream& s) {
    // Clears first so that nothing from the previous content survives a short read.
    Reset();
    s.ReadAll(MaxWidth, MaxHeight);
    // Counts come from outside: read element by element and stop at the first short read.
    int32_t n = 0;
    s.Read(n);
    for (int32_t i = 0; i < n && s.Status() == 0; ++i) {
        QByteArray bytes;
        s.Read(bytes);
        QImage image;
        // Empty bytes become a null image, as for an index never rendered.
        if (!bytes.isEmpty()) image.loadFromData(bytes, "PNG");
        Images.append(image);
    }
    s.Read(n);
    for (int32_t i = 0; i < n && s.Status() == 0; ++i) {
        int32_t mode = 0;
        s.Read(mode);
        DrawModes.append(mode);
    }
    s.ReadAll(FixedWidth, FixedHeight);
    s.Read(n);
    for (int32_t i = 0; i < n && s.Status() == 0; ++i) {
        QByteArray source;
        s.Read(source);
        Sources.append(source);
    }
}
