#pragma once
// Every mesh the 3D view can draw, by the name a Renderer gives: the built-in shapes
// ("box", "sphere", ...) and the named parts of glTF binary models under the content
// folder's models/ ("cars/Passat.glb#Body" is the node "Body" of models/cars/Passat.glb).
// A model part keeps each of its primitives as a section with the primitive's material;
// a section whose material is named "Paint" wears the renderer's own material instead,
// which is how paint, rims and neon reach a modelled car. CPU data only: the renderer
// uploads what it draws.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/window/mesh_builder.h"
#include "platform/engine/math.h"

namespace trelvona {

struct ChunkBatch;

struct MeshSection {
  int first = 0, count = 0;  // vertices
  std::string material;      // the glTF material's name; "Paint" takes the renderer's
  Color color{1, 1, 1, 1};   // sRGB, as scene materials give theirs
  Color emission{0, 0, 0, 1};
  float gloss = 0;
  std::string texture;  // a texture of the content folder's textures/, by name
};

struct CatalogMesh {
  std::string name;
  MeshData data;
  std::vector<MeshSection> sections;  // a built-in shape has one, wearing the renderer's material
};

class MeshCatalog {
 public:
  static constexpr int kNone = -1;
  explicit MeshCatalog(std::string contentDir = "");

  // The mesh's id; a name that names no built-in shape and no model part falls back to the
  // box (a broken model file is reported once on stderr).
  int Find(const std::string& meshName);
  // A city chunk's batch as a mesh of one section wearing the batch's material, added the
  // first time the batch is asked for (its vertices are already in world space).
  int ChunkMesh(const ChunkBatch& batch);
  // Forgets the chunk meshes of batches not asked for since the last call (their scene is
  // gone); their ids are reused and listed for TakeReleased, so the renderer can free what
  // it uploaded for them before it draws again.
  void ReleaseUnseenChunks();
  std::vector<int> TakeReleased();
  const CatalogMesh& mesh(int id) const { return meshes_[static_cast<size_t>(id)]; }
  int size() const { return static_cast<int>(meshes_.size()); }

  // Reads a .glb into parts named by their nodes; false with the reason.
  static bool LoadModel(const std::string& path, std::vector<CatalogMesh>& parts, std::string& error);

 private:
  std::string contentDir_;
  std::vector<CatalogMesh> meshes_;
  std::map<std::string, int> byName_;
  std::map<std::string, bool> modelsTried_;
  std::map<std::uint64_t, int> byBatch_;
  std::set<std::uint64_t> seenBatches_;
  std::vector<int> freeSlots_, released_;
};

}  // namespace trelvona
