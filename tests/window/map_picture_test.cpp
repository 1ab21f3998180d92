// When a map keeps its picture of the city and when it must draw it again.
#include "app/window/map_picture.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"

using namespace trelvona;

namespace {

// A mini-map camera looking straight down from 60 m, 40 m of city across its height.
struct MapCamera {
  Engine engine;
  GameObject* object = engine.CreateObject("MiniMapCamera");
  Camera* camera = object->AddComponent<Camera>();
  MapCamera() {
    camera->orthographic = true;
    camera->orthographicSize = 20;
    object->transform().set_position({100, 60, -50});
    object->transform().set_eulerAngles({90, 0, 0});
  }
  CameraSetup Setup(int width = 200, int height = 200) const {
    return SceneCollector::Setup(*camera, static_cast<float>(width) / static_cast<float>(height));
  }
};

TEST(MapPicture, KeptWhileTheViewStaysInsideItAtItsScale) {
  constexpr std::size_t kCity = 7;
  struct Case {
    const char* what;
    std::function<void(MapCamera&)> change;
    int width, height;
    std::size_t city;
    bool held;
  };
  const Case cases[] = {
      {"the same view", [](MapCamera&) {}, 200, 200, kCity, true},
      {"driven 30 m east and north",
       [](MapCamera& m) {
         m.object->transform().set_position({130, 60, -20});
       },
       200, 200, kCity, true},
      // The picture is 1024 pixels of a 200-pixel map at 5 pixels a metre: 102.4 m from
      // its centre to an edge, and the view reaches 20 m beyond its own centre.
      {"driven to the picture's edge",
       [](MapCamera& m) {
         m.object->transform().set_position({183, 60, -50});
       },
       200, 200, kCity, false},
      {"the camera rolled with the car",
       [](MapCamera& m) {
         m.object->transform().set_eulerAngles({90, 40, 0});
       },
       200, 200, kCity, true},
      {"zoomed out", [](MapCamera& m) { m.camera->orthographicSize = 30; }, 200, 200, kCity, false},
      {"climbed 5 m",
       [](MapCamera& m) {
         m.object->transform().set_position({100, 65, -50});
       },
       200, 200, kCity, false},
      {"the full-screen map", [](MapCamera&) {}, 1280, 720, kCity, false},
      {"another city", [](MapCamera&) {}, 200, 200, kCity + 1, false},
  };
  for (const Case& c : cases) {
    MapCamera map;
    MapPicture picture;
    EXPECT_FALSE(picture.Holds(map.Setup(), 200, 200, kCity)) << "nothing drawn yet";
    picture.Place(map.Setup(), 200, 200, kCity);
    ASSERT_EQ(picture.size(), 1024);
    c.change(map);
    EXPECT_EQ(picture.Holds(map.Setup(c.width, c.height), c.width, c.height, c.city), c.held) << c.what;
  }
}

TEST(MapPicture, ThePicturesCameraSeesTheMapsCentreWhereTheMapDoes) {
  MapCamera map;
  MapPicture picture;
  CameraSetup view = map.Setup();
  CameraSetup at = picture.Place(view, 200, 200, 1);
  // The map's own centre lies at the middle of the picture, and a point 51.2 m east (half
  // of the half-extent) halfway out towards its right edge, as it does on the map.
  glm::vec4 centre = at.projection * at.view * glm::vec4(100, 0, -50, 1);
  glm::vec4 east = at.projection * at.view * glm::vec4(151.2f, 0, -50, 1);
  glm::vec4 onMap = view.projection * view.view * glm::vec4(151.2f, 0, -50, 1);
  EXPECT_NEAR(centre.x, 0, 1e-4);
  EXPECT_NEAR(centre.y, 0, 1e-4);
  EXPECT_NEAR(std::fabs(east.x) + std::fabs(east.y), 0.5, 1e-3);
  EXPECT_NEAR(east.x * 1024 / 200, onMap.x, 1e-3);
  EXPECT_NEAR(east.y * 1024 / 200, onMap.y, 1e-3);
  picture.Forget();
  EXPECT_FALSE(picture.Holds(view, 200, 200, 1));
}

}  // namespace
