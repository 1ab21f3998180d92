#pragma once
// The garage: browse the catalogue one car at a time, buy cars with money or gold,
// choose the car to drive, open the customization panels and start ad-paid test drives
// of cars not yet owned. The paint, wheel, neon and spoiler panels sit on the same
// object and read the displayed and selected car from here.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class CarInfo;
class Material;
class Slider;
class Text;
class Toggle;

class GarageController : public Component {
  TRELVONA_COMPONENT(GarageController)
 public:
  static GarageController* Instance(Engine& engine) { return engine.Instance<GarageController>(); }

  Ref<GameObject> settings;  // carries the settings panel's `Settings`
  int startMoney = 0, startGold = 0;
  Ref<GameObject> cars;
  Ref<Button> selectButton;
  Ref<Button> spoilerButton;
  Ref<GameObject> Color;
  Ref<GameObject> Suspension;
  Ref<GameObject> Wheel;
  Ref<GameObject> purchaseButton;
  Ref<GameObject> customizationButtons;
  Ref<GameObject> toggleLeftButton;
  Ref<GameObject> toggleRightButton;
  Ref<GameObject> backButton;
  Ref<GameObject> customization;
  Ref<GameObject> carSpoilers;
  Material* carPaint = nullptr;
  Ref<GameObject> spoilerBuyButton;
  std::string spoilerNumber;
  int childCount = 0;
  std::string carName;
  std::string defaultColorName;
  int carPrice = 0;
  std::string currentCarsName;
  int userMoney = 0, userGold = 0;
  Ref<Text> userMoneyText;
  Ref<Text> userGoldText;
  Ref<Text> carPriceText;
  Ref<GameObject> moneyIcon;
  Ref<GameObject> goldIcon;
  Ref<GameObject> lockedIcon;
  Ref<GameObject> purchasedPanel;
  Ref<GameObject> notPurchasedPanel;
  Ref<GameObject> customizeButton;
  bool gold = false, money = false;
  Ref<Text> carType;
  Ref<Slider> maxSpeed;
  Ref<Slider> torque;
  Ref<Slider> brakes;
  Ref<Text> massText;
  Ref<Text> driveChoiceText;
  Ref<Text> testDriveText;
  Ref<Button> testDriveButton;
  int testDriveCount = 0;
  Ref<Toggle> aBS;
  Ref<Toggle> eSP;
  Ref<Toggle> tCS;
  Ref<Toggle> sH;

  void Describe(Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowCar(int index);
  void UpdateInformations();
  void ToggleLeft();
  void ToggleRight();
  void Select();
  void Purchase();
  int GetSelectedCarIndex();
  void GarageBack();
  void BackButton();
  void spoilerBack();
  void SpoilerButton();
  void ColorButton();
  void SuspensionButton();
  void WheelButton();
  void TestDriveButton();
  void TurnOnMusic();

 private:
  void FirstRun();
  void DressOwnedCars();
  void LaterRun();
  void HideBuyAndTestDrive();
  void ShowPriceOf(const CarInfo& info);
  void ShowOwned();
  void ShowNotOwned();
  void AnimateFigures(GameObject& car);
  void EnterPanel(GameObject* panel);
  void CallSettings(const char* operation, bool on);
  void GrantTestDrive(const std::string& car);
  CarInfo* DisplayedCar() const;
  CarInfo* SelectedCarInfo();
};

}  // namespace trelvona
