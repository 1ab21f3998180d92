// The lobby's and the room HUD's corner cases, on a real loopback room service.
#include <string>
#include <vector>

#include "game/multiplayer/chat_gui.h"
#include "game/multiplayer/player_name.h"
#include "game/multiplayer/room_list_entry.h"
#include "game/multiplayer/server_manager.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "tests/multiplayer/online_fixture.h"

namespace trelvona {
namespace {

using LobbyEdgesTest = OnlineFixture;

RoomInfo Announced(const std::string& name, bool removed, int players = 1) {
  RoomInfo r;
  r.name = name;
  r.playerCount = players;
  r.maxPlayers = 12;
  r.removedFromList = removed;
  r.customProperties.Set("map", false);
  return r;
}

TEST_F(LobbyEdgesTest, RenameTakesFiveAsciiCharactersAndExactlyThePrice) {
  GameClient& c = NewClient("Start");
  auto* name = c.Find("Lobby/Name")->GetComponent<PlayerName>();
  struct Case {
    const char* typed;
    int gold;
    bool renamed;
  };
  const Case cases[] = {
      {"Abcd", 500, false},                      // four characters
      {"Émile", 500, false},                     // five characters, one of them accented
      {"Abcdefé", 500, false},                   // long enough, still not ASCII
      {"Abcde", 99, false},                      // one gold short: silently nothing
      {"Abcde", 100, true},                      // exactly five, exactly the price
      {"Zoltan Kaya", 250, true},                // blanks are ASCII
      {"\xff\xfe\xfd\xfc\xfb\xfa", 500, false},  // six bytes that are not UTF-8
      {"Abcd\xc0\xaf", 500, false},              // an overlong "/" after four letters
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    c.secure().SetString("PlayerName", "Start");
    c.secure().SetInt("Gold", k.gold);
    name->playerName = "Start";
    name->warningBg->gameObject()->SetActive(false);
    name->playerNameMenu->SetActive(true);
    name->playerNameInput->set_text(k.typed);
    name->ApplyButton();
    bool invalid = !k.renamed && k.gold >= name->gold;
    EXPECT_EQ(name->warningBg->gameObject()->activeSelf(), invalid);
    EXPECT_EQ(c.secure().GetString("PlayerName", ""), k.renamed ? k.typed : "Start");
    EXPECT_EQ(c.secure().GetInt("Gold", -1), k.renamed ? k.gold - name->gold : k.gold);
    EXPECT_EQ(name->playerNameMenu->activeSelf(), !k.renamed);
    if (k.renamed) {
      EXPECT_EQ(name->goldText->text, k.gold == name->gold ? "00" : "150");
    }
  }
  EXPECT_FALSE(PlayerName::HasNonASCIIChars("Plain ASCII 123"));
  EXPECT_TRUE(PlayerName::HasNonASCIIChars("Çağrı"));
}

TEST_F(LobbyEdgesTest, RoomListDropsInvisibleAndRemovedRoomsAndKeepsOneLinePerName) {
  GameClient& c = NewClient("Lister");
  ServerManager* lobby = c.lobby();
  struct Step {
    std::vector<RoomInfo> announced;
    std::vector<std::string> listed;
  };
  const Step steps[] = {
      {{Announced("Alpha", false), Announced("Bravo", false)}, {"Alpha", "Bravo"}},
      // Announced again with a new count: still one line, with the new count.
      {{Announced("Alpha", false, 5)}, {"Alpha", "Bravo"}},
      {{Announced("Alpha", true), Announced("Charlie", false)}, {"Bravo", "Charlie"}},
      // A removal of a room never listed changes nothing.
      {{Announced("Delta", true)}, {"Bravo", "Charlie"}},
      {{Announced("Bravo", true), Announced("Charlie", true)}, {}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    lobby->OnRoomListUpdate(steps[i].announced);
    PumpFrames(1);  // removed lines go at the end of the frame
    std::vector<std::string> cached, shown;
    for (const auto& [n, info] : lobby->RoomCacheList) cached.push_back(n);
    for (const auto& [n, line] : lobby->roomListElements) shown.push_back(n);
    EXPECT_EQ(cached, steps[i].listed);
    EXPECT_EQ(shown, steps[i].listed);
    EXPECT_EQ(lobby->roomListContent->childCount(), steps[i].listed.size());
  }
  lobby->OnRoomListUpdate({Announced("Alpha", false, 5)});
  EXPECT_EQ(lobby->roomListElements["Alpha"]->GetComponent<RoomListEntry>()->countText->text, "5 / 12");
}

TEST_F(LobbyEdgesTest, LoginFlipsTheMapAndAnEmptyRoomNameIsTheNicksRoom) {
  GameClient& c = NewClient("Nicky");
  ServerManager* lobby = c.lobby();
  EXPECT_TRUE(lobby->check) << "the toggle starts at night";
  lobby->OnLoginButtonClicked();
  EXPECT_FALSE(lobby->check) << "the first login selects the day map";
  EXPECT_TRUE(lobby->dayText->gameObject()->activeSelf());
  EXPECT_FALSE(lobby->nightText->gameObject()->activeSelf());
  EXPECT_EQ(lobby->roomNameText->text, "Nicky's Room");
  lobby->OnLoginButtonClicked();
  EXPECT_TRUE(lobby->check) << "every later login flips it again";
  EXPECT_TRUE(lobby->nightText->gameObject()->activeSelf());
  lobby->SelectMap();
  ASSERT_TRUE(PumpUntil([&] { return c.room().InLobby(); }));

  lobby->roomNameInput->set_text("");
  lobby->passwordInput->set_text("");
  lobby->OnCreateRoomButtonClicked();
  ASSERT_TRUE(PumpUntil([&] { return c.SceneIndex() == 1 && c.MyCar(); }));
  EXPECT_EQ(c.room().CurrentRoom()->name, "Nicky's Room");
  EXPECT_EQ(c.plain().GetString("RoomName", ""), "Nicky's Room");
}

TEST_F(LobbyEdgesTest, JoinRandomWithoutRoomsMakesANumberedRoomWhoseChatShowsItsOneLine) {
  GameClient& c = LobbyClient("Rando");
  // The upper bound is never drawn.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(c.session->Random(100, 101), 100);
  c.lobby()->JoinRandomRoom();
  ASSERT_TRUE(PumpUntil([&] { return c.SceneIndex() == 1 && c.MyCar(); }));
  const std::string name = c.room().CurrentRoom()->name;
  ASSERT_EQ(name.rfind("Room ", 0), 0u) << name;
  int number = std::stoi(name.substr(5));
  EXPECT_GE(number, 100);
  EXPECT_LT(number, 90000);

  // The room's channel holds the one line of this player's arrival.
  ChatGui* chat = c.chat();
  ASSERT_TRUE(PumpUntil([&] { return chat->SeciliKanal == name && !chat->messageText->text.empty(); }));
  EXPECT_EQ(chat->messageText->text, "Rando: <color=green>Joined</color>");
  EXPECT_EQ(chat->YazilanYazilarinTexti->text, "Rando: <color=green>Joined</color>\n");

  // Typed text keeps the panel as it is; an empty field lets it open and close.
  chat->MesajYazmaInputu->set_text("half a line");
  chat->OnClickedChatPanel();
  EXPECT_FALSE(chat->isChatPanel);
  EXPECT_FALSE(chat->ChatPanel->activeSelf());
  chat->MesajYazmaInputu->set_text("");
  chat->OnClickedChatPanel();
  EXPECT_TRUE(chat->ChatPanel->activeSelf());
  chat->MesajYazmaInputu->set_text("half a line");
  chat->OnClickedChatPanel();
  EXPECT_TRUE(chat->ChatPanel->activeSelf());
  EXPECT_TRUE(chat->isChatPanel);
}

}  // namespace
}  // namespace trelvona
