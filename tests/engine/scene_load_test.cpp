/*
 * Follows the engine as it replaces one scene with another: building the new roots over several
 * frames, activating them together and destroying the old objects except those marked to be kept.
 * No scene files are involved, because a builder function makes the objects for three build
 * entries. One root of each scene logs its hooks, so the order of teardown and start-up can be
 * read from the log. Loads advance inside Tick, so waiting for one means ticking until its
 * operation is done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tests/engine/recorder.h"

namespace trelvona {
namespace {

using Lines = std::vector<std::string>;
constexpr float kDt = 0.005f;
// The progress test depends on this number: at two objects per frame, six take three frames.
constexpr int kObjectsPerScene = 6;

// Counts once when started and once per frame after that. The counter is held by reference, so it
// must outlive the last resume.
Routine CountFrames(int& frames) {
  for (;;) {
    ++frames;
    co_await NextFrame{};
  }
}

// Scenes built in code: each has six root objects that record as "<scene>.<hook>".
class SceneLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetBuildList(
        {{0, "Menu", {"Garage", "MainMenu"}, ""}, {1, "DayCity", {"City2"}, ""}, {2, "NightCity", {}, ""}});
    engine.SetSceneBuilder([this](Engine& e, const BuildEntry& entry, std::vector<std::unique_ptr<GameObject>>& roots,
                                  std::string&) {
      for (int i = 0; i < kObjectsPerScene; ++i) {
        auto root = std::make_unique<GameObject>(&e, entry.name + std::to_string(i));
        // One recorder speaks for the scene; the others keep the log short.
        auto* r = root->AddComponent<Recorder>(log, entry.name);
        // Setting this after AddComponent is early enough even for Awake, since the hooks of a
        // scene being loaded wait until it is activated.
        r->quiet = {"FixedUpdate", "Update", "LateUpdate", "OnDisable"};
        if (i > 0)
          r->quiet = {"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate", "OnDisable", "OnDestroy"};
        roots.push_back(std::move(root));
      }
      return true;
    });
  }
  Lines Take() { return Recorder::Take(*log); }
  void LoadNow(int index) {
    auto op = engine.LoadSceneAsync(index);
    // A refused load returns null, and the loop below would dereference it. ASSERT_TRUE leaves
    // just this helper, so the calling test goes on.
    ASSERT_TRUE(op);
    while (!op->isDone) engine.Tick(kDt);
  }

  Engine engine;
  std::shared_ptr<Recorder::Log> log = std::make_shared<Recorder::Log>();
};

TEST_F(SceneLoadTest, NamesAndAliasesReachTheirBuildEntries) {
  struct Case {
    std::string name;
    int index;
  };
  for (const Case& c :
       {Case{"Menu", 0}, {"Garage", 0}, {"MainMenu", 0}, {"DayCity", 1}, {"City2", 1}, {"NightCity", 2}}) {
    const BuildEntry* e = engine.FindBuildEntry(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->index, c.index) << c.name;
  }
  EXPECT_EQ(engine.FindBuildEntry("City3"), nullptr);
  EXPECT_EQ(engine.FindBuildEntry(2)->name, "NightCity");
  // The build list has the indexes 0 to 2, so 3 is the first one past its end and yields null.
  EXPECT_EQ(engine.FindBuildEntry(3), nullptr);
}

TEST_F(SceneLoadTest, AnAsynchronousLoadReportsProgressThenActivatesAndReplacesTheOldScene) {
  LoadNow(0);
  ASSERT_EQ(engine.activeScene()->name(), "Menu");
  // Drops the lines logged by the first scene's own start, so the later checks see just the change
  // of scene.
  Take();

  engine.SetLoadBudget(2);
  auto op = engine.LoadSceneAsync("City2");
  ASSERT_TRUE(op);
  std::vector<float> progress;
  for (int frame = 0; frame < 3; ++frame) {
    engine.Tick(kDt);
    progress.push_back(op->progress);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(engine.activeScene()->name(), "Menu");
  }
  // After 2, 4 and 6 of the six objects, progress is that share of 0.9. The last tenth is left for
  // activation.
  EXPECT_FLOAT_EQ(progress[0], 0.3f);
  EXPECT_FLOAT_EQ(progress[1], 0.6f);
  EXPECT_FLOAT_EQ(progress[2], 0.9f);
  EXPECT_TRUE(Take().empty()) << "nothing of the new scene runs before it is activated";

  // Held at 0.9 for as long as activation is not allowed.
  op->allowSceneActivation = false;
  for (int frame = 0; frame < 3; ++frame) engine.Tick(kDt);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_NE(engine.Find("Menu0"), nullptr);

  op->allowSceneActivation = true;
  engine.Tick(kDt);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(op->progress, 1.0f);
  EXPECT_EQ(engine.activeScene()->name(), "DayCity");
  EXPECT_EQ(engine.activeScene()->buildIndex(), 1);
  // The old scene is destroyed before the new one wakes, and the new scene's Start still runs in
  // the activating frame.
  EXPECT_EQ(Take(), (Lines{"Menu.OnDestroy", "DayCity.Awake", "DayCity.OnEnable", "DayCity.Start"}));
  EXPECT_EQ(engine.Find("Menu0"), nullptr);
  EXPECT_NE(engine.Find("DayCity5"), nullptr);
  // Six roots and not twelve: no root of the old scene remains.
  EXPECT_EQ(engine.Roots().size(), static_cast<size_t>(kObjectsPerScene));
  EXPECT_FALSE(engine.loading());
}

TEST_F(SceneLoadTest, ObjectsKeptAcrossLoadsSurviveWithTheirComponentsAndRoutines) {
  LoadNow(0);
  auto* keeper = engine.CreateObject("SceneLoader");
  engine.CreateObject("Screen", keeper);
  auto* r = keeper->AddComponent<Recorder>(log, "Keeper");
  // OnDisable and OnDestroy are left out of this list on purpose, so that a keeper touched by a
  // load would show in the log.
  r->quiet = {"FixedUpdate", "Update", "LateUpdate"};
  int frames = 0;
  r->StartCoroutine(CountFrames(frames));
  // The mark is set on the root alone, and the Screen child must survive along with it.
  engine.DontDestroyOnLoad(keeper);
  engine.Tick(kDt);
  Take();

  for (int index : {1, 2}) {
    LoadNow(index);
    // Read after the load, because the routine also counts the frames the load itself took. One
    // more tick must then add exactly one.
    int before = frames;
    engine.Tick(kDt);
    EXPECT_EQ(frames, before + 1) << "the routine goes on after loading scene " << index;
  }
  Lines lines = Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Keeper.OnDestroy"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Keeper.OnDisable"), 0);
  EXPECT_EQ(engine.Find("SceneLoader"), keeper);
  EXPECT_NE(engine.Find("/SceneLoader/Screen"), nullptr);
  EXPECT_EQ(keeper->GetComponent<Recorder>(), r);
  EXPECT_TRUE(keeper->dontDestroyOnLoad());
  EXPECT_EQ(engine.activeScene()->name(), "NightCity");
}

TEST_F(SceneLoadTest, AnUnknownSceneIsRefusedWithALoggedError) {
  LogCapture capture;
  // A scene that is not in the build list gives no operation to wait on, so callers have to test
  // the result for null.
  EXPECT_EQ(engine.LoadSceneAsync(7), nullptr);
  EXPECT_EQ(engine.LoadSceneAsync("Moon"), nullptr);
  EXPECT_EQ(capture.CountContaining("build index 7"), 1);
  EXPECT_EQ(capture.CountContaining("'Moon'"), 1);
  EXPECT_FALSE(engine.loading());
}

}  // namespace
}  // namespace trelvona
