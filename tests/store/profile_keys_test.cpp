// The key texts are a persisted format: a profile written by one build is read by the
// next, so every composite is pinned to its exact text.
#include "game/core/profile_keys.h"

#include <gtest/gtest.h>

namespace trelvona {
namespace {

// With no separator, the order of the parts and the fixed words are all that tell keys apart. The
// same car and colour give "PassatRed" for the body but "PassatRedWheel" and "PassatRedNeon" for
// the others. The car name comes first except in TestDriveCount.
TEST(ProfileKeys, CompositeKeysJoinTheirPartsWithNoSeparator) {
  struct Case {
    // A std::string holds its own copy of the built text, so the table does not depend on what the
    // builders return.
    std::string built;
    const char* expected;
  };
  // The expected texts are spelled out and not taken from the keys header, so a changed constant
  // there fails here. The mission number is printed as a signed decimal: -1 gives "Mission-1X".
  const Case cases[] = {
      {keys::CarOwned("Passat"), "Passat"},
      {keys::TestDriveCount("Passat"), "TestDriveCountPassat"},
      {keys::ColorSelected("Passat"), "PassatColorSelected"},
      {keys::BodyColorOwned("Passat", "Red"), "PassatRed"},
      {keys::CamouflageName("Passat"), "PassatCamouflageName"},
      {keys::SpecHexCode("Passat"), "PassatSpecHexCode"},
      {keys::WheelColorSelected("Passat"), "PassatWheelColorSelected"},
      {keys::WheelColorOwned("Passat", "Gold"), "PassatGoldWheel"},
      {keys::NeonColorSelected("Passat"), "PassatNeonColorSelected"},
      {keys::NeonColorOwned("Passat", "Blue"), "PassatBlueNeon"},
      {keys::SpoilerSelected("Passat"), "PassatSpoilerSelected"},
      {keys::SpoilerNumber("Passat"), "PassatSpoilerNumber"},
      {keys::SpoilerPurchased("Passat", "Spoiler3"), "PassatSpoiler3isPurchased"},
      {keys::MissionCollected(10, "BuyCars"), "Mission10BuyCars"},
      {keys::MissionCollected(-1, "X"), "Mission-1X"},
      {keys::MysteryBoxCollected("Box7", false), "Box7Day"},
      {keys::MysteryBoxCollected("Box7", true), "Box7Night"},
      {keys::LevelNum(keys::kDriftNight), "DriftNightLevelNum"},
      {keys::LevelID(keys::kParking), "ParkingLevelID"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// Entry i of all three arrays belongs to the same family: indexes 0 to 3 are the day families and
// 4 to 7 the same ones at night.
TEST(ProfileKeys, FamiliesAreInLevelTypeOrderAndPrefixTheirProgressKeys) {
  const std::string_view expected[] = {"Parking",      "Drift",      "Checkpoint",      "Parkour",
                                       "ParkingNight", "DriftNight", "CheckpointNight", "ParkourNight"};
  // These named constants must equal what LevelNum builds, or code using one form would miss
  // values stored under the other.
  const std::string_view levelNums[] = {keys::kParkingLevelNum,         keys::kDriftLevelNum,
                                        keys::kCheckpointLevelNum,      keys::kParkourLevelNum,
                                        keys::kParkingNightLevelNum,    keys::kDriftNightLevelNum,
                                        keys::kCheckpointNightLevelNum, keys::kParkourNightLevelNum};
  const std::string_view levelIds[] = {
      keys::kParkingLevelID,      keys::kDriftLevelID,      keys::kCheckpointLevelID,      keys::kParkourLevelID,
      keys::kParkingNightLevelID, keys::kDriftNightLevelID, keys::kCheckpointNightLevelID, keys::kParkourNightLevelID};
  // The loop runs to the size of kLevelFamilies, so a family added there needs an entry in each
  // array above.
  for (size_t i = 0; i < keys::kLevelFamilies.size(); ++i) {
    EXPECT_EQ(keys::kLevelFamilies[i], expected[i]);
    EXPECT_EQ(keys::LevelNum(keys::kLevelFamilies[i]), levelNums[i]);
    EXPECT_EQ(keys::LevelID(keys::kLevelFamilies[i]), levelIds[i]);
  }
}

}  // namespace
}  // namespace trelvona
