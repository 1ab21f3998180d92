#pragma once
// Content checks on a screenshot: colours at known places and counts of pixels of a kind
// inside a region, never a comparison with a stored picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "app/window/png_reader.h"
#include "tests/window/game_shot.h"

namespace trelvona {

using PixelTest = std::function<bool(const std::uint8_t* rgb)>;

// The pixel at (x, y) is within `tolerance` of the colour in every channel.
::testing::AssertionResult Near(const PngImage& img, int x, int y, int r, int g, int b, int tolerance = 3);
size_t DistinctColours(const PngImage& img);
// Pixels in the rectangle that pass the test (the rectangle is cut to the picture).
int CountPixels(const PngImage& img, int x0, int y0, int x1, int y1, const PixelTest& test);
int CountPixels(const PngImage& img, const PixelRect& r, const PixelTest& test);
// Pixels in the rectangle that are close to white.
int WhitePixels(const PngImage& img, int x0, int y0, int x1, int y1);
// A test for colours within `tolerance` of (r, g, b) in every channel.
PixelTest Colour(int r, int g, int b, int tolerance = 12);

}  // namespace trelvona
