// Sprite pictures: every sprite name the scenes use gets a picture made of a background
// and glyphs of the icon font the window renders into its atlas. Maps are the views of
// the cameras drawing into them; their picture stands in while no camera draws. The
// check walks every scene's string fields that hold sprite names and names each object
// whose sprite has no picture.
#include <array>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "app/trelvona-content/content_generator.h"
#include "game/core/scene_loader.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_file.h"

namespace trelvona {

using json = nlohmann::ordered_json;

namespace {

// Glyphs of the icon font by their names there.
const std::map<std::string, int> kGlyphs = {
    {"lock", 0xe897},           {"lock_open", 0xe898},     {"local_parking", 0xe54f},
    {"cyclone", 0xebd5},        {"sports_score", 0xf06e},  {"terrain", 0xe564},
    {"nights_stay", 0xea46},    {"paid", 0xf041},          {"diamond", 0xead5},
    {"directions_car", 0xe531}, {"map", 0xe55b},           {"speed", 0xe9e4},
    {"stop", 0xe047},           {"chevron_left", 0xe5cb},  {"chevron_right", 0xe5cc},
    {"pan_tool", 0xe925},       {"bolt", 0xea0b},          {"radio_button_unchecked", 0xe836},
    {"gamepad", 0xe30f},        {"swap_vert", 0xe8d5},     {"campaign", 0xef49},
    {"restart_alt", 0xf053},    {"cameraswitch", 0xefeb},  {"pause", 0xe034},
    {"ondemand_video", 0xe63a}, {"album", 0xe019},         {"format_paint", 0xe243},
    {"flight", 0xe539},         {"card_giftcard", 0xe8f6}, {"north", 0xf1e0},
    {"north_east", 0xf1e1},     {"east", 0xf1df},          {"south_east", 0xf1e4},
    {"south", 0xf1e3},          {"south_west", 0xf1e5},    {"west", 0xf1e6},
    {"north_west", 0xf1e2},     {"warning", 0xe002},       {"tune", 0xe429},
    {"flag", 0xe153},           {"public", 0xe80b},        {"car_repair", 0xea56},
    {"assignment", 0xe85d},     {"trending_up", 0xe8e5},   {"settings", 0xe8b8},
    {"calendar_today", 0xe935}, {"redeem", 0xe8b1},        {"check_circle", 0xe86c},
};

// Where a glyph goes in its image, as fractions of the image from the top-left.
using Area = std::array<float, 4>;
const Area kWhole = {0.12f, 0.12f, 0.88f, 0.88f};
const Area kTileTop = {0.2f, 0.06f, 0.8f, 0.62f};      // above a level tile's number
const Area kButtonTop = {0.22f, 0.08f, 0.78f, 0.64f};  // above a HUD button's caption

json Glyph(const std::string& icon, const char* colour, const Area& area = kWhole) {
  return {{"icon", icon}, {"code", kGlyphs.at(icon)}, {"color", colour}, {"area", area}};
}

json Picture(const char* background, json glyphs, bool view = false) {
  json p = {{"background", background}, {"glyphs", std::move(glyphs)}};
  if (view) p["view"] = true;
  return p;
}

struct FamilyLook {
  const char* stem;  // the LevelManager's sprite field stem
  const char* icon;
  bool night;
};
const FamilyLook kFamilies[] = {
    {"ParkingLevelSprite", "local_parking", false},     {"DriftLevelSprite", "cyclone", false},
    {"TimeLevelSprite", "sports_score", false},         {"ParkourLevelSprite", "terrain", false},
    {"ParkingNightLevelSprite", "local_parking", true}, {"DriftNightLevelSprite", "cyclone", true},
    {"TimeNightLevelSprite", "sports_score", true},     {"ParkourNightLevelSprite", "terrain", true},
};

const char* kLockedTile = "#3A3F47";
const char* kLockGlyph = "#9AA0A8";

json UnlockedTile(const char* icon, bool night) {
  return Picture(night ? "#1C2A5C" : "#3050A0", json::array({Glyph(icon, night ? "#FFE08A" : "#FFFFFF", kTileTop)}));
}
json LockedTile() { return Picture(kLockedTile, json::array({Glyph("lock", kLockGlyph, kTileTop)})); }

// A HUD button: its own translucent white face with a dark glyph above its caption.
json HudButton(const std::string& icon) {
  return Picture("#FFFFFFC0", json::array({Glyph(icon, "#101820", kButtonTop)}));
}

json Sprites() {
  json s;
  for (auto& f : kFamilies) {
    s[std::string("unlocked") + f.stem] = UnlockedTile(f.icon, f.night);
    s[std::string("locked") + f.stem] = LockedTile();
  }
  s["unlockedLevel"] = UnlockedTile("local_parking", false);
  s["lockedLevel"] = LockedTile();
  // Currencies, on whatever the icon sits.
  s["money"] = s["icon_money"] = Picture("#00000000", json::array({Glyph("paid", "#22A010")}));
  s["gold"] = s["icon_gold"] = Picture("#00000000", json::array({Glyph("diamond", "#FFB800")}));
  s["icon_car"] = Picture("#00000000", json::array({Glyph("directions_car", "#4FA3FF")}));
  // A daily reward already reached: a dark green tick on the tile's light grey.
  s["reward_reached"] = Picture("#00000000", json::array({Glyph("check_circle", "#1B6E1B", kWhole)}));
  // Missions, by the counter they watch.
  const std::pair<const char*, const char*> missions[] = {{"CarMission", "directions_car"},
                                                          {"WheelMission", "album"},
                                                          {"Normal", "format_paint"},
                                                          {"Matte", "format_paint"},
                                                          {"Chrome", "format_paint"},
                                                          {"Camouflage", "format_paint"},
                                                          {"Spoiler", "flight"},
                                                          {"SpeedCheckMission", "speed"},
                                                          {"MysteryBoxMission", "card_giftcard"}};
  for (auto& [key, icon] : missions)
    s[std::string("mission_") + key] = Picture("#00000000", json::array({Glyph(icon, "#F2A900")}));
  // Maps: the mini-map cameras' views, a map glyph while none draws.
  for (const char* map : {"DayMap", "NightMap", "FullMap"})
    s[map] = Picture("#22303A", json::array({Glyph("map", "#8899AA", {0.3f, 0.3f, 0.7f, 0.7f})}), true);
  // The main menu's buttons: white glyphs the button's icon image tints.
  const std::pair<const char*, const char*> menu[] = {
      {"menu_levels", "flag"},         {"menu_free_drive", "directions_car"},
      {"menu_online", "public"},       {"menu_garage", "car_repair"},
      {"menu_missions", "assignment"}, {"menu_progress", "trending_up"},
      {"menu_settings", "settings"},   {"menu_daily", "calendar_today"},
      {"menu_free_rewards", "redeem"}, {"menu_watch_ad", "ondemand_video"}};
  for (auto& [name, icon] : menu) s[name] = Picture("#00000000", json::array({Glyph(icon, "#FFFFFF")}));
  // The driving HUD.
  const std::pair<const char*, const char*> hud[] = {{"hud_gas", "speed"},
                                                     {"hud_brake", "stop"},
                                                     {"hud_left", "chevron_left"},
                                                     {"hud_right", "chevron_right"},
                                                     {"hud_handbrake", "pan_tool"},
                                                     {"hud_nitrous", "bolt"},
                                                     {"hud_wheel", "radio_button_unchecked"},
                                                     {"hud_stick", "gamepad"},
                                                     {"hud_gear", "swap_vert"},
                                                     {"hud_horn", "campaign"},
                                                     {"hud_reset", "restart_alt"},
                                                     {"hud_camera", "cameraswitch"}};
  for (auto& [name, icon] : hud) s[name] = HudButton(icon);
  s["hud_pause"] = Picture("#202020", json::array({Glyph("pause", "#FFFFFF")}));
  // The next checkpoint gate, by the way it lies from the car.
  const char* bearings[] = {"north", "north_east", "east", "south_east", "south", "south_west", "west", "north_west"};
  for (int i = 0; i < 8; ++i)
    s["gate_arrow_" + std::to_string(i)] = Picture("#00000000", json::array({Glyph(bearings[i], "#20C0F0")}));
  // Garage: a button face that keeps its own colour under a white tint, the video lock
  // beside a locked button's caption, the warning of a purchase that cannot be paid.
  s["garage_button"] = Picture("#303840", json::array());
  s["watch_ad"] = Picture("#B02030", json::array({Glyph("lock", "#FFFFFF", {0.15f, 0.06f, 0.85f, 0.5f}),
                                                  Glyph("ondemand_video", "#FFFFFF", {0.15f, 0.5f, 0.85f, 0.94f})}));
  s["locked_badge"] = Picture("#00000000", json::array({Glyph("lock", "#A0A0A0")}));
  s["warning"] = Picture("#00000000", json::array({Glyph("warning", "#FF5040")}));
  return s;
}

// Where a scene names a sprite: an image's `sprite`, and every text field whose name says
// it holds one (`unlockedParkingLevelSprite`, `lockedImage`, `goldIcon`). Cameras' target
// textures are the maps they draw.
struct SpriteUse {
  GameObject* object;
  std::string field;  // Type.field
  std::string sprite;
};

bool EndsWith(const std::string& s, const char* tail) {
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool HoldsSprite(const std::string& field) {
  return field == "sprite" || EndsWith(field, "Sprite") || EndsWith(field, "Image") || EndsWith(field, "Icon");
}

void CollectSprites(GameObject& o, std::vector<SpriteUse>& uses, std::set<std::string>& drawnInto) {
  for (auto& c : o.components()) {
    Fields f;
    f.target = c.get();
    c->Describe(f);
    for (auto& e : f.entries()) {
      if (e.access->IsProperty() || e.access->TypeName() != "string") continue;
      std::string value = e.access->Get().text;
      if (value.empty()) continue;
      if (e.name == "targetTexture")
        drawnInto.insert(value);
      else if (HoldsSprite(e.name))
        uses.push_back({&o, std::string(c->TypeName()) + "." + e.name, value});
    }
  }
  for (auto& ch : o.children()) CollectSprites(*ch, uses, drawnInto);
}

const char* kManifest = "generated/sprites/sprites.json";

std::string GenerateSprites(const ContentContext& ctx) {
  json manifest = {{"font", "MaterialIcons-Regular"}, {"sprites", Sprites()}};
  return WriteIfChanged(ctx.contentDir / kManifest, manifest.dump(1) + "\n");
}

class SpriteCheck {
 public:
  explicit SpriteCheck(const ContentContext& ctx) : ctx_(ctx) {}

  std::vector<std::string> Run() {
    if (!LoadManifest()) return problems_;
    for (const char* scene : {"menu.json", "day_city.json", "night_city.json"}) CheckScene(scene);
    return problems_;
  }

 private:
  bool LoadManifest() {
    std::string error;
    auto manifest = ReadJsonFile(ctx_.contentDir / kManifest, error);
    if (!manifest) {
      problems_.push_back(std::string(kManifest) + ": " + error);
      return false;
    }
    const auto& sprites = (*manifest)["sprites"];
    if (!sprites.is_object()) {
      problems_.push_back(std::string(kManifest) + ": no \"sprites\" object");
      return false;
    }
    for (auto it = sprites.begin(); it != sprites.end(); ++it) {
      pictures_.insert(it.key());
      if (it.value().value("view", false)) views_.insert(it.key());
    }
    return true;
  }

  void CheckScene(const std::string& file) {
    Engine engine;
    // The cities are entered from the menu, whose loader comes along; their buttons reach it.
    engine.CreateObject("SceneLoader")->AddComponent<SceneLoader>();
    auto scene = LoadSceneFile(engine, (ctx_.contentDir / "scenes" / file).string());
    if (!scene.error.empty()) return problems_.push_back(scene.error);
    std::vector<SpriteUse> uses;
    std::set<std::string> drawnInto;
    for (auto& root : scene.roots) CollectSprites(*root, uses, drawnInto);
    for (auto& use : uses) {
      if (!pictures_.count(use.sprite))
        problems_.push_back(file + ": " + use.object->Path() + ": " + use.field + ": sprite \"" + use.sprite +
                            "\" has no picture");
      else if (views_.count(use.sprite) && !drawnInto.count(use.sprite))
        problems_.push_back(file + ": " + use.object->Path() + ": " + use.field +
                            ": no camera of the scene draws the map \"" + use.sprite + "\"");
    }
  }

  static std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
      error = "cannot be read";
      return std::nullopt;
    }
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) {
      error = "is not JSON";
      return std::nullopt;
    }
    return j;
  }

  const ContentContext& ctx_;
  std::set<std::string> pictures_, views_;
  std::vector<std::string> problems_;
};

std::vector<std::string> CheckSprites(const ContentContext& ctx) { return SpriteCheck(ctx).Run(); }

const bool registered = ContentGenerators::Add({"sprites", GenerateSprites, CheckSprites});

}  // namespace

}  // namespace trelvona
