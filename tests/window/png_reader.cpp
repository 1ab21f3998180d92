/*
 * Turns PNG bytes into top-down RGB rows in one pass over the chunks, then one over the rows. Load
 * reads the whole file and hands it to Decode, which gathers the IDAT data, inflates it and undoes
 * each row's filter. A failure sets error and returns false, and by then out may already hold a
 * new size or some rows; success leaves error as it was.
 */
#include "tests/window/png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace trelvona {

namespace {
// PNG numbers are big-endian; widening before the shift keeps a top byte such as 0x89 from
// overflowing int.
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
// Picks the neighbour nearest to a + b - c, with ties going to a, then b. For a=10, b=20, c=12 the
// estimate is 18, the distances are 8, 2 and 6, and b wins.
int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}
}  // namespace

bool PngReader::Decode(const std::vector<std::uint8_t>& bytes, PngImage& out, std::string& error) {
  static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), sig, 8) != 0) return error = "not a PNG", false;
  std::vector<std::uint8_t> idat;
  size_t i = 8;
  bool header = false, end = false;
  // A chunk takes 12 bytes besides its data: length, type and CRC, four each.
  while (i + 12 <= bytes.size() && !end) {
    std::uint32_t len = Be32(&bytes[i]);
    if (i + 12 + len > bytes.size()) return error = "truncated chunk", false;
    const std::uint8_t* type = &bytes[i + 4];
    const std::uint8_t* data = &bytes[i + 8];
    // The CRC covers the type and the data but not the length, hence len + 4 bytes starting at
    // type.
    if (crc32(0L, type, len + 4) != Be32(data + len)) return error = "bad CRC", false;
    if (!std::memcmp(type, "IHDR", 4)) {
      out.width = static_cast<int>(Be32(data));
      out.height = static_cast<int>(Be32(data + 4));
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return error = "only 8-bit RGB without interlace", false;
      header = true;
    } else if (!std::memcmp(type, "IDAT", 4)) {
      // The IDAT chunks are pieces of one zlib stream, so they are joined before inflating.
      idat.insert(idat.end(), data, data + len);
    } else if (!std::memcmp(type, "IEND", 4)) {
      end = true;
    }
    i += 12 + len;
  }
  if (!header || !end) return error = "missing IHDR or IEND", false;
  const size_t row = static_cast<size_t>(out.width) * 3;
  // Each row starts with a filter byte: a picture 37 pixels wide has 112 raw bytes per row.
  std::vector<std::uint8_t> raw((row + 1) * static_cast<size_t>(out.height));
  uLongf size = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &size, idat.data(), static_cast<uLong>(idat.size())) != Z_OK || size != raw.size())
    return error = "bad image data", false;
  out.rgb.assign(row * static_cast<size_t>(out.height), 0);
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* src = &raw[static_cast<size_t>(y) * (row + 1)];
    std::uint8_t* dst = &out.rgb[static_cast<size_t>(y) * row];
    const std::uint8_t* up = y ? dst - row : nullptr;
    for (size_t x = 0; x < row; ++x) {
      // The neighbours are bytes already restored in out, so rows must go top down and bytes left
      // to right. Those outside the picture count as 0.
      int a = x >= 3 ? dst[x - 3] : 0, b = up ? up[x] : 0, c = (up && x >= 3) ? up[x - 3] : 0;
      int v = src[1 + x];
      switch (src[0]) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += Paeth(a, b, c); break;
        default: return error = "bad filter", false;
      }
      // The sum wraps modulo 256, as the filters require: 200 + 100 is stored as 44.
      dst[x] = static_cast<std::uint8_t>(v);
    }
  }
  return true;
}

bool PngReader::Load(const std::string& path, PngImage& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return error = "cannot open " + path, false;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return Decode(bytes, out, error);
}

}  // namespace trelvona
