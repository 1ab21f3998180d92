#pragma once
// Draws SceneCollector's list with OpenGL 3.3 core: one shader (sun light from above,
// ambient, a gloss highlight, emission) and one vertex buffer per shape.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/window/scene_collector.h"

namespace trelvona {

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current GL context. False with a message when the shaders do not build.
  bool Init(std::string& error);
  // Draws into the window rectangle (GL coordinates: from the bottom-left), clearing it
  // to the camera's background first.
  void Draw(const std::vector<DrawItem>& items, const CameraSetup& camera, int x, int y, int width, int height);

  // One uploaded triangle list.
  struct Mesh {
    unsigned vao = 0, vbo = 0;
    int vertices = 0;
  };

 private:
  unsigned program_ = 0;
  std::map<MeshShape, Mesh> meshes_;
  // City chunk batches, uploaded once each and kept while they are drawn.
  std::map<std::uint64_t, Mesh> batches_;
  std::map<std::uint64_t, unsigned> batchLastDrawn_;
  unsigned frame_ = 0;
  const Mesh& BatchMesh(const ChunkBatch& batch);
  void DropStaleBatches();
  int uModel_ = -1, uViewProj_ = -1, uNormal_ = -1, uColor_ = -1, uEmission_ = -1, uGloss_ = -1, uEye_ = -1;
};

}  // namespace trelvona
