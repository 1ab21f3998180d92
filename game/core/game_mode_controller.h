#pragma once
// Sets up a gameplay city for the mode chosen in the menu: activates the selected car, the
// chosen level and the mode's content, switches the car's rule components, picks the
// handling preset, copies the driver aids, and runs the test-drive countdown.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/room_spawn_place.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class RoomClient;
class SecureStore;
class Text;
class VehicleController;

class GameModeController : public Component {
  TRELVONA_COMPONENT(GameModeController)
 public:
  std::vector<Ref<GameObject>> CheckpointLevels, ParkourLevels, DriftLevels, ParkingLevels;
  Ref<GameObject> FreeDrive;
  Ref<GameObject> Parking;
  Ref<GameObject> Parkour;
  Ref<GameObject> Drift;
  Ref<GameObject> Checkpoint;
  Ref<GameObject> DriftCanvas;
  Ref<GameObject> CrashCount;
  Ref<GameObject> parkingSensorCanvas;
  Ref<Button> resetButton;
  Ref<GameObject> spawnPoints;
  Ref<GameObject> cars;
  Ref<VehicleController> playerCar;
  float time = 30;
  Ref<GameObject> testDrivePanel;
  Ref<Text> testDriveTime;
  Ref<GameObject> drivingControlsCanvas;
  Ref<GameObject> chatCanvas;
  Ref<GameObject> chatSystem;
  Ref<GameObject> trafficSystem;
  Ref<GameObject> trafficController;
  Ref<GameObject> multiplayerController;

  // Type names of the rule components other parts put on every car; setup switches them
  // by name so a car without one is simply left alone.
  static constexpr const char* kCrashRule = "CrashSystem";
  static constexpr const char* kParkingSensor = "ParkingSensor";
  static constexpr const char* kCheckpointRule = "CheckpointSystem";
  static constexpr const char* kSpeedCheck = "SpeedCheck";
  static constexpr const char* kEventManager = "EventsManager";
  static constexpr const char* kDriftRule = "DriftSystem";

  void Describe(Fields& f) override;
  void Awake() override;
  void Update() override;

  void OnDestroy() override;

  // The "GameMode" this city runs: read at scene start and again only after the game
  // wrote to the secure store, so the rules that check it every frame cost no read.
  const std::string& Mode();

  // The levels this city holds of a family ("Parking" or "ParkingNight" both name
  // `ParkingLevels`); null for a text that is no level family.
  const std::vector<Ref<GameObject>>* LevelsOf(std::string_view family) const;

 private:
  void FindPlayerCar();
  void StoreMap();
  void SetUpMode(const std::string& mode);
  void SetUpParking(const std::string& indexKey);
  void SetUpDrift(const std::string& indexKey);
  void SetUpCheckpoint(const std::string& indexKey);
  void SetUpParkour(const std::string& indexKey);
  void SetUpFreeDrive();
  void SetUpTestDrive();
  void SetUpMultiplayerContent();
  void SetUpOnline(const std::string& selectedCar);
  SpawnPose OnlineStart(RoomClient& room) const;
  static GameObject* StartMarker(GameObject& place);
  void SetUpOffline();
  void ApplyDriverAids();
  void RunTestDriveCountdown();

  GameObject* Car(const std::string& carName) const;
  std::string mode_;
  const SecureStore* modeStore_ = nullptr;
  std::uint64_t modeWrites_ = 0;
  GameObject* SelectedCar() const;
  void ActivateLevel(const std::vector<Ref<GameObject>>& levels, const std::string& indexKey);
  void SetBehaviourPreset(int preset);
};

// Enables or disables every component of that registered type on the object, if it has one.
void SetComponentEnabledByType(GameObject* object, const char* typeName, bool on);

// The city's game mode from its controller, or from the store in a scene without one.
std::string CurrentGameMode(const Component& c);

}  // namespace trelvona
