#pragma once
// The parts of the content tool. Each part of the game that has generated content (level
// sets, the car catalogue, missions, ...) adds one generator in its own .cpp file of this
// folder; `trelvona-content generate` runs them all, `check` validates what is there.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

struct ContentContext {
  std::filesystem::path contentDir;  // where the files go (generate) or are read (check)
  unsigned seed = 1;
};

struct ContentGenerator {
  std::string name;
  // Writes the generator's files under contentDir; returns "" or what went wrong.
  std::function<std::string(const ContentContext&)> generate;
  // Checks the files under contentDir; returns one message per problem, naming the file,
  // the object and the field.
  std::function<std::vector<std::string>(const ContentContext&)> check;
};

class ContentGenerators {
 public:
  static std::vector<ContentGenerator>& All();
  static bool Add(ContentGenerator g) {
    All().push_back(std::move(g));
    return true;
  }
};

// Determinism: our own mapping from a generator's seed to numbers, so every standard
// library makes the same content.
class Dice {
 public:
  explicit Dice(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  float Between(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 10000) / 10000.f; }
  int Pick(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }

 private:
  uint32_t state_;
};

// Seen from above: whether two outlines overlap along every one of `axes` (separating
// axes; an axis of no length is skipped). With each shape's own side directions as the
// axes, that is whether two turned rectangles overlap.
bool OutlinesOverlap(const std::vector<Vector2>& a, const std::vector<Vector2>& b, const std::vector<Vector2>& axes);

// The camouflage paints' patterns, numbered from 1: each is a texture of its own, worn by
// the camouflage paint of its number and shown on that paint's swatch by a sprite of the
// texture's name.
constexpr int kCamouflagePatterns = 4;
std::string CamouflageTexture(int number);

// Writes text to a file only when it differs, so regenerating leaves unchanged files
// (and their timestamps) alone. Returns "" or what went wrong.
std::string WriteIfChanged(const std::filesystem::path& file, const std::string& text);

}  // namespace trelvona
