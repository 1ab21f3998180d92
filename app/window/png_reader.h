#pragma once
// Reads PNG files into 8-bit RGB pixels (stb_image), so screenshots can be looked at
// pixel by pixel.
#include <cstdint>
#include <string>
#include <vector>

namespace trelvona {

struct PngImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
  // Pixel at (x, y) from the top-left.
  const std::uint8_t* at(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
};

class PngReader {
 public:
  // False with the reason in `error` when the bytes are not a whole PNG picture.
  static bool Decode(const std::vector<std::uint8_t>& bytes, PngImage& out, std::string& error);
  static bool Load(const std::string& path, PngImage& out, std::string& error);
};

}  // namespace trelvona
