#pragma once
// Reads the 8-bit RGB PNG files the window build writes, checking every chunk's CRC, so
// the screenshot tests can look at pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace trelvona {

struct PngImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
  // Pixel at (x, y) from the top-left.
  const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3]; }
};

class PngReader {
 public:
  static bool Decode(const std::vector<std::uint8_t>& bytes, PngImage& out, std::string& error);
  static bool Load(const std::string& path, PngImage& out, std::string& error);
};

}  // namespace trelvona
