/*
 * Encodes RGB pixels to PNG in memory with stb_image_write. Write puts those bytes in a file, and
 * an empty result from Encode stands for failure.
 */
#include "app/window/png_writer.h"

#include <stb_image_write.h>

#include <climits>
#include <fstream>

namespace trelvona {

namespace {
// The width limit keeps the row stride, width * 3, within an int. Extra bytes are accepted: a 2 by
// 2 picture needs at least 12.
bool Fits(int width, int height, const std::vector<std::uint8_t>& rgb) {
  return width > 0 && height > 0 && width <= INT_MAX / 3 &&
         rgb.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
}
}  // namespace

std::vector<std::uint8_t> PngWriter::Encode(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> out;
  if (!Fits(width, height, rgb)) return out;
  // Appends rather than assigns, so output that arrives in several pieces stays whole.
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), from, from + size);
  };
  if (!stbi_write_png_to_func(append, &out, width, height, 3, rgb.data(), width * 3)) out.clear();
  return out;
}

bool PngWriter::Write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  auto bytes = Encode(width, height, rgb);
  // Checked before opening, so a bad picture doesn't truncate an existing file.
  if (bytes.empty()) return false;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace trelvona
