/*
 * Answers questions about a decoded screenshot from its RGB bytes, three per pixel. The region
 * counts all end in the first CountPixels, which hands the test a pointer to one pixel at a time.
 * Near reads its pixel directly, so its x and y must lie inside the picture.
 */
#include "tests/window/pixel_checks.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace trelvona {

::testing::AssertionResult Near(const PngImage& img, int x, int y, int r, int g, int b, int tolerance) {
  const std::uint8_t* p = img.at(x, y);
  if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
    return ::testing::AssertionSuccess();
  // int() makes the channel bytes print as numbers; a uint8_t would be streamed as a character.
  return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << int(p[0]) << " " << int(p[1]) << " "
                                       << int(p[2]) << ", expected " << r << " " << g << " " << b;
}

size_t DistinctColours(const PngImage& img) {
  std::set<std::uint32_t> seen;
  // Packs each pixel into one key, so (1, 2, 3) becomes 0x010203.
  for (size_t i = 0; i + 2 < img.rgb.size(); i += 3)
    seen.insert((std::uint32_t{img.rgb[i]} << 16) | (std::uint32_t{img.rgb[i + 1]} << 8) | img.rgb[i + 2]);
  return seen.size();
}

int CountPixels(const PngImage& img, int x0, int y0, int x1, int y1, const PixelTest& test) {
  // x1 and y1 are exclusive, and a rectangle wholly outside or turned inside out counts 0.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, img.width), y1 = std::min(y1, img.height);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (test(img.at(x, y))) ++n;
  return n;
}

int CountPixels(const PngImage& img, const PixelRect& r, const PixelTest& test) {
  return CountPixels(img, r.x0, r.y0, r.x1, r.y1, test);
}

int WhitePixels(const PngImage& img, int x0, int y0, int x1, int y1) {
  return CountPixels(img, x0, y0, x1, y1, [](const std::uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; });
}

PixelTest Colour(int r, int g, int b, int tolerance) {
  // The copies let the returned test outlive this call.
  return [=](const std::uint8_t* p) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
  };
}

}  // namespace trelvona
