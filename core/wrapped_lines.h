#pragma once
// How tall a text stands when wrapped at a width, by average character size.
#include <QString>
#include <cstdint>

class rg_VelmarWeiZhiLei;

// The height in pixels of a text wrapped at widthPixels, by average character width and
// line height from the metrics (nullptr or an empty-marked record: 6 by 12).
int32_t CountWrappedLines(const QString& text, int32_t widthPixels, rg_VelmarWeiZhiLei* metrics);
