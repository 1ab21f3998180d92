/*
 * Checks finding objects by name, path, tag and sibling index, and how reparenting changes the
 * results. The fixture builds the tree drawn below for each test, with one inactive branch to tell
 * lookups that skip inactive objects from those that do not.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"

namespace trelvona {
namespace {

// Car
//   Body
//     Wheel   (tag Wheel)
//     Wheel2  (tag Wheel)
//   Spare     (inactive)
//     Wheel3  (tag Wheel)
// Garage
//   Door
class LookupTest : public ::testing::Test {
 protected:
  // The order of creation sets the sibling order, which the index and first-by-tag checks rely on.
  void SetUp() override {
    car = engine.CreateObject("Car");
    body = engine.CreateObject("Body", car);
    wheel = engine.CreateObject("Wheel", body);
    wheel2 = engine.CreateObject("Wheel2", body);
    spare = engine.CreateObject("Spare", car);
    auto* wheel3 = engine.CreateObject("Wheel3", spare);
    for (auto* w : {wheel, wheel2, wheel3}) w->set_tag("Wheel");
    // Wheel3 is never switched off itself; it drops out of searches because its parent is
    // inactive.
    spare->SetActive(false);
    door = engine.CreateObject("Door", engine.CreateObject("Garage"));
  }

  Engine engine;
  GameObject *car, *body, *wheel, *wheel2, *spare, *door;
};

TEST_F(LookupTest, FindTakesANameOrAPathAndSeesActiveObjectsOnly) {
  struct Case {
    std::string query;
    GameObject* expected;
  };
  // A bare name matches at any depth, while a query with a slash is walked level by level from a
  // root, with or without the leading slash. So "Wheel2" is found, but "/Car/Wheel" is not, as
  // Wheel sits below Body.
  const Case cases[] = {
      {"Wheel2", wheel2},
      {"/Car/Body/Wheel", wheel},
      {"Car/Body", body},
      {"/Garage/Door", door},
      {"Door", door},
      {"/Car", car},
      {"Spare", nullptr},
      {"Wheel3", nullptr},
      {"/Car/Spare/Wheel3", nullptr},
      {"/Car/Wheel", nullptr},
      {"/Garage/Body", nullptr},
      {"Nobody", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(engine.Find(c.query), c.expected) << c.query;
}

TEST_F(LookupTest, TagsFindTheFirstOrEveryActiveObject) {
  EXPECT_EQ(engine.FindWithTag("Wheel"), wheel);
  EXPECT_EQ(engine.FindGameObjectsWithTag("Wheel"), (std::vector<GameObject*>{wheel, wheel2}));
  EXPECT_EQ(engine.FindWithTag("Player"), nullptr);
  // Activating the parent is enough to bring Wheel3 back into the results.
  spare->SetActive(true);
  EXPECT_EQ(engine.FindGameObjectsWithTag("Wheel").size(), 3u);
}

TEST_F(LookupTest, ChildrenByIndexNameAndRelativePathFollowTheSiblingOrder) {
  EXPECT_EQ(car->childCount(), 2);
  EXPECT_EQ(car->GetChild(0), body);
  EXPECT_EQ(car->GetChild(1), spare);
  // An index outside the children gives null, on either side.
  EXPECT_EQ(car->GetChild(2), nullptr);
  EXPECT_EQ(car->GetChild(-1), nullptr);
  EXPECT_EQ(car->FindChild("Spare"), spare) << "a child is found by name even when inactive";
  EXPECT_EQ(car->FindPath("Body/Wheel2"), wheel2);
  EXPECT_EQ(car->FindPath("Body/Nope"), nullptr);
  EXPECT_EQ(wheel2->Path(), "/Car/Body/Wheel2");
  EXPECT_EQ(wheel2->siblingIndex(), 1);

  wheel2->SetSiblingIndex(0);
  EXPECT_EQ(body->GetChild(0), wheel2);
  EXPECT_EQ(wheel->siblingIndex(), 1);
  // The first match follows the current sibling order, not the order of creation.
  EXPECT_EQ(engine.FindWithTag("Wheel"), wheel2);
}

TEST_F(LookupTest, ReparentingMovesAnObjectBetweenTrees) {
  wheel->SetParent(door);
  EXPECT_EQ(engine.Find("/Garage/Door/Wheel"), wheel);
  EXPECT_EQ(engine.Find("/Car/Body/Wheel"), nullptr);
  EXPECT_EQ(body->childCount(), 1);
  wheel->SetParent(nullptr);
  EXPECT_EQ(engine.Find("/Wheel"), wheel);
  // A null parent makes the wheel a root beside Car and Garage.
  EXPECT_EQ(engine.Roots().size(), 3u);
}

}  // namespace
}  // namespace trelvona
