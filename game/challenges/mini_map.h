#pragma once
// The corner map drawn by an overhead camera over the player's car, the full-screen map
// with its fixed camera, and in online rooms one networked marker per player.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace trelvona {

class MiniMap : public Component {
  TRELVONA_COMPONENT(MiniMap)
 public:
  Ref<GameObject> player;
  // Found again every frame, never kept across one.
  std::vector<GameObject*> players;
  std::vector<GameObject*> otherCars;
  Ref<GameObject> cars;
  Ref<GameObject> car;
  Ref<GameObject> camera;
  Ref<GameObject> cameraFullScreen;
  Ref<GameObject> minimap;
  Ref<GameObject> minimapFullScreen;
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
