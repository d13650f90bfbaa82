/*
 * Exercises the bitmap class end to end: creating in-memory BMP images and checking their header
 * fields and row layout, loading BMP and other encoded data while refusing malformed headers, and
 * the pixel operations rotate, brightness and 3x3 filters. The helpers read and write header
 * fields by byte offset in the file image and reach pixels through PixelAddress, so each check
 * sees what a saved file would hold. Bytes saved with SaveToBuffer compare whole images, for
 * example to prove that a failed load left its target untouched.
 */
#include <QBuffer>
#include <QImage>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>

#include "framework/gui/bitmap.h"

namespace {

// Reads a 32-bit header field at a byte offset; memcpy avoids an unaligned read.
int32_t Field32(const CFBitMap& b, int at) {
    int32_t v;
    std::memcpy(&v, b.FileImage + at, 4);
    return v;
}

uint8_t* Px(CFBitMap& b, int x, int y) {
    return b.Pixels + b.PixelAddress(x, y);
}

void Fill(CFBitMap& b, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
    // Bytes per pixel come from the bit count. The row loop uses the absolute height because a
    // top-down image stores a negative one, and the fourth byte is written only for 32-bit pixels.
    const int bpp = b.BitCount() / 8;
    for (int y = 0; y < std::abs(b.Height()); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            uint8_t* p = Px(b, x, y);
            p[0] = blue, p[1] = green, p[2] = red;
            if (bpp == 4) p[3] = alpha;
        }
}

QByteArray Bytes(const CFBitMap& b) {
    QByteArray out;
    b.SaveToBuffer(out);
    return out;
}

void Put32(QByteArray& b, int at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

} // namespace

TEST(Bitmap, CreateStridesAndSizes) {
    // Stride is the row length in bytes rounded up to four: 3 pixels of 24 bits give 9 bytes,
    // rounded to 12, and the file is 54 header bytes plus 12 x 2 = 78. A bit count of 7 is taken
    // as 32, so 4 pixels give 16 and 54 + 48 = 102.
    struct Case {
        int w, h, bits, stride, fileSize;
    } cases[] = {{3, 2, 24, 12, 78}, {5, 1, 32, 20, 74}, {1, 1, 24, 4, 58}, {4, 3, 7, 16, 102}};
    for (const Case& c : cases) {
        CFBitMap b;
        ASSERT_TRUE(b.Create(c.w, c.h, c.bits));
        EXPECT_EQ(b.Stride, c.stride);
        EXPECT_EQ(b.FileSize, c.fileSize);
        EXPECT_EQ(Field32(b, 2), c.fileSize);
        // Offset 10 holds the pixel offset, right after the 14 + 40 header bytes, and offset 34
        // holds the image size.
        EXPECT_EQ(Field32(b, 10), 54);
        EXPECT_EQ(Field32(b, 34), c.stride * c.h);
        EXPECT_EQ(Field32(b, 38), 2834);
        EXPECT_EQ(b.BitCount(), c.bits == 24 ? 24 : 32);
        EXPECT_EQ(b.Pixels, b.FileImage + 54);
        EXPECT_EQ(b.InfoHeader, b.FileImage + 14);
    }
    CFBitMap b;
    ASSERT_TRUE(b.Create(3, 2, 24));
    EXPECT_EQ(b.PixelAddress(0, 0), 12); // bottom-up: the top row is stored last
    // Pixel (2, 1) is in the bottom row, which is stored first: 2 x 3 bytes = 6.
    EXPECT_EQ(b.PixelAddress(2, 1), 6);
    b.Free();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.Pixels, nullptr);
}

TEST(Bitmap, LoadRefusesBadHeaders) {
    CFBitMap good;
    ASSERT_TRUE(good.Create(4, 4, 32));
    const QByteArray bytes = Bytes(good);
    struct Case {
        const char* what;
        QByteArray data;
    };
    std::vector<Case> cases;
    auto edited = [&](const char* what, auto edit) {
        QByteArray b = bytes;
        edit(b);
        cases.push_back({what, b});
    };
    // Each case edits one header field of a good 4 x 4 32-bit image: offset 28 is the bit count,
    // 14 the header size, 18 the width and 22 the height.
    edited("8-bit", [](QByteArray& b) { b[28] = 8; });
    edited("size field differs", [](QByteArray& b) { Put32(b, 2, 999); });
    edited("108-byte header", [](QByteArray& b) { Put32(b, 14, 108); });
    edited("124-byte header", [](QByteArray& b) { Put32(b, 14, 124); });
    edited("not BM", [](QByteArray& b) { b[0] = 'X'; });
    edited("pixel offset past the data", [](QByteArray& b) { Put32(b, 10, 0x7FFFFFF0); });
    // Height 5 needs 5 x 16 = 80 pixel bytes, but only 64 follow the header.
    edited("rows past the data", [](QByteArray& b) { Put32(b, 22, 5); });
    edited("top-down rows past the data", [](QByteArray& b) { Put32(b, 22, -1000000); });
    edited("huge width", [](QByteArray& b) { Put32(b, 18, 0x7FFFFFFF); });
    edited("negative width", [](QByteArray& b) { Put32(b, 18, -4); });
    edited("offset inside the headers", [](QByteArray& b) { Put32(b, 10, 10); });
    edited("cut short", [](QByteArray& b) { b.chop(1); });

    CFBitMap target;
    ASSERT_TRUE(target.Create(2, 2, 24));
    const QByteArray before = Bytes(target);
    // A refused load must leave the target byte for byte as it was.
    for (const Case& c : cases) {
        EXPECT_EQ(target.LoadFromBmpData(c.data), 0) << c.what;
        EXPECT_EQ(Bytes(target), before) << c.what;
    }
    EXPECT_EQ(target.LoadFromBmpData(nullptr, 10), 0);
    EXPECT_EQ(target.LoadFromBmpData(bytes.constData(), 0), 0);

    // A well-formed image loads; an image-size field of 0 is filled in; top-down works.
    QByteArray topDown = bytes;
    Put32(topDown, 22, -4);
    Put32(topDown, 34, 0);
    ASSERT_EQ(target.LoadFromBmpData(topDown), 1);
    // The zero image-size field comes back as 4 rows x 16 bytes = 64.
    EXPECT_EQ(Field32(target, 34), 64);
    // Top-down: row 0 is stored first, so x = 1 sits 4 bytes in.
    EXPECT_EQ(target.PixelAddress(1, 0), 4);
}

TEST(Bitmap, LoadFromImageDataDecodesOtherFormats) {
    QImage png(3, 2, QImage::Format_ARGB32);
    png.fill(qRgba(10, 20, 30, 128));
    QByteArray data;
    QBuffer buffer(&data);
    ASSERT_TRUE(png.save(&buffer, "PNG"));
    CFBitMap b;
    // PNG data is refused by the BMP loader and decoded only by LoadFromImageData.
    EXPECT_EQ(b.LoadFromBmpData(data), 0);
    ASSERT_EQ(b.LoadFromImageData(data), 1);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(std::abs(b.Height()), 2);
    const uint8_t* p = Px(b, 2, 1);
    // Pixels are stored blue, green, red, alpha, so qRgba(10, 20, 30) puts 30 first.
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(CFBitMap::ToGdiBitmap(Bytes(b)).pixel(0, 0), qRgba(10, 20, 30, 128));
    // A failed decode keeps the picture loaded before it.
    EXPECT_EQ(b.LoadFromImageData(QByteArray("garbage")), 0);
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_TRUE(CFBitMap::ToGdiBitmap(QByteArray("garbage")).isNull());

    // A 32-bit image whose fourth bytes are all 0 is drawn opaque.
    CFBitMap plain;
    ASSERT_TRUE(plain.Create(2, 2, 32));
    Fill(plain, 1, 2, 3, 0);
    EXPECT_EQ(CFBitMap::ToGdiBitmap(Bytes(plain)).pixel(1, 1), qRgb(3, 2, 1));
}

TEST(Bitmap, RotateSizes) {
    // Expected sizes as listed: 90 and 270 swap the sides and take one from each, 180 and 0 keep
    // them, and -90 only swaps them.
    struct Case {
        int w, h, degrees, w2, h2;
    } cases[] = {{40, 20, 90, 19, 39}, {40, 20, 180, 40, 20}, {40, 20, 270, 19, 39},
                 {17, 17, 90, 16, 16}, {40, 20, 0, 40, 20},   {40, 20, -90, 20, 40}};
    for (const Case& c : cases) {
        CFBitMap src, dst;
        ASSERT_TRUE(src.Create(c.w, c.h, 24));
        ASSERT_TRUE(CFBitMap::Rotate(src, c.degrees, dst));
        EXPECT_EQ(dst.Width(), c.w2) << c.degrees;
        EXPECT_EQ(dst.Height(), c.h2) << c.degrees;
    }
}

TEST(Bitmap, RotateTurnsThePictureAndKeepsAlpha) {
    CFBitMap src;
    ASSERT_TRUE(src.Create(40, 20, 32));
    Fill(src, 0, 0, 0, 255);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            Px(src, x, y)[2] = 255; // left half red
    CFBitMap turned;
    ASSERT_TRUE(CFBitMap::Rotate(src, 180, turned));
    EXPECT_LT(Px(turned, 10, 10)[2], 10);  // now the left half is dark
    EXPECT_GT(Px(turned, 30, 10)[2], 245); // and the right half red
    EXPECT_GT(Px(turned, 30, 10)[3], 250); // still opaque

    CFBitMap quarter;
    ASSERT_TRUE(CFBitMap::Rotate(src, 90, quarter));
    EXPECT_GT(Px(quarter, 9, 19)[3], 250); // inside pixels keep their alpha
    // The source never changes, even when it is also the destination.
    const QByteArray before = Bytes(src);
    CFBitMap none;
    // A failed rotate of an empty source leaves the destination untouched.
    EXPECT_FALSE(CFBitMap::Rotate(none, 90, src));
    EXPECT_EQ(Bytes(src), before);
    // Source and destination may be the same object: 40 x 20 turned 90 degrees gives width 19.
    ASSERT_TRUE(CFBitMap::Rotate(src, 90, src));
    EXPECT_EQ(src.Width(), 19);
}

TEST(Bitmap, BrightnessClamps) {
    CFBitMap src;
    ASSERT_TRUE(src.Create(3, 3, 32));
    Fill(src, 10, 100, 250, 77);
    // Each offset is added to blue, green and red and clamped to 0..255: from 10, 100, 250, +10
    // gives 20, 110, 255 and -20 gives 0, 80, 230.
    struct Case {
        int offset;
        uint8_t b, g, r;
    } cases[] = {{300, 255, 255, 255}, {-300, 0, 0, 0}, {10, 20, 110, 255}, {-20, 0, 80, 230}};
    for (const Case& c : cases) {
        CFBitMap dst;
        ASSERT_TRUE(CFBitMap::AdjustBrightness(src, c.offset, dst));
        const uint8_t* p = Px(dst, 1, 2);
        EXPECT_EQ(p[0], c.b) << c.offset;
        EXPECT_EQ(p[1], c.g) << c.offset;
        EXPECT_EQ(p[2], c.r) << c.offset;
        EXPECT_EQ(p[3], 77) << c.offset; // the fourth byte is left alone
    }
    // The source keeps its blue of 10 after every call.
    EXPECT_EQ(Px(src, 1, 2)[0], 10);
}

TEST(Bitmap, FiltersKeepTheFrameAndAlpha) {
    CFBitMap src;
    ASSERT_TRUE(src.Create(5, 4, 32));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = Px(src, x, y);
            p[0] = uint8_t(x * 20), p[1] = uint8_t(y * 30), p[2] = uint8_t(x + y), p[3] = 200;
        }
    CFBitMap median, mean;
    ASSERT_TRUE(CFBitMap::MedianFilter3x3(src, median));
    ASSERT_TRUE(CFBitMap::MeanFilter3x3(src, mean));
    // Rows y = 0 and 3 and columns x = 0 and 4 must match the source exactly.
    for (CFBitMap* out : {&median, &mean}) {
        for (int x = 0; x < 5; ++x)
            for (int y : {0, 3})
                EXPECT_EQ(std::memcmp(Px(*out, x, y), Px(src, x, y), 4), 0);
        for (int y = 0; y < 4; ++y)
            for (int x : {0, 4})
                EXPECT_EQ(std::memcmp(Px(*out, x, y), Px(src, x, y), 4), 0);
        EXPECT_EQ(Px(*out, 2, 1)[3], 200); // alpha carried, not zeroed
    }
    // Median: the whole middle pixel of the window ordered by blue, green, red.
    EXPECT_EQ(std::memcmp(Px(median, 2, 1), Px(src, 2, 1), 4), 0);
    // Mean: each channel averaged and truncated.
    const uint8_t* m = Px(mean, 2, 1);
    // The window around (2, 1) spans x 1..3 and y 0..2: blue (20 + 40 + 60) / 3 = 40, green (0 +
    // 30 + 60) / 3 = 30, red 27 / 9 = 3.
    EXPECT_EQ(m[0], 40);
    EXPECT_EQ(m[1], 30);
    EXPECT_EQ(m[2], 3);

    CFBitMap narrow, out;
    ASSERT_TRUE(narrow.Create(2, 5, 24));
    Fill(narrow, 9, 8, 7, 0);
    Px(narrow, 1, 2)[0] = 200;
    // With two columns, every pixel is on the frame, so even the changed pixel comes through
    // unfiltered.
    ASSERT_TRUE(CFBitMap::MedianFilter3x3(narrow, out));
    EXPECT_EQ(Bytes(out), Bytes(narrow));
}

TEST(Bitmap, EnhancedBitmapCopies) {
    rg_ZengJiangWeiTuLei a, b;
    ASSERT_TRUE(a.Picture.Create(2, 2, 24));
    Fill(a.Picture, 1, 2, 3, 0);
    b = a;
    ASSERT_FALSE(b.Picture.IsEmpty());
    EXPECT_NE(b.Picture.FileImage, a.Picture.FileImage); // a copy of its own
    EXPECT_EQ(Bytes(b.Picture), Bytes(a.Picture));
    rg_ZengJiangWeiTuLei empty;
    // Assigning an empty object empties the picture.
    b = empty;
    EXPECT_TRUE(b.Picture.IsEmpty());
    EXPECT_TRUE(a.IsEqual(empty)); // the picture takes no part in equality
    // Only the low byte counts: 0x1FF and -1 both give 255.
    EXPECT_EQ(ByteToDecimalText(0x1FF), QStringLiteral("255"));
    EXPECT_EQ(ByteToDecimalText(-1), QStringLiteral("255"));
}

TEST(Bitmap, EmptyPicturesAreRefusedAndRotationIsBounded) {
    // A picture without pixels, of any width: 54 bytes, nothing to draw.
    for (const auto& [width, height] : {std::pair{0x7FFFFFFF, 0}, {0, 10}, {100000, 0}}) {
        // Each header has a side of zero, so the claimed picture holds no pixels however large the
        // other side is.
        CFBitMap empty;
        ASSERT_TRUE(empty.Create(0, 0, 32));
        QByteArray data = Bytes(empty);
        Put32(data, 18, width);
        Put32(data, 22, height);
        CFBitMap target;
        EXPECT_EQ(target.LoadFromBmpData(data), 0) << width << "x" << height;
        EXPECT_TRUE(target.IsEmpty());
    }
    // Made in memory, such a picture still cannot be turned into a huge one.
    CFBitMap line, turned;
    ASSERT_TRUE(line.Create(17000, 0, 32)); // turned by 45°: 12020 x 12020 pixels, 578 MB
    EXPECT_FALSE(CFBitMap::Rotate(line, 45, turned));
    EXPECT_TRUE(turned.IsEmpty());
    // Ordinary turns are untouched, a small icon at any angle too.
    CFBitMap icon;
    // A 24 x 24 icon turns at each angle, and a thin 3 x 40 picture turns at 45 degrees.
    ASSERT_TRUE(icon.Create(24, 24, 32));
    for (int degrees : {30, 45, 90, 135})
        EXPECT_TRUE(CFBitMap::Rotate(icon, degrees, turned)) << degrees;
    ASSERT_TRUE(icon.Create(3, 40, 24));
    EXPECT_TRUE(CFBitMap::Rotate(icon, 45, turned));
}
