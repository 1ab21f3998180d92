#pragma once
// Puts a city car's customization on it when the car starts: in single-player modes its
// fitted spoiler (paint, rims and neon are already in the shared materials); in online
// rooms everything the car's owner published as player properties.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/net/protocol/property_table.h"

namespace trelvona {

class Material;

class CarCustomizationControl : public Component {
  TRELVONA_COMPONENT(CarCustomizationControl)
 public:
  std::string carName;
  Ref<GameObject> spoilers;
  int spoilerNo = 0;
  int camouflage = 0;
  Material* material = nullptr;
  Material* w1Mat = nullptr;
  std::vector<std::string> camouflageTextures;  // pattern n is entry n - 1

  // The custom properties of the owner of this car's networked view. The room code that
  // creates the networked car sets it; without it an online car keeps its scene look.
  std::function<PropertyTable()> ownerProperties;

  void Describe(Fields& f) override;
  void Start() override;

  void Customizations();
  void ApplyOwnerLook(const PropertyTable& owner);

 private:
  Material* OwnMaterial(Material* shared, const std::string& role);
};

}  // namespace trelvona
