// The textures the window build lays on roads, grass, facades, tyres, rims and camouflage
// paint: small seeded patterns written as PNG under textures/. Colours are light and
// neutral where a material's colour tints them (facades, rims, camouflage).
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/trelvona-content/content_generator.h"

namespace trelvona {
namespace {

constexpr int kSize = 256;

struct Pixel {
  int r, g, b, a = 255;
};

// A repeatable value in [0, 1) for a cell of a pattern.
float Hash(int x, int y, unsigned seed) {
  unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.f;
}

// Smooth noise that wraps around the tile, `cells` across.
float Noise(float x, float y, int cells, unsigned seed) {
  float fx = x * static_cast<float>(cells) / kSize, fy = y * static_cast<float>(cells) / kSize;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
  auto at = [&](int cx, int cy) { return Hash((cx % cells + cells) % cells, (cy % cells + cells) % cells, seed); };
  float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
  float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
  return top + (bottom - top) * ty;
}

int Clamp(float v) { return std::max(0, std::min(255, static_cast<int>(std::lround(v)))); }

Pixel Grey(float v) { return {Clamp(v), Clamp(v), Clamp(v)}; }

Pixel Asphalt(int x, int y) {
  float v = 70 + 22 * Noise(static_cast<float>(x), static_cast<float>(y), 32, 1) + 14 * Hash(x, y, 2) - 7;
  return Grey(v);
}

// Road paint, laid across a painted line (u) and along it a metre a repeat (v): worn in
// flecks and along its ragged edges, where the asphalt shows through. Near white, so a
// material's colour tints it (white lane lines, a yellow centre line).
Pixel LaneLine(int x, int y) {
  float wear = Noise(static_cast<float>(x), static_cast<float>(y), 24, 7) + 0.35f * Hash(x, y, 3);
  int edge = std::min(x, kSize - 1 - x);
  bool worn = wear > 1.05f || (edge < 14 && Hash(x / 4, y / 4, 8) * 14 > static_cast<float>(edge));
  if (worn) return Asphalt(x, y);
  return Grey(222 + 22 * Hash(x, y, 9) - 10 * Noise(static_cast<float>(x), static_cast<float>(y), 64, 10));
}

Pixel Grass(int x, int y) {
  float n = Noise(static_cast<float>(x), static_cast<float>(y), 16, 4), blade = Hash(x, y, 5);
  return {Clamp(62 + 30 * n + 18 * blade), Clamp(104 + 40 * n + 26 * blade), Clamp(46 + 14 * n)};
}

// A storey-high, window-wide grid of 4 × 4 windows on a light wall. The glass is
// see-through in the alpha channel: at night the renderer lights some of those windows.
Pixel Facade(int x, int y) {
  int cell = kSize / 4, cx = x % cell, cy = y % cell;
  bool window = cx >= 10 && cx < cell - 10 && cy >= 14 && cy < cell - 16;
  if (window) {
    float sheen = 0.5f + 0.5f * static_cast<float>(cy) / static_cast<float>(cell);
    return {Clamp(40 + 30 * sheen), Clamp(56 + 36 * sheen), Clamp(78 + 46 * sheen), 0};
  }
  bool sill = cy >= cell - 16 && cy < cell - 12 && cx >= 8 && cx < cell - 8;
  float v = (sill ? 240 : 205) + 20 * Noise(static_cast<float>(x), static_cast<float>(y), 32, 6) - 10;
  return Grey(v);
}

// The tread of a tyre, wrapped once around its side (u) and across its width (v).
Pixel Tyre(int x, int y) {
  bool groove =
      (x % 16) < 4 || std::abs(y - kSize / 2) < 8 || std::abs(y - kSize / 4) < 4 || std::abs(y - 3 * kSize / 4) < 4;
  return Grey((groove ? 14 : 34) + 8 * Hash(x, y, 7));
}

// A five-spoke rim seen face on, the disc filling the tile; light so its paint shows.
Pixel Rim(int x, int y) {
  float dx = static_cast<float>(x) - kSize / 2.f + 0.5f, dy = static_cast<float>(y) - kSize / 2.f + 0.5f;
  float r = std::sqrt(dx * dx + dy * dy) / (kSize / 2.f), angle = std::atan2(dy, dx);
  if (r > 0.97f) return Grey(30);
  if (r > 0.86f || r < 0.2f) return Grey(r < 0.08f ? 150 : 235);
  float spoke = std::cos(angle * 5);
  return spoke > 0.55f ? Grey(225) : Grey(28);
}

// Blotches of four shades; white and light so the paint colour under it shows through.
Pixel Camouflage(int x, int y, unsigned seed) {
  float n = Noise(static_cast<float>(x), static_cast<float>(y), 6, seed) * 0.65f +
            Noise(static_cast<float>(x), static_cast<float>(y), 14, seed + 10) * 0.35f;
  static const Pixel kShades[4][4] = {{{86, 98, 54}, {60, 72, 40}, {120, 110, 72}, {36, 38, 28}},
                                      {{150, 150, 146}, {98, 100, 102}, {200, 200, 196}, {56, 58, 62}},
                                      {{184, 156, 110}, {140, 112, 74}, {214, 196, 150}, {96, 76, 52}},
                                      {{60, 80, 120}, {40, 54, 86}, {110, 130, 170}, {24, 30, 48}}};
  int band = n < 0.38f ? 0 : n < 0.5f ? 1 : n < 0.62f ? 2 : 3;
  return kShades[(seed - 1) % 4][band];
}

std::string Png(const std::function<Pixel(int, int)>& pattern) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Pixel p = pattern(x, y);
      std::uint8_t* o = &pixels[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
      o[0] = static_cast<std::uint8_t>(p.r), o[1] = static_cast<std::uint8_t>(p.g);
      o[2] = static_cast<std::uint8_t>(p.b), o[3] = static_cast<std::uint8_t>(p.a);
    }
  std::string out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
      },
      &out, kSize, kSize, 4, pixels.data(), kSize * 4);
  return out;
}

struct TextureSpec {
  std::string name;
  std::function<Pixel(int, int)> pattern;
};

std::vector<TextureSpec> Textures() {
  std::vector<TextureSpec> t = {{"asphalt", Asphalt}, {"lane_line", LaneLine}, {"grass", Grass},
                                {"facade", Facade},   {"tyre", Tyre},          {"rim", Rim}};
  for (int i = 1; i <= kCamouflagePatterns; ++i)
    t.push_back({CamouflageTexture(i), [i](int x, int y) { return Camouflage(x, y, static_cast<unsigned>(i)); }});
  return t;
}

std::string Generate(const ContentContext& ctx) {
  for (auto& t : Textures()) {
    std::string err = WriteIfChanged(ctx.contentDir / "textures" / (t.name + ".png"), Png(t.pattern));
    if (!err.empty()) return err;
  }
  return "";
}

std::vector<std::string> Check(const ContentContext& ctx) {
  std::vector<std::string> problems;
  std::error_code ec;
  for (auto& t : Textures())
    if (!std::filesystem::exists(ctx.contentDir / "textures" / (t.name + ".png"), ec))
      problems.push_back("textures/" + t.name + ".png: missing; run trelvona-content generate");
  return problems;
}

const bool registered = ContentGenerators::Add({"textures", Generate, Check});

}  // namespace
}  // namespace trelvona
