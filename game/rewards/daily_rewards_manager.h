#pragma once
// The daily reward calendar: learns today's date from a world-clock web service (after a
// connectivity probe) and offers one day tile per new calendar day the player comes back.
// The streak lives in the plain store ("PlayDateOld", "PlayGameCount").
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace trelvona {

class DailyRewardsManager : public Component {
  TRELVONA_COMPONENT(DailyRewardsManager)
 public:
  enum class RewardType { Money = 0, Gold = 1, Car = 2 };

  static DailyRewardsManager* Instance(Engine& engine) { return engine.Instance<DailyRewardsManager>(); }

  // Empty in the scene: taken from the settings when the manager is created.
  std::string url;
  std::string urlDate;
  std::string sDate;
  Ref<GameObject> daysParent;
  std::string goldIcon, moneyIcon, carIcon;
  Color goldColor{1, 0.92f, 0.016f, 1};
  Color moneyColor{0, 1, 0, 1};

  void Describe(Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void SetAllDays();
  void DailyCheck();

  // The date between the key "currentDateTime" and the end of its first 10 characters;
  // empty when the answer has no such key.
  static std::string DateFromWorldClock(const std::string& json);
  // Days since 1970 of a stored or fetched date: "YYYY-MM-DD" (anything after the first
  // ten characters ignored) or the calendar's own "MM/dd/yyyy HH:mm:ss".
  static std::optional<double> ParseDate(const std::string& text);
  // How the calendar stores a day it stepped to (midnight).
  static std::string StoredDate(double dayStartSeconds);

 private:
  void OnProbe(const std::string& text);
  void OnDate(const std::string& text);
  void Offer(GameObject* tile);
  std::uint64_t pending_ = 0;
};

}  // namespace trelvona
