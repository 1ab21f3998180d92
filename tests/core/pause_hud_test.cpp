/*
 * Checks how pausing shows and hides objects. The HUD rule is driven through two flags in the
 * plain store, each change followed by a tick, while ResPause is called directly and depends on
 * the game mode in the secure store.
 */
#include "game/core/required.h"
#include "game/core/res_pause.h"
#include "tests/core/core_fixture.h"

namespace trelvona {
namespace {

class PauseHudTest : public CoreFixture {
 protected:
  GameObject* hud = nullptr;
  required* rule = nullptr;
  void BuildHud() {
    hud = engine.CreateObject("Hud");
    rule = hud->AddComponent<required>();
    rule->playerList = engine.CreateObject("PlayerList", hud);
    rule->fullScreen = engine.CreateObject("FullScreen", hud);
    rule->chat = engine.CreateObject("Chat", hud);
    rule->chat2 = engine.CreateObject("Chat2", hud);
    rule->back = engine.CreateObject("Back", hud);
  }
};

TEST_F(PauseHudTest, HudFollowsThePauseAndMapFlagsEachPhysicsStep) {
  // Both flags are set before the HUD exists, so the checks after the first tick show that
  // leftovers from an earlier session are cleared.
  plain().SetInt("Pause", 1);
  plain().SetInt("Map", 1);
  BuildHud();
  engine.Tick(0.02f);
  // Start cleared both flags: the HUD shows and the back button hides.
  EXPECT_EQ(plain().GetInt("Pause", 0), 0);
  EXPECT_TRUE(rule->chat->activeSelf());
  EXPECT_FALSE(rule->back->activeSelf());

  struct Case {
    int pause, map;
    bool hudShown, backShown;
  };
  // The HUD depends on Pause alone, while the back button needs both flags: Pause 1 with Map 1
  // shows it, and Map 1 by itself does not.
  for (auto c : {Case{1, 0, false, false}, Case{1, 1, false, true}, Case{0, 1, true, false}, Case{0, 0, true, false}}) {
    plain().SetInt("Pause", c.pause);
    plain().SetInt("Map", c.map);
    engine.Tick(0.02f);
    for (GameObject* o : {rule->playerList.get(), rule->fullScreen.get(), rule->chat.get(), rule->chat2.get()})
      EXPECT_EQ(o->activeSelf(), c.hudShown) << o->name() << " pause " << c.pause << " map " << c.map;
    EXPECT_EQ(rule->back->activeSelf(), c.backShown) << "pause " << c.pause << " map " << c.map;
  }
  // The secure "Map" is another key altogether.
  EXPECT_FALSE(secure().HasKey("Map"));
}

TEST_F(PauseHudTest, ResPauseHidesItsObjectsOutsideOnlineRoomsOnly) {
  GameObject* holder = engine.CreateObject("Pauser");
  auto* pause = holder->AddComponent<ResPause>();
  pause->Res = {engine.CreateObject("A"), engine.CreateObject("B")};
  secure().SetString("GameMode", "Parking");
  pause->Pause();
  EXPECT_FALSE(pause->Res[0]->activeSelf());
  EXPECT_FALSE(pause->Res[1]->activeSelf());
  // Brings the objects back, so the last check starts from shown ones and can tell that Pause left
  // them alone.
  pause->Resume();
  EXPECT_TRUE(pause->Res[1]->activeSelf());
  secure().SetString("GameMode", "MultiplayerMode");
  pause->Pause();
  EXPECT_TRUE(pause->Res[0]->activeSelf());
}

}  // namespace
}  // namespace trelvona
