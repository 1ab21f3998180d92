/*
 * Runs the garage screen: one car of the catalogue is visible at a time, and the buttons, price
 * and figures are rebuilt around it from the saved profile. Two cars matter throughout: the
 * displayed one, tracked by childCount and currentCarsName, and the selected one, whose name is
 * kept in the secure store. Browsing, buying and selecting change one of these and then call
 * UpdateInformations, which redraws the labels and refreshes the paint and wheel panels. It works
 * from childCount and the stored values, so those have to be written before it is called.
 * Customization applies to the selected car, so leaving a panel puts that car back on screen.
 */
#include "game/garage/garage_controller.h"

#include <algorithm>
#include <cctype>

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "game/garage/car_info.h"
#include "game/garage/color_customization.h"
#include "game/garage/figure_text.h"
#include "game/garage/garage_widgets.h"
#include "game/garage/neon_lights_customization.h"
#include "game/garage/spoiler_customization.h"
#include "game/garage/wheel_customization.h"
#include "game/services/ads_manager.h"
#include "game/services/ga_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/tween_bridge/tween_bridge.h"
#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/text.h"
#include "platform/engine/ui/toggle.h"
#include "platform/engine/ui/ui_event.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

namespace {
const ::trelvona::Color kGoldPriceColor = ::trelvona::Color::FromBytes(255, 184, 0, 255);
const ::trelvona::Color kMoneyPriceColor = ::trelvona::Color::FromBytes(49, 165, 0, 255);
// ShowNotOwned writes this limit into its label as a literal "/2", so the two have to change
// together.
constexpr int kTestDrivesPerCar = 2;

std::string UpperCase(std::string text) {
  // The lambda takes unsigned char because toupper is undefined for negative values, which a plain
  // char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// A label that is not wired up is skipped, so callers need no null check of their own.
void SetLabel(Text* label, const std::string& text) {
  if (label) label->text = text;
}
}  // namespace

void GarageController::Describe(Fields& f) {
  f.field("settings", settings);
  f.field("startMoney", startMoney);
  f.field("startGold", startGold);
  f.field("cars", cars);
  f.field("selectButton", selectButton);
  f.field("spoilerButton", spoilerButton);
  f.field("Color", Color);
  f.field("Suspension", Suspension);
  f.field("Wheel", Wheel);
  f.field("purchaseButton", purchaseButton);
  f.field("customizationButtons", customizationButtons);
  f.field("toggleLeftButton", toggleLeftButton);
  f.field("toggleRightButton", toggleRightButton);
  f.field("backButton", backButton);
  f.field("customization", customization);
  f.field("carSpoilers", carSpoilers);
  f.field("carPaint", carPaint);
  f.field("spoilerBuyButton", spoilerBuyButton);
  f.field("spoilerNumber", spoilerNumber);
  f.field("childCount", childCount);
  f.field("carName", carName);
  f.field("defaultColorName", defaultColorName);
  f.field("carPrice", carPrice);
  f.field("currentCarsName", currentCarsName);
  f.field("userMoney", userMoney);
  f.field("userGold", userGold);
  f.field("userMoneyText", userMoneyText);
  f.field("userGoldText", userGoldText);
  f.field("carPriceText", carPriceText);
  f.field("moneyIcon", moneyIcon);
  f.field("goldIcon", goldIcon);
  f.field("lockedIcon", lockedIcon);
  f.field("purchasedPanel", purchasedPanel);
  f.field("notPurchasedPanel", notPurchasedPanel);
  f.field("customizeButton", customizeButton);
  f.field("gold", gold);
  f.field("money", money);
  f.field("carType", carType);
  f.field("maxSpeed", maxSpeed);
  f.field("torque", torque);
  f.field("brakes", brakes);
  f.field("massText", massText);
  f.field("driveChoiceText", driveChoiceText);
  f.field("testDriveText", testDriveText);
  f.field("testDriveButton", testDriveButton);
  f.field("testDriveCount", testDriveCount);
  f.field("aBS", aBS);
  f.field("eSP", eSP);
  f.field("tCS", tCS);
  f.field("sH", sH);
  // These operations are reached through the strings given here, so renaming a method must leave
  // its string alone or callers using the name lose it.
  f.op("UpdateInformations", &GarageController::UpdateInformations);
  f.op("ToggleLeft", &GarageController::ToggleLeft);
  f.op("ToggleRight", &GarageController::ToggleRight);
  f.op("Select", &GarageController::Select);
  f.op("Purchase", &GarageController::Purchase);
  f.op("GarageBack", &GarageController::GarageBack);
  f.op("BackButton", &GarageController::BackButton);
  f.op("spoilerBack", &GarageController::spoilerBack);
  f.op("SpoilerButton", &GarageController::SpoilerButton);
  f.op("ColorButton", &GarageController::ColorButton);
  f.op("SuspensionButton", &GarageController::SuspensionButton);
  f.op("WheelButton", &GarageController::WheelButton);
  f.op("TestDriveButton", &GarageController::TestDriveButton);
  f.op("TurnOnMusic", &GarageController::TurnOnMusic);
  f.op("ShowCar", &GarageController::ShowCar);
  // Computed on every read through GetSelectedCarIndex, so it follows the stored selection and not
  // the car being browsed.
  f.property("selectedCarIndex", [this] { return Value::Number(GetSelectedCarIndex()); });
}

void GarageController::Awake() {
  auto& instance = engine().Instance<GarageController>();
  // The first controller to wake keeps the slot; a later one leaves it alone.
  if (!instance) instance = this;
}

void GarageController::OnDestroy() {
  auto& instance = engine().Instance<GarageController>();
  // Only the holder clears the slot, so destroying a second controller does not take the
  // registered one away.
  if (instance == this) instance = nullptr;
}

void GarageController::Start() {
  // GrantTestDrive stores a game mode for the drive; removing it here ends that mode once the
  // garage is open again.
  SecurePrefs(*this).DeleteKey(keys::kGameMode);
  bool firstRun = false;
  {
    // The start grant and the flag that says it was paid are saved together, and the flag
    // is read under the same lock: a game killed half-way, or a second game starting on
    // the same profile, never pays the grant twice.
    StoreBatch batch(SecurePrefs(*this));
    firstRun = SecurePrefs(*this).GetInt(keys::kFirstCar, 0) != 1;
    if (firstRun) FirstRun();
  }
  if (!firstRun) LaterRun();
  // Runs after either branch because it skips the selected car, and on a first run that name is
  // not stored until FirstRun has finished.
  DressOwnedCars();
}

// The materials load with every car's factory look; the selected car gets its own from
// the panels as they start, the other owned cars here, so browsing shows each as dressed.
void GarageController::DressOwnedCars() {
  if (!cars) return;
  auto& secure = SecurePrefs(*this);
  std::string selected = secure.GetString(keys::kSelectedCar, "");
  auto* paint = GetComponent<ColorCustomization>();
  auto* wheel = GetComponent<WheelCustomization>();
  auto* neon = GetComponent<NeonLightsCustomization>();
  for (auto& child : cars->children()) {
    const std::string& car = child->name();
    // Purchase stores ownership under CarInfo's carName while this looks it up by the object's
    // name, so the two names must be equal for a bought car to be dressed.
    if (car == selected || secure.GetInt(keys::CarOwned(car), 0) != 1) continue;
    if (paint) paint->PaintCar(car);
    if (wheel) wheel->PaintCar(car);
    if (neon) neon->PaintCar(car);
  }
}

// Sets up a new profile: default options, the starting balance, then the first car as owned,
// selected and wearing its default colour. Start calls it inside a store batch, and kFirstCar set
// to 1 is what sends later starts to LaterRun instead.
void GarageController::FirstRun() {
  auto& secure = SecurePrefs(*this);
  auto& plain = PlainPrefs(*this);
  plain.SetInt(keys::kSoundBool, 1);
  plain.SetInt(keys::kMusicBool, 1);
  for (auto key : {keys::kAbsToggle, keys::kEspToggle, keys::kTcsToggle, keys::kSHToggle}) secure.SetInt(key, 1);
  for (Toggle* aid : {aBS, eSP, tCS, sH})
    if (aid) aid->set_isOn(true);

  // The grant is added to whatever is already stored: a balance of 200 with startMoney 1000 gives
  // 1200. The labels then show the value read back from the store.
  secure.SetInt(keys::kMoney, secure.GetInt(keys::kMoney, 0) + startMoney);
  secure.SetInt(keys::kGold, secure.GetInt(keys::kGold, 0) + startGold);
  userMoney = secure.GetInt(keys::kMoney, 0);
  userGold = secure.GetInt(keys::kGold, 0);
  SetLabel(userMoneyText, AmountText(userMoney));
  SetLabel(userGoldText, AmountText(userGold));

  plain.SetInt(keys::kFPS, 60);
  plain.SetInt(keys::kQualityLevel, 4);

  if (!cars || cars->childCount() == 0) {
    Log::Debug("GarageController: no cars to start with");
    return;
  }
  auto* starter = cars->GetChild(0)->GetComponent<CarInfo>();
  // A first car without CarInfo is still usable under its object name, which is why every later
  // use of starter is guarded.
  carName = starter ? starter->carName : cars->GetChild(0)->name();
  ShowCar(0);
  // Selection and ownership are stored before UpdateInformations runs below, because it reads both
  // to choose between the owned and the for-sale layout.
  secure.SetString(keys::kSelectedCar, carName);
  secure.SetInt(keys::kFirstCar, 1);
  secure.SetInt(keys::CarOwned(carName), 1);

  HideBuyAndTestDrive();

  defaultColorName = starter ? starter->defaultColorName : "";
  // The default colour is recorded both as worn and as owned, so the starter's paint does not have
  // to be bought.
  secure.SetString(keys::ColorSelected(carName), defaultColorName);
  secure.SetInt(keys::BodyColorOwned(carName, defaultColorName), 1);

  if (auto* paint = GetComponent<ColorCustomization>()) paint->LoadColor();
  UpdateInformations();

  // UpdateInformations returns early when the car has no CarInfo and never reaches its spoiler
  // step; repeating it here leaves the button disabled in that case.
  carSpoilers = starter ? starter->spoilers : nullptr;
  SetInteractable(spoilerButton, carSpoilers != nullptr);
}

// Restores the screen from the stored profile. The displayed index is set before
// UpdateInformations, which would otherwise describe whichever car childCount last pointed to.
void GarageController::LaterRun() {
  auto& secure = SecurePrefs(*this);
  carName = secure.GetString(keys::kSelectedCar, "");
  userMoney = secure.GetInt(keys::kMoney, 0);
  userGold = secure.GetInt(keys::kGold, 0);
  SetLabel(userMoneyText, AmountText(userMoney));
  SetLabel(userGoldText, AmountText(userGold));
  // A stored car that is no longer in the catalogue falls back to the first one, as the
  // selected-car index does.
  int index = std::max(IndexOfCar(cars, carName), 0);
  // The fallback index 0 still has to be checked, since an empty catalogue has no child 0.
  if (cars && index < cars->childCount()) {
    cars->GetChild(index)->SetActive(true);
    childCount = index;
    if (auto* info = cars->GetChild(index)->GetComponent<CarInfo>()) carPrice = info->carPrice;
  }
  HideBuyAndTestDrive();
  UpdateInformations();
}

// A neutral starting layout with nothing for sale and a select button that cannot be pressed.
// UpdateInformations then refines it through ShowOwned or ShowNotOwned; if the displayed car has
// no CarInfo, this layout is what remains.
void GarageController::HideBuyAndTestDrive() {
  Show(purchaseButton, false);
  Show(testDriveButton, false);
  Show(lockedIcon, false);
  Show(selectButton, true);
  SetInteractable(selectButton, false);
}

// Null means either that childCount lies outside the catalogue or that the child there carries no
// CarInfo; callers treat both as nothing to show.
CarInfo* GarageController::DisplayedCar() const {
  if (!cars || childCount < 0 || childCount >= cars->childCount()) return nullptr;
  return cars->GetChild(childCount)->GetComponent<CarInfo>();
}

// Looks the name up in the store each time, so it is right even while another car is displayed or
// carName has been changed by Purchase.
CarInfo* GarageController::SelectedCarInfo() {
  return FindCarInfo(cars, SecurePrefs(*this).GetString(keys::kSelectedCar, ""));
}

// Redraws everything that depends on the displayed car, rereading balances and ownership from the
// store so that changes made elsewhere show up. Without a CarInfo it returns at once and the
// previous car's texts stay.
void GarageController::UpdateInformations() {
  auto& secure = SecurePrefs(*this);
  CarInfo* info = DisplayedCar();
  if (!info) return;
  userMoney = secure.GetInt(keys::kMoney, 0);
  userGold = secure.GetInt(keys::kGold, 0);

  ShowPriceOf(*info);
  // Set before the branch below, because ShowOwned and ShowNotOwned build their store lookups and
  // comparisons from this name.
  currentCarsName = info->carName;
  if (secure.GetInt(keys::CarOwned(currentCarsName), 0) == 1)
    ShowOwned();
  else
    ShowNotOwned();

  SetLabel(carType, UpperCase(info->carType));
  AnimateFigures(*info->gameObject());

  // Both are updated before the paint panel refreshes, since the panels on this object read the
  // car's details from here.
  defaultColorName = info->defaultColorName;
  carPaint = info->carPaint;
  if (auto* paint = GetComponent<ColorCustomization>()) paint->UpdateInformations();

  // Spoilers come from the selected car, not the displayed one: while browsing a car without
  // spoilers, the button still follows the car that can be customised.
  CarInfo* selected = SelectedCarInfo();
  carSpoilers = selected ? selected->spoilers : nullptr;
  if (auto* wheel = GetComponent<WheelCustomization>()) wheel->UpdateInformations();
  SetInteractable(spoilerButton, carSpoilers != nullptr);
}

void GarageController::ShowPriceOf(const CarInfo& info) {
  // The currency flags are kept even when there is no price label, because ShowNotOwned uses them
  // to pick the icon.
  gold = info.gold;
  money = info.money;
  carPrice = info.carPrice;
  if (!carPriceText) return;
  carPriceText->text = AmountText(carPrice);
  if (gold) carPriceText->color = kGoldPriceColor;
  // Checked last, so a car flagged for both currencies shows the money colour; one flagged for
  // neither keeps the colour of the car before it.
  if (money) carPriceText->color = kMoneyPriceColor;
}

void GarageController::ShowOwned() {
  // An owned car is either the selected one, which gets the customization row, or another, which
  // gets a working select button; the two are never offered together here.
  bool isSelected = currentCarsName == SecurePrefs(*this).GetString(keys::kSelectedCar, "");
  Show(selectButton, !isSelected);
  SetInteractable(selectButton, !isSelected);
  Show(customizationButtons, isSelected);
  Show(purchasedPanel, true);
  Show(notPurchasedPanel, false);
  Show(purchaseButton, false);
  Show(testDriveButton, false);
  Show(carPriceText, false);
  // The price's currency icon goes with the price, or it stays up from the last car for
  // sale and shows under the paint tabs.
  Show(moneyIcon, false);
  Show(goldIcon, false);
  Show(lockedIcon, false);
}

void GarageController::ShowNotOwned() {
  testDriveCount = SecurePrefs(*this).GetInt(keys::TestDriveCount(currentCarsName), 0);
  // With one drive taken the label reads "1/2" and the button stays live; at "2/2" it is disabled.
  SetLabel(testDriveText, std::to_string(testDriveCount) + "/2");
  SetInteractable(testDriveButton, testDriveCount != kTestDrivesPerCar);
  Show(goldIcon, gold);
  Show(moneyIcon, money);
  Show(purchasedPanel, false);
  Show(notPurchasedPanel, true);
  Show(selectButton, false);
  // Only the selected car can be customised; the row would otherwise stay up from it.
  Show(customizationButtons, false);
  Show(purchaseButton, true);
  Show(lockedIcon, true);
  Show(testDriveButton, true);
  Show(carPriceText, true);
}

// Moves the bars to the new car's figures and sets the texts at once. A car lacking a
// VehicleController or a Rigidbody leaves the matching figures as the previous car had them.
void GarageController::AnimateFigures(GameObject& car) {
  if (auto* controller = car.GetComponent<VehicleController>()) {
    TweenOptions options{.ease = Ease::InOutQuad};
    if (maxSpeed) TweenValue(*maxSpeed, controller->car.maxSpeed, 0.5f, options);
    if (torque) TweenValue(*torque, controller->car.engineTorque, 0.5f, options);
    if (brakes) TweenValue(*brakes, controller->car.brakeTorque, 0.5f, options);
    SetLabel(driveChoiceText, DriveTypeName(controller->car.driveType));
  }
  if (auto* body = car.GetComponent<Rigidbody>()) SetLabel(massText, FormatDecimal(body->mass) + " KG");
}

void GarageController::ToggleLeft() {
  auto& secure = SecurePrefs(*this);
  // Browsing resets carName to the selected car, undoing what Purchase may have put there, while
  // currentCarsName follows the display. Select relies on both.
  carName = secure.GetString(keys::kSelectedCar, "");
  if (CarInfo* shown = DisplayedCar()) currentCarsName = shown->carName;
  if (childCount <= 0) return;
  // From childCount 2 this stores the name of child 1, then ShowCar moves childCount to 1. The
  // name has to be taken first, or the same expression would point one car too far left.
  secure.SetString(keys::kCurrentCarsName, cars->GetChild(childCount - 1)->name());
  ShowCar(childCount - 1);
  UpdateInformations();
}

void GarageController::ToggleRight() {
  auto& secure = SecurePrefs(*this);
  carName = secure.GetString(keys::kSelectedCar, "");
  if (CarInfo* shown = DisplayedCar()) currentCarsName = shown->carName;
  // The catalogue does not wrap around: with five cars, index 4 gives 4 + 1 >= 5 and the press
  // does nothing.
  if (!cars || childCount + 1 >= cars->childCount()) return;
  secure.SetString(keys::kCurrentCarsName, cars->GetChild(childCount + 1)->name());
  ShowCar(childCount + 1);
  UpdateInformations();
}

// The single place where browsing changes the visible car: the others are hidden first so that two
// cars never overlap, and childCount moves with it. A bad index changes nothing. Labels are not
// touched, so callers that need them redrawn call UpdateInformations afterwards.
void GarageController::ShowCar(int index) {
  if (!cars || index < 0 || index >= cars->childCount()) return;
  HideChildren(cars);
  cars->GetChild(index)->SetActive(true);
  childCount = index;
}

void GarageController::Select() {
  auto& secure = SecurePrefs(*this);
  // The displayed car must be owned too: `carName` alone is the selected car after any
  // browse, which would let a car nobody bought be selected.
  if (secure.GetInt(keys::CarOwned(carName), 0) != 1 || secure.GetInt(keys::CarOwned(currentCarsName), 0) != 1) return;
  int index = IndexOfCar(cars, currentCarsName);
  if (index < 0) return;
  childCount = index;
  carName = currentCarsName;
  // Stored before the refresh, because ShowOwned compares against the stored name; the other way
  // round the select button would still be offered for this car.
  secure.SetString(keys::kSelectedCar, carName);
  UpdateInformations();
  // The newly selected car wears its own stored look from now on (the cities read these
  // materials), not whatever its materials held when the garage loaded.
  if (auto* paint = GetComponent<ColorCustomization>()) paint->LoadColor();
  if (auto* wheel = GetComponent<WheelCustomization>()) wheel->LoadColor();
  if (auto* neon = GetComponent<NeonLightsCustomization>()) neon->LoadColor();
}

// Buys the displayed car in the currency its flags name and selects it straight away. A balance
// below the price stores nothing.
void GarageController::Purchase() {
  auto& secure = SecurePrefs(*this);
  CarInfo* info = DisplayedCar();
  if (!info) return;
  carPrice = info->carPrice;
  // Select, called below, requires the car in carName to be owned, so it is pointed at the car
  // being bought.
  carName = info->carName;
  gold = info->gold;
  money = info->money;
  if (money) {
    // The balance is reread so that the check and the deduction use the stored amount and not an
    // older copy.
    userMoney = secure.GetInt(keys::kMoney, 0);
    // An exact balance is enough: 5000 against a price of 5000 leaves 0.
    if (userMoney >= carPrice) {
      // Ownership has to be stored before Select is called, which returns without selecting a car
      // that is not marked as owned.
      secure.SetInt(keys::CarOwned(carName), 1);
      userMoney -= carPrice;
      secure.SetInt(keys::kMoney, userMoney);
      SetLabel(userMoneyText, AmountText(userMoney));
      secure.SetInt(keys::kCarMission, secure.GetInt(keys::kCarMission, 0) + 1);
      if (auto* analytics = GAManager::instance(engine())) analytics->PurchasedCar(carName);
      Select();
      UpdateInformations();
    }
  }
  if (gold) {
    userGold = secure.GetInt(keys::kGold, 0);
    if (userGold >= carPrice) {
      secure.SetInt(keys::CarOwned(carName), 1);
      userGold -= carPrice;
      secure.SetInt(keys::kGold, userGold);
      SetLabel(userGoldText, AmountText(userGold));
      if (auto* analytics = GAManager::instance(engine())) analytics->PurchasedCar(carName);
      Select();
      UpdateInformations();
    }
  }
}

int GarageController::GetSelectedCarIndex() {
  std::string selected = SecurePrefs(*this).GetString(keys::kSelectedCar, "");
  int index = IndexOfCar(cars, selected);
  // A missing or unknown selection counts as the first car, so the result is never negative; for
  // an empty catalogue ShowCar still rejects the 0.
  if (index < 0) return 0;
  Log::Debug("SELECTED CAR INDEX IS: " + std::to_string(index));
  return index;
}

void GarageController::GarageBack() { ShowCar(GetSelectedCarIndex()); }

// Leaves whichever panel is open: the selected car returns, the browse controls replace the back
// button, and stored choices replace previews.
void GarageController::BackButton() {
  ShowCar(GetSelectedCarIndex());
  HideChildren(customization);
  // Previewed spoilers are dropped here, and previewed paint by LoadColor at the end, so leaving
  // without buying keeps the saved look.
  spoilerBack();
  Show(customizationButtons, true);
  Show(toggleLeftButton, true);
  Show(toggleRightButton, true);
  Show(selectButton, true);
  Show(backButton, false);
  Show(spoilerBuyButton, false);
  Show(Color, false);
  Show(Suspension, false);
  Show(Wheel, false);
  if (auto* paint = GetComponent<ColorCustomization>()) paint->LoadColor();
}

void GarageController::spoilerBack() {
  if (!carSpoilers) return;
  spoilerNumber = SecurePrefs(*this).GetString(keys::SpoilerSelected(carName), "");
  // The spoiler parent is looked up again from the stored selection, so the stored spoiler is
  // applied to the selected car's own set.
  CarInfo* selected = SelectedCarInfo();
  carSpoilers = selected ? selected->spoilers : nullptr;
  ShowOnlyChild(carSpoilers, spoilerNumber);
}

// Shared opening step for the paint, suspension and wheel panels. Hiding the arrows keeps the
// displayed car from changing while a panel is open; BackButton brings them back.
void GarageController::EnterPanel(GameObject* panel) {
  Show(toggleLeftButton, false);
  Show(toggleRightButton, false);
  Show(selectButton, false);
  Show(backButton, true);
  Show(customizationButtons, false);
  Show(panel, true);
}

// A panel opens with no colour in hand, so it offers neither buy nor select for a colour
// previewed earlier, perhaps on another car.
void GarageController::ColorButton() {
  EnterPanel(Color);
  if (auto* paint = GetComponent<ColorCustomization>()) {
    Show(paint->buyButton, false);
    Show(paint->selectButton, false);
  }
}

void GarageController::SuspensionButton() { EnterPanel(Suspension); }

void GarageController::WheelButton() {
  EnterPanel(Wheel);
  if (auto* wheel = GetComponent<WheelCustomization>()) {
    Show(wheel->buyButton, false);
    Show(wheel->SelectButton, false);
  }
  // Neon is reset together with the wheels because this button opens the panel for both.
  if (auto* neon = GetComponent<NeonLightsCustomization>()) {
    Show(neon->buyButton, false);
    Show(neon->SelectButton, false);
  }
}

void GarageController::SpoilerButton() {
  // The spoiler component does its own part first; only the shared browse controls are swapped for
  // the back button here, without EnterPanel.
  if (auto* spoilers = GetComponent<SpoilerCustomization>()) spoilers->SpoilerButton();
  Show(toggleLeftButton, false);
  Show(toggleRightButton, false);
  Show(selectButton, false);
  Show(backButton, true);
}

void GarageController::TestDriveButton() {
  auto* ads = ADSManager::Instance(engine());
  if (!ads) {
    Log::Debug("GarageController: no ad manager for a test drive");
    return;
  }
  // The drive is for the car on screen now; the answer comes a second after the video
  // closes, and the player may have browsed on by then.
  ads->ShowRewarded(
      [this, car = currentCarsName](bool rewarded) {
        if (rewarded) GrantTestDrive(car);
      },
      this);
}

void GarageController::GrantTestDrive(const std::string& car) {
  auto& secure = SecurePrefs(*this);
  std::string countKey = keys::TestDriveCount(car);
  // The count is kept per car and rises when the drive is granted, not when it ends: a stored 1
  // becomes 2, and ShowNotOwned then disables the button for that car.
  secure.SetInt(countKey, secure.GetInt(countKey, 0) + 1);
  secure.SetString(keys::kTestDriveCar, car);
  if (auto* loader = SceneLoader::Instance(engine())) loader->ChangeScene(1);
  secure.SetString(keys::kGameMode, keys::kGameModeTestDrive);
}

// Reaches the settings component by name through the engine's call mechanism, passing one boolean.
// An empty error string means success; a failure is logged and the caller carries on.
void GarageController::CallSettings(const char* operation, bool on) {
  if (!settings) return;
  PersistentCall call;
  call.target = settings;
  call.component = "Settings";
  call.method = operation;
  call.args = {Value::Bool(on)};
  std::string error = InvokePersistentCall(call, {});
  if (!error.empty()) Log::Debug("GarageController: Settings." + std::string(operation) + ": " + error);
}

void GarageController::TurnOnMusic() {
  CallSettings("Sound", true);
  CallSettings("Music", true);
  // The saved flags are written whether or not the calls above succeeded, so the choice is kept
  // even when no settings object is wired up.
  PlainPrefs(*this).SetInt(keys::kSoundBool, 1);
  PlainPrefs(*this).SetInt(keys::kMusicBool, 1);
}

}  // namespace trelvona
