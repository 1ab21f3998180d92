/*
 * Keeps the map markers on the cars and switches between the corner map and the full-screen map.
 * In single player one marker follows the selected car. In multiplayer each client creates a
 * networked marker for its own car, and Update finds all markers again by tag, paints them and
 * moves them. isFullScreen, set by the two buttons, decides which map camera is used and whether
 * the large one is held in place.
 */
#include "game/challenges/mini_map.h"

#include "game/challenges/challenge_rules.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/multiplayer/network_view.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/engine/ui/image.h"
#include "platform/net/room_client.h"

namespace trelvona {

using namespace challenges;

namespace {
const Color kLocalMarker = Color::FromBytes(152, 243, 0, 255);
const Color kOtherMarker = Color::FromBytes(243, 0, 0, 255);

// A marker may be drawn by a UI image, by a renderer or by both, so whichever is present gets the
// colour.
void Paint(GameObject* marker, const Color& c) {
  if (!marker) return;
  if (auto* image = marker->GetComponent<Image>()) image->color = c;
  if (auto* look = marker->GetComponent<Renderer>(); look && look->material()) look->material()->set_color(c);
}

bool OwnedHere(const GameObject* o) {
  auto* view = o ? o->GetComponent<NetworkView>() : nullptr;
  return view && view->isMine;
}
}  // namespace

void MiniMap::Describe(Fields& f) {
  f.field("player", player);
  f.field("players", players);
  f.field("otherCars", otherCars);
  f.field("cars", cars);
  f.field("car", car);
  f.field("camera", camera);
  f.field("cameraFullScreen", cameraFullScreen);
  f.field("minimap", minimap);
  f.field("minimapFullScreen", minimapFullScreen);
  f.field("day", day);
  f.field("iniRot", iniRot);
  f.field("iniRot2", iniRot2);
  f.field("isFullScreen", isFullScreen);
  f.op("OnClickedFullScreenButton", &MiniMap::OnClickedFullScreenButton);
  f.op("OnClickedBackButton", &MiniMap::OnClickedBackButton);
  f.op("OtherCars", &MiniMap::OtherCars);
}

// Pitch 90 lays the marker flat, and the car's heading goes into the z angle with its sign
// reversed: yaw 0 gives 180, yaw 90 gives 90 and yaw 270 gives -90.
Vector3 MiniMap::MarkerRotation(float carYaw) { return {90, 0, 180 - carYaw}; }

bool MiniMap::Multiplayer() const { return GameMode(*this) == keys::kGameModeMultiplayer; }
bool MiniMap::DayMap() const { return SecurePrefs(*this).GetInt(keys::kSecureMap, 0) == 1; }

void MiniMap::DrawIntoDay(GameObject* cameraObject) {
  if (auto* cam = FindComponentOn<Camera>(cameraObject)) cam->targetTexture = day;
}

void MiniMap::Start() {
  if (cameraFullScreen) {
    // iniRot keeps the full-screen camera's starting angles and iniRot2, despite its name, its
    // starting position. HoldFullScreenCamera puts both back.
    iniRot = cameraFullScreen->transform().eulerAngles();
    iniRot2 = cameraFullScreen->transform().position();
  }
  isFullScreen = false;
  if (Multiplayer()) {
    OtherCars();
    // The scene's own marker is for single player; in a room the networked markers take its place.
    SetActive(player, false);
    if (!Online()) Log::Debug("MiniMap: no room to put a map marker in");
    PlaceOwnMarker();
  } else {
    car = SelectedCar(*this, cars);
    SetActive(camera, true);
  }
  if (DayMap()) DrawIntoDay(ChildAt(player, 1));
}

bool MiniMap::Online() const {
  auto* room = engine().Service<RoomClient>();
  return room && room->InRoom();
}

// Our networked car arrives from the room service a few frames after the city starts;
// the marker is made once, as soon as there is a car of ours to stand for.
void MiniMap::PlaceOwnMarker() {
  // Start tries this once and Update repeats it every frame until it succeeds. markerPlaced_ then
  // prevents a second marker.
  if (markerPlaced_ || !Online()) return;
  OtherCars();
  // OtherCars leaves car as it was when it finds none of ours, so ownership is checked again here.
  if (!car || !OwnedHere(car)) return;
  Vector3 p = car->transform().position();
  Quaternion q = Quaternion::Euler(MarkerRotation(car->transform().eulerAngles().y));
  engine().Service<RoomClient>()->Instantiate(kMarkerTemplate, NetVec3{p.x, p.y, p.z}, NetQuat{q.x, q.y, q.z, q.w}, 0,
                                              {});
  markerPlaced_ = true;
}

void MiniMap::Follow(GameObject* marker, const GameObject* target) {
  if (!marker || !target) return;
  marker->transform().set_position(target->transform().position());
  marker->transform().set_eulerAngles(MarkerRotation(target->transform().eulerAngles().y));
}

void MiniMap::HoldFullScreenCamera(GameObject* cameraObject) {
  if (!cameraObject) return;
  cameraObject->transform().set_eulerAngles(iniRot);
  cameraObject->transform().set_position(iniRot2);
}

void MiniMap::Update() {
  if (Multiplayer()) {
    PlaceOwnMarker();
    UpdateMarkers();
    return;
  }
  Follow(player, car);
  // This comes after Follow, so that moving the marker cannot leave the full-screen camera
  // displaced.
  if (isFullScreen) HoldFullScreenCamera(cameraFullScreen);
}

// Remote markers follow the car at the same position of the "Player" list; the two lists
// are not matched by owner.
void MiniMap::UpdateMarkers() {
  // The list is rebuilt every frame, as markers come and go with the players in the room.
  players = engine().FindGameObjectsWithTag("MiniMapPlayer");
  for (size_t b = 0; b < players.size(); ++b) {
    OtherCars();
    GameObject* marker = players[b];
    if (OwnedHere(marker)) {
      Paint(marker, kLocalMarker);
      Follow(marker, car);
      if (!isFullScreen) {
        // The marker is the same in both cities; by day its small map draws into the
        // day city's image, or the corner map would stay empty in a day room.
        SetActive(ChildAt(marker, 0), true);
        if (DayMap()) DrawIntoDay(ChildAt(marker, 0));
      } else {
        GameObject* full = ChildAt(marker, 1);
        SetActive(full, true);
        if (DayMap()) DrawIntoDay(full);
        SetActive(ChildAt(marker, 0), false);
        // This camera is a child of the marker that Follow has just moved and turned, so it must
        // be put back on each frame to keep the large map still.
        HoldFullScreenCamera(full);
      }
    } else {
      Paint(marker, kOtherMarker);
      // Another player's marker brings its own two map objects; they are switched off so that only
      // our marker's maps are used here.
      SetActive(ChildAt(marker, 0), false);
      SetActive(ChildAt(marker, 1), false);
      // The lists can differ in length: with three markers and two cars, a remote marker at index
      // 2 stays where it is.
      if (b < otherCars.size()) Follow(marker, otherCars[b]);
      if (isFullScreen) HoldFullScreenCamera(ChildAt(marker, 1));
    }
  }
}

// Refreshes the car list and points car at the one owned by this client. If none is owned, car
// keeps its earlier value.
void MiniMap::OtherCars() {
  otherCars = engine().FindGameObjectsWithTag("Player");
  for (auto* o : otherCars)
    if (OwnedHere(o)) car = o;
}

// Panels, cameras and the flag change together so that the visible map matches the camera drawing
// it. The two saved values follow the same state, 1 for full screen and 0 for the corner map;
// nothing in this class reads them back.
void MiniMap::SetMaps(bool fullScreen) {
  SetActive(minimap, !fullScreen);
  SetActive(minimapFullScreen, fullScreen);
  isFullScreen = fullScreen;
  SetActive(camera, !fullScreen);
  SetActive(cameraFullScreen, fullScreen);
  auto& plain = PlainPrefs(*this);
  plain.SetInt(keys::kPlainMap, fullScreen ? 1 : 0);
  plain.SetInt(keys::kPause, fullScreen ? 1 : 0);
}

void MiniMap::OnClickedFullScreenButton() { SetMaps(true); }
void MiniMap::OnClickedBackButton() { SetMaps(false); }

}  // namespace trelvona
