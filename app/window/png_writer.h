#pragma once
// Writes 8-bit RGB pictures as PNG (stb_image_write).
#include <cstdint>
#include <string>
#include <vector>

namespace trelvona {

class PngWriter {
 public:
  // `rgb` is width × height × 3 bytes, top row first. False when the picture is empty or
  // short of pixels, or the file cannot be written.
  static bool Write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);
  // The PNG bytes; empty for an empty picture or one short of pixels.
  static std::vector<std::uint8_t> Encode(int width, int height, const std::vector<std::uint8_t>& rgb);
};

}  // namespace trelvona
