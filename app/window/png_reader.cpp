/*
 * Turns PNG bytes into tightly packed RGB rows through stb_image. Load reads the whole file into
 * memory and leaves the checks and decoding to Decode, whose error it prefixes with the path.
 */
#include "app/window/png_reader.h"

#include <stb_image.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <memory>

namespace trelvona {

bool PngReader::Decode(const std::vector<std::uint8_t>& bytes, PngImage& out, std::string& error) {
  // stb_image takes the length as an int.
  if (bytes.size() > INT_MAX) return error = "the file is too large for a picture", false;
  const int size = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(bytes.data(), size, nullptr, nullptr, nullptr) ||
      stbi_is_16_bit_from_memory(bytes.data(), size))
    return error = std::string("not an 8-bit PNG picture: ") + stbi_failure_reason(), false;
  int width = 0, height = 0, channels = 0;
  // The final 3 makes stb return RGB whatever the file holds, so the size below uses 3 and not
  // channels, which reports the file's own count.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 3), stbi_image_free);
  if (!pixels) return error = std::string("bad PNG picture: ") + stbi_failure_reason(), false;
  out.width = width;
  out.height = height;
  // Reached only on success, so a failed decode leaves out untouched. A 4 by 2 picture copies 24
  // bytes.
  out.rgb.assign(pixels.get(), pixels.get() + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  return true;
}

bool PngReader::Load(const std::string& path, PngImage& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return error = "cannot open " + path, false;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (!Decode(bytes, out, error)) return error = path + ": " + error, false;
  return true;
}

}  // namespace trelvona
