#pragma once
// The car models: a glTF binary per catalogue car, made from the car's description so a
// modelled car can later take a generated file's place. Parts are nodes named as the car's
// scene objects use them: "Body" (paint, cabin glass, bumpers, grille, head lamps),
// "WheelFL", "WheelFR", "WheelRL", "WheelRR" (tyre and rim), "Spoiler1"..,
// "Cockpit" (dashboard and steering wheel for the view from the driver's seat), and one
// part per lamp that glows on its own (the indicators and the tail lamps, named as the
// car's lamp objects: "LeftSignal", "RightSignal2", "RearLight"...). A
// primitive whose material is named "Paint" wears the scene renderer's own material.
#include <filesystem>
#include <string>
#include <vector>

namespace trelvona {

struct CarModelDescription {
  std::string name;
  std::string bodyClass;  // sedan, hatchback, coupe, suv, pickup or sports
  float length = 4.5f, width = 1.8f, height = 1.4f;
  float wheelRadius = 0.34f, wheelX = 0.75f, wheelZ = 1.45f;
  float chassisHeight = 0.76f;                  // the body node's height above the ground
  float cockpitHeight = 1.1f, cockpitZ = 0.2f;  // the cockpit node, above the ground
  int spoilers = 0;
};

// A lamp part: its node's name, its material ("Indicator" or "TailLamp"), where its centre
// sits on the car (metres, the car's own frame: x to the right, y up from the ground, z
// ahead) and its size.
struct CarLamp {
  std::string name, material;
  float x = 0, y = 0, z = 0;
  float width = 0, height = 0, depth = 0;
};
// The four indicators (front left "LeftSignal", rear left "LeftSignal2", and the right
// ones) and the two tail lamps ("RearLight" left, "RearLight2" right), fitted to the body.
std::vector<CarLamp> CarLampsOf(const CarModelDescription& description);

// The body class a catalogue car type is drawn with.
std::string BodyClassFor(const std::string& carType);
// Writes the model; "" or what went wrong.
std::string WriteCarModel(const CarModelDescription& description, const std::filesystem::path& file);

}  // namespace trelvona
