// The shipped car models as the window reads them: every catalogue car's file has the
// parts its scene objects name, and the glTF frame is turned into the engine's (front
// ahead along +z, the driver on the left), so nothing is drawn back to front or mirrored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/window/mesh_catalog.h"

using namespace trelvona;

namespace {

// The vertices of one section of a part, x y z each.
std::vector<Vector3> Points(const CatalogMesh& part, const std::string& material) {
  std::vector<Vector3> out;
  for (const MeshSection& s : part.sections) {
    if (s.material != material) continue;
    for (int v = s.first; v < s.first + s.count; ++v) {
      const float* p = &part.data.vertices[static_cast<size_t>(v) * MeshBuilder::kFloatsPerVertex];
      out.push_back({p[0], p[1], p[2]});
    }
  }
  return out;
}

const CatalogMesh* Part(const std::vector<CatalogMesh>& parts, const std::string& name) {
  for (auto& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace

TEST(CarModels, EveryShippedCarHasItsPartsTheRightWayRound) {
  const std::filesystem::path dir = std::filesystem::path(TRELVONA_CONTENT_DIR) / "models" / "cars";
  int cars = 0;
  for (auto& file : std::filesystem::directory_iterator(dir)) {
    if (file.path().extension() != ".glb") continue;
    ++cars;
    SCOPED_TRACE(file.path().filename().string());
    std::vector<CatalogMesh> parts;
    std::string error;
    ASSERT_TRUE(MeshCatalog::LoadModel(file.path().string(), parts, error)) << error;
    for (const char* name : {"Body", "WheelFL", "WheelFR", "WheelRL", "WheelRR", "Cockpit"})
      ASSERT_NE(Part(parts, name), nullptr) << name;
    // The lamps that glow on their own are parts of their own, wearing the lamp's look.
    for (auto [name, material] : {std::pair{"LeftSignal", "Indicator"},
                                  {"LeftSignal2", "Indicator"},
                                  {"RightSignal", "Indicator"},
                                  {"RightSignal2", "Indicator"},
                                  {"RearLight", "TailLamp"},
                                  {"RearLight2", "TailLamp"}}) {
      const CatalogMesh* lamp = Part(parts, name);
      ASSERT_NE(lamp, nullptr) << name;
      EXPECT_FALSE(Points(*lamp, material).empty()) << name;
    }
    const CatalogMesh& body = *Part(parts, "Body");
    ASSERT_FALSE(Points(body, "Paint").empty());  // the scene's paint has somewhere to go
    for (auto& p : Points(body, "HeadLamp")) EXPECT_GT(p.z, 1);
    // The steering wheel sits left of the middle.
    auto ring = Points(*Part(parts, "Cockpit"), "Interior");
    ASSERT_FALSE(ring.empty());
    float meanX = 0;
    for (auto& p : ring) meanX += p.x / static_cast<float>(ring.size());
    EXPECT_LT(meanX, -0.2f);
    // A wheel is a tyre round a rim, about as wide across as the car's wheels are.
    const CatalogMesh& wheel = *Part(parts, "WheelFL");
    EXPECT_FALSE(Points(wheel, "Tyre").empty());
    EXPECT_FALSE(Points(wheel, "Paint").empty());
    EXPECT_GT(wheel.data.radius, 0.3f);
    EXPECT_LT(wheel.data.radius, 0.5f);
    // Back faces are culled: every triangle must wind around its normal (the mirrored
    // winding turned back), or the car is drawn inside out.
    const auto& v = body.data.vertices;
    const size_t stride = MeshBuilder::kFloatsPerVertex;
    int wrong = 0;
    for (size_t t = 0; t + 3 * stride <= v.size(); t += 3 * stride) {
      auto at = [&](size_t corner) {
        return Vector3{v[t + corner * stride], v[t + corner * stride + 1], v[t + corner * stride + 2]};
      };
      Vector3 facing = Vector3::Cross(at(1) - at(0), at(2) - at(0));
      Vector3 normal{v[t + 3], v[t + 4], v[t + 5]};
      if (facing.Magnitude() > 1e-6f && Vector3::Dot(facing, normal) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_GE(cars, 11);
}

TEST(CarModels, ABrokenFileIsReportedByName) {
  auto path = std::filesystem::temp_directory_path() / "trelvona-broken-model.glb";
  { std::ofstream(path) << "not a model"; }
  std::vector<CatalogMesh> parts;
  std::string error;
  EXPECT_FALSE(MeshCatalog::LoadModel(path.string(), parts, error));
  EXPECT_NE(error.find("trelvona-broken-model.glb"), std::string::npos) << error;
  std::filesystem::remove(path);
}
