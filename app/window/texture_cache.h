#pragma once
// The textures the content tool writes as PNG under the content folder's textures/, read
// with stb_image on first use and kept as GL textures with mipmaps: sRGB ones the scene
// renderer lights in linear colour, or ones that hand back the stored colours for the
// canvases, which draw straight into the gamma-encoded frame. A name without a file draws
// plain white.
#include <map>
#include <string>

namespace trelvona {

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  enum class Colours { Linear, AsStored };

  // Needs a current GL context.
  void Init(std::string contentDir, Colours colours = Colours::Linear);
  // The GL texture for the name; the white texture for "" or a missing or broken file
  // (reported once on stderr when the file is there but does not decode).
  unsigned Get(const std::string& name);
  unsigned white() const { return white_; }

 private:
  unsigned Load(const std::string& name);
  std::string dir_;
  Colours colours_ = Colours::Linear;
  unsigned white_ = 0;
  std::map<std::string, unsigned> textures_;
};

}  // namespace trelvona
