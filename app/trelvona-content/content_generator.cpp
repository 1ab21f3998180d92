/*
 * Keeps the one shared list of generators and gives them common helpers: an overlap test by
 * projection, numbered texture names, and a file write that is skipped when the content already
 * matches.
 */
#include "app/trelvona-content/content_generator.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace trelvona {

std::vector<ContentGenerator>& ContentGenerators::All() {
  // Built on the first call, so generators registered during static initialisation in other .cpp
  // files find it ready whatever their order.
  static std::vector<ContentGenerator> all;
  return all;
}

bool OutlinesOverlap(const std::vector<Vector2>& a, const std::vector<Vector2>& b, const std::vector<Vector2>& axes) {
  for (Vector2 axis : axes) {
    // A near-zero axis would squash both spans to about 0 and wrongly read as a gap.
    if (axis.Magnitude() < 1e-4f) continue;
    auto span = [&](const std::vector<Vector2>& points) {
      float lo = 1e30f, hi = -1e30f;
      for (auto& p : points) {
        float d = p.x * axis.x + p.y * axis.y;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
      }
      return std::pair{lo, hi};
    };
    auto [a0, a1] = span(a);
    auto [b0, b1] = span(b);
    // One gap settles it; touching counts as apart, so spans 0..2 and 2..4 do not overlap.
    if (a1 <= b0 || b1 <= a0) return false;
  }
  return true;
}

std::string CamouflageTexture(int number) { return "camouflage_" + std::to_string(number); }

std::string WriteIfChanged(const std::filesystem::path& file, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return "cannot create " + file.parent_path().string() + ": " + ec.message();
  {
    // Scoped so the reader is closed before the same file is truncated below.
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      if (ss.str() == text) return "";
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write " + file.string();
  out << text;
  if (!out) return "cannot write " + file.string();
  return "";
}

}  // namespace trelvona
