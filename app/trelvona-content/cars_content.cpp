// The car catalogue and the garage: every car of the game with its figures, materials and
// spoilers, the paint, rim, neon and spoiler lists, and the garage screen that sells and
// dresses them. The same cars, by the same names, go into both cities.
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/trelvona-content/car_models.h"
#include "app/trelvona-content/content_generator.h"

namespace trelvona {
namespace {

using json = nlohmann::ordered_json;

struct CarSpec {
  const char* name;
  const char* type;  // class label
  int price;
  bool gold;
  const char* drive;  // FWD, RWD, AWD, BIASED
  float maxSpeed, engineTorque, brakeTorque, mass;
  float length, width, height;
  float friction;
  const char* defaultColor;
  const char* defaultRim;
  int spoilers;
};

// Catalogue order: the first car is the starter car, given free on the first run.
const std::vector<CarSpec> kCars = {
    {"Passat", "sedan", 0, false, "FWD", 170, 1900, 2200, 1350, 4.6f, 1.8f, 1.45f, 2.0f, "Blue", "Silver", 2},
    {"Korvan", "hatchback", 8000, false, "FWD", 160, 1600, 2000, 1100, 3.9f, 1.7f, 1.45f, 2.1f, "Red", "Black", 2},
    {"Velora", "coupe", 15000, false, "RWD", 210, 2600, 2600, 1300, 4.4f, 1.8f, 1.3f, 1.8f, "Yellow", "Black", 3},
    {"Dunmore", "suv", 22000, false, "AWD", 175, 3000, 2800, 2100, 4.8f, 1.95f, 1.75f, 2.2f, "Green", "Silver", 0},
    {"Tessaro", "sport", 60, true, "RWD", 245, 3400, 3000, 1250, 4.5f, 1.9f, 1.25f, 1.7f, "Orange", "Gold", 4},
    {"Brannock", "muscle", 30000, false, "RWD", 225, 3800, 2700, 1650, 4.9f, 1.9f, 1.35f, 1.6f, "Black", "Red", 3},
    {"Quillon", "pickup", 26000, false, "AWD", 165, 3200, 2900, 2300, 5.3f, 2.0f, 1.85f, 2.2f, "White", "Black", 0},
    {"Orvanta", "rally", 90, true, "AWD", 220, 3000, 2900, 1300, 4.3f, 1.8f, 1.4f, 2.3f, "White", "Blue", 2},
    {"Zephra", "grand tourer", 45000, false, "BIASED", 240, 3300, 3100, 1600, 4.8f, 1.9f, 1.3f, 1.9f, "Silver",
     "Silver", 2},
    {"Myrlin", "super", 150, true, "AWD", 290, 4200, 3400, 1450, 4.5f, 2.0f, 1.15f, 1.9f, "Red", "Gold", 4},
    {"Rhodax", "drift", 38000, false, "RWD", 215, 3100, 2600, 1280, 4.4f, 1.8f, 1.3f, 1.3f, "Purple", "White", 3},
};

struct PaintSpec {
  const char* name;
  const char* hex;
};

// Paint kinds, in `ColorType` order. A name that contains another's must come after it in
// the worn-colour lookup, so the plain names go first and the prefixed kinds after.
struct PaintKind {
  const char* list;  // container name in the panel
  int type;
  int price;
  const char* specular;
  float smoothness;
  std::vector<PaintSpec> colors;
};

const std::vector<PaintKind> kPaintKinds = {
    {"Normal",
     0,
     500,
     "#575757",
     0.6f,
     {{"White", "#F2F2F2"},
      {"Black", "#151515"},
      {"Red", "#C01818"},
      {"Blue", "#1F4FB8"},
      {"Yellow", "#F2C014"},
      {"Green", "#2E8B3A"},
      {"Orange", "#E86A10"},
      {"Silver", "#A8ACB0"},
      {"Purple", "#6A2C91"}}},
    {"Matte",
     1,
     1500,
     "#1A1A1A",
     0.1f,
     {{"Matte Black", "#202020"}, {"Matte Grey", "#5A5E62"}, {"Matte Olive", "#4B5320"}, {"Matte Sand", "#B8A47A"}}},
    {"Chrome",
     2,
     2500,
     "#E6E6E6",
     0.95f,
     {{"Chrome", "#D0D4D8"}, {"Chrome Gold", "#D4AF37"}, {"Chrome Blue", "#4A78C8"}}},
    {"Camouflage",
     3,
     3000,
     "#575757",
     0.3f,
     {{"Camouflage (1)", "#FFFFFF"},
      {"Camouflage (2)", "#FFFFFF"},
      {"Camouflage (3)", "#FFFFFF"},
      {"Camouflage (4)", "#FFFFFF"}}},
};

const std::vector<PaintSpec> kRimColors = {{"Silver", "#C0C4C8"}, {"Black", "#101010"}, {"Gold", "#D4AF37"},
                                           {"Red", "#C01818"},    {"Blue", "#1F4FB8"},  {"White", "#F2F2F2"},
                                           {"Bronze", "#8C6A3F"}};
// "Black" is the neon switched off.
const std::vector<PaintSpec> kNeonColors = {{"Black", "#000000"}, {"Blue", "#2080FF"},   {"Red", "#FF2030"},
                                            {"Green", "#20FF60"}, {"Purple", "#B030FF"}, {"Yellow", "#FFE020"},
                                            {"White", "#FFFFFF"}};

constexpr int kStartMoney = 5000, kStartGold = 20;
constexpr int kRimPrice = 750, kNeonPrice = 1000, kSpoilerPrice = 1200;
const char* kNoSpoilerEntry = "None";

std::string CamouflageTexture(int number) { return "camouflage_" + std::to_string(number); }
std::string PaintMaterial(const CarSpec& c) { return std::string(c.name) + "Paint"; }
std::string RimMaterial(const CarSpec& c) { return std::string(c.name) + "Rim"; }
std::string NeonMaterial(const CarSpec& c) { return std::string(c.name) + "Neon"; }
std::string BodyTexture(const CarSpec& c) { return std::string(c.name) + "_body"; }

const PaintSpec* FindPaint(const std::string& name) {
  for (auto& kind : kPaintKinds)
    for (auto& c : kind.colors)
      if (name == c.name) return &c;
  return nullptr;
}
const PaintSpec* FindIn(const std::vector<PaintSpec>& list, const std::string& name) {
  for (auto& c : list)
    if (name == c.name) return &c;
  return nullptr;
}

json Vec(float x, float y, float z) { return json::array({x, y, z}); }

json Renderer(const std::string& mesh, json scale, const std::string& material) {
  return {
      {"type", "Renderer"}, {"mesh", mesh}, {"meshScale", std::move(scale)}, {"materials", json::array({material})}};
}

// ---- the cars ---------------------------------------------------------------------------

float WheelRadius(const CarSpec& c) { return c.height > 1.6f ? 0.4f : 0.34f; }
// The height of the body's centre above the ground.
float ChassisHeight(const CarSpec& c) { return WheelRadius(c) + c.height * 0.3f; }

// Where the dashboard sits: below the driver view's eye line, so the road stays in sight.
constexpr float kCockpitHeight = 0.95f, kCockpitZ = 0.75f;

// The car's model under models/, and the mesh name of one of its parts.
std::string ModelFile(const CarSpec& c) { return std::string("cars/") + c.name + ".glb"; }
std::string Part(const CarSpec& c, const std::string& part) { return ModelFile(c) + "#" + part; }

CarModelDescription ModelSpec(const CarSpec& c) {
  CarModelDescription m;
  m.name = c.name;
  m.bodyClass = BodyClassFor(c.type);
  m.length = c.length, m.width = c.width, m.height = c.height;
  m.wheelRadius = WheelRadius(c);
  m.wheelX = c.width / 2 - 0.15f;
  m.wheelZ = c.length / 2 - 0.8f;
  m.chassisHeight = ChassisHeight(c);
  m.cockpitHeight = kCockpitHeight;
  m.cockpitZ = kCockpitZ;
  m.spoilers = c.spoilers;
  return m;
}

// Where a car is used: shown in the garage, parked in a city's `Cars` container, or
// instantiated by its car name as a networked car of an online room.
enum class CarUse { Garage, City, Online };

// The light buttons of the driving controls, by the names an online car looks them up by.
constexpr const char* kLeftIndicatorButton = "Left Indicator Button";
constexpr const char* kRightIndicatorButton = "Right Indicator Button";
constexpr const char* kHazardLightsButton = "Hazard Lights";

std::string IndicatorMaterial(const CarSpec& c) { return std::string(c.name) + "Indicator"; }
std::string RearLightMaterial(const CarSpec& c) { return std::string(c.name) + "RearLight"; }

// The indicator lamps and rear lights: the model's lamp parts, each an object of its own
// so it glows with a material of its own. Every car has them, the garage's too.
json LampObjects(const CarSpec& c) {
  json lights = json::array();
  for (const CarLamp& l : CarLampsOf(ModelSpec(c))) {
    std::string material = l.material == "Indicator" ? IndicatorMaterial(c) : RearLightMaterial(c);
    lights.push_back({{"name", l.name},
                      {"position", Vec(l.x, l.y, l.z)},
                      {"components", json::array({Renderer(Part(c, l.name), Vec(1, 1, 1), material)})}});
  }
  return {{"name", "Lights"}, {"children", lights}};
}

// What the vehicle controller simulates: the chassis box, the wheels' places and the drive.
json VehicleDescription(const CarSpec& c, float wheelX, float wheelZ, float radius) {
  json description = {{"chassisSize", Vec(c.width, c.height * 0.6f, c.length)},
                      {"chassisCenter", Vec(0, ChassisHeight(c), 0)},
                      {"mass", c.mass},
                      {"wheelFrontLeft", Vec(-wheelX, radius, wheelZ)},
                      {"wheelFrontRight", Vec(wheelX, radius, wheelZ)},
                      {"wheelRearLeft", Vec(-wheelX, radius, -wheelZ)},
                      {"wheelRearRight", Vec(wheelX, radius, -wheelZ)},
                      {"wheelRadius", radius},
                      {"friction", c.friction},
                      {"maxSpeed", c.maxSpeed},
                      {"engineTorque", c.engineTorque},
                      {"brakeTorque", c.brakeTorque},
                      {"driveType", std::string(c.drive) == "FWD"   ? 0
                                    : std::string(c.drive) == "RWD" ? 1
                                    : std::string(c.drive) == "AWD" ? 2
                                                                    : 3}};
  if (std::string(c.drive) == "BIASED") description["frontShare"] = 0.35f;
  return description;
}

// One car as the garage, the cities and online rooms carry it. Outside the garage it gets
// what driving needs; `parent` is the path of the object it sits under ("" for a template).
json Car(const CarSpec& c, const std::string& parent, CarUse use) {
  const bool city = use != CarUse::Garage;
  std::string path = parent + "/" + c.name;
  float halfLength = c.length / 2, halfWidth = c.width / 2;
  float wheelX = halfWidth - 0.15f, wheelZ = halfLength - 0.8f, radius = WheelRadius(c);
  json description = VehicleDescription(c, wheelX, wheelZ, radius);

  json wheels = json::array();
  json wheelPaths = json::array();
  const char* wheelNames[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  const float wheelXs[] = {-wheelX, wheelX, -wheelX, wheelX};
  const float wheelZs[] = {wheelZ, wheelZ, -wheelZ, -wheelZ};
  for (int i = 0; i < 4; ++i) {
    wheels.push_back({{"name", wheelNames[i]},
                      {"position", Vec(wheelXs[i], radius, wheelZs[i])},
                      {"components", json::array({Renderer(Part(c, wheelNames[i]), Vec(1, 1, 1), RimMaterial(c))})}});
    wheelPaths.push_back(path + "/Wheels/" + wheelNames[i]);
  }
  json spoilerList = json::array();
  for (int i = 1; i <= c.spoilers; ++i) {
    spoilerList.push_back(
        {{"name", "Spoiler" + std::to_string(i)},
         {"active", false},
         {"position", Vec(0, radius + c.height * 0.6f + 0.08f * static_cast<float>(i), -halfLength + 0.3f)},
         {"components",
          json::array({Renderer(Part(c, "Spoiler" + std::to_string(i)), Vec(1, 1, 1), PaintMaterial(c))})}});
  }

  json info = {{"type", "CarInfo"},
               {"carName", c.name},
               {"carType", c.type},
               {"carPrice", c.price},
               {"gold", c.gold},
               {"money", !c.gold},
               {"spoilers", c.spoilers > 0 ? json(path + "/Spoilers") : json(nullptr)},
               {"carPaint", PaintMaterial(c)},
               {"wheelCarPaint", RimMaterial(c)},
               {"mainTexture", BodyTexture(c)},
               {"defaultColorName", c.defaultColor},
               {"defaultWheelColorName", c.defaultRim},
               {"carMesh", path + "/Body"},
               {"wheelMesh", path + "/Wheels"}};
  json components = json::array();
  components.push_back(info);
  // The garage only shows a car's figures; it neither simulates nor drives it.
  components.push_back({{"type", "Rigidbody"}, {"mass", c.mass}, {"enabled", city}});
  if (city)
    components.push_back(
        {{"type", "BoxCollider"}, {"size", description["chassisSize"]}, {"center", description["chassisCenter"]}});
  components.push_back({{"type", "VehicleController"}, {"enabled", city}, {"car", description}});
  components.push_back({{"type", "Wheels"}, {"wheels", wheelPaths}});
  if (city) {
    json patterns = json::array();
    for (size_t i = 1; i <= kPaintKinds[3].colors.size(); ++i)
      patterns.push_back(CamouflageTexture(static_cast<int>(i)));
    components.push_back({{"type", "CarCustomizationControl"},
                          {"spoilers", c.spoilers > 0 ? json(path + "/Spoilers") : json(nullptr)},
                          {"camouflageTextures", patterns}});
  }
  // The car camera follows whichever car the scene setup activates; online, the car this
  // client owns (the camera is found by name there).
  if (city)
    components.push_back({{"type", "playerCarCamera"},
                          {"carCamera", use == CarUse::City ? json("/CarCamera") : json(nullptr)},
                          {"playerCar", path}});
  // The driver's view shows the cockpit in place of the body; online the camera is found by name.
  if (city)
    components.push_back({{"type", "CarInterior"},
                          {"carExterior", path + "/Body"},
                          {"carInterior", path + "/Cockpit"},
                          {"Camera", use == CarUse::City ? json("/CarCamera") : json(nullptr)}});

  // The neon panel relies on this order: the unlit look first, the lit neon second.
  json children = json::array();
  children.push_back({{"name", "NeonOff"}, {"active", false}, {"position", Vec(0, 0.05f, 0)}});
  children.push_back(
      {{"name", "Neon"},
       {"position", Vec(0, 0.05f, 0)},
       {"components", json::array({Renderer("plane", Vec(c.width * 0.9f, 1, c.length * 0.9f), NeonMaterial(c))})}});
  // The body's model carries the cabin, so it goes with the body in the driver's view.
  children.push_back({{"name", "Body"},
                      {"components", json::array({Renderer(Part(c, "Body"), Vec(1, 1, 1), PaintMaterial(c))})},
                      {"position", description["chassisCenter"]}});
  children.push_back({{"name", "Wheels"}, {"children", wheels}});
  children.push_back(LampObjects(c));
  if (c.spoilers > 0) children.push_back({{"name", "Spoilers"}, {"children", spoilerList}});
  // What the driver sees of the car from the seat: the dashboard ahead, below the eye line
  // of the car camera's driver view. Hidden until that view is chosen.
  children.push_back({{"name", "Cockpit"},
                      {"active", false},
                      {"position", Vec(0, kCockpitHeight, kCockpitZ)},
                      {"components", json::array({Renderer(Part(c, "Cockpit"), Vec(1, 1, 1), "CarCockpit")})}});
  if (city)
    children.push_back(
        {{"name", "Horn"},
         {"components", json::array({{{"type", "AudioSource"}, {"clip", "horn"}, {"clipLength", 1.2}}})}});
  if (use == CarUse::City)
    children.push_back({{"name", "ParkingDetector"},
                        {"tag", "ParkingDetector"},
                        {"components", json::array({{{"type", "BoxCollider"},
                                                     {"isTrigger", true},
                                                     {"size", Vec(c.width, 0.5f, c.length)},
                                                     {"center", Vec(0, 0.25f, 0)}}})}});
  json car = {{"name", c.name}};
  if (use != CarUse::Online) car["active"] = false;
  if (use == CarUse::City) car["position"] = Vec(0, 0.1f, 0);
  car["components"] = components;
  car["children"] = children;
  return car;
}

// Paint, rim and neon materials. The garage writes the defaults; the cities only name
// them, so they keep whatever the garage last put on them.
json Materials(bool withDefaults) {
  json out = json::array();
  auto add = [&](const std::string& name, json colors, json floats, json textures) {
    json m = {{"name", name}};
    if (withDefaults) {
      m["colors"] = std::move(colors);
      if (!floats.is_null()) m["floats"] = std::move(floats);
      if (!textures.is_null()) m["textures"] = std::move(textures);
    }
    out.push_back(m);
  };
  for (auto& c : kCars) {
    add(PaintMaterial(c), {{"_Color", FindPaint(c.defaultColor)->hex}, {"_SpecColor", "#575757"}},
        {{"_Glossiness", 0.6f}}, {{"_MainTex", BodyTexture(c)}});
    add(RimMaterial(c), {{"_Color", FindIn(kRimColors, c.defaultRim)->hex}}, nullptr, nullptr);
    add(NeonMaterial(c), {{"_Color", "#2080FF"}}, nullptr, nullptr);
  }
  add("CarCockpit", {{"_Color", "#3E2F27"}}, nullptr, nullptr);
  return out;
}

void AddLights(json& car, const CarSpec& c, const std::string& path, CarUse use);

json CarsRoot(bool city) {
  json cars = json::array();
  for (auto& c : kCars) {
    cars.push_back(Car(c, "/Cars", city ? CarUse::City : CarUse::Garage));
    if (city) AddLights(cars.back(), c, std::string("/Cars/") + c.name, CarUse::City);
  }
  return {{"name", "Cars"}, {"children", cars}};
}

// ---- online rooms -----------------------------------------------------------------------

// A networked car is instantiated by its car name in every online room, so each car of
// the catalogue has a template of that name: the city car with a network view, the
// synchronised lamps and horn, and the "Player" tag the room and the mini-map look for.
// The `Emission` that makes a driven car's lamps glow. Offline the car's own driving
// controls and blink click are named here; an online car finds the scene's by name when
// it is made.
void AddLights(json& car, const CarSpec& c, const std::string& path, CarUse use) {
  json emission = {{"type", "Emission"}};
  for (const CarLamp& l : CarLampsOf(ModelSpec(c))) {
    std::string field = l.name;
    field[0] = static_cast<char>(std::tolower(field[0]));
    emission[field] = path + "/Lights/" + l.name;
  }
  emission["intensity"] = 2;
  emission["carController"] = path;
  if (use == CarUse::City) {
    const std::string controls = "/DrivingControls/";
    emission["leftIndicator"] = controls + kLeftIndicatorButton;
    emission["rightIndicator"] = controls + kRightIndicatorButton;
    emission["hazardLights"] = controls + kHazardLightsButton;
    emission["leftIndicatorImage"] = controls + kLeftIndicatorButton + "/Glow";
    emission["rightIndicatorImage"] = controls + kRightIndicatorButton + "/Glow";
    emission["hazardLightsImage"] = controls + kHazardLightsButton;
    emission["brakeButton"] = controls + "BrakePedal";
    emission["signal"] = "/Sounds/Signal1";
  }
  car["components"].push_back(emission);
}

json OnlineCar(const CarSpec& c) {
  json car = Car(c, "", CarUse::Online);
  std::string path = std::string("/") + c.name;
  auto& components = car["components"];
  components.push_back({{"type", "NetworkView"}, {"unreliable", true}});
  components.push_back({{"type", "VehicleNetworkSync"}});
  AddLights(car, c, path, CarUse::Online);
  components.push_back({{"type", "HornMp"}, {"horn", path + "/Horn"}});
  car["tag"] = "Player";
  return car;
}

// The mini-map marker of a room player, made over the network next to each car.
json PlayerMarker() {
  json colors = json::array({"#E53935", "#1E88E5", "#43A047", "#FDD835", "#8E24AA", "#FB8C00", "#00ACC1", "#FFFFFF"});
  json label = {{"type", "Text"}, {"text", ""}};
  return {
      {"name", "Player"},
      {"tag", "MiniMapPlayer"},
      {"components", json::array({{{"type", "NetworkView"}},
                                  {{"type", "Image"}},
                                  {{"type", "Player"},
                                   {"userName", "/Player/Name"},
                                   {"userName2", "/Player/Name2"},
                                   {"image", "/Player/Icon"},
                                   {"colors", colors}}})},
      // Children 0 and 1 are the small and the full-screen map's cameras, which the
      // mini-map switches on for our own marker; the day city turns them to its map.
      {"children", json::array({{{"name", "MapCamera"},
                                 {"active", false},
                                 {"position", Vec(0, 0, -80)},
                                 {"components", json::array({{{"type", "Camera"},
                                                              {"orthographic", true},
                                                              {"orthographicSize", 60},
                                                              {"targetTexture", "NightMap"}}})}},
                                {{"name", "FullScreenCamera"},
                                 {"active", false},
                                 {"components", json::array({{{"type", "Camera"},
                                                              {"orthographic", true},
                                                              {"orthographicSize", 200},
                                                              {"targetTexture", "FullMap"}}})}},
                                {{"name", "Icon"}, {"components", json::array({{{"type", "Image"}}})}},
                                {{"name", "Name"}, {"components", json::array({label})}},
                                {{"name", "Name2"}, {"components", json::array({label})}},
                                // Drawn by the map cameras in the marker's own colour.
                                {{"name", "MapArrow"},
                                 {"tag", "MapMarker"},
                                 {"position", Vec(0, 0, -12)},
                                 {"components", json::array({Renderer("arrow", Vec(14, 14, 1), "MapRoomPlayer")})}}})}};
}

// The lamps start dark; the owner's lights tint them while it drives.
json LampMaterials() {
  json out = json::array();
  out.push_back({{"name", "MapRoomPlayer"}, {"colors", {{"_Color", "#FFFFFF"}}}});
  for (auto& c : kCars)
    for (const std::string& name : {IndicatorMaterial(c), RearLightMaterial(c)})
      out.push_back({{"name", name}, {"colors", {{"_EmissionColor", "#000000FF"}}}});
  return out;
}

json OnlineTemplates() {
  json templates = json::array();
  for (auto& c : kCars) templates.push_back(OnlineCar(c));
  templates.push_back(PlayerMarker());
  return {{"materials", LampMaterials()}, {"templates", templates}};
}

// ---- the garage screen ------------------------------------------------------------------

const std::string kCanvas = "/GarageCanvas";
const std::string kController = "/GarageController";
const std::string kSettings = "/Settings";
const std::string kSettingsAids = kSettings + "/SettingsCanvas/GameplayPage/";

json Rect(float x, float y, float w, float h) {
  return {{"type", "RectTransform"}, {"anchoredPosition", json::array({x, y})}, {"sizeDelta", json::array({w, h})}};
}

json Call(const std::string& target, const std::string& component, const std::string& method,
          json args = json::array()) {
  return {{"target", target}, {"component", component}, {"method", method}, {"args", std::move(args)}};
}

json Label(const std::string& name, const std::string& text, float x, float y, int size = 40, float width = 600) {
  return {{"name", name},
          {"components", json::array({Rect(x, y, width, 70), {{"type", "Text"}, {"text", text}, {"fontSize", size}}})}};
}

// A button's caption fills its face, and no further.
constexpr float kButtonWidth = 300, kButtonHeight = 90;
json Caption(const std::string& name, const std::string& text) {
  json caption = Label(name, text, 0, 0, 32, kButtonWidth);
  caption["components"][0]["sizeDelta"] = json::array({kButtonWidth, kButtonHeight});
  return caption;
}

json ButtonObject(const std::string& name, const std::string& caption, float x, float y, json calls,
                  const char* colour = "#303840") {
  return {{"name", name},
          {"components", json::array({Rect(x, y, kButtonWidth, kButtonHeight),
                                      {{"type", "Image"}, {"color", colour}},
                                      {{"type", "Button"}, {"onClick", std::move(calls)}}})},
          {"children", json::array({Caption("Label", caption)})}};
}

json Slider(const std::string& name, float x, float y, float max) {
  return {
      {"name", name},
      {"components", json::array({Rect(x, y, 400, 30),
                                  {{"type", "Slider"}, {"minValue", 0}, {"maxValue", max}, {"interactable", false}}})}};
}

json Icon(const std::string& name, float x, float y, const char* colour, bool active = true) {
  return {{"name", name},
          {"active", active},
          {"components", json::array({Rect(x, y, 60, 60), {{"type", "Image"}, {"color", colour}}})}};
}

json PictureIcon(const std::string& name, float x, float y, const char* sprite) {
  return {{"name", name},
          {"active", false},
          {"components", json::array({Rect(x, y, 60, 60), {{"type", "Image"}, {"sprite", sprite}}})}};
}

// A buy button that says so when its purchase cannot be paid: the balances are looked at
// before and after the purchase, and a purchase that charged nothing flashes the price.
const std::string kCannotAfford = "/GarageCanvas/CannotAfford";
json Refusing(json buy, const std::string& self, const std::string& priceText) {
  auto& calls = buy["components"][2]["onClick"];
  calls.insert(calls.begin(), Call(self, "PurchaseRefusal", "Before"));
  calls.push_back(Call(self, "PurchaseRefusal", "After"));
  buy["components"].push_back({{"type", "PurchaseRefusal"}, {"message", kCannotAfford}, {"priceText", priceText}});
  return buy;
}

// A select button with its two captions, as every panel has one.
json SelectWithCaptions(const std::string& name, float x, float y, json calls) {
  json b = ButtonObject(name, "", x, y, std::move(calls));
  b["active"] = false;
  b["children"] = json::array({Caption("SelectText", "SELECT"), Caption("SelectedText", "SELECTED")});
  return b;
}

// Lays the entries out side by side at height y, centred on x = centre.
json InRow(json entries, float y, float step, float centre = 0) {
  float x = centre - step * static_cast<float>(entries.size() - 1) / 2;
  for (auto& e : entries) {
    e["components"][0]["anchoredPosition"] = json::array({x, y});
    x += step;
  }
  return entries;
}

json ColourEntry(const std::string& name, const std::string& hex, const std::string& component, json info) {
  json components =
      json::array({Rect(0, 0, 100, 100),
                   {{"type", "Image"}, {"color", hex}},
                   std::move(info),
                   {{"type", "Button"},
                    {"onClick", json::array({Call(kController, component, "ColorSelect", json::array({name}))})}}});
  return {{"name", name}, {"components", components}};
}

// The longest paint list (nine colours) fits the scroll view's 940 units, left of the
// figures column, with a gap between swatches.
constexpr float kPaintSwatch = 94;

json PaintLists() {
  json lists = json::array();
  for (auto& kind : kPaintKinds) {
    json entries = json::array();
    int number = 0;
    for (auto& c : kind.colors) {
      json info = {{"type", "ColorInfo"},           {"colorPrice", kind.price},
                   {"colorHexCode", c.hex},         {"specularHexCode", kind.specular},
                   {"smoothness", kind.smoothness}, {"colorType", kind.type}};
      if (kind.type == 3) {
        ++number;
        info["camouflage"] = CamouflageTexture(number);
        info["camouflageName"] = c.name;
      }
      json entry = ColourEntry(c.name, c.hex, "ColorCustomization", info);
      entry["components"][0]["sizeDelta"] = json::array({kPaintSwatch, kPaintSwatch});
      entries.push_back(std::move(entry));
    }
    lists.push_back({{"name", kind.list},
                     {"active", kind.type == 0},
                     {"children", InRow(std::move(entries), 0, kPaintSwatch + 10)}});
  }
  return lists;
}

json ColorInfoPaths() {
  json paths = json::array();
  for (auto& kind : kPaintKinds)
    for (auto& c : kind.colors)
      paths.push_back(kCanvas + "/Customization/ColorPanel/ScrollView/Lists/" + kind.list + "/" + c.name);
  return paths;
}

json SimpleColourList(const std::vector<PaintSpec>& list, const std::string& infoType, const std::string& component) {
  json entries = json::array();
  for (auto& c : list)
    entries.push_back(ColourEntry(c.name, c.hex, component, {{"type", infoType}, {"colorHexCode", c.hex}}));
  return entries;
}

// Shows or hides an object from a widget, with no component of its own to call.
json SetActive(const std::string& target, bool on) {
  return Call(target, "GameObject", "SetActive", json::array({on}));
}

// The colour swatches of every panel centre here, left of the figures column.
constexpr float kSwatchCentre = -130;

json ColorPanel() {
  std::string panel = kCanvas + "/Customization/ColorPanel";
  std::string lists = panel + "/ScrollView/Lists/";
  // The tabs span the swatch row below them, clear of the figures column on the right.
  constexpr float kTabStep = 235, kTabWidth = 220;
  json tabs = json::array();
  float x = kSwatchCentre - kTabStep * static_cast<float>(kPaintKinds.size() - 1) / 2;
  for (auto& kind : kPaintKinds) {
    // A tab shows only its own list, and the panel then buys and previews from that list:
    // the scroll view follows whichever list is left shown.
    json calls = json::array();
    for (auto& other : kPaintKinds)
      if (&other != &kind) calls.push_back(SetActive(lists + other.list, false));
    calls.push_back(SetActive(lists + kind.list, true));
    calls.push_back(Call(kController, "ColorCustomization", "ColorsObject", json::array({lists + kind.list})));
    calls.push_back(Call(kController, "ColorCustomization", "CheckColorType", json::array({kind.type})));
    calls.push_back(Call(panel, "ScrollRectTransform", "Check"));
    json tab = ButtonObject(std::string(kind.list) + "Tab", kind.list, x, 300, std::move(calls));
    tab["components"][0]["sizeDelta"] = json::array({kTabWidth, kButtonHeight});
    tabs.push_back(std::move(tab));
    x += kTabStep;
  }
  json children = json::array();
  children.push_back({{"name", "Tabs"}, {"children", tabs}});
  children.push_back(
      {{"name", "ScrollView"},
       {"components", json::array({Rect(kSwatchCentre, 180, 940, 120),
                                   {{"type", "ScrollRect"}, {"content", panel + "/ScrollView/Lists/Normal"}}})},
       {"children", json::array({{{"name", "Lists"}, {"children", PaintLists()}}})}});
  // Buy and select never show together: each takes the middle, below the turntable, and
  // the price reads beside Buy after its coin.
  json price = Label("Price", "", 330, -280);
  price["components"][0]["sizeDelta"] = json::array({180, 70});
  children.push_back(price);
  json buy = Refusing(ButtonObject("BuyButton", "BUY", 0, -280,
                                   json::array({Call(kController, "ColorCustomization", "ColorPurchased")}), "#2E7D32"),
                      panel + "/BuyButton", panel + "/Price");
  json coin = PictureIcon("PriceIcon", 200, 0, "money");
  coin["active"] = true;
  buy["children"].push_back(coin);
  buy["active"] = false;
  children.push_back(buy);
  children.push_back(SelectWithCaptions("SelectButton", 0, -280,
                                        json::array({Call(kController, "ColorCustomization", "SelectButt")})));
  return {{"name", "ColorPanel"},
          {"active", false},
          {"components", json::array({{{"type", "ScrollRectTransform"},
                                       {"Normal", panel + "/ScrollView/Lists/Normal"},
                                       {"Matte", panel + "/ScrollView/Lists/Matte"},
                                       {"Chrome", panel + "/ScrollView/Lists/Chrome"},
                                       {"Camouflage", panel + "/ScrollView/Lists/Camouflage"},
                                       {"ScrollRect", panel + "/ScrollView"}}})},
          {"children", children}};
}

json ColourSection(const std::string& name, const std::string& title, float y, json entries,
                   const std::string& component) {
  std::string self = kCanvas + "/Customization/WheelPanel/" + name;
  // The price, then buy or select (never both), centred under the swatches they act on.
  json buy = Refusing(ButtonObject("BuyButton", "BUY", kSwatchCentre, y - 160,
                                   json::array({Call(kController, component, "ColorPurchased")}), "#2E7D32"),
                      self + "/BuyButton", self + "/Price");
  buy["active"] = false;
  return {{"name", name},
          {"children", json::array({Label("Title", title, kSwatchCentre, y + 80),
                                    {{"name", "List"}, {"children", InRow(std::move(entries), y, 120, kSwatchCentre)}},
                                    Label("Price", "", kSwatchCentre, y - 80),
                                    buy,
                                    SelectWithCaptions("SelectButton", kSwatchCentre, y - 160,
                                                       json::array({Call(kController, component, "SelectButt")}))})}};
}

json WheelPanel() {
  return {{"name", "WheelPanel"},
          {"active", false},
          {"children",
           json::array(
               {ColourSection("Rims", "RIMS", 250, SimpleColourList(kRimColors, "WheelColorInfo", "WheelCustomization"),
                              "WheelCustomization"),
                ColourSection("NeonLights", "NEON", -260,
                              SimpleColourList(kNeonColors, "NeonLightsColorInfo", "NeonLightsCustomization"),
                              "NeonLightsCustomization")})}};
}

json SuspensionPanel() {
  std::string panel = kCanvas + "/Customization/SuspensionPanel";
  return {{"name", "SuspensionPanel"},
          {"active", false},
          {"components", json::array({{{"type", "SuspensionSaveQuit"},
                                       {"customizations", kCanvas + "/Customization"},
                                       {"customizeMenu", kCanvas + "/CustomizationButtons"},
                                       {"backButton", kCanvas + "/BackButton"}}})},
          {"children", json::array({Label("Title", "SUSPENSION", 0, 300),
                                    ButtonObject("SaveButton", "SAVE", 0, -280,
                                                 json::array({Call(panel, "SuspensionSaveQuit", "SaveButton")}))})}};
}

int MostSpoilers() {
  int most = 0;
  for (auto& c : kCars) most = std::max(most, c.spoilers);
  return most;
}

// The spoiler tiles' row, below the back button and left of the figures column; the price
// and buy or select centre under it.
constexpr float kSpoilerRowCentre = -140, kSpoilerRowY = 280, kSpoilerTileWidth = 240, kSpoilerStep = 260;

json SpoilerPanel() {
  json entries = json::array();
  auto entry = [&](const std::string& name, json call) {
    json e = ButtonObject(name, name == kNoSpoilerEntry ? "NONE" : name, 0, 0, json::array({std::move(call)}));
    e["components"][0]["sizeDelta"] = e["children"][0]["components"][0]["sizeDelta"] =
        json::array({kSpoilerTileWidth, kButtonHeight});
    // The chosen tile is underlined along its whole width, below its caption.
    e["children"].push_back({{"name", "Highlight"},
                             {"active", false},
                             {"components", json::array({Rect(0, -39, kSpoilerTileWidth, 12),
                                                         {{"type", "Image"}, {"color", "#F2A900"}}})}});
    // The highlight must be the first child.
    std::swap(e["children"][0], e["children"][1]);
    entries.push_back(e);
  };
  entry(kNoSpoilerEntry, Call(kController, "SpoilerCustomization", "RemoveSpoiler"));
  for (int i = 1; i <= MostSpoilers(); ++i) {
    std::string name = "Spoiler" + std::to_string(i);
    entry(name, Call(kController, "SpoilerCustomization", "SpoilerSelect", json::array({name})));
  }
  std::string panel = kCanvas + "/Customization/SpoilerPanel";
  json buy =
      Refusing(ButtonObject("BuyButton", "BUY", kSpoilerRowCentre, -280,
                            json::array({Call(kController, "SpoilerCustomization", "SpoilerPurchased")}), "#2E7D32"),
               panel + "/BuyButton", panel + "/Price");
  buy["active"] = false;
  return {{"name", "SpoilerPanel"},
          {"active", false},
          {"children",
           json::array({{{"name", "SpoilersContent"},
                         {"children", InRow(std::move(entries), kSpoilerRowY, kSpoilerStep, kSpoilerRowCentre)}},
                        Label("Price", "", kSpoilerRowCentre, -180),
                        buy,
                        SelectWithCaptions("SelectButton", kSpoilerRowCentre, -280,
                                           json::array({Call(kController, "SpoilerCustomization", "SelectButt")}))})}};
}

// The wheel and suspension panels open only once a rewarded video has unlocked them: until
// then a lock lies over the button and takes its presses. The menu's rewards own the unlock.
const std::string kMenuRewards = "/MenuManager";
const std::string kMainMenuPanel = "/MenuCanvas/MainMenuPanel";
const std::string kMenuBalance = "/MenuCanvas/Balance";

// The lock sits beside the caption, which moves left to make room: the button reads the
// same locked and unlocked. Its face is a picture, so the white tint of an unlocked button
// shows the face's own colour instead of a blank white box.
json LockedButton(json button, const std::string& lockName, const std::string& unlock) {
  button["components"][1] = {{"type", "Image"}, {"sprite", "garage_button"}};
  auto& caption = button["children"][0]["components"][0];
  caption["anchoredPosition"] = json::array({-45, 0});
  caption["sizeDelta"] = json::array({210, 90});
  button["children"].push_back(
      {{"name", lockName},
       {"components",
        json::array({Rect(105, 0, 80, 84),
                     {{"type", "Image"}, {"sprite", "watch_ad"}},
                     {{"type", "Button"}, {"onClick", json::array({Call(kMenuRewards, "MainMenuAds", unlock)})}}})}});
  return button;
}

json CannotAffordLabel() {
  json label = Label("Label", "YOU CANNOT AFFORD THIS YET", 30, 0, 36);
  label["components"][1]["color"] = "#FF7060";
  return label;
}

// A performance bar with its name left of it and its value right of it.
json FigureRow(const std::string& name, const std::string& title, float y, float max, const std::string& unit) {
  std::string self = kCanvas + "/Figures/" + name;
  json bar = Slider(name, 690, y, max);
  bar["components"][0]["sizeDelta"] = json::array({240, 26});
  bar["components"].push_back({{"type", "FigureBar"}, {"bar", self}, {"valueText", self + "Value"}, {"unit", unit}});
  json label = Label(name + "Title", title, 450, y, 26);
  label["components"][0]["sizeDelta"] = json::array({200, 50});
  label["components"][1]["alignment"] = "MiddleLeft";
  json value = Label(name + "Value", "0", 870, y, 26);
  value["components"][0]["sizeDelta"] = json::array({150, 50});
  value["components"][1]["alignment"] = "MiddleRight";
  return json::array({label, bar, value});
}

json GarageCanvas() {
  std::string c = kCanvas;
  json children = json::array();
  children.push_back(Label("MoneyText", "00", -700, 480, 40, 400));
  children.push_back(Label("GoldText", "00", -300, 480));
  // The currencies' icons left of the balances.
  for (auto [name, sprite, x] :
       {std::tuple{"MoneyBalanceIcon", "money", -810.f}, {"GoldBalanceIcon", "gold", -355.f}}) {
    json icon = PictureIcon(name, x, 480, sprite);
    icon["active"] = true;
    children.push_back(icon);
  }
  children.push_back(Label("CarType", "", 0, 400, 56));
  children.push_back(Label("PriceText", "", 0, 330, 48));
  children.push_back(PictureIcon("MoneyIcon", -200, 330, "money"));
  children.push_back(PictureIcon("GoldIcon", -200, 330, "gold"));
  children.push_back(PictureIcon("LockedIcon", 200, 330, "locked_badge"));
  // Whether the car on show is the player's: a badge with its word on it.
  for (auto [name, word, colour] :
       {std::tuple{"PurchasedPanel", "OWNED", "#1E3A1E"}, {"NotPurchasedPanel", "NOT OWNED", "#3A1E1E"}}) {
    json badge = Icon(name, 720, 300, colour, false);
    badge["components"][0]["sizeDelta"] = json::array({200, 56});
    json label = Label("Label", word, 0, 0, 28);
    label["components"][0]["sizeDelta"] = json::array({200, 56});
    badge["children"] = json::array({label});
    children.push_back(badge);
  }
  json figures = json::array();
  for (json row : {FigureRow("MaxSpeed", "TOP SPEED", 200, 300, " KM/H"),
                   FigureRow("Torque", "TORQUE", 150, 4500, " NM"), FigureRow("Brakes", "BRAKES", 100, 3500, " NM")})
    for (auto& part : row) figures.push_back(part);
  figures.push_back(Label("MassText", "", 700, 50, 40, 400));
  figures.push_back(Label("DriveChoiceText", "", 700, 0, 40, 400));
  children.push_back({{"name", "Figures"}, {"children", figures}});
  json browseLeft = json::array(
      {Call(kController, "GarageController", "ToggleLeft"), Call(kController, "SpoilerCustomization", "LoadSpoiler")});
  json browseRight = json::array(
      {Call(kController, "GarageController", "ToggleRight"), Call(kController, "SpoilerCustomization", "LoadSpoiler")});
  // The browse arrows sit below the figures column, clear of its texts.
  children.push_back(ButtonObject("ToggleLeftButton", "<", -800, -130, browseLeft));
  children.push_back(ButtonObject("ToggleRightButton", ">", 800, -130, browseRight));
  children.push_back(ButtonObject("SelectButton", "SELECT", 0, -420,
                                  json::array({Call(kController, "GarageController", "Select")}), "#2E7D32"));
  json purchase = Refusing(ButtonObject("PurchaseButton", "BUY", 0, -420,
                                        json::array({Call(kController, "GarageController", "Purchase")}), "#2E7D32"),
                           c + "/PurchaseButton", c + "/PriceText");
  purchase["active"] = false;
  children.push_back(purchase);
  json testDrive = ButtonObject("TestDriveButton", "TEST DRIVE", 400, -420,
                                json::array({Call(kController, "GarageController", "TestDriveButton")}));
  testDrive["active"] = false;
  testDrive["children"].push_back(Label("TestDriveText", "0/2", 0, -60, 28));
  children.push_back(testDrive);
  children.push_back(
      {{"name", "CustomizationButtons"},
       {"active", false},
       {"children",
        json::array(
            {ButtonObject("ColorButton", "PAINT", -450, -300,
                          json::array({Call(kController, "GarageController", "ColorButton"),
                                       Call(c + "/Customization/ColorPanel", "ScrollRectTransform", "Check")})),
             LockedButton(ButtonObject("WheelButton", "WHEELS", -150, -300,
                                       json::array({Call(kController, "GarageController", "WheelButton")})),
                          "WheelButtonLock", "Wheel"),
             LockedButton(ButtonObject("SuspensionButton", "SUSPENSION", 150, -300,
                                       json::array({Call(kController, "GarageController", "SuspensionButton")})),
                          "SuspensionButtonLock", "Suspension"),
             ButtonObject("SpoilerButton", "SPOILER", 450, -300,
                          json::array({Call(kController, "GarageController", "SpoilerButton"),
                                       SetActive(c + "/Customization/SpoilerPanel", true),
                                       Call(kController, "SpoilerCustomization", "CheckSpoiler")}))})}});
  json back =
      ButtonObject("BackButton", "BACK", -800, 400, json::array({Call(kController, "GarageController", "BackButton")}));
  back["active"] = false;
  children.push_back(back);
  children.push_back({{"name", "Customization"},
                      {"children", json::array({ColorPanel(), WheelPanel(), SuspensionPanel(), SpoilerPanel()})}});
  // Leaving for the main menu first closes an open customization panel, so the garage is
  // found browsing again on the next visit.
  json home = ButtonObject(
      "MenuButton", "MENU", -750, -430,
      json::array({Call(kController, "GarageController", "BackButton"),
                   Call(c + "/MenuButton", "MenuButton", "OnButtonClicked"), SetActive(kMenuBalance, true)}));
  home["components"].push_back({{"type", "MenuButton"}, {"nextMenu", kMainMenuPanel}});
  children.push_back(home);
  // Over everything else of the garage while it shows.
  children.push_back(
      {{"name", "CannotAfford"},
       {"active", false},
       {"components", json::array({Rect(0, -160, 820, 90), {{"type", "Image"}, {"color", "#000000C8"}}})},
       {"children",
        json::array({{{"name", "Icon"},
                      {"components", json::array({Rect(-360, 0, 70, 70), {{"type", "Image"}, {"sprite", "warning"}}})}},
                     CannotAffordLabel()})}});
  // A menu panel: hidden until the main menu's garage button fades it in, with the car in
  // view instead of the menu's background. Money and gold won in the menu since it loaded
  // show each time it comes on screen.
  json balance = {{"type", "MenuBalance"}, {"moneyText", c + "/MoneyText"}, {"goldText", c + "/GoldText"}};
  return {{"name", "GarageCanvas"},
          {"active", false},
          {"components", json::array({{{"type", "Canvas"}},
                                      {{"type", "CanvasGroup"}},
                                      {{"type", "MenuPanel"}, {"isBackgroundImageOn", false}},
                                      balance})},
          {"children", children}};
}

json GarageControllerObject() {
  std::string c = kCanvas;
  std::string cu = c + "/Customization";
  json garage = {{"type", "GarageController"},
                 {"startMoney", kStartMoney},
                 {"startGold", kStartGold},
                 {"cars", "/Cars"},
                 {"selectButton", c + "/SelectButton"},
                 {"spoilerButton", c + "/CustomizationButtons/SpoilerButton"},
                 {"Color", cu + "/ColorPanel"},
                 {"Suspension", cu + "/SuspensionPanel"},
                 {"Wheel", cu + "/WheelPanel"},
                 {"purchaseButton", c + "/PurchaseButton"},
                 {"customizationButtons", c + "/CustomizationButtons"},
                 {"toggleLeftButton", c + "/ToggleLeftButton"},
                 {"toggleRightButton", c + "/ToggleRightButton"},
                 {"backButton", c + "/BackButton"},
                 {"customization", cu},
                 {"spoilerBuyButton", cu + "/SpoilerPanel/BuyButton"},
                 {"userMoneyText", c + "/MoneyText"},
                 {"userGoldText", c + "/GoldText"},
                 {"carPriceText", c + "/PriceText"},
                 {"moneyIcon", c + "/MoneyIcon"},
                 {"goldIcon", c + "/GoldIcon"},
                 {"lockedIcon", c + "/LockedIcon"},
                 {"purchasedPanel", c + "/PurchasedPanel"},
                 {"notPurchasedPanel", c + "/NotPurchasedPanel"},
                 {"carType", c + "/CarType"},
                 {"maxSpeed", c + "/Figures/MaxSpeed"},
                 {"torque", c + "/Figures/Torque"},
                 {"brakes", c + "/Figures/Brakes"},
                 {"massText", c + "/Figures/MassText"},
                 {"driveChoiceText", c + "/Figures/DriveChoiceText"},
                 {"testDriveText", c + "/TestDriveButton/TestDriveText"},
                 {"testDriveButton", c + "/TestDriveButton"},
                 // The driver aids live on the settings panel; the garage switches them on
                 // for a fresh profile.
                 {"settings", kSettings},
                 {"aBS", kSettingsAids + "ABS"},
                 {"eSP", kSettingsAids + "ESP"},
                 {"tCS", kSettingsAids + "TCS"},
                 {"sH", kSettingsAids + "SH"}};
  std::string paint = cu + "/ColorPanel";
  json color = {{"type", "ColorCustomization"},
                {"colors", paint + "/ScrollView/Lists/Normal"},
                {"viewPort", paint + "/ScrollView"},
                {"buyButton", paint + "/BuyButton"},
                {"selectButton", paint + "/SelectButton"},
                {"selectText", paint + "/SelectButton/SelectText"},
                {"selectedText", paint + "/SelectButton/SelectedText"},
                {"colorPriceText", paint + "/Price"},
                {"colorInfos", ColorInfoPaths()}};
  auto section = [&](const std::string& type, const std::string& s, int price) {
    json j = {{"type", type},
              {"colors", s + "/List"},
              {"buyButton", s + "/BuyButton"},
              {"SelectButton", s + "/SelectButton"},
              {"colorPrice", price},
              {"colorPriceText", s + "/Price"},
              {"wheelButton", c + "/CustomizationButtons/WheelButton"},
              {"selectText", s + "/SelectButton/SelectText"},
              {"selectedText", s + "/SelectButton/SelectedText"}};
    return j;
  };
  json wheel = section("WheelCustomization", cu + "/WheelPanel/Rims", kRimPrice);
  json neon = section("NeonLightsCustomization", cu + "/WheelPanel/NeonLights", kNeonPrice);
  neon["cars"] = "/Cars";
  std::string sp = cu + "/SpoilerPanel";
  json spoiler = {{"type", "SpoilerCustomization"},
                  {"spoilerPrice", kSpoilerPrice},
                  {"spoilerPriceText", sp + "/Price"},
                  {"buyButton", sp + "/BuyButton"},
                  {"selectButton", sp + "/SelectButton"},
                  {"selectText", sp + "/SelectButton/SelectText"},
                  {"selectedText", sp + "/SelectButton/SelectedText"},
                  {"spoilersContent", sp + "/SpoilersContent"},
                  {"spoiler", c + "/CustomizationButtons/SpoilerButton"},
                  {"cars", "/Cars"},
                  {"customizationButtons", c + "/CustomizationButtons"}};
  // Back from a test drive, the menu opens on the garage, through the main menu's own button.
  json back = {{"type", "GarageReturn"}, {"garageButton", kMainMenuPanel + "/GarageButton"}};
  // The garage starts before the panels on its object, which read the car from it.
  return {{"name", "GarageController"}, {"components", json::array({garage, color, wheel, neon, spoiler, back})}};
}

std::string Dump(const json& j) { return j.dump(1) + "\n"; }

const char* kGarageFile = "generated/cars/garage.json";
const char* kCityFile = "generated/cars/city_cars.json";
const char* kOnlineFile = "generated/cars/online_cars.json";

// The showroom the garage's cars stand in: a polished floor, a backdrop, lamps above, and
// the turntable that carries the cars round.
json Showroom() {
  auto lamp = [](const std::string& name, json at, const char* colour, float intensity, float range) {
    return json{{"name", name},
                {"position", std::move(at)},
                {"components",
                 json::array({{{"type", "Light"}, {"color", colour}, {"intensity", intensity}, {"range", range}}})}};
  };
  json floor = {{"name", "Floor"},
                {"position", Vec(0, -0.11f, 0)},
                {"components", json::array({Renderer("box", Vec(80, 0.2f, 80), "ShowroomFloor")})}};
  json backdrop = {{"name", "Backdrop"},
                   {"position", Vec(0, 6, 14)},
                   {"components", json::array({Renderer("box", Vec(60, 14, 0.5f), "ShowroomWall")})}};
  json turntable = {{"name", "Turntable"},
                    {"position", Vec(0, -0.02f, 0)},
                    {"components", json::array({Renderer("cylinder", Vec(6.4f, 0.02f, 6.4f), "ShowroomTurntable"),
                                                {{"type", "Turntable"}, {"load", "/Cars"}, {"speed", 10}}})}};
  json lamps = json::array({lamp("KeyLight", Vec(-4, 5, -3), "#FFF2E0", 2.2f, 14),
                            lamp("FillLight", Vec(5, 4, -2), "#DDE8FF", 1.2f, 12),
                            lamp("RimLight", Vec(0, 5, 5), "#FFFFFF", 1.6f, 12)});
  return {{"name", "Showroom"},
          {"children", json::array({floor, backdrop, turntable, {{"name", "Lamps"}, {"children", lamps}}})}};
}

json ShowroomMaterials() {
  return json::array(
      {{{"name", "ShowroomFloor"}, {"colors", {{"_Color", "#3A3F48"}}}, {"floats", {{"_Glossiness", 0.7f}}}},
       {{"name", "ShowroomWall"}, {"colors", {{"_Color", "#505866"}}}},
       {{"name", "ShowroomTurntable"}, {"colors", {{"_Color", "#7C828C"}}}, {"floats", {{"_Glossiness", 0.5f}}}}});
}

std::string Generate(const ContentContext& ctx) {
  for (auto& c : kCars)
    if (auto err = WriteCarModel(ModelSpec(c), ctx.contentDir / "models" / ModelFile(c)); !err.empty()) return err;
  json materials = Materials(true);
  for (auto& m : ShowroomMaterials()) materials.push_back(m);
  for (auto& lamp : LampMaterials()) materials.push_back(lamp);
  json garage = {{"materials", materials},
                 {"objects", json::array({Showroom(), CarsRoot(false), GarageControllerObject(), GarageCanvas()})}};
  if (auto err = WriteIfChanged(ctx.contentDir / kGarageFile, Dump(garage)); !err.empty()) return err;
  json cityMaterials = Materials(false);
  for (auto& lamp : LampMaterials()) cityMaterials.push_back(lamp);
  json city = {{"materials", cityMaterials}, {"objects", json::array({CarsRoot(true)})}};
  if (auto err = WriteIfChanged(ctx.contentDir / kCityFile, Dump(city)); !err.empty()) return err;
  return WriteIfChanged(ctx.contentDir / kOnlineFile, Dump(OnlineTemplates()));
}

// ---- checks -----------------------------------------------------------------------------

std::vector<std::string> Check(const ContentContext& ctx) {
  std::vector<std::string> problems;
  auto fail = [&](const std::string& where, const std::string& what) { problems.push_back(where + ": " + what); };

  std::set<std::string> names;
  for (auto& c : kCars) {
    std::string where = std::string("cars ") + c.name;
    if (!names.insert(c.name).second) fail(where, "carName: used twice");
    if (!FindPaint(c.defaultColor))
      fail(where, std::string("defaultColorName: no paint named \"") + c.defaultColor + "\"");
    if (!FindIn(kRimColors, c.defaultRim))
      fail(where, std::string("defaultWheelColorName: no rim colour named \"") + c.defaultRim + "\"");
  }
  // A colour whose name contains an earlier colour's name would be found as that colour.
  std::vector<std::string> order;
  for (auto& kind : kPaintKinds)
    for (auto& c : kind.colors) order.push_back(c.name);
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t j = i + 1; j < order.size(); ++j)
      if (order[i].find(order[j]) != std::string::npos)
        fail("paints " + order[i], "contains \"" + order[j] + "\", which comes later in the worn-colour lookup");
  if (!FindIn(kNeonColors, "Black")) fail("neon colours", "no \"Black\" entry to switch the neon off");

  auto read = [&](const char* file, nlohmann::json& doc) {
    std::ifstream in(ctx.contentDir / file);
    if (!in) {
      fail(file, "missing; run trelvona-content generate");
      return false;
    }
    try {
      in >> doc;
    } catch (const std::exception& e) {
      fail(file, std::string("not valid JSON: ") + e.what());
      return false;
    }
    return true;
  };
  for (const char* file : {kGarageFile, kCityFile}) {
    nlohmann::json doc;
    if (!read(file, doc)) continue;
    const nlohmann::json* cars = nullptr;
    if (doc.contains("objects") && doc["objects"].is_array())
      for (auto& o : doc["objects"])
        if (o.is_object() && o.value("name", "") == "Cars") cars = &o;
    if (!cars) {
      fail(file, "/Cars: missing");
      continue;
    }
    auto& list = (*cars)["children"];
    if (list.size() != kCars.size())
      fail(file, "/Cars: " + std::to_string(list.size()) + " cars, the catalogue has " + std::to_string(kCars.size()));
    for (size_t i = 0; i < list.size() && i < kCars.size(); ++i)
      if (list[i].value("name", "") != kCars[i].name)
        fail(file, "/Cars/[" + std::to_string(i) + "]: named \"" + list[i].value("name", "") + "\", expected \"" +
                       kCars[i].name + "\"");
  }

  std::error_code ec;
  for (auto& c : kCars)
    if (!std::filesystem::exists(ctx.contentDir / "models" / ModelFile(c), ec))
      fail("models/" + ModelFile(c), "missing; run trelvona-content generate");

  // Online rooms instantiate a car by its car name and a marker named "Player".
  nlohmann::json online;
  if (read(kOnlineFile, online)) {
    std::set<std::string> templates;
    if (online.contains("templates") && online["templates"].is_array())
      for (auto& t : online["templates"])
        if (t.is_object()) templates.insert(t.value("name", ""));
    for (auto& c : kCars)
      if (!templates.count(c.name))
        fail(kOnlineFile, std::string("templates: no template for the car \"") + c.name + "\"");
    if (!templates.count("Player")) fail(kOnlineFile, "templates: no \"Player\" marker template");
  }
  return problems;
}

const bool registered = ContentGenerators::Add({"cars", Generate, Check});

}  // namespace
}  // namespace trelvona
