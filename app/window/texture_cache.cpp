/*
 * Loads PNG files into OpenGL textures on first request and keeps them by name. Init must come
 * before Get, since it sets the folder and the white texel that stands in for an empty name or a
 * picture that cannot be loaded. Uploading and deleting need a current GL context.
 */
#include "app/window/texture_cache.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <cstdio>
#include <filesystem>

namespace trelvona {

namespace {

unsigned Upload(int width, int height, const unsigned char* rgba, TextureCache::Colours colours) {
  unsigned id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // An sRGB format makes the sampler decode colours to linear light; alpha stays as stored.
  GLint format = colours == TextureCache::Colours::Linear ? GL_SRGB8_ALPHA8 : GL_RGBA8;
  glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  // Bilinear within the nearest mipmap: trilinear doubles the lookups for little gain.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

}  // namespace

TextureCache::~TextureCache() {
  // Several names can share the white texture, so it is skipped here and deleted once afterwards.
  for (auto& [name, id] : textures_)
    if (id != white_) glDeleteTextures(1, &id);
  if (white_) glDeleteTextures(1, &white_);
}

void TextureCache::Init(std::string contentDir, Colours colours) {
  dir_ = std::move(contentDir) + "/textures/";
  colours_ = colours;
  const unsigned char white[4] = {255, 255, 255, 255};
  white_ = Upload(1, 1, white, colours_);
}

unsigned TextureCache::Get(const std::string& name) {
  if (name.empty()) return white_;
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  unsigned id = Load(name);
  // A failed load is stored too, as white, so the disk is not tried again for that name.
  textures_[name] = id;
  return id;
}

unsigned TextureCache::Load(const std::string& name) {
  std::string path = dir_ + name + ".png";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return white_;
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    std::fprintf(stderr, "trelvona: %s: %s\n", path.c_str(), stbi_failure_reason());
    return white_;
  }
  unsigned id = Upload(w, h, pixels, colours_);
  stbi_image_free(pixels);
  return id;
}

}  // namespace trelvona
