// Two and more whole game clients meet in a room on a real loopback room service.
#include <chrono>
#include <thread>

#include "game/core/required.h"
#include "game/multiplayer/chat_gui.h"
#include "game/multiplayer/emission.h"
#include "game/multiplayer/horn_mp.h"
#include "game/multiplayer/multiplayer_controller.h"
#include "game/multiplayer/player_properties.h"
#include "game/multiplayer/pressing_button.h"
#include "game/multiplayer/room_list_entry.h"
#include "game/multiplayer/server_manager.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/material.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/multiplayer/online_fixture.h"
#include "tests/multiplayer/test_parts.h"

namespace trelvona {
namespace {

// Every wait in these tests goes through the fixture's pump, which ticks all of its clients. A
// helper that names one client therefore still lets the others send and receive.
class RoomPlayTest : public OnlineFixture {
 protected:
  // How bright a lamp got within `frames`. Frames take their real length here, since
  // the 0.1 s switch pulses must span a network tick of the wall clock.
  float Brightest(Material* lamp, int frames) {
    // The peak is kept, not the last sample, because a blinking lamp may be dark on the frame
    // where the loop ends. A lamp that stays dark gives 0. With the sleep added to a tick of about
    // a millisecond, 60 frames last about one second.
    float best = 0;
    for (int i = 0; i < frames; ++i) {
      PumpFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      best = std::max(best, lamp->GetColor("_EmissionColor").g);
    }
    return best;
  }
  // The lookup uses find, not operator[], so polling for a room that is not listed yet leaves the
  // lobby's map without an empty entry. Null means the lobby has no such line, which lets callers
  // wait on it.
  GameObject* Line(GameClient& c, const std::string& room) {
    auto it = c.lobby()->roomListElements.find(room);
    return it == c.lobby()->roomListElements.end() ? nullptr : it->second;
  }
  // PressedButton runs before the light's own action, both on the same component. The same call
  // made a second time switches the light off again.
  void PressLight(GameClient& c, const char* button, void (PressingButton::*action)()) {
    auto* b = c.Find(std::string("DrivingControls/") + button)->GetComponent<PressingButton>();
    b->PressedButton();
    (b->*action)();
  }
};

TEST_F(RoomPlayTest, LockedNightRoomMeetingWithLooksLightsHornAndChat) {
  GameClient& host = LobbyClient("Hosta");
  // The look the host publishes from the menu before entering the room.
  host.secure().SetString("PassatSpoilerSelected", "Spoiler3");
  // The names carry their numbers as text. The guest must later read 3 from "Spoiler3" and 2 from
  // "Camo (2)" as integers, each with its is-flag set to 1.
  host.secure().SetString("PassatCamouflageName", "Camo (2)");
  Material* paint = host.engine.FindMaterial("PassatPaint");
  paint->set_color(Color{0.25f, 0.5f, 0.75f, 1});
  paint->SetFloat("_Glossiness", 0.6f);
  paint->SetTexture("_MainTex", "camo2");
  host.engine.FindMaterial("PassatRims")->set_color(Color{1, 0, 0.5f, 1});
  auto* menuCar = host.Find("Lobby/Cars/Passat")->GetComponent<VehicleController>();
  // Wheel 0 stands for the front pair and wheel 2 for the rear. Their values differ, so front and
  // rear swapped on the way to the guest would show up in the property checks below.
  menuCar->wheel[0].camber = -3;
  menuCar->wheel[2].camber = -5;
  menuCar->wheel[0].suspensionDistance = 0.2f;
  menuCar->wheel[2].suspensionDistance = 0.3f;
  host.engine.FindObjectOfType<PlayerProperties>()->OnClickedButton();
  // Hex 57 is 5 * 16 + 7 = 87, the integer the guest must find under RS and BS in the host's
  // properties.
  EXPECT_EQ(host.secure().GetString("PassatSpecHexCode", ""), "#575757");

  // The last argument asks for a night room, so players who join it land in scene 2. The day rooms
  // of the other tests land in scene 1.
  CreateRoom(host, "Test", "sesame", true);
  EXPECT_EQ(host.secure().GetString("GameMode", ""), "MultiplayerMode");
  EXPECT_EQ(host.plain().GetString("RoomName", ""), "Test");

  GameClient& guest = LobbyClient("Guest");
  ASSERT_TRUE(PumpUntil([&] { return Line(guest, "Test") != nullptr; }));
  auto* entry = Line(guest, "Test")->GetComponent<RoomListEntry>();
  EXPECT_TRUE(entry->lockedImage->activeSelf());
  // The host alone fills one of the twelve seats, so the count is already right before anyone
  // joins.
  EXPECT_EQ(entry->countText->text, "1 / 12");
  EXPECT_TRUE(entry->textNight->activeSelf());
  EXPECT_FALSE(entry->textDay->activeSelf());
  // Nothing in the lobby carries the password itself.
  EXPECT_FALSE(guest.lobby()->RoomCacheList["Test"].customProperties.Has("password"));

  // A wrong password: the wrong-password panel, nothing joined, the list stays live.
  PressRoomLine(guest, "Test", "open sesame");
  GameObject* wrong = guest.Find(RoomListEntry::kMenuName)->FindChild(RoomListEntry::kWrongPasswordName);
  ASSERT_NE(wrong, nullptr);
  // The refusal has to travel to the service and back, so the panel is waited for and not read
  // straight after the press.
  ASSERT_TRUE(PumpUntil([&] { return wrong->activeSelf(); }));
  EXPECT_FALSE(guest.room().InRoom());
  EXPECT_EQ(guest.SceneIndex(), 0);
  // The refused guest has to be in the lobby again before the second attempt, which starts from
  // the same room line.
  EXPECT_TRUE(PumpUntil([&] { return guest.room().InLobby(); }));
  EXPECT_EQ(host.room().CurrentRoom()->playerCount, 1);

  PressRoomLine(guest, "Test", "sesame");
  // The scene, the guest's own car and the copy of the host's car need not appear on the same
  // tick, so all three are waited for. The host is waited for separately. Both waits are asserts
  // because CarCopies()[0] is read on each side below, and indexing an empty vector is undefined.
  ASSERT_TRUE(PumpUntil([&] { return guest.SceneIndex() == 2 && guest.MyCar() && guest.CarCopies().size() == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return host.CarCopies().size() == 1; }));

  // The host's published look arrived with the host's copy of the car on the guest.
  GameObject* hostCopy = guest.CarCopies()[0];
  // The look is read from the car's owner as the guest knows it, not from the host's engine, so
  // these values have crossed the network.
  const NetPlayer* owner = NetworkView::Of(hostCopy)->Owner();
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->nickName, "Hosta");
  const PropertyTable& p = owner->customProperties;
  EXPECT_EQ(p.Get("Spoiler").AsInt(), 3);
  EXPECT_EQ(p.Get("isSpoiler").AsInt(), 1);
  EXPECT_FLOAT_EQ(p.Get("R").AsFloat(), 0.25f);
  EXPECT_FLOAT_EQ(p.Get("B").AsFloat(), 0.75f);
  EXPECT_EQ(p.Get("RS").AsInt(), 87);
  EXPECT_EQ(p.Get("BS").AsInt(), 87);
  EXPECT_FLOAT_EQ(p.Get("Smoothness").AsFloat(), 0.6f);
  EXPECT_EQ(p.Get("Camouflage").AsInt(), 2);
  EXPECT_EQ(p.Get("isCamouflage").AsInt(), 1);
  EXPECT_FLOAT_EQ(p.Get("WR").AsFloat(), 1);
  EXPECT_FLOAT_EQ(p.Get("WB").AsFloat(), 0.5f);
  EXPECT_FLOAT_EQ(p.Get("frontCamber").AsFloat(), -3);
  EXPECT_FLOAT_EQ(p.Get("rearCamber").AsFloat(), -5);
  EXPECT_FLOAT_EQ(p.Get("frontSuspensionDistances").AsFloat(), 0.2f);
  EXPECT_FLOAT_EQ(p.Get("rearSuspensionDistances").AsFloat(), 0.3f);
  // Iterating the table gives its keys in order. Only the first and the last key are pinned, so
  // keys between them may move without failing this.
  std::vector<std::string> order;
  for (const auto& [k, v] : p) order.push_back(k);
  EXPECT_EQ(order.front(), "Spoiler");
  EXPECT_EQ(order.back(), "rearSuspensionDistances");

  // Left indicator on the guest's car: the host's copy blinks, then stops.
  auto* copyLights = host.CarCopies()[0]->GetComponent<Emission>();
  Material* copyLeft = copyLights->Lamp(copyLights->leftSignal);
  Material* copyRight = copyLights->Lamp(copyLights->rightSignal);
  auto* guestLights = guest.MyCar()->GetComponent<Emission>();
  EXPECT_NE(copyLeft, guestLights->Lamp(guestLights->leftSignal)) << "each car glows with its own lamps";
  EXPECT_TRUE(copyLeft->IsKeywordEnabled("_EMISSION"));
  PressLight(guest, "Left Indicator Button", &PressingButton::LeftIndicator);
  // While the left indicator runs, the hazard and right buttons are locked. The second press of
  // the left button must release the hazard button again.
  EXPECT_FALSE(guest.Find("DrivingControls/Hazard Lights")->GetComponent<Button>()->interactable);
  EXPECT_FALSE(guest.Find("DrivingControls/Right Indicator Button")->GetComponent<Button>()->interactable);
  EXPECT_GT(Brightest(copyLeft, 60), 0.5f);
  // The right lamp is read after a second of left blinking, so a signal applied to the wrong side
  // of the copy would show here.
  EXPECT_LT(copyRight->GetColor("_EmissionColor").g, 0.01f);
  PressLight(guest, "Left Indicator Button", &PressingButton::LeftIndicator);
  EXPECT_TRUE(guest.Find("DrivingControls/Hazard Lights")->GetComponent<Button>()->interactable);
  Brightest(copyLeft, 40);  // the off pulse travels and the lamp fades out
  // The limit applies to the brightest of 60 samples. One dark reading would prove little, since a
  // lamp that still blinks is dark between flashes.
  EXPECT_LT(Brightest(copyLeft, 60), 0.01f);

  // A horn press plays on the copy.
  auto* copyHorn = host.CarCopies()[0]->GetComponent<HornMp>()->horn->GetComponent<AudioSource>();
  // The count is taken before the press, so only a new play on the copy ends the wait below.
  int before = copyHorn->playCount();
  // static_cast checks nothing at run time, so the small city scene must keep FakeMobileButtons as
  // the first component of DrivingControls.
  auto* buttons = static_cast<FakeMobileButtons*>(guest.Find("DrivingControls")->components()[0].get());
  // The button is held until the copy has sounded, however many ticks that takes, and only then
  // released.
  buttons->hornCheck = true;
  ASSERT_TRUE(PumpUntil([&] { return copyHorn->playCount() > before; }));
  buttons->hornCheck = false;
  EXPECT_TRUE(copyHorn->isPlaying());

  // Chat: a line typed on one side reaches the other in the room's channel.
  ASSERT_TRUE(PumpUntil([&] { return host.chat()->SeciliKanal == "Test" && guest.chat()->SeciliKanal == "Test"; }));
  guest.chat()->MesajYazmaInputu->set_text("selam");
  guest.chat()->OnClickSend();
  // No tick runs between sending and this check, so OnClickSend itself must empty the field.
  EXPECT_EQ(guest.chat()->MesajYazmaInputu->text(), "");
  ASSERT_TRUE(PumpUntil([&] { return host.chat()->messageText->text == "Guest: selam"; }));
  // messageText shows just the latest line, while this text keeps the earlier ones, so the join
  // notice is still found after the chat line.
  EXPECT_NE(host.chat()->YazilanYazilarinTexti->text.find("Guest: <color=green>Joined</color>\n"), std::string::npos);

  // The player list of a third player.
  GameClient& third = LobbyClient("Third");
  PressRoomLine(third, "Test", "sesame");
  ASSERT_TRUE(PumpUntil([&] { return third.SceneIndex() == 2 && third.CarCopies().size() == 2; }));
  // The host hears of the third player separately from that player's own arrival, and the list
  // opened next must already count three.
  ASSERT_TRUE(PumpUntil([&] { return host.room().CurrentRoom()->playerCount == 3; }));
  host.hud()->OnClickedButton();
  EXPECT_EQ(host.hud()->header->text, "Test(3/12)");
  EXPECT_EQ(host.hud()->playerName->text, "Hosta \nGuest \nThird \n");
  // Three players use the icons at indexes 0 to 2, so the icon at index 3 must stay hidden.
  EXPECT_TRUE(host.hud()->userImage->GetChild(2)->activeSelf());
  EXPECT_FALSE(host.hud()->userImage->GetChild(3)->activeSelf());
}

TEST_F(RoomPlayTest, TwoRoomsNeverShareChatLinesAndAThirteenthPlayerIsRefused) {
  GameClient& a = LobbyClient("Alpha");
  CreateRoom(a, "Red", "", false);
  GameClient& b = LobbyClient("Bravo");
  CreateRoom(b, "Blue", "", false);
  ASSERT_TRUE(PumpUntil([&] { return a.chat()->SeciliKanal == "Red" && b.chat()->SeciliKanal == "Blue"; }));
  a.chat()->SendChatMessage("only red");
  b.chat()->SendChatMessage("only blue");
  ASSERT_TRUE(PumpUntil([&] { return a.chat()->messageText->text == "Alpha: only red"; }));
  ASSERT_TRUE(PumpUntil([&] { return b.chat()->messageText->text == "Bravo: only blue"; }));
  // A line that should not arrive cannot be waited for. The extra ticks give a stray one time to
  // show up before its absence is checked.
  PumpFrames(30);
  EXPECT_EQ(a.chat()->YazilanYazilarinTexti->text.find("only blue"), std::string::npos);
  EXPECT_EQ(b.chat()->YazilanYazilarinTexti->text.find("only red"), std::string::npos);

  // Fill "Red" to its twelve seats with plain room clients, then a thirteenth game client.
  std::vector<std::unique_ptr<RoomClient>> fillers;
  // Alpha already sits in "Red", so 11 fillers make 12. Bravo is in "Blue" and does not count.
  for (int i = 0; i < 11; ++i) {
    fillers.push_back(std::make_unique<RoomClient>());
    RoomClient& f = *fillers.back();
    f.SetNickName("Filler" + std::to_string(i));
    f.ConnectToAddress("127.0.0.1", server_->port(), "test");
    // The fillers are bare room clients outside the fixture's list, so the pump does not tick
    // them. Each wait must call Service itself, and JoinRoom is sent only once the filler is
    // connected.
    ASSERT_TRUE(PumpUntil([&] {
      f.Service();
      return f.State() == ClientState::ConnectedToMaster;
    }));
    f.JoinRoom("Red");
    ASSERT_TRUE(PumpUntil([&] {
      f.Service();
      return f.InRoom();
    }));
  }
  GameClient& late = LobbyClient("Lately");
  ASSERT_TRUE(PumpUntil([&] {
    for (auto& f : fillers) f->Service();
    auto it = late.lobby()->roomListElements.find("Red");
    return it != late.lobby()->roomListElements.end() &&
           it->second->GetComponent<RoomListEntry>()->countText->text == "12 / 12";
  }));
  PumpFrames(1);
  auto* full = late.lobby()->roomListElements["Red"]->GetComponent<RoomListEntry>();
  EXPECT_TRUE(full->status);
  EXPECT_FALSE(full->Button->interactable);
  // Past the line: the service itself turns the thirteenth away.
  late.lobby()->JoinRoom("Red", "", false);
  // The condition is never true, so this pumps for the full second and its result is not used. It
  // gives the join time to be answered while the fillers are still serviced.
  PumpUntil(
      [&] {
        for (auto& f : fillers) f->Service();
        return false;
      },
      1.0);
  EXPECT_FALSE(late.room().InRoom());
  EXPECT_EQ(a.room().CurrentRoom()->playerCount, 12);
}

// Leave a room for the lobby and enter another: the chat panel kept from the first city
// serves the second one, in the second room's channel only.
TEST_F(RoomPlayTest, ASecondRoomInOneSessionChatsThroughTheKeptPanelInItsOwnChannel) {
  GameClient& traveller = LobbyClient("Traveller");
  CreateRoom(traveller, "Amber", "", false);
  // Anchor stays in "Amber" to the end. It sees the traveller's leaving notice and later shows
  // that nothing said in "Bark" comes back to the first room.
  GameClient& anchor = LobbyClient("Anchor");
  PressRoomLine(anchor, "Amber", "");
  ASSERT_TRUE(PumpUntil([&] { return anchor.SceneIndex() == 1 && anchor.chat()->SeciliKanal == "Amber"; }));
  ASSERT_TRUE(PumpUntil([&] { return traveller.chat()->SeciliKanal == "Amber"; }));
  traveller.chat()->SendChatMessage("in amber");
  ASSERT_TRUE(PumpUntil([&] { return anchor.chat()->messageText->text == "Traveller: in amber"; }));

  ChatGui* kept = traveller.chat();
  // The Ref is tested before the raw pointer is used again, because the scene changes in between
  // could destroy the panel.
  Ref<GameObject> keptRoot = kept->gameObject();
  // Pausing the app in a room is how a player leaves it for the menu.
  traveller.hud()->OnApplicationPause(true);
  ASSERT_TRUE(PumpUntil([&] { return traveller.SceneIndex() == 0 && traveller.lobby(); }));
  ASSERT_TRUE(PumpUntil([&] { return anchor.chat()->messageText->text == "Traveller: Left"; }));
  // Kept into the menu, out of sight.
  EXPECT_TRUE(keptRoot);
  EXPECT_FALSE(keptRoot->activeSelf());
  // Leaving the room ends in the menu, not in the online lobby, so the traveller logs in again
  // before entering another room.
  traveller.lobby()->OnLoginButtonClicked();
  ASSERT_TRUE(PumpUntil([&] { return traveller.room().InLobby(); }));

  GameClient& birch = LobbyClient("Birch");
  CreateRoom(birch, "Bark", "", false);
  PressRoomLine(traveller, "Bark", "");
  ASSERT_TRUE(
      PumpUntil([&] { return traveller.SceneIndex() == 1 && traveller.MyCar() && traveller.CarCopies().size() == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return birch.CarCopies().size() == 1; }));
  PumpFrames(2);

  // One panel, the kept one, and everything the new city links to on it is alive.
  EXPECT_EQ(traveller.chat(), kept);
  ASSERT_TRUE(keptRoot);
  EXPECT_TRUE(keptRoot->activeInHierarchy());
  // Equal pointers show that the old panel is in use, and the count of one shows that the second
  // city did not add another beside it.
  EXPECT_EQ(traveller.engine.FindObjectsOfType<ChatGui>(true).size(), 1u);
  auto* links = traveller.Find("ChatLinks")->GetComponent<required>();
  EXPECT_EQ(links->chat, keptRoot->FindPath("ChatCanvas/ChatButton"));
  EXPECT_EQ(links->chat2, keptRoot->FindPath("ChatCanvas/ChatButton2"));
  // The links run both ways. The city's object points into the kept panel, and the panel's own
  // fields must now point at the second city's button and list, not at those of the city that was
  // left.
  EXPECT_EQ(kept->playerList, traveller.Find("HUD/PlayerListButton")->GetComponent<Button>());
  EXPECT_EQ(kept->playerListPanel, traveller.hud()->playerList);

  ASSERT_TRUE(PumpUntil([&] { return kept->SeciliKanal == "Bark" && birch.chat()->SeciliKanal == "Bark"; }));
  EXPECT_EQ(kept->KullaniciAdiText->text, "Bağlanan Kişi: Traveller");
  kept->SendChatMessage("in bark");
  ASSERT_TRUE(PumpUntil([&] { return birch.chat()->messageText->text == "Traveller: in bark"; }));
  ASSERT_TRUE(PumpUntil([&] { return kept->messageText->text == "Traveller: in bark"; }));
  PumpFrames(30);
  EXPECT_NE(birch.chat()->YazilanYazilarinTexti->text.find("Traveller: <color=green>Joined</color>\n"),
            std::string::npos);
  EXPECT_EQ(birch.chat()->YazilanYazilarinTexti->text.find("amber"), std::string::npos);
  // The search is case-sensitive, so "amber" matches the chat line "in amber" but not the room
  // name "Amber". The kept panel sent that line in the first room, so its old text must be gone.
  EXPECT_EQ(kept->YazilanYazilarinTexti->text.find("amber"), std::string::npos);
  EXPECT_EQ(anchor.chat()->YazilanYazilarinTexti->text.find("bark"), std::string::npos);

  // The chat button reaches the second city's player list through the kept panel.
  traveller.hud()->OnClickedButton();
  // The list has to be open first, or its being closed after the chat button would prove nothing
  // about the panel's link to it.
  ASSERT_TRUE(traveller.hud()->playerList->activeSelf());
  kept->OnClickedChatPanel();
  EXPECT_TRUE(kept->ChatPanel->activeSelf());
  EXPECT_FALSE(traveller.hud()->playerList->activeSelf());
}

}  // namespace
}  // namespace trelvona
