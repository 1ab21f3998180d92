#include "app/window/map_picture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace trelvona {

namespace {

// Half the view's extent across and up, in metres, of an orthographic projection.
glm::vec2 HalfExtent(const CameraSetup& camera) { return {1 / camera.projection[0][0], 1 / camera.projection[1][1]}; }

float PerMetre(const CameraSetup& camera, int height) {
  return static_cast<float>(height) / (2 * HalfExtent(camera).y);
}

// A side a few times the map's, so the car crosses a good stretch of city before the
// picture is drawn again.
int SideFor(int width, int height) {
  int want = 3 * std::max(width, height), side = MapPicture::kMinSize;
  while (side < want && side < MapPicture::kMaxSize) side *= 2;
  return side;
}

bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance * std::max(std::fabs(b), 1e-6f); }

}  // namespace

MapPicture::~MapPicture() { Release(); }

void MapPicture::Release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteTextures(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  allocated_ = 0;
}

bool MapPicture::Holds(const CameraSetup& camera, int width, int height, std::size_t city) const {
  if (!placed() || city != city_ || SideFor(width, height) != size_) return false;
  glm::mat3 turn(camera.view);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (std::fabs(turn[c][r] - turn_[c][r]) > 1e-4f) return false;
  if (!Near(PerMetre(camera, height), perMetre_, 2e-3f)) return false;
  // The near and far planes cut the city the same way only from the same height.
  glm::vec3 offset = turn_ * (camera.eye - eye_);
  glm::vec2 half = HalfExtent(camera);
  return std::fabs(offset.z) < 0.5f && std::fabs(offset.x) + half.x <= half_ && std::fabs(offset.y) + half.y <= half_ &&
         Near(camera.nearPlane, planes_.x, 1e-4f) && Near(camera.farPlane, planes_.y, 1e-4f);
}

CameraSetup MapPicture::Place(const CameraSetup& camera, int width, int height, std::size_t city) {
  city_ = city;
  size_ = SideFor(width, height);
  turn_ = glm::mat3(camera.view);
  eye_ = camera.eye;
  planes_ = {camera.nearPlane, camera.farPlane};
  perMetre_ = PerMetre(camera, height);
  half_ = static_cast<float>(size_) / (2 * perMetre_);
  CameraSetup picture = camera;
  picture.projection = glm::ortho(-half_, half_, -half_, half_, camera.nearPlane, camera.farPlane);
  viewProj_ = picture.projection * picture.view;
  return picture;
}

bool MapPicture::BindTarget() {
  if (allocated_ != size_) {
    Release();
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size_, size_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The picture is drawn at the map's own scale: each map pixel takes the texel under it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size_, size_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      Release();
      return false;
    }
    allocated_ = size_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return true;
}

}  // namespace trelvona
