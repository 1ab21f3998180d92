/*
 * Checks how loud the background music is under each option, that a single music player survives,
 * and that a vibration fires once. MakePlayer builds the player; the volume tests then set the
 * source's volume and the "MusicBool" option by hand before letting a manager act and reading the
 * volume back. The order matters, since a component may change the volume in its first frame.
 */
#include "game/services/music_gerekli.h"
#include "game/services/music_manager.h"
#include "game/services/singleton_muzik.h"
#include "game/services/vibration.h"
#include "platform/engine/audio_source.h"
#include "tests/services_game/game_services_fixture.h"

namespace trelvona {
namespace {

class MusicTest : public GameServicesFixture {
 protected:
  // The music player as the scenes carry it: the keeper and the manager on the root, the
  // tagged audio source as its first child.
  GameObject* MakePlayer(float volume = 1) {
    GameObject* root = engine.CreateObject("MusicPlayer");
    GameObject* music = engine.CreateObject("Music", root);
    music->set_tag("Music");
    auto* source = music->AddComponent<AudioSource>();
    source->volume = volume;
    source->loop = true;
    root->AddComponent<SingletonMuzik>();
    root->AddComponent<MusicManager>()->musicSingleton = music;
    return root;
  }
  // Relies on MakePlayer creating "Music" as the root's first child; a child added ahead of it
  // would break this lookup.
  AudioSource* Source(GameObject* root) { return root->GetChild(0)->GetComponent<AudioSource>(); }
};

TEST_F(MusicTest, ManagerStartsAtItsLevelAndItsSwitchFollowsTheOption) {
  GameObject* root = MakePlayer();
  engine.Tick(0.02f);
  EXPECT_FLOAT_EQ(Source(root)->volume, 0.23f);  // whatever the option says
  auto* manager = root->GetComponent<MusicManager>();
  struct Case {
    int option;
    float before, after;
  };
  // Option 7 is neither off nor on. Its 0.5 differs from both 0 and 0.23, so a switch in either
  // direction would show.
  for (Case c : {Case{0, 0.23f, 0}, Case{1, 0, 0.23f}, Case{7, 0.5f, 0.5f}}) {
    Source(root)->volume = c.before;
    plain().SetInt("MusicBool", c.option);
    manager->MusicMngr();
    EXPECT_FLOAT_EQ(Source(root)->volume, c.after) << "option " << c.option;
  }
}

TEST_F(MusicTest, SofterScenesLeaveSwitchedOffMusicSilent) {
  GameObject* root = MakePlayer();
  engine.Tick(0.02f);
  struct Case {
    int option;
    float start, atStart, afterSwitch;
  };
  for (Case c : {Case{1, 0.23f, 0.1f, 0.1f}, Case{0, 0, 0, 0}, Case{3, 0.23f, 0.23f, 0.23f}}) {
    SCOPED_TRACE(c.option);
    // Set before the holder exists, because its first frame already lowers the volume: with option
    // 1, 0.23 becomes 0.1.
    Source(root)->volume = c.start;
    plain().SetInt("MusicBool", c.option);
    GameObject* holder = engine.CreateObject("MusicVolume");
    auto* soft = holder->AddComponent<MusicGerekli>();
    engine.Tick(0.02f);
    // The test never assigns this field, so the component has to find the music object itself.
    EXPECT_EQ(soft->musicSingleton, root->GetChild(0));
    EXPECT_FLOAT_EQ(Source(root)->volume, c.atStart);
    soft->MusicMngr();
    EXPECT_FLOAT_EQ(Source(root)->volume, c.afterSwitch);
    engine.Destroy(holder);
  }
}

TEST_F(MusicTest, ASecondMusicObjectRemovesItselfAndTheFirstKeepsPlaying) {
  GameObject* first = MakePlayer();
  Source(first)->Play();
  Run(1);
  // About one second has played here. A restart caused by the copy would leave at most about 0.5
  // after the next run, failing the comparison below.
  float played = Source(first)->playTime();
  Ref<GameObject> copy = MakePlayer();
  Run(0.5f);
  EXPECT_EQ(copy.get(), nullptr);
  EXPECT_EQ(SingletonMuzik::obje(engine), first->GetComponent<SingletonMuzik>());
  EXPECT_TRUE(Source(first)->isPlaying());
  EXPECT_GT(Source(first)->playTime(), played);  // not restarted
}

TEST_F(MusicTest, VibrationPulsesOnceWhenShown) {
  GameObject* panel = engine.CreateObject("Panel");
  // Hidden before the component is added, so the first tick can show that nothing pulses while the
  // panel is inactive.
  panel->SetActive(false);
  panel->AddComponent<Vibration>();
  engine.Tick(0.02f);
  EXPECT_TRUE(haptics.Calls().empty());
  panel->SetActive(true);
  Run(0.5f);
  ASSERT_EQ(haptics.Calls().size(), 1u);
  EXPECT_EQ(haptics.Calls()[0].type, HapticType::Warning);
}

}  // namespace
}  // namespace trelvona
