#pragma once
// An in-memory BMP file image (file header, 40-byte information header, 24- or 32-bit
// pixels in one block) with pixel addressing, rotation, brightness and 3x3 filters, and
// the enhanced bitmap that owns one.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

class CFBitMap {
public:
    // All zero without a picture. The addresses are full pointers on this platform.
    uint8_t* FileImage = nullptr;  // the owned block
    int32_t FileSize = 0;          // block size (the file header's size field)
    uint8_t* Pixels = nullptr;     // FileImage + pixel offset
    uint8_t* FileHeader = nullptr; // = FileImage
    uint8_t* InfoHeader = nullptr; // FileImage + 14
    int32_t Stride = 0;            // bytes per pixel row

    CFBitMap() = default;
    ~CFBitMap() { Free(); }
    CFBitMap(const CFBitMap&) = delete;
    CFBitMap& operator=(const CFBitMap&) = delete;
    CFBitMap(CFBitMap&& other) noexcept { Swap(other); }
    CFBitMap& operator=(CFBitMap&& other) noexcept;
    void Swap(CFBitMap& other) noexcept;

    bool IsEmpty() const { return FileImage == nullptr; }
    int32_t Width() const;  // from the header; 0 without a picture
    int32_t Height() const; // signed: negative for top-down rows
    int BitCount() const;   // 24 or 32; 0 without a picture

    // A new width x height image of 24 bits (bits 24) or else 32 bits, rows bottom-up,
    // pixels zeroed. False (and no picture) when the size cannot be represented.
    bool Create(int width, int height, int bits);
    // Byte offset of pixel (x, y) from Pixels, y counted from the top row.
    qsizetype PixelAddress(int x, int y) const;
    // Takes a copy of a BMP file image with a 40-byte header at 24 or 32 bits whose size
    // field equals `size` and whose pixel rows lie within the data; 1 on success, else 0
    // with the picture unchanged.
    int LoadFromBmpData(const void* data, qsizetype size);
    int LoadFromBmpData(const QByteArray& bytes) {
        return LoadFromBmpData(bytes.constData(), bytes.size());
    }
    // LoadFromBmpData, else any image format Qt reads (turned into a 32-bit BMP with its
    // alpha channel).
    int LoadFromImageData(const void* data, qsizetype size);
    int LoadFromImageData(const QByteArray& bytes) {
        return LoadFromImageData(bytes.constData(), bytes.size());
    }
    // A 32-bit picture of the image with its alpha channel (straight, not premultiplied);
    // false (picture unchanged) for a null image.
    bool LoadFromImage(const QImage& image);
    // The buffer becomes a copy of the file image (empty without a picture).
    void SaveToBuffer(QByteArray& buffer) const;
    // The picture as a Qt image (32-bit images keep their alpha unless it is all zero).
    QImage ToImage() const;
    // Image bytes (our BMPs, or any format Qt reads) as a drawable image; null when the
    // bytes cannot be decoded.
    static QImage ToGdiBitmap(const QByteArray& bytes);
    // Releases the block; every field becomes 0.
    void Free();

    // Each makes a new destination image from the source, which never changes (source and
    // destination may be the same object). A source without a picture leaves the
    // destination as it is and returns false. Alpha is carried through.
    static bool Rotate(const CFBitMap& source, int degrees, CFBitMap& destination);
    static bool AdjustBrightness(const CFBitMap& source, int offset, CFBitMap& destination);
    static bool MedianFilter3x3(const CFBitMap& source, CFBitMap& destination);
    static bool MeanFilter3x3(const CFBitMap& source, CFBitMap& destination);
};

// The decimal text of n & 0xFF.
QString ByteToDecimalText(int n);

// The image as the bytes of a PNG file, as the controls stream their pictures; empty for
// a null image.
QByteArray ImagePngBytes(const QImage& image);

// rg_ZengJiangWeiTuLei: enhanced bitmap (owner of one in-memory BMP image).
class rg_ZengJiangWeiTuLei {
public:
    CFBitMap Picture;

    rg_ZengJiangWeiTuLei() = default;
    rg_ZengJiangWeiTuLei(const rg_ZengJiangWeiTuLei& other) { CopyFrom(other); }
    rg_ZengJiangWeiTuLei& operator=(const rg_ZengJiangWeiTuLei& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    // The picture becomes a copy of the other's image, or none when it has none.
    void CopyFrom(const rg_ZengJiangWeiTuLei& other);
    void Reset() { Picture.Free(); }
    // The picture takes no part in equality.
    bool IsEqual(const rg_ZengJiangWeiTuLei&) const { return true; }
};
