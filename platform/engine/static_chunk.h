#pragma once
// One chunk of a city's static world, merged: every solid box of the chunk (ground slab,
// pavements, buildings, walls, lamp posts, tree trunks) becomes one static body for the
// physics, and every flat surface (asphalt, markings, lots, grass) and box face is drawn
// in one batch per material. The scene data holds compact lists instead of one object
// per piece, so a city loads and steps like a few objects.
//
//   materials: the chunk's materials; `material` below is an index into it
//   boxes:     8 numbers a box: material, centre x y z, size x y z, yaw in degrees
//   quads:     10 numbers a flat quad: material, height, then four corners x z in order
//   boxNames:  one name a box (what the content check reports), may be shorter
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/collider.h"

namespace trelvona {

class Material;

struct ChunkBox {
  int material = 0;
  Vector3 center;
  Vector3 size;
  float yaw = 0;  // degrees about the up axis
};

struct ChunkQuad {
  int material = 0;
  float height = 0;
  Vector2 corners[4];
};

// Triangles of one material in world space: position, normal and texture coordinates, 8
// floats a vertex. A quad's coordinates run across it from its first edge (u 0 to 1, from
// corner 0 towards corner 3) and along it in metres (v, from corner 0 towards corner 1),
// so a road line painted as a strip of quads can wear a line's texture; a box's are 0.
struct ChunkBatch {
  Material* material = nullptr;
  std::vector<float> vertices;
  std::uint64_t id = 0;  // unique for the life of the process, for caches of uploaded batches
};

class StaticChunk : public Collider {
  TRELVONA_COMPONENT(StaticChunk)
 public:
  static constexpr size_t kBoxFloats = 8;
  static constexpr size_t kQuadFloats = 10;
  static constexpr int kFloatsPerVertex = 8;

  std::vector<Material*> materials;
  std::vector<float> boxes;
  std::vector<float> quads;
  std::vector<std::string> boxNames;

  void Describe(Fields& f) override;

  size_t BoxCount() const { return boxes.size() / kBoxFloats; }
  size_t QuadCount() const { return quads.size() / kQuadFloats; }
  ChunkBox Box(size_t i) const;
  ChunkQuad Quad(size_t i) const;
  std::string BoxName(size_t i) const;
  Material* MaterialAt(int index) const;
  // The drawing batches, built on first use from the lists above (in the chunk's object
  // frame, which the city leaves at the origin).
  const std::vector<ChunkBatch>& Batches();

 private:
  std::vector<ChunkBatch> batches_;
  bool built_ = false;
};

}  // namespace trelvona
