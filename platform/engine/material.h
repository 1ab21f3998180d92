/*
 * Holds a material's named colours, floats, textures and keywords, each kind in its own ordered
 * container. Setters overwrite or insert, while the getters return a default for a missing name,
 * so only HasColor or the container accessors can tell an unset property from one set to its
 * default.
 */
#pragma once
// A material shared by name: every renderer naming it sees the same instance, so paint
// applied in one scene is what another scene's car wears.
#include <map>
#include <set>
#include <string>

#include "platform/engine/math.h"

namespace trelvona {

class Material {
 public:
  explicit Material(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  std::string shader = "Standard";

  Color GetColor(const std::string& prop) const;
  void SetColor(const std::string& prop, const Color& c) { colors_[prop] = c; }
  bool HasColor(const std::string& prop) const { return colors_.count(prop) > 0; }
  float GetFloat(const std::string& prop) const;
  void SetFloat(const std::string& prop, float v) { floats_[prop] = v; }
  std::string GetTexture(const std::string& prop) const;
  void SetTexture(const std::string& prop, const std::string& textureName) { textures_[prop] = textureName; }
  // Keywords form a set: enabling one twice equals enabling it once, and a single disable removes
  // it.
  void EnableKeyword(const std::string& k) { keywords_.insert(k); }
  void DisableKeyword(const std::string& k) { keywords_.erase(k); }
  bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) > 0; }

  // Shorthand for the "_Color" property, sharing its storage with GetColor and SetColor; it reads
  // white until set.
  Color color() const { return GetColor("_Color"); }
  void set_color(const Color& c) { SetColor("_Color", c); }

  // These references are live views of the material, not snapshots, and show later changes.
  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, std::string>& textures() const { return textures_; }
  const std::set<std::string>& keywords() const { return keywords_; }

 private:
  std::string name_;
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  std::map<std::string, std::string> textures_;
  std::set<std::string> keywords_;
};

}  // namespace trelvona
