#pragma once
// The garage: browse the catalogue one car at a time, buy cars with money or gold,
// choose the car to drive, open the customization panels and start ad-paid test drives
// of cars not yet owned. The paint, wheel, neon and spoiler panels sit on the same
// object and read the displayed and selected car from here.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"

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

  GameObject* settings = nullptr;  // carries the settings panel's `Settings`
  int startMoney = 0, startGold = 0;
  GameObject* cars = nullptr;
  Button* selectButton = nullptr;
  Button* spoilerButton = nullptr;
  GameObject* Color = nullptr;
  GameObject* Suspension = nullptr;
  GameObject* Wheel = nullptr;
  GameObject* purchaseButton = nullptr;
  GameObject* customizationButtons = nullptr;
  GameObject* toggleLeftButton = nullptr;
  GameObject* toggleRightButton = nullptr;
  GameObject* backButton = nullptr;
  GameObject* customization = nullptr;
  GameObject* carSpoilers = nullptr;
  Material* carPaint = nullptr;
  GameObject* spoilerBuyButton = nullptr;
  std::string spoilerNumber;
  int childCount = 0;
  std::string carName;
  std::string defaultColorName;
  int carPrice = 0;
  std::string currentCarsName;
  int userMoney = 0, userGold = 0;
  Text* userMoneyText = nullptr;
  Text* userGoldText = nullptr;
  Text* carPriceText = nullptr;
  GameObject* moneyIcon = nullptr;
  GameObject* goldIcon = nullptr;
  GameObject* lockedIcon = nullptr;
  GameObject* purchasedPanel = nullptr;
  GameObject* notPurchasedPanel = nullptr;
  GameObject* customizeButton = nullptr;
  bool gold = false, money = false;
  Text* carType = nullptr;
  Slider* maxSpeed = nullptr;
  Slider* torque = nullptr;
  Slider* brakes = nullptr;
  Text* massText = nullptr;
  Text* driveChoiceText = nullptr;
  Text* testDriveText = nullptr;
  Button* testDriveButton = nullptr;
  int testDriveCount = 0;
  Toggle* aBS = nullptr;
  Toggle* eSP = nullptr;
  Toggle* tCS = nullptr;
  Toggle* sH = nullptr;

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
