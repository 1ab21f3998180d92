#pragma once
// The car models: a glTF binary per catalogue car, made from the car's description so a
// modelled car can later take a generated file's place. Parts are nodes named as the car's
// scene objects use them: "Body" (paint, cabin glass, bumpers, grille, head, tail and
// indicator lamps), "WheelFL", "WheelFR", "WheelRL", "WheelRR" (tyre and rim), "Spoiler1"..,
// and "Cockpit" (dashboard and steering wheel for the view from the driver's seat). A
// primitive whose material is named "Paint" wears the scene renderer's own material.
#include <filesystem>
#include <string>

namespace trelvona {

struct CarModelDescription {
  std::string name;
  std::string bodyClass;  // sedan, hatchback, coupe, suv, pickup or sports
  float length = 4.5f, width = 1.8f, height = 1.4f;
  float wheelRadius = 0.34f, wheelX = 0.75f, wheelZ = 1.45f;
  float chassisHeight = 0.76f;       // the body node's height above the ground
  float cockpitHeight = 1.1f, cockpitZ = 0.2f;  // the cockpit node, above the ground
  int spoilers = 0;
};

// The body class a catalogue car type is drawn with.
std::string BodyClassFor(const std::string& carType);
// Writes the model; "" or what went wrong.
std::string WriteCarModel(const CarModelDescription& description, const std::filesystem::path& file);

}  // namespace trelvona
