#pragma once
// The pictures of the scenes' sprites, from the content's sprite list: a background, one
// of the content's textures laid over the whole image, and glyphs of the icon font, each
// glyph fitted into its own area of the image. The window renders the glyphs into its
// font atlas; a sprite that is a camera's view is drawn by that camera, its picture
// standing in while no camera draws.
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

class SpriteAtlas {
 public:
  static constexpr const char* kIconFont =
      "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
  static constexpr const char* kManifest = "generated/sprites/sprites.json";

  struct Glyph {
    unsigned code = 0;
    Color color = Color::White();
    float area[4] = {0, 0, 1, 1};  // left, top, right, bottom as fractions of the image
  };
  struct Picture {
    Color background = Color::Clear();
    std::string texture;  // a PNG under the content's textures/, by its name; "" for none
    std::vector<Glyph> glyphs;
    bool view = false;
  };

  // Reads the sprite list; false with what was wrong (the pictures stay empty).
  bool Load(const std::string& manifestPath, std::string& error);
  const Picture* Find(const std::string& name) const;
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  // Every glyph code in use, as the pairs of an ImGui glyph range list ending in 0.
  std::vector<unsigned short> GlyphRanges() const;
  std::vector<std::string> Names() const;

 private:
  void ReadPictures(const nlohmann::json& sprites);  // throws on a value of the wrong type
  std::map<std::string, Picture> pictures_;
};

}  // namespace trelvona
