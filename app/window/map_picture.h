#pragma once
// A picture of the static city as an overhead map camera sees it, drawn once into a
// texture a few times larger than the map and kept while the map's view stays inside it:
// each frame the map then shows the part of the picture under its view and draws only
// what moves over it. The picture is drawn again when the view leaves it, turns, zooms,
// moves up or down, or the city under it changes.
#include <cstddef>
#include <glm/glm.hpp>

#include "app/window/scene_collector.h"

namespace trelvona {

class MapPicture {
 public:
  static constexpr int kMinSize = 256, kMaxSize = 2048;

  MapPicture() = default;
  ~MapPicture();
  MapPicture(const MapPicture&) = delete;
  MapPicture& operator=(const MapPicture&) = delete;

  // True when the picture shows all of the view of `camera` (orthographic) over a
  // width × height rectangle, at the view's own scale, of the city named by `city`.
  bool Holds(const CameraSetup& camera, int width, int height, std::size_t city) const;
  // Lays a new picture out around the view: the camera to draw the city into it with.
  CameraSetup Place(const CameraSetup& camera, int width, int height, std::size_t city);
  // The texture's side in pixels, and the picture's camera (both set by Place).
  int size() const { return size_; }
  const glm::mat4& viewProj() const { return viewProj_; }
  bool placed() const { return size_ > 0; }
  void Forget() { city_ = 0, size_ = 0; }

  // GL: binds the picture's framebuffer at size() (made or remade as needed); false when
  // the driver offers none. Needs a current GL context.
  bool BindTarget();
  unsigned texture() const { return color_; }

 private:
  void Release();

  int size_ = 0, allocated_ = 0;
  std::size_t city_ = 0;
  glm::mat3 turn_{0.f};  // the view's rotation when it was drawn
  glm::vec3 eye_{0.f};
  glm::vec2 planes_{0.f};  // near and far
  float half_ = 0;         // metres from the picture's centre to its edge
  float perMetre_ = 0;     // view pixels per metre
  glm::mat4 viewProj_{1.f};
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
};

}  // namespace trelvona
