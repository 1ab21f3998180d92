/*
 * Turns the JSON sprite list into a map of pictures by name and answers lookups from it. Load
 * checks the file's outer shape, then ReadPictures fills the map entry by entry; the other methods
 * only read that map. Each Load empties the map first, so pointers handed out by Find do not
 * outlive the next one.
 */
#include "app/window/sprite_atlas.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace trelvona {

namespace {

Color ColourOf(const nlohmann::json& j, const std::string& key, Color fallback) {
  Color c = fallback;
  if (j.contains(key) && j[key].is_string()) Color::FromHex(j[key].get<std::string>(), c);
  return c;
}

}  // namespace

bool SpriteAtlas::Load(const std::string& manifestPath, std::string& error) {
  pictures_.clear();
  std::ifstream in(manifestPath);
  if (!in) {
    error = manifestPath + ": cannot be read";
    return false;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.contains("sprites") || !j["sprites"].is_object()) {
    error = manifestPath + ": not a sprite list";
    return false;
  }
  try {
    // A wrongly typed value throws midway, when earlier sprites may already be stored; the handler
    // clears them so a failed load leaves nothing half read.
    ReadPictures(j["sprites"]);
  } catch (const nlohmann::json::exception& e) {
    pictures_.clear();
    error = manifestPath + ": " + e.what();
    return false;
  }
  return true;
}

void SpriteAtlas::ReadPictures(const nlohmann::json& sprites) {
  for (auto it = sprites.begin(); it != sprites.end(); ++it) {
    const auto& p = it.value();
    Picture picture;
    picture.background = ColourOf(p, "background", Color::Clear());
    picture.view = p.value("view", false);
    picture.texture = p.value("texture", std::string());
    if (p.contains("glyphs") && p["glyphs"].is_array())
      for (const auto& g : p["glyphs"]) {
        Glyph glyph;
        glyph.code = g.value("code", 0u);
        glyph.color = ColourOf(g, "color", Color::White());
        if (g.contains("area") && g["area"].is_array() && g["area"].size() == 4)
          for (int i = 0; i < 4; ++i) glyph.area[i] = g["area"][static_cast<size_t>(i)].get<float>();
        // Zero would end the ImGui range list early, and codes above 0xFFFF would be cut when
        // GlyphRanges narrows them to unsigned short.
        if (glyph.code > 0 && glyph.code <= 0xFFFF) picture.glyphs.push_back(glyph);
      }
    pictures_[it.key()] = std::move(picture);
  }
}

const SpriteAtlas::Picture* SpriteAtlas::Find(const std::string& name) const {
  auto it = pictures_.find(name);
  return it == pictures_.end() ? nullptr : &it->second;
}

std::vector<unsigned short> SpriteAtlas::GlyphRanges() const {
  // The set sorts the codes and drops repeats; each becomes a range of one, so codes 7, 5 and 7
  // give 5, 5, 7, 7, 0.
  std::set<unsigned> codes;
  for (auto& [name, p] : pictures_)
    for (auto& g : p.glyphs) codes.insert(g.code);
  std::vector<unsigned short> ranges;
  for (unsigned c : codes) {
    ranges.push_back(static_cast<unsigned short>(c));
    ranges.push_back(static_cast<unsigned short>(c));
  }
  ranges.push_back(0);
  return ranges;
}

std::vector<std::string> SpriteAtlas::Names() const {
  std::vector<std::string> names;
  for (auto& [name, p] : pictures_) names.push_back(name);
  return names;
}

}  // namespace trelvona
