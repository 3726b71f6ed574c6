#pragma once

#include <QRect>

// The windows are designed in twips: 1440 to the inch, 15 to a pixel at 96 dpi.
namespace twips {

constexpr int perPixel = 15;

// Rounds to the nearest pixel, also for the negative offsets of a picture placed partly
// outside its window.
constexpr int toPixels(int twips)
{
    return twips >= 0 ? (twips + perPixel / 2) / perPixel : -((-twips + perPixel / 2) / perPixel);
}
static_assert(toPixels(1440) == 96 && toPixels(-2160) == -144 && toPixels(-3000) == -200);

// A rectangle given as left, top, width, height in twips.
constexpr QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace twips
