#pragma once
// The corner map drawn by an overhead camera over the player's car, the full-screen map
// with its fixed camera, and in online rooms one networked marker per player.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace trelvona {

class MiniMap : public Component {
  TRELVONA_COMPONENT(MiniMap)
 public:
  GameObject* player = nullptr;
  std::vector<GameObject*> players;
  std::vector<GameObject*> otherCars;
  GameObject* cars = nullptr;
  Ref<GameObject> car;
  GameObject* camera = nullptr;
  GameObject* cameraFullScreen = nullptr;
  GameObject* minimap = nullptr;
  GameObject* minimapFullScreen = nullptr;
  std::string day;  // the render texture the day city's map cameras draw into
  Vector3 iniRot;
  Vector3 iniRot2;
  bool isFullScreen = false;

  static constexpr const char* kMarkerTemplate = "Player";

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  void OnClickedFullScreenButton();
  void OnClickedBackButton();
  void OtherCars();

  // Euler angles that lay a marker flat, pointing the way a car with this yaw faces.
  static Vector3 MarkerRotation(float carYaw);

 private:
  bool Multiplayer() const;
  bool Online() const;
  void PlaceOwnMarker();
  bool DayMap() const;
  void DrawIntoDay(GameObject* cameraObject);
  void Follow(GameObject* marker, const GameObject* target);
  void HoldFullScreenCamera(GameObject* cameraObject);
  void UpdateMarkers();
  void SetMaps(bool fullScreen);

  bool markerPlaced_ = false;
};

}  // namespace trelvona
