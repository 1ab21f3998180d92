#pragma once
// Writes 8-bit RGB pictures as PNG (zlib's deflate, no other dependency).
#include <cstdint>
#include <string>
#include <vector>

namespace trelvona {

class PngWriter {
 public:
  // `rgb` is width × height × 3 bytes, top row first. False when the file cannot be written.
  static bool Write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);
  static std::vector<std::uint8_t> Encode(int width, int height, const std::vector<std::uint8_t>& rgb);
};

}  // namespace trelvona
