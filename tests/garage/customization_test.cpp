/*
 * Drives the garage's paint, rim, neon and spoiler panels on the generated garage scene and checks
 * what previews, purchases and exits leave in the secure store, on the car's materials and on the
 * buttons. In the fixture tests a select call previews an entry, a purchase or a second select
 * button makes it the stored choice, and the assertions read store and scene back. Purchases share
 * one money balance, so expected balances are 100000 less what the test bought. The PanelWidgets
 * tests need no garage: they build small object trees on their own Engine and drive one or two
 * components by direct calls or ticks.
 */
#include <gtest/gtest.h>

#include "game/core/profile_keys.h"
#include "game/garage/gerekli.h"
#include "game/garage/scroll_rect_transform.h"
#include "game/garage/start_stop_anim.h"
#include "game/garage/suspension_save_quit.h"
#include "game/garage/ui_rotate.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/scroll_rect.h"
#include "tests/garage/garage_fixture.h"

namespace trelvona {
namespace {

// Opens the garage on a fresh profile, so its first start seeds the starter car, and keeps that
// car's name for the key and material lookups in the tests.
class CustomizationTest : public GarageFixture {
 protected:
  void SetUp() override {
    GarageFixture::SetUp();
    secure().SetInt(keys::kMoney, 0);
    OpenGarage();
    starter = CarAt(0);
    // Written after OpenGarage because the first start pays its own start money. A balance stored
    // earlier could not be relied on to be exactly 100000, the figure the tests subtract prices
    // from.
    secure().SetInt(keys::kMoney, 100000);
  }
  // The kind is the object name of a list in the scene, such as "Chrome". Find also reaches
  // inactive objects, so a list can be read while another kind is shown.
  GameObject* PaintList(const std::string& kind) {
    return Find("/GarageCanvas/Customization/ColorPanel/ScrollView/Lists/" + kind);
  }
  // Shows a paint kind the way its tab does.
  void PaintKind(const std::string& kind, int type) {
    paint->ColorsObject(PaintList(kind));
    // The number has to belong to the list shown above: the tests pair Normal with 0, Matte with
    // 1, Chrome with 2 and Camouflage with 3. The camouflage test reads that 3 back from the store
    // after buying.
    paint->CheckColorType(type);
  }
  // Expected colours and prices come from the scene's own entries, so a change of catalogue values
  // needs no change here. The name must exist in that kind's list, as the pointers are
  // dereferenced unchecked.
  ColorInfo& Paint(const std::string& kind, const std::string& name) {
    return *PaintList(kind)->FindChild(name)->GetComponent<ColorInfo>();
  }
  // The live material of the starter, so assertions see a preview as soon as it is applied, before
  // anything is stored.
  Material& Body() { return *Info(starter).carPaint; }
  Material& Rims() { return *Info(starter).wheelCarPaint; }
  std::string starter;
};

TEST_F(CustomizationTest, StarterWearsItsDefaultColourNotTheFirstOfTheList) {
  std::string def = Info(starter).defaultColorName;
  // If the default were also the first entry, a garage that simply took the first entry would pass
  // too. The test stops here when the catalogue can no longer tell the two apart.
  ASSERT_NE(paint->colorInfos.front()->gameObject()->name(), def) << "the catalogue should show this apart";
  EXPECT_EQ(paint->GetSelectedColorInfo()->gameObject()->name(), def);
  // Both sides become text of four 0 to 255 channel values, so small float differences between the
  // material and the parsed hex code do not matter.
  EXPECT_EQ(Bytes(Body().GetColor("_Color")), Hex(Paint("Normal", def).colorHexCode));
  EXPECT_EQ(Body().GetTexture("_MainTex"), Info(starter).mainTexture);
}

TEST_F(CustomizationTest, LeavingThePanelWithAPreviewRestoresTheWornColour) {
  std::string def = Info(starter).defaultColorName;
  garage->ColorButton();
  PaintKind("Normal", 0);
  // Selecting an entry that is not owned only previews it: the body turns red and the buy button
  // replaces the select button, while the stored choice stays the default.
  paint->ColorSelect("Red");
  EXPECT_EQ(Bytes(Body().GetColor("_Color")), Hex(Paint("Normal", "Red").colorHexCode));
  EXPECT_TRUE(paint->buyButton->gameObject()->activeSelf());
  EXPECT_FALSE(paint->selectButton->gameObject()->activeSelf());
  EXPECT_EQ(paint->colorPriceText->text, std::to_string(Paint("Normal", "Red").colorPrice));
  // Leaving has to repaint the body in the stored colour. Otherwise the car would keep showing a
  // red that nobody paid for.
  garage->BackButton();
  EXPECT_EQ(Bytes(Body().GetColor("_Color")), Hex(Paint("Normal", def).colorHexCode));
  EXPECT_EQ(secure().GetString(keys::ColorSelected(starter)), def);
  EXPECT_FALSE(garage->Color->activeSelf());
  EXPECT_TRUE(garage->customizationButtons->activeSelf());
}

TEST_F(CustomizationTest, CamouflageSetsThePatternAndAPlainColourPutsTheCarTextureBack) {
  PaintKind("Camouflage", 3);
  paint->ColorSelect("Camouflage (2)");
  // One purchase both owns and wears the entry, so the pattern, the stored names, the kind's
  // counter, the kind number and the balance are all checked after this single call.
  paint->ColorPurchased();
  EXPECT_EQ(Body().GetTexture("_MainTex"), Paint("Camouflage", "Camouflage (2)").camouflage);
  EXPECT_EQ(secure().GetString(keys::CamouflageName(starter)), "Camouflage (2)");
  EXPECT_EQ(secure().GetString(keys::ColorSelected(starter)), "Camouflage (2)");
  EXPECT_EQ(secure().GetInt(keys::kCamouflage), 1);
  EXPECT_EQ(secure().GetInt(keys::kColorTypeSelected), 3);
  EXPECT_EQ(secure().GetInt(keys::kMoney), 100000 - Paint("Camouflage", "Camouflage (2)").colorPrice);

  // Back to the owned default: the car's own texture again, the pattern name kept.
  PaintKind("Normal", 0);
  paint->ColorSelect(Info(starter).defaultColorName);
  // The default colour was seeded as owned on the first start, so it can be worn again through the
  // select button without paying.
  EXPECT_TRUE(paint->selectButton->interactable);
  paint->SelectButt();
  EXPECT_EQ(Body().GetTexture("_MainTex"), Info(starter).mainTexture);
  // CamouflageName and ColorSelected part ways here: the worn colour is now the default, but the
  // last pattern's name remains. Code that needs the current paint cannot go by the pattern name
  // alone.
  EXPECT_EQ(secure().GetString(keys::CamouflageName(starter)), "Camouflage (2)");
  // The colour now worn cannot be selected again; the "selected" text is shown instead.
  EXPECT_FALSE(paint->selectButton->interactable);
  EXPECT_TRUE(paint->selectedText->gameObject()->activeSelf());
}

TEST_F(CustomizationTest, EachKindCountsOnlyItsOwnPurchasesAndThePriceHasNoGrouping) {
  PaintKind("Chrome", 2);
  paint->ColorSelect("Chrome Gold");
  EXPECT_EQ(paint->colorPriceText->text, std::to_string(Paint("Chrome", "Chrome Gold").colorPrice));
  // Below 1000 grouped and plain digits look alike. From 1000 on, "1000" and "1,000" differ, so
  // the text check above only proves something with a price this high.
  ASSERT_GE(Paint("Chrome", "Chrome Gold").colorPrice, 1000) << "a price that would show grouping";
  paint->ColorPurchased();
  EXPECT_EQ(secure().GetInt(keys::kChrome), 1);
  // Each paint kind has its own counter, so one chrome purchase must leave the other three at 0.
  for (auto other : {keys::kNormal, keys::kMatte, keys::kCamouflage}) EXPECT_EQ(secure().GetInt(other), 0) << other;
  EXPECT_EQ(secure().GetString(keys::SpecHexCode(starter)), Paint("Chrome", "Chrome Gold").specularHexCode);
  EXPECT_FLOAT_EQ(Body().GetFloat("_Glossiness"), Paint("Chrome", "Chrome Gold").smoothness);
  // Bought already: a second press changes nothing.
  int money = secure().GetInt(keys::kMoney);
  paint->ColorPurchased();
  EXPECT_EQ(secure().GetInt(keys::kMoney), money);
  EXPECT_EQ(secure().GetInt(keys::kChrome), 1);
}

TEST_F(CustomizationTest, NotEnoughMoneyBuysNoColour) {
  PaintKind("Matte", 1);
  paint->ColorSelect("Matte Olive");
  // One unit short is the tightest failing case. Lowering the balance after the selection leaves
  // the purchase call itself to refuse.
  secure().SetInt(keys::kMoney, Paint("Matte", "Matte Olive").colorPrice - 1);
  paint->ColorPurchased();
  EXPECT_EQ(secure().GetInt(keys::BodyColorOwned(starter, "Matte Olive")), 0);
  EXPECT_EQ(secure().GetInt(keys::kMatte), 0);
}

TEST_F(CustomizationTest, AColourBoughtForOneCarIsNotOwnedOnAnother) {
  PaintKind("Normal", 0);
  paint->ColorSelect("Orange");
  paint->ColorPurchased();
  // A car sold for money, since the balance of 100000, less the price of Orange, has to pay for
  // it.
  std::string other = FirstCar(false);
  BrowseTo(other);
  garage->Purchase();
  // Buying a car also selects it, and the paint calls below work on the selected car. If the
  // purchase failed, they would go on testing the starter, so the test stops here.
  ASSERT_EQ(garage->carName, other);
  paint->ColorSelect("Orange");
  // The ownership key is made from car and colour together, so Orange bought for the starter says
  // nothing about this car.
  EXPECT_EQ(secure().GetInt(keys::BodyColorOwned(other, "Orange")), 0);
  EXPECT_TRUE(paint->buyButton->gameObject()->activeSelf());
  // The preview lands on the new car's own paint.
  EXPECT_EQ(Bytes(Info(other).carPaint->GetColor("_Color")), Hex(Paint("Normal", "Orange").colorHexCode));
}

TEST_F(CustomizationTest, RimsSeedTheDefaultAndCountPurchases) {
  std::string def = Info(starter).defaultWheelColorName;
  // The first start stores the default rim colour as both selected and owned, so it is there
  // before any purchase.
  EXPECT_EQ(secure().GetString(keys::WheelColorSelected(starter)), def);
  EXPECT_EQ(secure().GetInt(keys::WheelColorOwned(starter, def)), 1);
  EXPECT_TRUE(wheel->wheelButton->interactable);
  wheel->ColorSelect("Gold");
  // Rims share one price held by the panel, unlike body paints, which carry a price per entry.
  EXPECT_EQ(wheel->colorPriceText->text, std::to_string(wheel->colorPrice));
  EXPECT_TRUE(wheel->buyButton->gameObject()->activeSelf());
  wheel->ColorPurchased();
  EXPECT_EQ(secure().GetString(keys::WheelColorSelected(starter)), "Gold");
  // Buying rims counts towards the wheel mission; the neon test below checks that neon purchases
  // do not.
  EXPECT_EQ(secure().GetInt(keys::kWheelMission), 1);
  EXPECT_EQ(secure().GetInt(keys::kMoney), 100000 - wheel->colorPrice);
  Color gold;
  Color::FromHex(
      Find("/GarageCanvas/Customization/WheelPanel/Rims/List/Gold")->GetComponent<WheelColorInfo>()->colorHexCode,
      gold);
  EXPECT_EQ(Bytes(Rims().GetColor("_Color")), Bytes(gold));
  EXPECT_FALSE(wheel->buyButton->gameObject()->activeSelf());
  EXPECT_TRUE(wheel->selectedText->activeSelf());
}

TEST_F(CustomizationTest, BlackNeonSwitchesTheLightOffAndAColourOn) {
  // The car's first two children act as a pair: child 1 is active while the neon is lit, and child
  // 0 is active once Black is chosen.
  GameObject* car = Car(starter);
  EXPECT_TRUE(car->GetChild(1)->activeSelf()) << "lit until a first choice";
  neon->ColorSelect("Black");
  neon->ColorPurchased();
  EXPECT_TRUE(car->GetChild(0)->activeSelf());
  EXPECT_FALSE(car->GetChild(1)->activeSelf());
  // Previewing follows the stored choice: the neon stays off.
  neon->ColorSelect("Green");
  EXPECT_FALSE(car->GetChild(1)->activeSelf());
  // Only the purchase changes the stored choice from Black to Green, so only now do the two
  // children swap back.
  neon->ColorPurchased();
  EXPECT_FALSE(car->GetChild(0)->activeSelf());
  EXPECT_TRUE(car->GetChild(1)->activeSelf());
  Color green;
  Color::FromHex(Find("/GarageCanvas/Customization/WheelPanel/NeonLights/List/Green")
                     ->GetComponent<NeonLightsColorInfo>()
                     ->colorHexCode,
                 green);
  EXPECT_EQ(Bytes(neon->neon->GetColor("_Color")), Bytes(green));
  // Black is paid for like any other neon colour, so two purchases at the shared price are taken
  // off.
  EXPECT_EQ(secure().GetInt(keys::kMoney), 100000 - 2 * neon->colorPrice);
  EXPECT_EQ(secure().GetInt(keys::kWheelMission), 0);
}

class SpoilerTest : public CustomizationTest {
 protected:
  GameObject* Spoilers(const std::string& car) { return Info(car).spoilers; }
  // The first child of a list entry is its highlight, so the entry must exist and have at least
  // one child.
  bool Highlighted(const std::string& entry) {
    return spoilers->spoilersContent->FindChild(entry)->GetChild(0)->activeSelf();
  }
};

TEST_F(SpoilerTest, BuyingFitsAndCountsRemovingKeepsItOwned) {
  garage->SpoilerButton();
  EXPECT_TRUE(spoilers->spoiler->interactable);
  spoilers->SpoilerSelect("Spoiler2");
  EXPECT_EQ(spoilers->spoilerPriceText->text, std::to_string(spoilers->spoilerPrice));
  EXPECT_TRUE(spoilers->buyButton->gameObject()->activeSelf());
  spoilers->SpoilerPurchased();
  EXPECT_EQ(secure().GetString(keys::SpoilerSelected(starter)), "Spoiler2");
  EXPECT_EQ(secure().GetInt(keys::SpoilerPurchased(starter, "Spoiler2")), 1);
  EXPECT_EQ(secure().GetInt(keys::kSpoiler), 1);
  EXPECT_EQ(secure().GetInt(keys::kMoney), 100000 - spoilers->spoilerPrice);
  EXPECT_TRUE(Spoilers(starter)->FindChild("Spoiler2")->activeSelf());
  // A fitted spoiler is one active child of the car's container; its siblings have to stay off.
  EXPECT_FALSE(Spoilers(starter)->FindChild("Spoiler1")->activeSelf());

  // Removing deletes the selection key but leaves the purchase key, which is why Spoiler2 can be
  // fitted again below without paying.
  spoilers->RemoveSpoiler();
  EXPECT_FALSE(secure().HasKey(keys::SpoilerSelected(starter)));
  for (auto& s : Spoilers(starter)->children()) EXPECT_FALSE(s->activeSelf()) << s->name();
  // With nothing fitted, the highlight moves to the first entry of the list.
  EXPECT_TRUE(Highlighted(spoilers->spoilersContent->GetChild(0)->name()));
  EXPECT_FALSE(Highlighted("Spoiler2"));

  spoilers->SpoilerSelect("Spoiler2");
  EXPECT_FALSE(spoilers->buyButton->gameObject()->activeSelf());
  EXPECT_TRUE(spoilers->selectButton->interactable);
  spoilers->SelectButt();
  EXPECT_EQ(secure().GetString(keys::SpoilerSelected(starter)), "Spoiler2");
  // Still 1, because fitting an owned spoiler again is not a purchase.
  EXPECT_EQ(secure().GetInt(keys::kSpoiler), 1);
}

TEST_F(SpoilerTest, LeavingThePanelHidesAPreviewThatWasNotFitted) {
  garage->SpoilerButton();
  spoilers->SpoilerSelect("Spoiler1");
  EXPECT_TRUE(Spoilers(starter)->FindChild("Spoiler1")->activeSelf());
  garage->BackButton();
  // Nothing was stored for this car, so leaving must switch off every spoiler, not just return to
  // the menu.
  for (auto& s : Spoilers(starter)->children()) EXPECT_FALSE(s->activeSelf()) << s->name();
}

TEST_F(SpoilerTest, OwnershipIsPerCarAndBrowsingHidesAnUnfittedCarsSpoilers) {
  garage->SpoilerButton();
  spoilers->SpoilerSelect("Spoiler1");
  spoilers->SpoilerPurchased();
  garage->BackButton();

  std::string other = FirstCar(false);
  // FirstCar only looks at the currency, so this makes sure the car found can take spoilers at all
  // before its container is used.
  ASSERT_NE(Spoilers(other), nullptr);
  // Switched on by hand so that there is something to hide. LoadSpoiler is then expected to turn
  // off the container itself, whatever its children's state.
  Spoilers(other)->FindChild("Spoiler1")->SetActive(true);
  BrowseTo(other);
  spoilers->LoadSpoiler();
  EXPECT_FALSE(Spoilers(other)->activeSelf());

  garage->Purchase();
  garage->SpoilerButton();
  spoilers->SpoilerSelect("Spoiler1");
  EXPECT_TRUE(spoilers->buyButton->gameObject()->activeSelf());
  EXPECT_EQ(secure().GetInt(keys::SpoilerPurchased(other, "Spoiler1")), 0);
}

TEST_F(SpoilerTest, SpoilerPanelOnlyForTheSelectedCarAndNotForCarsWithout) {
  // A car with no spoiler container never gets the spoiler button.
  std::string bare;
  // Starts at 1 to pass over the starter, and skips gold cars because only the money balance was
  // filled for the purchase below.
  for (int i = 1; i < garage->cars->childCount() && bare.empty(); ++i)
    if (!Info(CarAt(i)).spoilers && !Info(CarAt(i)).gold) bare = CarAt(i);
  ASSERT_FALSE(bare.empty());
  BrowseTo(bare);
  garage->Purchase();
  EXPECT_FALSE(garage->spoilerButton->interactable);
}

TEST(PanelWidgets, ScrollViewFollowsTheLastShownKind) {
  Engine engine;
  GameObject* holder = engine.CreateObject("Panel");
  auto* check = holder->AddComponent<ScrollRectTransform>();
  check->ScrollRect = engine.CreateObject("ScrollView", holder);
  auto* view = check->ScrollRect->AddComponent<ScrollRect>();
  check->Normal = engine.CreateObject("Normal", holder);
  check->Matte = engine.CreateObject("Matte", holder);
  check->Chrome = engine.CreateObject("Chrome", holder);
  check->Camouflage = engine.CreateObject("Camouflage", holder);
  for (GameObject* o : {check->Normal.get(), check->Matte.get(), check->Chrome.get(), check->Camouflage.get()})
    o->SetActive(false);
  GameObject* before = engine.CreateObject("Before", holder);
  view->content = before;
  check->Check();
  // With no kind shown, Check must keep the current content instead of clearing it.
  EXPECT_EQ(view->content, before);
  check->Matte->SetActive(true);
  check->Chrome->SetActive(true);
  check->Check();
  // Matte and Chrome are both active, and the later one in the order Normal, Matte, Chrome,
  // Camouflage wins.
  EXPECT_EQ(view->content, check->Chrome);
}

TEST(PanelWidgets, BackingOutReturnsSubPanelsToTheirFirstPage) {
  Engine engine;
  GameObject* root = engine.CreateObject("Root");
  GameObject* subs = engine.CreateObject("Customizations", root);
  GameObject* pages[] = {engine.CreateObject("A", subs), engine.CreateObject("B", subs)};
  GameObject* menu = engine.CreateObject("Menu", root);
  GameObject* back = engine.CreateObject("Back", root);
  menu->SetActive(false);
  back->SetActive(false);
  auto* save = root->AddComponent<SuspensionSaveQuit>();
  save->customizations = subs;
  save->customizeMenu = menu;
  save->backButton = back;
  // Saving hides both pages, so neither is left open when the menu and back button return.
  save->SaveButton();
  EXPECT_FALSE(pages[0]->activeSelf());
  EXPECT_FALSE(pages[1]->activeSelf());
  EXPECT_TRUE(menu->activeSelf() && back->activeSelf());

  menu->SetActive(false);
  auto* out = root->AddComponent<gerekli>();
  out->customizations = subs;
  out->customizeMenu = menu;
  // Going back reopens page A but hides the container, so the next time it is shown it starts on
  // its first page.
  out->backButton();
  EXPECT_TRUE(pages[0]->activeSelf());
  EXPECT_FALSE(pages[1]->activeSelf());
  EXPECT_FALSE(subs->activeSelf());
  EXPECT_TRUE(menu->activeSelf());
}

TEST(PanelWidgets, PulseStartsOnceAndReEnablingDoesNotRestartIt) {
  Engine engine;
  GameObject* arrow = engine.CreateObject("Arrow");
  auto* image = arrow->AddComponent<Image>();
  GameObject* pulser = engine.CreateObject("Pulser");
  // Inactive while the component is added, so image, time and ease are set before activation
  // starts the pulse.
  pulser->SetActive(false);
  auto* pulse = pulser->AddComponent<StartStopAnim>();
  pulse->startStop = image;
  pulse->time = 1.0f;
  pulse->ease = Ease::Linear;
  pulser->SetActive(true);
  EXPECT_TRUE(pulse->animStarted);
  // 25 ticks of 0.02 are half a second, so a linear one-second fade from 1 has reached 0.5.
  for (int i = 0; i < 25; ++i) engine.Tick(0.02f);
  EXPECT_NEAR(image->color.a, 0.5f, 0.03f);
  pulser->SetActive(false);
  pulser->SetActive(true);
  for (int i = 0; i < 25; ++i) engine.Tick(0.02f);
  // One loop, half a second further: faded out. A second loop would pull it elsewhere.
  EXPECT_NEAR(image->color.a, 0.0f, 0.03f);
  // At 1.5 seconds the alpha is halfway back up, which shows that the loop reverses instead of
  // jumping to full.
  for (int i = 0; i < 25; ++i) engine.Tick(0.02f);
  EXPECT_NEAR(image->color.a, 0.5f, 0.03f);
}

TEST(PanelWidgets, IconTurnsAboutItsForwardAxis) {
  Engine engine;
  GameObject* icon = engine.CreateObject("Icon");
  icon->AddComponent<UIRotate>()->speed = 90;
  // 50 ticks of 0.02 make one second, and at 90 degrees per second that is a quarter turn about z.
  for (int i = 0; i < 50; ++i) engine.Tick(0.02f);
  Vector3 e = icon->transform().localEulerAngles();
  EXPECT_NEAR(e.z, 90, 0.5f);
  EXPECT_NEAR(e.x, 0, 0.01f);
}

}  // namespace
}  // namespace trelvona
