#pragma once
// One line of the lobby's room list: name, players, map and lock; pressing it joins the
// room, asking first for the password of a locked one.
#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class Text;

class RoomListEntry : public Component {
  TRELVONA_COMPONENT(RoomListEntry)
 public:
  static constexpr const char* kMenuName = "Multiplayer Menu";
  static constexpr const char* kPasswordPanelName = "Menu_Password";
  static constexpr const char* kEnterButtonName = "Button_Gir";
  static constexpr const char* kWrongPasswordName = "HataliSifre";

  Ref<Text> roomNameText;
  Ref<Text> countText;
  Ref<GameObject> lockedImage;
  Ref<GameObject> textDay;
  Ref<GameObject> textNight;
  Ref<::trelvona::Button> Button;
  bool status = false;  // the room is full
  // The lobby only says whether a room is locked; its password stays with the service.
  bool locked = false;
  bool map = false;  // true: the night city
  std::string RoomName;
  Ref<GameObject> sifrepanel;
  Ref<GameObject> hatalisifrepaneli;

  void Describe(Fields& f) override;
  void Start() override;
  void Initialize(const std::string& roomName, uint8_t currentCount, uint8_t maxPlayer, bool latestStatus,
                  bool isLocked, bool isNight);
  // Joins `roomName` with the password typed in the password panel.
  void CheckPassword(const std::string& roomName);
  // Opens the wrong-password panel of the multiplayer menu.
  static void ShowWrongPassword(Engine& engine);
  // What the password panel's enter button does for the line that opened it.
  static void JoinWithTypedPassword(Engine& engine, const std::string& roomName, bool isNight);

 private:
  void OnClick();
};

}  // namespace trelvona
