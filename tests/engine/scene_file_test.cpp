/*
 * Builds scenes from JSON text and checks that the result matches the data: fields filled in,
 * paths and names turned into references, button clicks bound to operations, templates ready to
 * instantiate. Three small components registered here supply the fields and operations that the
 * data names. LoadSceneText hands back root objects and an error string, and a test passes a root
 * to Adopt before it looks objects up through the engine. Broken scenes are mostly made by
 * replacing one piece of the good text. The last test goes through real files, the build list and
 * LoadSceneAsync.
 */
#include "platform/engine/scene_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/engine/ui/button.h"

namespace trelvona {

// Scene-data types of this test: a counter a button can bind to, and a component holding
// every kind of reference the data can make.
class FileCounter : public Component {
  TRELVONA_COMPONENT(FileCounter)
 public:
  int count = 0;
  void Add(int n) { count += n; }
  // The strings given here are the words the JSON must use: "count" as a key of the component,
  // "Add" as the method of a bound call. A key that is not described is reported as an unknown
  // field.
  void Describe(Fields& f) override {
    f.field("count", count);
    f.op("Add", &FileCounter::Add);
  }
};

// Takes an object, as a tab button that names the list it opens does.
class FileOpener : public Component {
  TRELVONA_COMPONENT(FileOpener)
 public:
  GameObject* opened = nullptr;
  // Keeps the pointer it was given, so a test can compare it with the object that the path in the
  // data should lead to.
  void Open(GameObject* o) { opened = o; }
  void Describe(Fields& f) override { f.op("Open", &FileOpener::Open); }
};

class FileWiring : public Component {
  TRELVONA_COMPONENT(FileWiring)
 public:
  Ref<GameObject> target;
  // The data gives the path of an object, and the reference ends at the FileCounter on that
  // object.
  Ref<FileCounter> counter;
  // Filled from a material's name. It points at the engine's own material, so this component must
  // not delete it.
  Material* paint = nullptr;
  float speed = 0;
  void Describe(Fields& f) override {
    f.field("target", target);
    f.field("counter", counter);
    f.field("paint", paint);
    f.field("speed", speed);
  }
};

namespace {

// This file's own components, under the names its scenes use.
const bool registered = [] {
  // The lambda runs while the program's globals are initialised, so the types are known before a
  // test loads a scene. It returns a value because it needs a variable to initialise.
  ComponentRegistry& types = ComponentRegistry::Get();
  types.Add<FileCounter>();
  types.Add<FileWiring>();
  types.Add<FileOpener>();
  return true;
}();

// The wiring on the root refers to objects that come after it in the file.
constexpr const char* kScene = R"({
  "materials": [{"name": "Paint", "colors": {"_Color": "#FF0000"}, "floats": {"_Glossiness": 0.5}}],
  "objects": [
    {"name": "Root", "tag": "Player",
     "components": [{"type": "FileWiring", "target": "/Root/Hud", "counter": "/Root/Score",
                     "paint": "Paint", "speed": 4}],
     "children": [
       {"name": "Score", "components": [{"type": "FileCounter", "count": 3}]},
       {"name": "Hud", "position": [1, 2, 3],
        "components": [{"type": "Button", "onClick": [
          {"target": "/Root/Score", "component": "FileCounter", "method": "Add", "args": [2]}]}]}
     ]}
  ],
  "templates": [
    {"name": "Cone", "components": [{"type": "FileCounter", "count": 7}], "children": [{"name": "Tip"}]}
  ]
})";

// Changes the first occurrence only. A piece that is not found fails the test, since the unchanged
// text would load as a good scene and the case would prove nothing.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE does not stop the function, and std::string::replace throws when its position is
  // npos.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SceneFile, BuildsObjectsWithReferencesMaterialsBoundCallsAndTemplates) {
  Engine engine;
  // The last argument is the name that messages start with. The text is already in memory and no
  // such file is opened.
  auto result = LoadSceneText(engine, kScene, "level.json");
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.roots.size(), 1u);
  // Adopt takes over the root and returns a plain pointer to it; the entry in result.roots is
  // empty afterwards.
  GameObject* root = engine.Adopt(std::move(result.roots[0]));

  auto* wiring = root->GetComponent<FileWiring>();
  ASSERT_NE(wiring, nullptr);
  EXPECT_EQ(root->tag(), "Player");
  EXPECT_EQ(wiring->target, engine.Find("/Root/Hud"));
  EXPECT_EQ(wiring->counter, engine.Find("/Root/Score")->GetComponent<FileCounter>());
  EXPECT_EQ(wiring->speed, 4);
  ASSERT_EQ(wiring->paint, engine.FindMaterial("Paint"));
  // "#FF0000" has no alpha digits, and the colour comes out fully opaque.
  EXPECT_EQ(wiring->paint->color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(wiring->paint->GetFloat("_Glossiness"), 0.5f);
  EXPECT_EQ(wiring->target->transform().localPosition(), (Vector3{1, 2, 3}));

  auto* button = wiring->target->GetComponent<Button>();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->Press());
  // The counter starts at 3 from the data and the bound call adds its argument 2.
  EXPECT_EQ(wiring->counter->count, 5);

  GameObject* cone = engine.Instantiate("Cone", {5, 0, 0}, Quaternion::Identity());
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(cone->GetComponent<FileCounter>()->count, 7);
  EXPECT_NE(cone->FindChild("Tip"), nullptr);
  EXPECT_EQ(cone->transform().position(), (Vector3{5, 0, 0}));
  EXPECT_NE(engine.Instantiate("Cone", {}, Quaternion::Identity()), cone) << "every instance is new";
}

TEST(SceneFile, BoundCallsShowHiddenObjectsAndPassObjectPaths) {
  Engine engine;
  auto result = LoadSceneText(engine, R"({"objects": [
    {"name": "Panel", "active": false},
    {"name": "Menu", "components": [{"type": "FileOpener"}], "children": [
      {"name": "Show", "components": [{"type": "Button", "onClick": [
        {"target": "/Panel", "component": "GameObject", "method": "SetActive", "args": [true]},
        {"target": "/Menu", "component": "FileOpener", "method": "Open", "args": ["/Panel"]}]}]}]}
  ]})",
                              "menu.json");
  ASSERT_EQ(result.error, "");
  // Roots come back in the order of the data, so entry 0 is the panel and entry 1 the menu.
  GameObject* panel = engine.Adopt(std::move(result.roots[0]));
  GameObject* menu = engine.Adopt(std::move(result.roots[1]));
  ASSERT_TRUE(menu->FindChild("Show")->GetComponent<Button>()->Press());
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(menu->GetComponent<FileOpener>()->opened, panel) << "the path resolves when the call runs, hidden or not";

  auto bad = LoadSceneText(engine, R"({"objects": [{"name": "B", "components": [{"type": "Button", "onClick": [
    {"target": "/B", "component": "GameObject", "method": "Explode"}]}]}]})",
                           "bad.json");
  EXPECT_EQ(bad.error, "bad.json:1: /B: Button.onClick[0]: GameObject has no operation \"Explode\"");
}

TEST(SceneFile, AMistakeFailsWithOneMessageNamingTheFileTheObjectAndTheField) {
  struct Case {
    const char* what;
    std::string from, to;
    std::string message;
  };
  const Case cases[] = {
      {"misspelled field", R"("count": 3)", R"("cuont": 3)",
       "level.json:8: /Root/Score: FileCounter.cuont: unknown field"},
      {"unknown type", R"({"type": "FileCounter", "count": 3})", R"({"type": "FileCountr"})",
       "level.json:8: /Root/Score: unknown component type \"FileCountr\""},
      {"unknown operation", R"("method": "Add")", R"("method": "Ad")",
       "level.json:10: /Root/Hud: Button.onClick[0]: FileCounter has no operation \"Ad\""},
      {"dangling reference", R"("counter": "/Root/Score")", R"("counter": "/Root/Scor")",
       "level.json:5: /Root: FileWiring.counter: no object at \"/Root/Scor\""},
  };
  for (const Case& c : cases) {
    // A new engine for each case keeps materials and templates of one load from affecting the
    // next.
    Engine engine;
    auto result = LoadSceneText(engine, Replace(kScene, c.from, c.to), "level.json");
    EXPECT_EQ(result.error, c.message) << c.what;
    // A failed load returns no roots at all, so a caller has no half-built scene to adopt.
    EXPECT_TRUE(result.roots.empty()) << c.what;
  }
}

TEST(SceneFile, ABrokenTemplateNamesTheLineItWasWrittenOnWhenItIsBuilt) {
  Engine engine;
  LogCapture log;
  auto result = LoadSceneText(
      engine,
      "{\"templates\": [\n\n  {\"name\": \"Cone\", \"components\": [{\"type\": \"FileCounter\", \"cuont\": 1}]}]}",
      "cones.json");
  // A template's components are not checked while loading. The misspelled field is found when an
  // instance is built, which then yields null and a logged message.
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(engine.Instantiate("Cone", {}, Quaternion::Identity()), nullptr);
  EXPECT_TRUE(log.Contains("cones.json:3 (template Cone): /Cone: FileCounter.cuont: unknown field"));
}

TEST(SceneFile, ABuildEntryLoadsItsFileAndABrokenFileKeepsTheCurrentScene) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  auto dir = std::filesystem::temp_directory_path() / ("trelvona_scene_file_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the engine reads it.
  std::ofstream(dir / "good.json") << kScene;
  std::ofstream(dir / "bad.json") << Replace(kScene, R"("count": 3)", R"("cuont": 3)");

  Engine engine;
  UseSceneFiles(engine, dir.string());
  engine.SetBuildList({{0, "Good", {}, "good.json"}, {1, "Bad", {}, "bad.json"}});
  auto good = engine.LoadSceneAsync(0);
  while (!good->isDone) engine.Tick(0.02f);
  EXPECT_EQ(good->error, "");
  EXPECT_NE(engine.Find("/Root/Score"), nullptr);

  LogCapture capture;
  auto bad = engine.LoadSceneAsync("Bad");
  // A fixed number of frames lets a load that never finishes fail the next check instead of
  // looping for ever.
  for (int i = 0; i < 3; ++i) engine.Tick(0.02f);
  EXPECT_TRUE(bad->isDone);
  EXPECT_NE(bad->error.find("FileCounter.cuont: unknown field"), std::string::npos) << bad->error;
  EXPECT_EQ(engine.lastLoadError(), bad->error);
  // The failure is reported in the operation, in lastLoadError and in the log, where it must
  // appear just once.
  EXPECT_EQ(capture.CountContaining("cuont"), 1);
  EXPECT_EQ(engine.activeScene()->name(), "Good");
  EXPECT_NE(engine.Find("/Root/Score"), nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trelvona
