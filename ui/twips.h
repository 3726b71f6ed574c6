#pragma once

#include <QRect>

// The windows are designed in twips: 1440 to the inch, 15 to a pixel at 96 dpi.
namespace twips {

constexpr int perPixel = 15;

constexpr int toPixels(int twips) { return (twips + perPixel / 2) / perPixel; }

// A rectangle given as left, top, width, height in twips.
constexpr QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace twips
