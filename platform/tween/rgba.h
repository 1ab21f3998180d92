#pragma once
// A colour as four float channels in 0..1. Colour tweens accept any type with float
// members r, g, b, a; this one serves code that has no colour type of its own.
namespace trelvona {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;

  // Scene data and the game's tables give colours as 8-bit channels.
  static constexpr Rgba FromBytes(int r8, int g8, int b8, int a8 = 255) {
    return {static_cast<float>(r8) / 255.0f, static_cast<float>(g8) / 255.0f, static_cast<float>(b8) / 255.0f,
            static_cast<float>(a8) / 255.0f};
  }
  bool operator==(const Rgba&) const = default;
};

}  // namespace trelvona
