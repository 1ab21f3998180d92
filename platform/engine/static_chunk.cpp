/*
 * Turns a chunk's flat number lists into triangles, one vertex batch for each material that has
 * any. Box and Quad decode a record, AddBox and AddQuad append its triangles to the batch its
 * material index picks, and Batches runs this once and keeps the result. The lists and materials
 * must be complete before the first Batches call, because later changes to them do not reach
 * batches already built.
 */
#include "platform/engine/static_chunk.h"

#include <atomic>
#include <cmath>

#include "platform/engine/game_object.h"

namespace trelvona {

namespace {

// Shared by all chunks, and atomic so ids stay distinct even when chunks are built on different
// threads.
std::atomic<std::uint64_t> nextBatchId{1};

void Vertex(std::vector<float>& out, const Vector3& p, const Vector3& n, Vector2 uv = {0, 0}) {
  out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
}

void Triangle(std::vector<float>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& n) {
  Vertex(out, a, n);
  Vertex(out, b, n);
  Vertex(out, c, n);
}

// The five faces of a box that can be seen (its bottom stands on something).
void AddBox(std::vector<float>& out, const ChunkBox& b) {
  // Yaw turns the box's own axes: at 90 degrees right becomes (0, 0, -1) and forward (1, 0, 0), so
  // a box of size (4, 2, 10) covers 10 along world x and 4 along world z.
  float radians = b.yaw * mathf::kDeg2Rad;
  Vector3 right{std::cos(radians), 0, -std::sin(radians)};
  Vector3 forward{std::sin(radians), 0, std::cos(radians)};
  Vector3 up{0, 1, 0};
  Vector3 hx = right * (b.size.x / 2), hy = up * (b.size.y / 2), hz = forward * (b.size.z / 2);
  auto corner = [&](float sx, float sy, float sz) { return b.center + hx * sx + hy * sy + hz * sz; };
  struct Face {
    Vector3 normal;
    Vector3 p[4];
  };
  // For positive sizes, the corners of each face run the same way round: the cross product of p1 -
  // p0 and p2 - p0 points against the normal. A face added here must keep that order or it will
  // wind opposite to the rest.
  const Face faces[] = {
      {up, {corner(-1, 1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(-1, 1, 1)}},
      {right, {corner(1, -1, -1), corner(1, -1, 1), corner(1, 1, 1), corner(1, 1, -1)}},
      {right * -1, {corner(-1, -1, 1), corner(-1, -1, -1), corner(-1, 1, -1), corner(-1, 1, 1)}},
      {forward, {corner(1, -1, 1), corner(-1, -1, 1), corner(-1, 1, 1), corner(1, 1, 1)}},
      {forward * -1, {corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1)}},
  };
  for (const Face& f : faces) {
    Triangle(out, f.p[0], f.p[1], f.p[2], f.normal);
    Triangle(out, f.p[0], f.p[2], f.p[3], f.normal);
  }
}

void AddQuad(std::vector<float>& out, const ChunkQuad& q) {
  Vector3 p[4];
  for (int i = 0; i < 4; ++i) p[i] = {q.corners[i].x, q.height, q.corners[i].y};
  Vector3 up{0, 1, 0};
  // The two long edges are measured separately, so a tapered or curved strip keeps its texture
  // scale on both sides: near edge 4 and far edge 6 give v = 4 at corner 1 and v = 6 at corner 2.
  float along = (p[1] - p[0]).Magnitude(), alongFar = (p[2] - p[3]).Magnitude();
  const Vector2 uv[4] = {{0, 0}, {0, along}, {1, alongFar}, {1, 0}};
  for (int corner : {0, 1, 2, 0, 2, 3}) Vertex(out, p[corner], up, uv[corner]);
}

}  // namespace

void StaticChunk::Describe(Fields& f) {
  Collider::Describe(f);
  f.field("materials", materials);
  f.field("boxes", boxes);
  f.field("quads", quads);
  f.field("boxNames", boxNames);
}

// There is no bounds check, so i must be below BoxCount(), which leaves out an incomplete record
// at the end. Box 2 starts at float 16.
ChunkBox StaticChunk::Box(size_t i) const {
  const float* v = &boxes[i * kBoxFloats];
  return {static_cast<int>(v[0]), {v[1], v[2], v[3]}, {v[4], v[5], v[6]}, v[7]};
}

ChunkQuad StaticChunk::Quad(size_t i) const {
  const float* v = &quads[i * kQuadFloats];
  ChunkQuad q;
  q.material = static_cast<int>(v[0]);
  q.height = v[1];
  // Corner k sits at v[2 + 2k] and v[3 + 2k], so the last one reads v[8] and v[9]; the corner's y
  // holds world z.
  for (int k = 0; k < 4; ++k) q.corners[k] = {v[2 + 2 * k], v[3 + 2 * k]};
  return q;
}

std::string StaticChunk::BoxName(size_t i) const {
  return i < boxNames.size() ? boxNames[i] : "box " + std::to_string(i);
}

// An index outside the list gives null; the sign is tested first because a negative int would
// become a huge size_t.
Material* StaticChunk::MaterialAt(int index) const {
  return index >= 0 && static_cast<size_t>(index) < materials.size() ? materials[static_cast<size_t>(index)] : nullptr;
}

const std::vector<ChunkBatch>& StaticChunk::Batches() {
  if (built_) return batches_;
  built_ = true;
  batches_.assign(materials.size(), {});
  for (size_t m = 0; m < materials.size(); ++m) {
    batches_[m].material = materials[m];
    // Ids are also used up by batches erased below, so they can have gaps.
    batches_[m].id = nextBatchId++;
  }
  // The pointer stays valid while filling because batches_ is not resized until the erase. Pieces
  // with an index outside the materials are skipped.
  auto batchOf = [&](int material) -> std::vector<float>* {
    if (material < 0 || static_cast<size_t>(material) >= batches_.size()) return nullptr;
    return &batches_[static_cast<size_t>(material)].vertices;
  };
  for (size_t i = 0; i < QuadCount(); ++i)
    if (auto* out = batchOf(Quad(i).material)) AddQuad(*out, Quad(i));
  for (size_t i = 0; i < BoxCount(); ++i)
    if (auto* out = batchOf(Box(i).material)) AddBox(*out, Box(i));
  // This must come last: until here a batch's position equals its material index, and afterwards
  // only its material pointer tells which one it is.
  std::erase_if(batches_, [](const ChunkBatch& b) { return b.vertices.empty(); });
  return batches_;
}

}  // namespace trelvona
