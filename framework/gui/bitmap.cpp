/*
 * Keeps a BMP file image in one heap block and derives everything from it. Create and the Load
 * methods fill the block; the FileHeader, InfoHeader and Pixels pointers point into it, and Width,
 * Height and BitCount read its header fields. PixelAddress maps top-origin coordinates onto
 * bottom-up or top-down rows, and the transforms address pixels through it. Rotate,
 * AdjustBrightness and the two filters build into a scratch picture through Produce and then move
 * it into the destination, so a failure leaves the destination untouched. The enhanced bitmap
 * copies its picture by reloading the other's file image.
 */
#include "framework/gui/bitmap.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The 14-byte file header plus the 40-byte information header; this is also the pixel offset
// Create writes.
constexpr int kHeaderBytes = 54;
constexpr int64_t kRotateSlackPixels = 4096;

// Little-endian header field readers and writers. Get32 yields a signed value, so a top-down
// height reads negative.
int32_t Get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}
int Get16(const uint8_t* p) {
    return int(p[0]) | int(p[1]) << 8;
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Rows are padded to a multiple of 4 bytes. Example: 24 bits at width 5 gives (120 + 31) / 32 * 4
// = 16 bytes, 15 of them pixels and 1 padding.
int64_t StrideOf(int64_t bits, int64_t width) {
    return (bits * width + 31) / 32 * 4;
}

uint8_t ClampByte(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

// Runs `make` into a scratch image and moves it into the destination, so source and
// destination may be one object.
template <class Make> bool Produce(const CFBitMap& source, CFBitMap& destination, Make make) {
    // A source without a picture fails before make runs, leaving the destination as it was.
    if (source.IsEmpty()) return false;
    CFBitMap result;
    if (!make(result)) return false;
    destination = std::move(result);
    return true;
}

} // namespace

CFBitMap& CFBitMap::operator=(CFBitMap&& other) noexcept {
    // A self-move does nothing. Otherwise this block is freed and the other's fields are taken,
    // which leaves the other empty.
    if (this != &other) {
        Free();
        Swap(other);
    }
    return *this;
}

void CFBitMap::Swap(CFBitMap& o) noexcept {
    std::swap(FileImage, o.FileImage);
    std::swap(FileSize, o.FileSize);
    std::swap(Pixels, o.Pixels);
    std::swap(FileHeader, o.FileHeader);
    std::swap(InfoHeader, o.InfoHeader);
    std::swap(Stride, o.Stride);
}

int32_t CFBitMap::Width() const {
    // Offsets 4, 8 and 14 within the information header hold the width, height and bit count (file
    // offsets 18, 22 and 28).
    return InfoHeader ? Get32(InfoHeader + 4) : 0;
}
int32_t CFBitMap::Height() const {
    return InfoHeader ? Get32(InfoHeader + 8) : 0;
}
int CFBitMap::BitCount() const {
    return InfoHeader ? Get16(InfoHeader + 14) : 0;
}

void CFBitMap::Free() {
    std::free(FileImage);
    FileImage = Pixels = FileHeader = InfoHeader = nullptr;
    FileSize = Stride = 0;
}

bool CFBitMap::Create(int width, int height, int bits) {
    Free();
    // Any bits value other than 24 becomes 32, and negative sizes become 0. A 0 by 0 picture still
    // gets a header block, so it is not IsEmpty.
    bits = bits == 24 ? 24 : 32;
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int64_t stride = StrideOf(bits, width);
    const int64_t total = kHeaderBytes + stride * height;
    // FileSize and Stride are 32-bit fields, so a larger block is refused. calloc leaves every
    // pixel byte zero.
    if (total > std::numeric_limits<int32_t>::max()) return false;
    auto* block = static_cast<uint8_t*>(std::calloc(size_t(total), 1));
    if (!block) return false;
    // File header: signature, total size and pixel offset. Information header: its size 40, width,
    // height (positive, so rows are bottom-up), one plane, bit count, pixel byte count and the two
    // resolution fields.
    block[0] = 'B';
    block[1] = 'M';
    Put32(block + 2, uint32_t(total));
    Put32(block + 10, kHeaderBytes);
    Put32(block + 14, 40);
    Put32(block + 18, uint32_t(width));
    Put32(block + 22, uint32_t(height));
    Put16(block + 26, 1);
    Put16(block + 28, uint32_t(bits));
    Put32(block + 34, uint32_t(stride * height));
    Put32(block + 38, 2834);
    Put32(block + 42, 2834);
    FileImage = FileHeader = block;
    InfoHeader = block + 14;
    Pixels = block + kHeaderBytes;
    FileSize = int32_t(total);
    Stride = int32_t(stride);
    return true;
}

qsizetype CFBitMap::PixelAddress(int x, int y) const {
    const int bytes = BitCount() == 24 ? 3 : 4;
    const int32_t h = Height();
    // A positive height stores rows bottom-up: with height 10, y 0 is stored row 9. A negative
    // height stores them top-down.
    const qsizetype row = h < 0 ? y : qsizetype(h) - y - 1;
    return row * Stride + qsizetype(bytes) * x;
}

int CFBitMap::LoadFromBmpData(const void* data, qsizetype size) {
    // The size must fit FileSize, and the data must hold both headers.
    if (!data || size < kHeaderBytes || size > std::numeric_limits<int32_t>::max()) return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    if (p[0] != 'B' || p[1] != 'M') return 0;
    // The header's size field must equal the data size exactly, and only the 40-byte information
    // header is accepted.
    if (Get32(p + 2) != size || Get32(p + 14) != 40) return 0;
    const int bits = Get16(p + 28);
    if (bits != 24 && bits != 32) return 0;
    // The pixel rows must lie within the data.
    const int64_t width = Get32(p + 18);
    const int64_t height = Get32(p + 22);
    // Read as unsigned, so a large offset stays positive and fails the bounds test below.
    const int64_t offset = uint32_t(Get32(p + 10));
    // An empty picture is refused: nothing can be drawn from it, and its width alone (up to
    // 2^31 without a single pixel byte) would size what is derived from it.
    if (width <= 0 || height == 0 || offset < kHeaderBytes) return 0;
    const int64_t stride = StrideOf(bits, width);
    // A top-down picture has a negative height; its row count is the magnitude.
    const int64_t rows = height < 0 ? -height : height;
    // Example: width 3 at 24 bits gives stride 12. With 2 rows and offset 54, the size must be at
    // least 78.
    if (offset > size || stride * rows > size - offset) return 0;

    auto* block = static_cast<uint8_t*>(std::malloc(size_t(size)));
    Free();
    if (!block) return 0;
    std::memcpy(block, p, size_t(size));
    FileImage = FileHeader = block;
    InfoHeader = block + 14;
    Pixels = block + offset;
    FileSize = int32_t(size);
    Stride = int32_t(stride);
    // A zero image-size field is filled in, so the header carries the pixel byte count.
    if (Get32(block + 34) == 0) Put32(block + 34, uint32_t(rows * stride));
    return 1;
}

int CFBitMap::LoadFromImageData(const void* data, qsizetype size) {
    // The BMP layout is tried first, without decoding; any other bytes go to Qt's readers.
    if (LoadFromBmpData(data, size)) return 1;
    if (!data || size <= 0) return 0;
    const QImage decoded = QImage::fromData(QByteArrayView(static_cast<const char*>(data), size));
    return LoadFromImage(decoded) ? 1 : 0;
}

bool CFBitMap::LoadFromImage(const QImage& image) {
    if (image.isNull()) return false;
    // ARGB32 gives one QRgb per pixel with straight alpha, whatever the source format.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    CFBitMap made;
    // The picture is built locally and moved in at the end, so a failed Create leaves this picture
    // unchanged.
    if (!made.Create(argb.width(), argb.height(), 32)) return false;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Bytes go in blue, green, red, alpha order, as BMP stores them. PixelAddress puts
            // image row 0 in the last stored row.
            uint8_t* px = made.Pixels + made.PixelAddress(x, y);
            px[0] = uint8_t(qBlue(line[x]));
            px[1] = uint8_t(qGreen(line[x]));
            px[2] = uint8_t(qRed(line[x]));
            px[3] = uint8_t(qAlpha(line[x]));
        }
    }
    *this = std::move(made);
    return true;
}

void CFBitMap::SaveToBuffer(QByteArray& buffer) const {
    buffer =
        IsEmpty() ? QByteArray() : QByteArray(reinterpret_cast<const char*>(FileImage), FileSize);
}

QImage CFBitMap::ToImage() const {
    if (IsEmpty()) return {};
    // The sign of Height only sets the row order, which PixelAddress handles.
    const int w = Width(), h = std::abs(Height());
    const bool alpha = BitCount() == 32;
    bool anyAlpha = false;
    // The scan stops at the first nonzero alpha byte. 24-bit pictures are not scanned and draw
    // opaque.
    if (alpha)
        for (int y = 0; y < h && !anyAlpha; ++y)
            for (int x = 0; x < w && !anyAlpha; ++x)
                anyAlpha = Pixels[PixelAddress(x, y) + 3] != 0;
    // A 32-bit image whose fourth bytes are all 0 carries no alpha: draw it opaque.
    QImage image(w, h, anyAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = Pixels + PixelAddress(x, y);
            line[x] = qRgba(px[2], px[1], px[0], anyAlpha ? px[3] : 255);
        }
    }
    return image;
}

QImage CFBitMap::ToGdiBitmap(const QByteArray& bytes) {
    CFBitMap bmp;
    // Our BMP loader is tried first, then Qt's. Undecodable bytes give a null image.
    if (bmp.LoadFromBmpData(bytes)) return bmp.ToImage();
    return QImage::fromData(bytes);
}

bool CFBitMap::Rotate(const CFBitMap& source, int degrees, CFBitMap& destination) {
    // Rotates about the centre by inverse mapping. Each destination pixel, taken relative to the
    // destination centre, is turned back into source coordinates and sampled bilinearly from four
    // neighbours. Points outside the source become zero bytes.
    return Produce(source, destination, [&](CFBitMap& out) {
        const int W = source.Width(), H = std::abs(source.Height());
        const int bits = source.BitCount();
        const int bpp = bits / 8;
        if (degrees % 360 == 270) ++degrees;
        const float radians = float(degrees) * 3.1415927f / 180.0f;
        const double s = std::sin(double(radians)), c = std::cos(double(radians));
        // The destination size comes from the rotated extents. Example: 0 degrees gives c 1 and s
        // 0, so W2 = W and H2 = H, and x comes back as j, an identity copy.
        const int W2 = int(std::abs(std::trunc(W * c + H * s)));
        const int H2 = int(std::abs(std::trunc(H * c + W * s)));
        // A turn of a square picture needs at most twice its pixels; more than four times
        // (beyond the room of a small icon) only comes from a degenerate source.
        if (int64_t(W2) * H2 > 4 * int64_t(W) * H + kRotateSlackPixels) return false;
        if (!out.Create(W2, H2, bits)) return false;
        for (int i = 0; i < H2; ++i) {
            const int K = i - H2 / 2;
            for (int j = 0; j < W2; ++j) {
                const int M = j - W2 / 2;
                const double x = M * c - K * s + W / 2;
                const double y = M * s + K * c + H / 2;
                uint8_t* dst = out.Pixels + out.PixelAddress(j, i);
                // Zero bytes make a black pixel, which is transparent at 32 bits.
                if (x < 0 || x > W || y < 0 || y > H || W == 0 || H == 0) {
                    std::memset(dst, 0, size_t(bpp));
                    continue;
                }
                // Positions on the right or bottom edge sample the last column or row.
                const int x0 = std::min(int(x), W - 1), y0 = std::min(int(y), H - 1);
                // fx and fy are the fractional parts, and the four weights below sum to 1.
                // Example: x 2.25 gives x0 2, x1 3 and fx 0.25.
                const double fx = x - std::trunc(x), fy = y - std::trunc(y);
                const int x1 = std::min(x0 + 1, W - 1), y1 = std::min(y0 + 1, H - 1);
                const uint8_t* p00 = source.Pixels + source.PixelAddress(x0, y0);
                const uint8_t* p10 = source.Pixels + source.PixelAddress(x1, y0);
                const uint8_t* p01 = source.Pixels + source.PixelAddress(x0, y1);
                const uint8_t* p11 = source.Pixels + source.PixelAddress(x1, y1);
                const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy,
                             w11 = fx * fy;
                for (int k = 0; k < bpp; ++k)
                    dst[k] =
                        uint8_t(int(p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11));
            }
        }
        return true;
    });
}

bool CFBitMap::AdjustBrightness(const CFBitMap& source, int offset, CFBitMap& destination) {
    return Produce(source, destination, [&](CFBitMap& out) {
        // The output starts as a copy of the source, so the header and alpha carry over.
        if (!out.LoadFromBmpData(source.FileImage, source.FileSize)) return false;
        // Only the three colour bytes change, and each sum is clamped to 0..255. Example: 250 plus
        // 10 gives 255, and 5 minus 10 gives 0.
        offset = std::clamp(offset, -255, 255);
        const int W = out.Width(), H = std::abs(out.Height());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint8_t* px = out.Pixels + out.PixelAddress(x, y);
                for (int k = 0; k < 3; ++k)
                    px[k] = ClampByte(px[k] + offset);
            }
        return true;
    });
}

namespace {
// Both filters: border pixels keep the source's values; `pick` fills one inner pixel from
// the nine window pixels.
template <class Pick> bool Filter3x3(const CFBitMap& source, CFBitMap& destination, Pick pick) {
    return Produce(source, destination, [&](CFBitMap& out) {
        // Copying the whole source first keeps the one-pixel border. Windows read the source, not
        // the output, so filtered pixels never feed their neighbours.
        if (!out.LoadFromBmpData(source.FileImage, source.FileSize)) return false;
        const int W = source.Width(), H = std::abs(source.Height());
        const int bpp = source.BitCount() / 8;
        const uint8_t* window[9];
        // Pictures narrower or shorter than 3 pixels have no inner pixels and come out as plain
        // copies.
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x) {
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        window[n++] = source.Pixels + source.PixelAddress(x + dx, y + dy);
                pick(window, bpp, out.Pixels + out.PixelAddress(x, y));
            }
        return true;
    });
}
} // namespace

bool CFBitMap::MedianFilter3x3(const CFBitMap& source, CFBitMap& destination) {
    return Filter3x3(source, destination, [](const uint8_t* const* w, int bpp, uint8_t* dst) {
        // Whole pixels ordered by blue, then green, then red; the median pixel keeps its
        // own alpha.
        uint32_t packed[9];
        // Blue goes in the top byte, then green, then red, with alpha (0 at 24 bits) in the low
        // byte. Comparing the packed values therefore orders by blue first.
        for (int i = 0; i < 9; ++i)
            packed[i] = (uint32_t(w[i][0]) << 16 | uint32_t(w[i][1]) << 8 | w[i][2]) << 8 |
                        (bpp == 4 ? w[i][3] : 0);
        // nth_element puts the fifth smallest of the nine, the median, at index 4 and leaves the
        // other slots in no set order.
        std::nth_element(packed, packed + 4, packed + 9);
        const uint32_t m = packed[4];
        dst[0] = uint8_t(m >> 24);
        dst[1] = uint8_t(m >> 16);
        dst[2] = uint8_t(m >> 8);
        if (bpp == 4) dst[3] = uint8_t(m);
    });
}

bool CFBitMap::MeanFilter3x3(const CFBitMap& source, CFBitMap& destination) {
    return Filter3x3(source, destination, [](const uint8_t* const* w, int bpp, uint8_t* dst) {
        for (int k = 0; k < bpp; ++k) {
            int sum = 0;
            for (int i = 0; i < 9; ++i)
                sum += w[i][k];
            // Integer division truncates: a channel summing to 17 gives 1.
            dst[k] = uint8_t(sum / 9);
        }
    });
}

QString ByteToDecimalText(int n) {
    // Example: -1 gives "255", and 256 gives "0".
    return QString::number(n & 0xFF);
}

QByteArray ImagePngBytes(const QImage& image) {
    QByteArray bytes;
    if (image.isNull()) return bytes;
    // The buffer writes straight into bytes; the PNG encoding happens in save.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void rg_ZengJiangWeiTuLei::CopyFrom(const rg_ZengJiangWeiTuLei& other) {
    // Copying goes through LoadFromBmpData, so the copy owns its own block.
    if (other.Picture.IsEmpty())
        Picture.Free();
    else
        Picture.LoadFromBmpData(other.Picture.FileImage, other.Picture.FileSize);
}
