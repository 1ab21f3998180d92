/*
 * Prepares the city scene once in Awake, then only keeps the test-drive countdown running. Awake
 * finds the driven car, stores the map, lets SetUpMode pick one setup method by the mode text,
 * applies the online or offline differences and copies the driver aids last. The choices come from
 * the secure store: mode, car names, level index and aid toggles. The setup methods share the car
 * container and tolerate missing objects, so a scene may leave references unset. Other code reads
 * the mode through CurrentGameMode, which uses the cached copy held here.
 */
#include "game/core/game_mode_controller.h"

#include <cstring>

#include "game/core/driven_car.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/room_spawn_place.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"
#include "platform/net/room_client.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"

namespace trelvona {

namespace {

void SetActiveIf(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

// Scene build indices, which StoreMap also writes to the store as the map number.
constexpr int kDayCity = 1;
constexpr int kNightCity = 2;
constexpr int kNormalPreset = 0;
constexpr int kDriftPreset = 2;
// The countdown ends at 1 and not at 0, so the label never gets to show "0" while the car is still
// being driven.
constexpr float kTestDriveEnd = 1;

}  // namespace

void SetComponentEnabledByType(GameObject* object, const char* typeName, bool on) {
  if (!object) return;
  // The loop does not stop at the first match, so several components of the same type are all
  // switched. Those being destroyed are passed over.
  for (auto& c : object->components())
    if (!c->destroying() && std::strcmp(c->TypeName(), typeName) == 0) c->set_enabled(on);
}

void GameModeController::Describe(Fields& f) {
  f.field("CheckpointLevels", CheckpointLevels);
  f.field("ParkourLevels", ParkourLevels);
  f.field("DriftLevels", DriftLevels);
  f.field("ParkingLevels", ParkingLevels);
  f.field("FreeDrive", FreeDrive);
  f.field("Parking", Parking);
  f.field("Parkour", Parkour);
  f.field("Drift", Drift);
  f.field("Checkpoint", Checkpoint);
  f.field("DriftCanvas", DriftCanvas);
  f.field("CrashCount", CrashCount);
  f.field("parkingSensorCanvas", parkingSensorCanvas);
  f.field("resetButton", resetButton);
  f.field("spawnPoints", spawnPoints);
  f.field("cars", cars);
  f.field("playerCar", playerCar);
  f.field("time", time);
  f.field("testDrivePanel", testDrivePanel);
  f.field("testDriveTime", testDriveTime);
  f.field("drivingControlsCanvas", drivingControlsCanvas);
  f.field("chatCanvas", chatCanvas);
  f.field("chatSystem", chatSystem);
  f.field("trafficSystem", trafficSystem);
  f.field("trafficController", trafficController);
  f.field("multiplayerController", multiplayerController);
}

// Runs before any other component of the scene starts, so every rule finds its mode set.
void GameModeController::Awake() {
  auto& instance = engine().Instance<GameModeController>();
  // The first controller to wake keeps the slot; a later one does not replace it.
  if (!instance) instance = this;
  auto& secure = SecurePrefs(*this);
  // A copy, not a reference: Mode returns its cache, which a later call may rewrite once the setup
  // below has written to the store.
  const std::string mode = Mode();
  // Must come before SetUpMode, which clears playerCar again in multiplayer.
  FindPlayerCar();
  StoreMap();
  SetUpMode(mode);
  if (mode == keys::kGameModeMultiplayer)
    SetUpOnline(secure.GetString(keys::kSelectedCar, ""));
  else
    SetUpOffline();
  // Comes last, so that it sees the cleared playerCar online and leaves the aids alone there.
  ApplyDriverAids();
}

const std::vector<Ref<GameObject>>* GameModeController::LevelsOf(std::string_view family) const {
  // Day and night names give the same list, because each city scene fills the lists with its own
  // levels.
  if (family == keys::kParking || family == keys::kParkingNight) return &ParkingLevels;
  if (family == keys::kDrift || family == keys::kDriftNight) return &DriftLevels;
  if (family == keys::kCheckpoint || family == keys::kCheckpointNight) return &CheckpointLevels;
  if (family == keys::kParkour || family == keys::kParkourNight) return &ParkourLevels;
  return nullptr;
}

// In a test drive the car driven, and so the one the driver aids go to, is the test car.
void GameModeController::FindPlayerCar() {
  GameObject* car = Car(DrivenCarName(*this));
  // Stays null when the stored name is empty or matches no car; the aids are then not applied.
  playerCar = car ? car->GetComponent<VehicleController>() : nullptr;
}

void GameModeController::StoreMap() {
  Scene* scene = gameObject()->scene();
  // A missing scene gives -1, which matches neither city, so the stored map keeps its value.
  int index = scene ? scene->buildIndex() : -1;
  if (index == kDayCity)
    SecurePrefs(*this).SetInt(keys::kSecureMap, kDayCity);
  else if (index == kNightCity)
    SecurePrefs(*this).SetInt(keys::kSecureMap, kNightCity);
}

void GameModeController::SetUpMode(const std::string& mode) {
  // Gives the store key of the level index for whichever name matched, day or night, and an empty
  // text when the mode is not of this family.
  auto family = [&](std::string_view day, std::string_view night) -> std::string {
    if (mode == day) return keys::LevelID(day);
    if (mode == night) return keys::LevelID(night);
    return "";
  };
  if (auto key = family(keys::kParking, keys::kParkingNight); !key.empty()) return SetUpParking(key);
  if (auto key = family(keys::kDrift, keys::kDriftNight); !key.empty()) return SetUpDrift(key);
  if (auto key = family(keys::kCheckpoint, keys::kCheckpointNight); !key.empty()) return SetUpCheckpoint(key);
  if (auto key = family(keys::kParkour, keys::kParkourNight); !key.empty()) return SetUpParkour(key);
  if (mode == keys::kGameModeFreeDrive || mode == keys::kGameModeFreeDriveNight) return SetUpFreeDrive();
  if (mode == keys::kGameModeTestDrive) return SetUpTestDrive();
  if (mode == keys::kGameModeMultiplayer) return SetUpMultiplayerContent();
  // Reached by an empty or unknown mode: no car or level is activated, only the crash rule is
  // turned off and the normal preset set.
  SetComponentEnabledByType(SelectedCar(), kCrashRule, false);
  SetBehaviourPreset(kNormalPreset);
}

void GameModeController::SetUpParking(const std::string& indexKey) {
  GameObject* car = SelectedCar();
  SetActiveIf(car, true);
  ActivateLevel(ParkingLevels, indexKey);
  SetActiveIf(Parking, true);
  SetActiveIf(CrashCount, true);
  SetActiveIf(parkingSensorCanvas, true);
  SetComponentEnabledByType(car, kParkingSensor, true);
  // Parking is the one mode here that turns the crash rule on; the other offline setups turn it
  // off.
  SetComponentEnabledByType(car, kCrashRule, true);
  SetActiveIf(DriftCanvas, false);
  // The drift rule sits on the Drift object, not on the car, so it is switched there.
  SetComponentEnabledByType(Drift, kDriftRule, false);
  SetBehaviourPreset(kNormalPreset);
}

void GameModeController::SetUpDrift(const std::string& indexKey) {
  GameObject* car = SelectedCar();
  SetActiveIf(car, true);
  ActivateLevel(DriftLevels, indexKey);
  SetActiveIf(Drift, true);
  SetComponentEnabledByType(car, kCrashRule, false);
  SetBehaviourPreset(kDriftPreset);
  auto& secure = SecurePrefs(*this);
  // Writes the default only when nothing is stored, so a choice the player has already made
  // survives.
  if (!secure.HasKey(keys::kDriftModeToggle)) secure.SetInt(keys::kDriftModeToggle, 1);
}

void GameModeController::SetUpCheckpoint(const std::string& indexKey) {
  GameObject* car = SelectedCar();
  SetActiveIf(car, true);
  ActivateLevel(CheckpointLevels, indexKey);
  SetActiveIf(Checkpoint, true);
  SetComponentEnabledByType(car, kCheckpointRule, true);
  SetActiveIf(DriftCanvas, false);
  // Only the detector child is switched off; the car itself stays active.
  if (car) SetActiveIf(car->FindChild("ParkingDetector"), false);
  SetComponentEnabledByType(car, kCrashRule, false);
  SetBehaviourPreset(kNormalPreset);
}

void GameModeController::SetUpParkour(const std::string& indexKey) {
  GameObject* car = SelectedCar();
  SetActiveIf(car, true);
  ActivateLevel(ParkourLevels, indexKey);
  SetActiveIf(Parkour, true);
  SetActiveIf(DriftCanvas, false);
  SetComponentEnabledByType(car, kCrashRule, false);
  // Changes the drive type of the selected car's controller to all-wheel drive for this scene,
  // whatever it was set to.
  if (auto* controller = car ? car->GetComponent<VehicleController>() : nullptr)
    controller->car.driveType = DriveType::AWD;
  SetBehaviourPreset(kNormalPreset);
}

void GameModeController::SetUpFreeDrive() {
  GameObject* car = SelectedCar();
  SetActiveIf(car, true);
  SetActiveIf(FreeDrive, true);
  SetActiveIf(spawnPoints, true);
  SetComponentEnabledByType(car, kSpeedCheck, true);
  SetComponentEnabledByType(car, kEventManager, true);
  SetActiveIf(DriftCanvas, false);
  SetComponentEnabledByType(car, kCrashRule, false);
  SetBehaviourPreset(kNormalPreset);
}

void GameModeController::SetUpTestDrive() {
  // Activates the car being tried instead of the selected one.
  SetActiveIf(Car(SecurePrefs(*this).GetString(keys::kTestDriveCar, "")), true);
  SetActiveIf(spawnPoints, true);
  // The label is shown here and hidden again by RunTestDriveCountdown when the time is up.
  if (testDriveTime) SetActiveIf(testDriveTime->gameObject(), true);
  SetActiveIf(DriftCanvas, false);
  SetComponentEnabledByType(SelectedCar(), kCrashRule, false);
  SetBehaviourPreset(kNormalPreset);
}

void GameModeController::SetUpMultiplayerContent() {
  SetActiveIf(spawnPoints, true);
  if (cars) {
    cars->SetActive(false);
    engine().Destroy(cars);
    // From here on Car returns null for each name, so later lookups cannot reach a destroyed car.
    cars = nullptr;
  }
  // The offline car goes with its container; the networked car's aids are the settings
  // panel's to apply, so nothing may keep pointing at the old one.
  playerCar = nullptr;
  SetBehaviourPreset(kNormalPreset);
}

void GameModeController::SetUpOnline(const std::string& selectedCar) {
  auto* room = engine().Service<RoomClient>();
  // Without a room no car is created, but the online interface below is still set up.
  if (room && room->InRoom()) {
    SpawnPose start = OnlineStart(*room);
    Vector3 p = start.position;
    Quaternion r = start.rotation;
    // The networked car is made by name from the stored selection, because the offline cars are
    // already gone by now.
    room->Instantiate(selectedCar, NetVec3{p.x, p.y, p.z}, NetQuat{r.x, r.y, r.z, r.w}, 0, {});
  } else {
    Log::Debug("GameModeController: not in a room, no networked car for " + selectedCar);
  }
  if (resetButton) resetButton->interactable = false;
  SetActiveIf(chatCanvas, true);
  SetActiveIf(chatSystem, true);
  SetActiveIf(multiplayerController, true);
  SetActiveIf(trafficSystem, false);
  SetActiveIf(trafficController, false);
}

// Every player of a room starts on a start place of its own; the others' cars are where
// the room made them. Without start places the car starts here, as the scene set it.
SpawnPose GameModeController::OnlineStart(RoomClient& room) const {
  std::vector<SpawnPose> places;
  // Children without a marker are left out, so they cannot be handed out as places.
  if (spawnPoints)
    for (auto& place : spawnPoints->children())
      if (GameObject* marker = StartMarker(*place))
        places.push_back({marker->transform().position(), marker->transform().rotation()});
  std::vector<Vector3> taken;
  for (const NetObject& o : room.Objects())
    if (o.ownerActor != room.LocalActor()) taken.push_back({o.position.x, o.position.y, o.position.z});
  return FreeSpawnPlace(places, taken, room.LocalActor(), {transform().position(), Quaternion::Identity()});
}

// A start place names the marker its car takes the pose of in its "spawnPoint" field.
GameObject* GameModeController::StartMarker(GameObject& place) {
  for (auto& c : place.components()) {
    Fields f;
    f.target = c.get();
    // Reads the component's described fields instead of its type, so any component with a field of
    // this name can act as a start place. The field name is therefore part of the contract:
    // renaming it in SpawnPoint would leave the places without markers.
    c->Describe(f);
    FieldEntry* e = f.Find("spawnPoint");
    if (!e) continue;
    Value v = e->access->Get();
    // An empty reference does not end the search; the next component is tried.
    if (v.kind == Value::Kind::Object && v.object) return v.object;
  }
  return nullptr;
}

void GameModeController::SetUpOffline() {
  SetActiveIf(chatCanvas, false);
  SetActiveIf(chatSystem, false);
  SetActiveIf(multiplayerController, false);
  SetActiveIf(trafficSystem, true);
  SetActiveIf(trafficController, true);
  // An object with this tag is not kept in an offline scene.
  if (GameObject* server = engine().FindWithTag("ServerManager")) engine().Destroy(server);
}

void GameModeController::ApplyDriverAids() {
  if (!playerCar) return;
  auto& secure = SecurePrefs(*this);
  auto apply = [&](std::string_view key, bool& aid) {
    // A key that was never stored reads as 0 and turns the aid off. A value other than 0 or 1
    // leaves the car's own setting.
    int stored = secure.GetInt(key, 0);
    if (stored == 1)
      aid = true;
    else if (stored == 0)
      aid = false;
  };
  apply(keys::kAbsToggle, playerCar->abs);
  apply(keys::kEspToggle, playerCar->esp);
  apply(keys::kTcsToggle, playerCar->tcs);
  apply(keys::kSHToggle, playerCar->steeringHelper);
}

void GameModeController::OnDestroy() {
  auto& instance = engine().Instance<GameModeController>();
  // Clears the slot only if this controller holds it, so destroying a second one does not
  // unregister the first.
  if (instance == this) instance = nullptr;
}

const std::string& GameModeController::Mode() {
  const SecureStore& secure = SecurePrefs(*this);
  // The cache holds for one store at one write count. The null start value of modeStore_ forces a
  // read on the first call, and any write to the store, even to another key, causes one more.
  if (modeStore_ != &secure || modeWrites_ != secure.writes()) {
    mode_ = SecurePrefs(*this).GetString(keys::kGameMode, "");
    modeStore_ = &secure;
    modeWrites_ = secure.writes();
  }
  return mode_;
}

std::string CurrentGameMode(const Component& c) {
  // Before a controller has registered itself in Awake, the store is read directly.
  if (GameModeController* controller = c.engine().Instance<GameModeController>()) return controller->Mode();
  return SecurePrefs(c).GetString(keys::kGameMode, "");
}

void GameModeController::Update() {
  if (Mode() == keys::kGameModeTestDrive) RunTestDriveCountdown();
}

void GameModeController::RunTestDriveCountdown() {
  // The cast drops the fraction, so 29.98 shows as "29". The label is written before the frame
  // time is taken off.
  if (testDriveTime) testDriveTime->text = std::to_string(static_cast<int>(time));
  time -= engine().time().deltaTime;
  // Once the end is reached the lines below run in every further frame, so the brake input is set
  // to full again each time.
  if (time > kTestDriveEnd) return;
  SetActiveIf(testDrivePanel, true);
  if (testDriveTime) SetActiveIf(testDriveTime->gameObject(), false);
  SetActiveIf(drivingControlsCanvas, false);
  GameObject* car = Car(SecurePrefs(*this).GetString(keys::kTestDriveCar, ""));
  if (auto* controller = car ? car->GetComponent<VehicleController>() : nullptr) controller->brakeInput = 1;
}

GameObject* GameModeController::Car(const std::string& carName) const {
  // Callers pass the null on to helpers that accept it, or check it themselves.
  if (!cars || carName.empty()) return nullptr;
  return cars->FindChild(carName);
}

GameObject* GameModeController::SelectedCar() const {
  return Car(SecurePrefs(*this).GetString(keys::kSelectedCar, ""));
}

void GameModeController::ActivateLevel(const std::vector<Ref<GameObject>>& levels, const std::string& indexKey) {
  int index = SecurePrefs(*this).GetInt(indexKey, 0);
  // A stored index can lie outside this city's list: with 10 levels, 10 is already too high. The
  // miss is logged and the rest of the mode is still set up, without a level.
  if (index < 0 || index >= static_cast<int>(levels.size()) || !levels[index]) {
    Log::Debug("GameModeController: no level " + std::to_string(index) + " for " + indexKey);
    return;
  }
  levels[index]->SetActive(true);
}

// Written to the engine's vehicle settings, not to one car.
void GameModeController::SetBehaviourPreset(int preset) { VehicleSettings::For(engine()).behaviourPreset = preset; }

}  // namespace trelvona
