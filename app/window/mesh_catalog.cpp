/*
 * Holds CPU meshes in one vector whose index is the mesh id. The constructor stores the built-in
 * shapes, Find loads a glTF model the first time a name asks for one of its parts, and ChunkMesh
 * adds city batches. A model passes through LoadModel and AppendPrimitive, which reads attributes,
 * indices and look, then writes plain triangles. Chunk meshes live by mark and sweep: ChunkMesh
 * marks a batch as seen and ReleaseUnseenChunks empties the slots of the unmarked ones, so each
 * live batch must be asked for between two releases.
 */
#include "app/window/mesh_catalog.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/engine/static_chunk.h"

namespace trelvona {

namespace {

// The box must stay first: the constructor gives ids in this order, and Find falls back to id 0.
const char* kShapeNames[] = {"box", "sphere", "cylinder", "plane", "wheel", "arrow"};

// Linear glTF factors back to the sRGB scene materials use.
float ToSrgb(double linear) { return static_cast<float>(std::pow(std::max(0.0, linear), 1 / 2.2)); }

// One float attribute of a primitive, `width` floats per vertex.
bool ReadFloats(const tinygltf::Model& m, int accessorIndex, int width, std::vector<float>& out) {
  if (accessorIndex < 0 || accessorIndex >= static_cast<int>(m.accessors.size())) return false;
  const auto& a = m.accessors[static_cast<size_t>(accessorIndex)];
  // Only plain float data in a buffer view is read. Texture coordinates packed as integers also
  // fail here, and AppendPrimitive then uses zeros for them.
  if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.bufferView < 0) return false;
  const auto& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
  const auto& buffer = m.buffers[static_cast<size_t>(view.buffer)];
  // A stride of 0 means tightly packed vertices, so three floats advance by 12 bytes.
  size_t stride = view.byteStride ? view.byteStride : static_cast<size_t>(width) * sizeof(float);
  size_t start = view.byteOffset + a.byteOffset;
  // The last vertex needs only its own bytes, not a whole stride. Three positions with a stride of
  // 32 take 2 * 32 + 12 = 76 bytes from start.
  if (start + (a.count ? (a.count - 1) * stride + static_cast<size_t>(width) * sizeof(float) : 0) > buffer.data.size())
    return false;
  out.resize(a.count * static_cast<size_t>(width));
  for (size_t i = 0; i < a.count; ++i)
    std::memcpy(&out[i * static_cast<size_t>(width)], &buffer.data[start + i * stride],
                static_cast<size_t>(width) * sizeof(float));
  return true;
}

bool ReadIndices(const tinygltf::Model& m, int accessorIndex, size_t vertexCount, std::vector<unsigned>& out) {
  if (accessorIndex < 0) {
    for (unsigned i = 0; i < vertexCount; ++i) out.push_back(i);
    return true;
  }
  if (accessorIndex >= static_cast<int>(m.accessors.size())) return false;
  const auto& a = m.accessors[static_cast<size_t>(accessorIndex)];
  if (a.bufferView < 0) return false;
  const auto& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
  const auto& buffer = m.buffers[static_cast<size_t>(view.buffer)];
  size_t size = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT     ? 4
                : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE  ? 1
                                                                            : 0;
  if (!size) return false;
  size_t start = view.byteOffset + a.byteOffset;
  if (start + a.count * size > buffer.data.size()) return false;
  for (size_t i = 0; i < a.count; ++i) {
    // Cleared for each index because a one- or two-byte index overwrites only the low bytes of v
    // on a little-endian machine.
    unsigned v = 0;
    std::memcpy(&v, &buffer.data[start + i * size], size);
    // AppendPrimitive looks up positions, normals and texture coordinates with these indices and
    // does no check of its own.
    if (v >= vertexCount) return false;
    out.push_back(v);
  }
  return out.size() % 3 == 0;
}

// Without a valid material the section keeps its defaults: white, no gloss and an empty name, so
// it does not count as "Paint".
void ReadSectionLook(const tinygltf::Model& m, int materialIndex, MeshSection& s) {
  if (materialIndex < 0 || materialIndex >= static_cast<int>(m.materials.size())) return;
  const auto& mat = m.materials[static_cast<size_t>(materialIndex)];
  s.material = mat.name;
  const auto& base = mat.pbrMetallicRoughness.baseColorFactor;
  // Alpha is coverage rather than light, so it skips the curve. A linear 0.5 in a colour channel
  // becomes about 0.73.
  if (base.size() == 4) s.color = {ToSrgb(base[0]), ToSrgb(base[1]), ToSrgb(base[2]), static_cast<float>(base[3])};
  if (mat.emissiveFactor.size() == 3)
    s.emission = {ToSrgb(mat.emissiveFactor[0]), ToSrgb(mat.emissiveFactor[1]), ToSrgb(mat.emissiveFactor[2]), 1};
  // Gloss is the opposite of roughness: a roughness of 0.3 gives 0.7.
  s.gloss = static_cast<float>(std::clamp(1.0 - mat.pbrMetallicRoughness.roughnessFactor, 0.0, 1.0));
  int tex = mat.pbrMetallicRoughness.baseColorTexture.index;
  if (tex >= 0 && tex < static_cast<int>(m.textures.size())) {
    int source = m.textures[static_cast<size_t>(tex)].source;
    if (source >= 0 && source < static_cast<int>(m.images.size()))
      s.texture = m.images[static_cast<size_t>(source)].name;
  }
}

// glTF is right-handed with +z ahead of the model; the engine's +x is the model's right,
// glTF's −x. Mirroring x turns the winding round, so each triangle is flipped back.
bool AppendPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, CatalogMesh& out) {
  // A mode of -1 is one tinygltf left unset, and glTF's default is triangles. Strips, fans, lines
  // and points make the whole model fail to load.
  if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) return false;
  auto find = [&](const char* name) {
    auto it = p.attributes.find(name);
    return it == p.attributes.end() ? -1 : it->second;
  };
  std::vector<float> pos, normal, uv;
  if (!ReadFloats(m, find("POSITION"), 3, pos) || !ReadFloats(m, find("NORMAL"), 3, normal)) return false;
  size_t count = pos.size() / 3;
  if (normal.size() != pos.size()) return false;
  // Texture coordinates are optional, unlike positions and normals. If they are read, the next
  // check still demands one pair per vertex.
  if (!ReadFloats(m, find("TEXCOORD_0"), 2, uv)) uv.assign(count * 2, 0.f);
  if (uv.size() != count * 2) return false;
  std::vector<unsigned> indices;
  if (!ReadIndices(m, p.indices, count, indices)) return false;
  MeshSection s;
  // Counted in vertices, not floats. If the primitives of a part have 36 and 12 indices, their
  // sections start at 0 and 36.
  s.first = static_cast<int>(out.data.vertices.size() / MeshBuilder::kFloatsPerVertex);
  s.count = static_cast<int>(indices.size());
  ReadSectionLook(m, p.material, s);
  // The indices are used up here: each corner becomes a full vertex of eight floats, so a quad
  // with 4 vertices and 6 indices adds 6 vertices.
  for (size_t t = 0; t < indices.size(); t += 3)
    for (size_t corner : {t, t + 2, t + 1}) {
      size_t v = indices[corner];
      out.data.vertices.insert(out.data.vertices.end(),
                               {-pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2], -normal[v * 3], normal[v * 3 + 1],
                                normal[v * 3 + 2], uv[v * 2], uv[v * 2 + 1]});
    }
  out.sections.push_back(s);
  return true;
}

}  // namespace

MeshCatalog::MeshCatalog(std::string contentDir) : contentDir_(std::move(contentDir)) {
  for (const char* name : kShapeNames) {
    CatalogMesh m;
    m.name = name;
    m.data = MeshBuilder::Build(MeshBuilder::ShapeFor(name));
    MeshSection s;
    s.count = static_cast<int>(m.data.vertices.size() / MeshBuilder::kFloatsPerVertex);
    s.material = "Paint";
    m.sections.push_back(s);
    // The size before the push is the index the mesh is about to get.
    byName_[name] = static_cast<int>(meshes_.size());
    meshes_.push_back(std::move(m));
  }
}

bool MeshCatalog::LoadModel(const std::string& path, std::vector<CatalogMesh>& parts, std::string& error) {
  tinygltf::TinyGLTF loader;
  // Textures are named, not embedded: the renderer reads them from the textures folder.
  loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                           void*) { return true; },
                        nullptr);
  tinygltf::Model model;
  std::string err, warn;
  if (!loader.LoadBinaryFromFile(&model, &err, &warn, path)) {
    error = path + ": " + (err.empty() ? "not a glTF binary" : err);
    return false;
  }
  for (const auto& node : model.nodes) {
    // Only the node's name and mesh are used. Its translation, rotation and scale are not applied,
    // so the vertices stay in the mesh's own space.
    if (node.mesh < 0 || node.mesh >= static_cast<int>(model.meshes.size()) || node.name.empty()) continue;
    CatalogMesh part;
    part.name = node.name;
    for (const auto& p : model.meshes[static_cast<size_t>(node.mesh)].primitives)
      if (!AppendPrimitive(model, p, part)) {
        // Parts read before the bad primitive remain in the caller's vector, so it should be used
        // only when the result is true, as Find does.
        error = path + ": node " + node.name + ": a primitive without triangles, positions and normals in range";
        return false;
      }
    part.data.Bound();
    parts.push_back(std::move(part));
  }
  return true;
}

// Looks among the known names, then loads the file named before '#', then settles for the box.
// Adding meshes can move the vector's storage, so a reference from mesh() must not be kept across
// a call that may add one.
int MeshCatalog::Find(const std::string& meshName) {
  auto it = byName_.find(meshName);
  if (it != byName_.end()) return it->second;
  int id = 0;  // the box
  size_t hash = meshName.find('#');
  if (hash != std::string::npos) {
    std::string file = meshName.substr(0, hash);
    // The file is noted before it is loaded, so a broken one is read and reported once, however
    // many of its parts are asked for.
    auto [tried, first] = modelsTried_.try_emplace(file, false);
    if (first) {
      std::vector<CatalogMesh> parts;
      std::string error;
      if (!LoadModel(contentDir_ + "/models/" + file, parts, error)) {
        std::fprintf(stderr, "trelvona: %s\n", error.c_str());
      } else {
        for (auto& p : parts) {
          std::string full = file + "#" + p.name;
          p.name = full;
          // If two nodes share a name, the first keeps it.
          byName_.try_emplace(full, static_cast<int>(meshes_.size()));
          meshes_.push_back(std::move(p));
        }
      }
    }
    auto found = byName_.find(meshName);
    if (found != byName_.end()) return found->second;
  }
  // The miss is remembered too, so the next call with this name ends at the first lookup.
  byName_[meshName] = id;
  return id;
}

int MeshCatalog::ChunkMesh(const ChunkBatch& batch) {
  // Marked before the lookup, because a batch that is already stored must also survive the next
  // release.
  seenBatches_.insert(batch.id);
  auto it = byBatch_.find(batch.id);
  // A known id returns the stored copy without looking at the batch's vertices, so changed
  // geometry shows only under a new batch id.
  if (it != byBatch_.end()) return it->second;
  CatalogMesh m;
  m.name = "chunk batch " + std::to_string(batch.id);
  static_assert(StaticChunk::kFloatsPerVertex == MeshBuilder::kFloatsPerVertex, "a batch uploads as it is");
  const size_t vertices = batch.vertices.size() / StaticChunk::kFloatsPerVertex;
  m.data.vertices = batch.vertices;
  m.data.Bound();
  MeshSection s;
  s.count = static_cast<int>(vertices);
  s.material = "Paint";
  m.sections.push_back(s);
  int id = static_cast<int>(meshes_.size());
  // Freed slots are filled before the vector grows, the latest freed first.
  if (freeSlots_.empty()) {
    meshes_.push_back(std::move(m));
  } else {
    id = freeSlots_.back();
    freeSlots_.pop_back();
    meshes_[static_cast<size_t>(id)] = std::move(m);
  }
  byBatch_[batch.id] = id;
  return id;
}

void MeshCatalog::ReleaseUnseenChunks() {
  for (auto it = byBatch_.begin(); it != byBatch_.end();) {
    if (seenBatches_.count(it->first)) {
      ++it;
      continue;
    }
    // The slot is emptied rather than erased, since erasing would shift the ids of all later
    // meshes. If batches 7 and 9 are stored and only 9 was asked for, 7 loses its mesh and 9 keeps
    // its id.
    meshes_[static_cast<size_t>(it->second)] = CatalogMesh{};
    freeSlots_.push_back(it->second);
    // The next ChunkMesh may hand this id out again, so the list should be taken before then.
    released_.push_back(it->second);
    it = byBatch_.erase(it);
  }
  seenBatches_.clear();
}

std::vector<int> MeshCatalog::TakeReleased() { return std::exchange(released_, {}); }

}  // namespace trelvona
