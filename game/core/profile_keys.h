#pragma once
// Every key text of the profile, in one place. Composite keys are plain concatenations
// with no separator; the helpers below build them so no caller spells a suffix twice.
// Unless a comment says "plain", a key lives in the secure store.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace trelvona::keys {

// ---- Level families: the `LevelType` texts, in `LevelType` order. Each text is also a
// "GameMode" value and the prefix of the family's "LevelNum" and "LevelID" keys.
inline constexpr std::string_view kParking = "Parking";
inline constexpr std::string_view kDrift = "Drift";
inline constexpr std::string_view kCheckpoint = "Checkpoint";
inline constexpr std::string_view kParkour = "Parkour";
inline constexpr std::string_view kParkingNight = "ParkingNight";
inline constexpr std::string_view kDriftNight = "DriftNight";
inline constexpr std::string_view kCheckpointNight = "CheckpointNight";
inline constexpr std::string_view kParkourNight = "ParkourNight";
inline constexpr std::array<std::string_view, 8> kLevelFamilies = {
    kParking, kDrift, kCheckpoint, kParkour, kParkingNight, kDriftNight, kCheckpointNight, kParkourNight};

inline constexpr std::string_view kLevelNumSuffix = "LevelNum";
inline constexpr std::string_view kLevelIdSuffix = "LevelID";

inline constexpr std::string_view kParkingLevelNum = "ParkingLevelNum";
inline constexpr std::string_view kDriftLevelNum = "DriftLevelNum";
inline constexpr std::string_view kCheckpointLevelNum = "CheckpointLevelNum";
inline constexpr std::string_view kParkourLevelNum = "ParkourLevelNum";
inline constexpr std::string_view kParkingNightLevelNum = "ParkingNightLevelNum";
inline constexpr std::string_view kDriftNightLevelNum = "DriftNightLevelNum";
inline constexpr std::string_view kCheckpointNightLevelNum = "CheckpointNightLevelNum";
inline constexpr std::string_view kParkourNightLevelNum = "ParkourNightLevelNum";

inline constexpr std::string_view kParkingLevelID = "ParkingLevelID";
inline constexpr std::string_view kDriftLevelID = "DriftLevelID";
inline constexpr std::string_view kCheckpointLevelID = "CheckpointLevelID";
inline constexpr std::string_view kParkourLevelID = "ParkourLevelID";
inline constexpr std::string_view kParkingNightLevelID = "ParkingNightLevelID";
inline constexpr std::string_view kDriftNightLevelID = "DriftNightLevelID";
inline constexpr std::string_view kCheckpointNightLevelID = "CheckpointNightLevelID";
inline constexpr std::string_view kParkourNightLevelID = "ParkourNightLevelID";

// ---- "GameMode" values besides the family texts.
inline constexpr std::string_view kGameModeFreeDrive = "FreeDrive";
inline constexpr std::string_view kGameModeFreeDriveNight = "FreeDriveNight";
inline constexpr std::string_view kGameModeTestDrive = "TestDrive";
inline constexpr std::string_view kGameModeMultiplayer = "MultiplayerMode";
// Written when the menu's parking level list starts: no mode chosen yet.
inline constexpr std::string_view kGameModeNone = "0";

// ---- Secure store, fixed keys.
inline constexpr std::string_view kGameMode = "GameMode";
inline constexpr std::string_view kSelectedCar = "SelectedCar";
inline constexpr std::string_view kCurrentCarsName = "CurrentCarsName";
inline constexpr std::string_view kTestDriveCar = "TestDriveCar";
inline constexpr std::string_view kFirstCar = "FirstCar";
inline constexpr std::string_view kMoney = "Money";
inline constexpr std::string_view kGold = "Gold";
inline constexpr std::string_view kAbsToggle = "AbsToggle";
inline constexpr std::string_view kEspToggle = "EspToggle";
inline constexpr std::string_view kTcsToggle = "TcsToggle";
inline constexpr std::string_view kSHToggle = "SHToggle";
inline constexpr std::string_view kDriftModeToggle = "DriftModeToggle";
// "Map" exists in both stores with different meanings; the names say which.
inline constexpr std::string_view kSecureMap = "Map";  // 1 day city, 2 night city
inline constexpr std::string_view kColorName = "ColorName";
inline constexpr std::string_view kCheckColorType = "CheckColorType";
inline constexpr std::string_view kColorTypeSelected = "ColorTypeSelected";
inline constexpr std::string_view kWheelColorName = "WheelColorName";
inline constexpr std::string_view kNeonColorName = "NeonColorName";
inline constexpr std::string_view kCarMission = "CarMission";
inline constexpr std::string_view kWheelMission = "WheelMission";
inline constexpr std::string_view kNormal = "Normal";
inline constexpr std::string_view kMatte = "Matte";
inline constexpr std::string_view kChrome = "Chrome";
inline constexpr std::string_view kCamouflage = "Camouflage";
inline constexpr std::string_view kSpoiler = "Spoiler";
inline constexpr std::string_view kSpeedCheckMission = "SpeedCheckMission";
inline constexpr std::string_view kMysteryBoxMission = "MysteryBoxMission";
inline constexpr std::string_view kInstagram = "Instagram";
inline constexpr std::string_view kYoutube = "Youtube";
inline constexpr std::string_view kRateUs = "RateUs";
inline constexpr std::string_view kLastWatchAdsDate = "LastWatchAdsDate";
inline constexpr std::string_view kParkingEvent = "ParkingEvent";
inline constexpr std::string_view kParkourEvent = "ParkourEvent";
inline constexpr std::string_view kPlayerName = "PlayerName";
inline constexpr std::string_view kIsSpoiler = "isSpoiler";
inline constexpr std::string_view kIsCamouflage = "isCamouflage";

// ---- Plain store, fixed keys.
inline constexpr std::string_view kControlType = "ControlType";
inline constexpr std::string_view kGasType = "GasType";
inline constexpr std::string_view kFPS = "FPS";
inline constexpr std::string_view kQualityLevel = "QualityLevel";
inline constexpr std::string_view kMusicBool = "MusicBool";
inline constexpr std::string_view kSoundBool = "SoundBool";
inline constexpr std::string_view kKmhMphUnit = "KmhMphUnit";
inline constexpr std::string_view kTrafficSystem = "TrafficSystem";
inline constexpr std::string_view kSuspensionButtonLock = "SuspensionButtonLock";
inline constexpr std::string_view kWheelButtonLock = "WheelButtonLock";
inline constexpr std::string_view kPlayDateOld = "PlayDateOld";
inline constexpr std::string_view kPlayGameCount = "PlayGameCount";
inline constexpr std::string_view kPause = "Pause";
inline constexpr std::string_view kPlainMap = "Map";  // 1 while the full-screen map is open
inline constexpr std::string_view kRoomName = "RoomName";
// 1 when the menu is to open on the garage as it next loads (left from a test drive)
inline constexpr std::string_view kGarageReturn = "GarageReturn";

// ---- Composite keys (secure). C is a car name, K a colour name, S a spoiler name.
namespace detail {
inline std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}
}  // namespace detail

inline std::string LevelNum(std::string_view family) { return detail::Join({family, kLevelNumSuffix}); }
inline std::string LevelID(std::string_view family) { return detail::Join({family, kLevelIdSuffix}); }

// The ownership flag of a car is keyed by the bare car name.
inline std::string CarOwned(std::string_view car) { return std::string(car); }
inline std::string TestDriveCount(std::string_view car) { return detail::Join({"TestDriveCount", car}); }
inline std::string ColorSelected(std::string_view car) { return detail::Join({car, "ColorSelected"}); }
inline std::string BodyColorOwned(std::string_view car, std::string_view color) { return detail::Join({car, color}); }
inline std::string CamouflageName(std::string_view car) { return detail::Join({car, "CamouflageName"}); }
inline std::string SpecHexCode(std::string_view car) { return detail::Join({car, "SpecHexCode"}); }
inline std::string WheelColorSelected(std::string_view car) { return detail::Join({car, "WheelColorSelected"}); }
inline std::string WheelColorOwned(std::string_view car, std::string_view color) {
  return detail::Join({car, color, "Wheel"});
}
inline std::string NeonColorSelected(std::string_view car) { return detail::Join({car, "NeonColorSelected"}); }
inline std::string NeonColorOwned(std::string_view car, std::string_view color) {
  return detail::Join({car, color, "Neon"});
}
inline std::string SpoilerSelected(std::string_view car) { return detail::Join({car, "SpoilerSelected"}); }
inline std::string SpoilerNumber(std::string_view car) { return detail::Join({car, "SpoilerNumber"}); }
inline std::string SpoilerPurchased(std::string_view car, std::string_view spoiler) {
  return detail::Join({car, spoiler, "isPurchased"});
}
// `target` is the mission's amount, written in decimal.
inline std::string MissionCollected(int target, std::string_view missionName) {
  return detail::Join({"Mission", std::to_string(target), missionName});
}
inline std::string MysteryBoxCollected(std::string_view boxName, bool nightCity) {
  return detail::Join({boxName, nightCity ? std::string_view("Night") : std::string_view("Day")});
}

}  // namespace trelvona::keys
