#include <gtest/gtest.h>

#include "core/colour_conversions.h"

TEST(Colour, RgbToHslOnThe240Scale) {
    struct Case {
        uint32_t colour;
        QList<int> hsl;
    } cases[] = {
        {0x0000FF, {0, 240, 120}},   // red
        {0x00FF00, {80, 240, 120}},  // green
        {0xFF0000, {160, 240, 120}}, // blue
        {0xFFFFFF, {0, 0, 240}},     {0x808080, {0, 0, 120}},
        {0xFF0000FF, {0, 240, 120}}, // bits 24-31 ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(RgbToHsl(c.colour), c.hsl) << std::hex << c.colour;
}

TEST(Colour, HslToRgbAndOffsets) {
    EXPECT_EQ(HslToRgb(0, 240, 120), 0x0000FFu);
    EXPECT_EQ(HslToRgb(80, 240, 120), 0x00FF00u);
    EXPECT_EQ(HslToRgb(240, 240, 120), 0x7F7F7Fu); // hue 240 is past the wheel: grey
    EXPECT_EQ(HslToRgb(0, 0, 240), 0xFFFFFFu);
    // Hue 180 moves on to exactly 240 (no wrap), which gives a grey of lightness 30.
    EXPECT_EQ(HslOffsetColour(180, 240, 120), 0x1F1F1Fu);
    // Lightness 90 moves to 0: black.
    EXPECT_EQ(HslOffsetColour(0, 100, 90), 0u);
    // Round trip of a saturated colour stays within a step.
    const QList<int> hsl = RgbToHsl(0x3366CC);
    const uint32_t back = HslToRgb(hsl[0], hsl[1], hsl[2]);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((back >> shift) & 0xFF), int((0x3366CCu >> shift) & 0xFF), 4);
}

TEST(Colour, HexTexts) {
    EXPECT_EQ(ColorToHexText(0x0080FF), QStringLiteral("#FF8000"));
    EXPECT_EQ(ColorToHexText(0), QStringLiteral("#000000"));
    EXPECT_EQ(ColorToHexText(0xFFFFFFFF), QString());
    EXPECT_EQ(ColorToHexText(0xFF000000), QStringLiteral("#000000"));
    EXPECT_EQ(ColorToHexText(0x0A0B0C), QStringLiteral("#0C0B0A"));

    struct Case {
        const char* text;
        uint32_t colour;
    } cases[] = {
        {"#FF8000", 0x0080FF},
        {"#ff8000", 0x0080FF},
        {"colourFF8000", 0x0080FF},
        {"#", 0},
        {"#ABC", 0xAB},
        {"#G0", 0xF0},
        {"#0G", 0xFF},
        {"#11223344", 0x44332211},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexTextToColor(QString::fromUtf8(c.text)), c.colour) << c.text;
}
