/*
 * Checks how the garage screen turns the stored profile into what it shows, and what it writes
 * back: the first start's grants, browsing, buying with money or gold, test drives, selection and
 * the car's figures. Values stored before OpenGarage shape the start itself, while values changed
 * afterwards show only once a garage call reads them again, so many tests write a key and then
 * call Purchase, UpdateInformations or Start. The displayed car and the selected car are separate:
 * browsing changes the first, buying or selecting changes the second.
 */
#include <gtest/gtest.h>

#include "game/core/amount_text.h"
#include "game/core/profile_keys.h"
#include "game/garage/figure_text.h"
#include "game/services/settings.h"
#include "platform/engine/log.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/toggle.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/garage/garage_fixture.h"

namespace trelvona {
namespace {

TEST(FigureText, FiguresTakeTheShortDecimalForm) {
  EXPECT_EQ(FormatDecimal(1400), "1400");
  EXPECT_EQ(FormatDecimal(1250.5f), "1250.5");
  // 0.35f is not exactly 0.35 in binary, so printing all its digits would give a longer text.
  EXPECT_EQ(FormatDecimal(0.35f), "0.35");
}

using GarageTest = GarageFixture;

TEST_F(GarageTest, FreshProfileIsSeededOnceWithTheStarterCarInItsDefaultPaint) {
  OpenGarage();
  std::string starter = CarAt(0);
  CarInfo& info = Info(starter);
  EXPECT_EQ(secure().GetInt(keys::kMoney), garage->startMoney);
  EXPECT_EQ(secure().GetInt(keys::kGold), garage->startGold);
  // The label is compared through AmountText because it is not always the plain number: amounts
  // below ten get a leading zero, as the "07" further down shows.
  EXPECT_EQ(garage->userMoneyText->text, AmountText(garage->startMoney));
  EXPECT_EQ(secure().GetString(keys::kSelectedCar), starter);
  EXPECT_EQ(secure().GetInt(keys::kFirstCar), 1);
  EXPECT_EQ(secure().GetInt(keys::CarOwned(starter)), 1);
  EXPECT_EQ(secure().GetString(keys::ColorSelected(starter)), info.defaultColorName);
  EXPECT_EQ(secure().GetInt(keys::BodyColorOwned(starter, info.defaultColorName)), 1);
  for (auto key : {keys::kAbsToggle, keys::kEspToggle, keys::kTcsToggle, keys::kSHToggle})
    EXPECT_EQ(secure().GetInt(key), 1) << key;
  // Each of the garage's aids is the settings panel's toggle of the same aid.
  auto* panel = Find("/Settings")->GetComponent<Settings>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(garage->settings, panel->gameObject());
  // These compare pointers: the garage must hold the panel's own toggle objects, not toggles of
  // its own that could drift apart from them.
  EXPECT_EQ(garage->aBS, panel->abs);
  EXPECT_EQ(garage->eSP, panel->esp);
  EXPECT_EQ(garage->tCS, panel->tcs);
  EXPECT_EQ(garage->sH, panel->sH);
  // The panel synced its toggles before the garage's first run, when the store had no aids yet.
  // Writing the keys alone would leave the toggles off, so the first run must switch them on as
  // well.
  for (Toggle* aid : {panel->abs, panel->esp, panel->tcs, panel->sH})
    EXPECT_TRUE(aid->isOn()) << aid->gameObject()->name();
  // Device settings go to the plain store, while balances, ownership and driving aids go to the
  // secure one.
  EXPECT_EQ(plain().GetInt(keys::kSoundBool), 1);
  EXPECT_EQ(plain().GetInt(keys::kMusicBool), 1);
  EXPECT_EQ(plain().GetInt(keys::kFPS), 60);
  EXPECT_EQ(plain().GetInt(keys::kQualityLevel), 4);
  EXPECT_TRUE(Car(starter)->activeSelf());
  EXPECT_TRUE(garage->customizationButtons->activeSelf());
  EXPECT_FALSE(garage->purchaseButton->activeSelf());

  // A second start finds "FirstCar" and grants nothing again.
  secure().SetInt(keys::kMoney, 7);
  secure().SetString(keys::kGameMode, "TestDrive");
  // Calling Start directly stands in for a second launch on the same profile. It must also drop
  // the game mode left from a test drive.
  garage->Start();
  EXPECT_EQ(secure().GetInt(keys::kMoney), 7);
  EXPECT_EQ(garage->userMoneyText->text, "07");
  EXPECT_FALSE(secure().HasKey(keys::kGameMode));
}

TEST_F(GarageTest, LaterRunShowsTheStoredCarAndABalanceOfZeroAsDoubleZero) {
  // With the flag already set, the start grants are skipped. No money was stored, so the balance
  // reads as 0 and shows as "00".
  secure().SetInt(keys::kFirstCar, 1);
  secure().SetString(keys::kSelectedCar, "Velora");
  secure().SetInt(keys::CarOwned("Velora"), 1);
  OpenGarage();
  EXPECT_EQ(garage->userMoneyText->text, "00");
  EXPECT_EQ(garage->carName, "Velora");
  EXPECT_EQ(garage->currentCarsName, "Velora");
  // Despite its name, childCount is the index of the displayed car; the number of cars is
  // cars->childCount().
  EXPECT_EQ(CarAt(garage->childCount), "Velora");
  for (int i = 0; i < garage->cars->childCount(); ++i)
    EXPECT_EQ(garage->cars->GetChild(i)->activeSelf(), CarAt(i) == "Velora") << CarAt(i);
  // Nothing of the first run happens again.
  EXPECT_EQ(secure().GetInt(keys::kGold), 0);
  // (The settings panel writes its own device defaults, so the garage's are seen through
  // what the panel leaves alone.)
  EXPECT_NE(plain().GetInt(keys::kSoundBool), 1);
  // Without the first run no aid key is written, so the panel's toggle stays off too.
  EXPECT_FALSE(secure().HasKey(keys::kAbsToggle));
  EXPECT_FALSE(Find("/Settings")->GetComponent<Settings>()->abs->isOn());
}

TEST_F(GarageTest, BrowsingStopsAtBothEnds) {
  OpenGarage();
  int last = garage->cars->childCount() - 1;
  garage->ToggleLeft();
  EXPECT_EQ(garage->childCount, 0);
  // A step left from the first car is ignored completely, so not even the displayed car's name is
  // stored.
  EXPECT_FALSE(secure().HasKey(keys::kCurrentCarsName));
  for (int i = 0; i < last; ++i) garage->ToggleRight();
  EXPECT_EQ(garage->childCount, last);
  EXPECT_EQ(secure().GetString(keys::kCurrentCarsName), CarAt(last));
  // One step beyond the last car. The index must neither wrap round to the starter nor run past
  // the list.
  garage->ToggleRight();
  EXPECT_EQ(garage->childCount, last);
  EXPECT_EQ(garage->currentCarsName, CarAt(last));
  // Only the displayed car is shown.
  for (int i = 0; i < last; ++i) EXPECT_FALSE(garage->cars->GetChild(i)->activeSelf()) << CarAt(i);
  EXPECT_TRUE(garage->cars->GetChild(last)->activeSelf());
}

TEST_F(GarageTest, PriceLabelIsGreenForMoneyAndOrangeForGold) {
  OpenGarage();
  BrowseTo(FirstCar(false));
  EXPECT_EQ(Bytes(garage->carPriceText->color), "49 165 0 255");
  EXPECT_TRUE(garage->moneyIcon->activeSelf());
  EXPECT_FALSE(garage->goldIcon->activeSelf());
  // BrowseTo only moves right, so this relies on the first gold car standing after the first money
  // car; otherwise the helper's own check would fail.
  BrowseTo(FirstCar(true));
  EXPECT_EQ(Bytes(garage->carPriceText->color), "255 184 0 255");
  EXPECT_TRUE(garage->goldIcon->activeSelf());
  EXPECT_EQ(garage->carPriceText->text, AmountText(Info(FirstCar(true)).carPrice));
  // Back on the starter, which is owned: no price, so no currency icon either.
  while (garage->childCount > 0) garage->ToggleLeft();
  // Each icon is checked apart from the price text, since hiding the label alone would leave a
  // currency without an amount.
  EXPECT_FALSE(garage->carPriceText->gameObject()->activeSelf());
  EXPECT_FALSE(garage->moneyIcon->activeSelf());
  EXPECT_FALSE(garage->goldIcon->activeSelf());
}

TEST_F(GarageTest, BuyingWithMoneySelectsAtOnceAndCountsTheMission) {
  OpenGarage();
  std::string car = FirstCar(false);
  int price = Info(car).carPrice;
  BrowseTo(car);
  // Not enough money: nothing at all.
  secure().SetInt(keys::kMoney, price - 1);
  garage->Purchase();
  EXPECT_EQ(secure().GetInt(keys::CarOwned(car)), 0);
  EXPECT_EQ(secure().GetInt(keys::kMoney), price - 1);
  // The balance is read at the moment of buying, not from what the garage cached.
  secure().SetInt(keys::kMoney, price + 5);
  garage->Purchase();
  EXPECT_EQ(secure().GetInt(keys::CarOwned(car)), 1);
  // price + 5 less the price leaves 5, which the label shows as "05".
  EXPECT_EQ(secure().GetInt(keys::kMoney), 5);
  EXPECT_EQ(garage->userMoneyText->text, "05");
  // Exactly 1 also shows that the refused attempt above did not count.
  EXPECT_EQ(secure().GetInt(keys::kCarMission), 1);
  EXPECT_EQ(secure().GetString(keys::kSelectedCar), car);
  EXPECT_TRUE(garage->customizationButtons->activeSelf());
  EXPECT_FALSE(garage->purchaseButton->activeSelf());
  EXPECT_FALSE(garage->testDriveButton->gameObject()->activeSelf());
  // Its default paint is worn from now on.
  EXPECT_EQ(secure().GetString(keys::ColorSelected(car)), Info(car).defaultColorName);
}

TEST_F(GarageTest, BuyingWithGoldLeavesTheCarMissionAlone) {
  OpenGarage();
  std::string car = FirstCar(true);
  int price = Info(car).carPrice;
  // Exactly the price, so an equal balance must be enough and leave 0, shown as "00".
  secure().SetInt(keys::kGold, price);
  // Plenty of money as well, so that a gold car wrongly charged to money would show up in the
  // balance check below.
  secure().SetInt(keys::kMoney, 1000000);
  BrowseTo(car);
  garage->Purchase();
  EXPECT_EQ(secure().GetInt(keys::CarOwned(car)), 1);
  EXPECT_EQ(secure().GetInt(keys::kGold), 0);
  EXPECT_EQ(garage->userGoldText->text, "00");
  EXPECT_EQ(secure().GetInt(keys::kMoney), 1000000);
  EXPECT_EQ(secure().GetInt(keys::kCarMission), 0);
  EXPECT_EQ(secure().GetString(keys::kSelectedCar), car);
}

TEST_F(GarageTest, TestDriveButtonFollowsTheCounterAndHidesForOwnedCars) {
  OpenGarage();
  std::string car = FirstCar(false);
  struct Case {
    int used;
    const char* label;
    bool interactable;
  };
  // Two test drives are allowed per car: the label shows the used ones out of 2, and at 2 the
  // button stays visible but cannot be pressed.
  for (auto c : {Case{0, "0/2", true}, Case{1, "1/2", true}, Case{2, "2/2", false}}) {
    secure().SetInt(keys::TestDriveCount(car), c.used);
    BrowseTo(car);
    // From the second case on the car is already displayed, so BrowseTo returns without a step.
    // This call makes the garage read the changed counter.
    garage->UpdateInformations();
    EXPECT_EQ(garage->testDriveText->text, c.label);
    EXPECT_EQ(garage->testDriveButton->interactable, c.interactable) << c.used;
    EXPECT_TRUE(garage->testDriveButton->gameObject()->activeSelf());
  }
  // Ownership is written straight to the store, without Purchase, so the car becomes owned without
  // being selected.
  secure().SetInt(keys::CarOwned(car), 1);
  garage->UpdateInformations();
  EXPECT_FALSE(garage->testDriveButton->gameObject()->activeSelf());
  // An owned car that is not the selected one can be selected, not customised.
  EXPECT_TRUE(garage->selectButton->interactable);
  EXPECT_FALSE(garage->customizationButtons->activeSelf());
}

TEST_F(GarageTest, SelectIgnoresACarNobodyBought) {
  OpenGarage();
  std::string starter = CarAt(0);
  BrowseTo(FirstCar(false));
  // Browsing alone displays the car, so Select has to check ownership itself; otherwise a car
  // could be had for free.
  garage->Select();
  EXPECT_EQ(secure().GetString(keys::kSelectedCar), starter);
}

TEST_F(GarageTest, FiguresShowTheDisplayedCar) {
  OpenGarage();
  std::string car = FirstCar(true);
  BrowseTo(car);
  // 40 frames of 1/60 are about 0.67 seconds. The sliders must have reached the exact figures by
  // then, as the checks below allow only float rounding.
  Frames(40);
  auto* controller = Car(car)->GetComponent<VehicleController>();
  EXPECT_FLOAT_EQ(garage->maxSpeed->value(), controller->car.maxSpeed);
  EXPECT_FLOAT_EQ(garage->torque->value(), controller->car.engineTorque);
  EXPECT_FLOAT_EQ(garage->brakes->value(), controller->car.brakeTorque);
  EXPECT_EQ(garage->massText->text, FormatDecimal(Car(car)->GetComponent<Rigidbody>()->mass) + " KG");
  // The label comes from the controller's own drive type, so it has to change with the displayed
  // car.
  EXPECT_EQ(garage->driveChoiceText->text, DriveTypeName(controller->car.driveType));
}

TEST_F(GarageTest, SelectedCarIndexLogsAndFallsBackToTheFirstCar) {
  OpenGarage();
  {
    LogCapture log;
    secure().SetString(keys::kSelectedCar, CarAt(2));
    EXPECT_EQ(garage->GetSelectedCarIndex(), 2);
    secure().SetString(keys::kSelectedCar, "NoSuchCar");
    // An unknown name gives index 0 instead of an invalid one, so the result can still be used to
    // pick a car.
    EXPECT_EQ(garage->GetSelectedCarIndex(), 0);
    EXPECT_EQ(log.CountContaining("SELECTED CAR INDEX IS: 2"), 1);
    // Two lookups but one message: only the name that was found is logged, so the fallback to 0
    // writes no such line.
    EXPECT_EQ(log.CountContaining("SELECTED CAR INDEX IS: "), 1);
  }
}

}  // namespace
}  // namespace trelvona
