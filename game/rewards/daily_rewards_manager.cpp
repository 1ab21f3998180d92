/*
 * Learns today's date through two chained web requests and compares it with the stored date to
 * decide which calendar tile can be claimed. Start asks the probe page, a non-empty answer
 * triggers the world clock request, and that answer ends up in sDate. DailyCheck works from
 * whatever sDate holds when it is called, together with the date and count in the plain store; it
 * repaints the tiles and writes the store when it offers one. Offering a tile hands over to its
 * Day, which picks its amount colour from what was just painted.
 */
#include "game/rewards/daily_rewards_manager.h"

#include <cmath>
#include <cstdio>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/rewards/day.h"
#include "platform/config/config.h"
#include "platform/engine/device_clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "platform/web/web_client.h"

namespace trelvona {

namespace {

const Color kTileDark = Color::FromBytes(65, 65, 65, 255);
const Color kTileReached = Color::FromBytes(181, 181, 181, 255);
const Color kTileClaimable = Color::FromBytes(110, 235, 0, 255);
const Color kNumberDark = Color::FromBytes(50, 50, 50, 255);
constexpr double kDay = 86400.0;

// A pointer stays null when the tile lacks that part, so users test each one.
struct TileParts {
  Button* button = nullptr;
  Image* image = nullptr;
  Text* number = nullptr;
};

TileParts PartsOf(GameObject* tile) {
  TileParts p;
  p.button = tile->GetComponent<Button>();
  p.image = tile->GetComponent<Image>();
  if (GameObject* label = tile->GetChild(0)) p.number = label->GetComponent<Text>();
  return p;
}

void Paint(GameObject* tile, bool buttonOn, Color image, Color number) {
  TileParts p = PartsOf(tile);
  if (p.button) p.button->set_enabled(buttonOn);
  if (p.image) p.image->color = image;
  if (p.number) p.number->color = number;
}

// A reached tile reads as one beyond its grey: its tick (a child named "Reached", where the
// tile has one) shows, and its amount takes the dark of its day number, as the reward's
// own green or yellow would not read on the light grey. The tile on offer has no tick.
constexpr const char* kReachedMark = "Reached";
constexpr int kAmountChild = 2;

void MarkReached(GameObject* tile, bool reached) {
  if (GameObject* mark = tile->FindChild(kReachedMark)) mark->SetActive(reached);
  // The amount colour of a tile that is not reached is left to Day::Set.
  if (!reached) return;
  if (GameObject* amount = tile->GetChild(kAmountChild))
    if (auto* text = amount->GetComponent<Text>()) text->color = kNumberDark;
}

// Reads exactly len digits starting at position at. Signs, spaces and text that is too short give
// false, and out may then hold a partial number.
bool ReadInt(const std::string& s, size_t at, size_t len, int& out) {
  if (at + len > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + len; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

void DailyRewardsManager::Describe(Fields& f) {
  f.field("url", url);
  f.field("urlDate", urlDate);
  f.field("sDate", sDate);
  f.field("daysParent", daysParent);
  f.field("goldIcon", goldIcon);
  f.field("moneyIcon", moneyIcon);
  f.field("carIcon", carIcon);
  f.field("goldColor", goldColor);
  f.field("moneyColor", moneyColor);
  f.op("SetAllDays", &DailyRewardsManager::SetAllDays);
  f.op("DailyCheck", &DailyRewardsManager::DailyCheck);
}

void DailyRewardsManager::Awake() {
  auto& instance = engine().Instance<DailyRewardsManager>();
  if (!instance) instance = this;
  // Without a Config service the default WebSettings are used, and an address already set on the
  // component is kept.
  WebSettings web = engine().Service<Config>() ? engine().Service<Config>()->web : WebSettings{};
  if (url.empty()) url = web.probeUrl;
  if (urlDate.empty()) urlDate = web.WorldClockUrl();
}

void DailyRewardsManager::OnDestroy() {
  // An answer arriving after the scene is gone must not reach this object.
  if (auto* web = engine().Service<WebClient>(); web && pending_) web->Cancel(pending_);
  // A manager that did not get the shared slot in Awake must not empty it for the one that did.
  auto& instance = engine().Instance<DailyRewardsManager>();
  if (instance == this) instance = nullptr;
}

void DailyRewardsManager::Start() {
  auto* web = engine().Service<WebClient>();
  if (!web) return;
  pending_ = web->Get(url, [this](const WebResponse& r) {
    // Cleared before OnProbe, because OnProbe may store the id of the follow-up request here.
    // Clearing it afterwards would lose that id, and OnDestroy could not cancel the request.
    pending_ = 0;
    OnProbe(r.text);
  });
}

void DailyRewardsManager::OnProbe(const std::string& text) {
  // Only the text of the answer counts here. An empty one ends the chain and sDate keeps its
  // value.
  if (text.empty()) {
    Log::Debug("Not Connect Internet");
    return;
  }
  Log::Debug("Success Internet");
  pending_ = engine().Service<WebClient>()->Get(urlDate, [this](const WebResponse& r) {
    pending_ = 0;
    OnDate(r.text);
  });
}

void DailyRewardsManager::OnDate(const std::string& text) {
  sDate = DateFromWorldClock(text);
  Log::Debug(sDate);
}

std::string DailyRewardsManager::DateFromWorldClock(const std::string& json) {
  // The key includes the quotes and colon up to the value, so an answer with a space after the
  // colon does not match. From currentDateTime":"2024-03-05T10:00Z the result is 2024-03-05.
  static const std::string kKey = "currentDateTime\":\"";
  size_t at = json.find(kKey);
  if (at == std::string::npos) return "";
  return json.substr(at + kKey.size(), 10);
}

std::optional<double> DailyRewardsManager::ParseDate(const std::string& text) {
  int year = 0, month = 0, day = 0;
  // The length test stands before the reads of text[4] and text[7], which would otherwise run past
  // the end of a short text.
  bool iso = ReadInt(text, 0, 4, year) && text.size() >= 10 && text[4] == '-' && text[7] == '-' &&
             ReadInt(text, 5, 2, month) && ReadInt(text, 8, 2, day);
  // Each ReadInt starts again from zero, so digits left by the failed first form do no harm.
  // "03/05/2024 00:00:00" gives month 3, day 5, year 2024.
  bool stored = !iso && text.size() >= 10 && text[2] == '/' && text[5] == '/' && ReadInt(text, 0, 2, month) &&
                ReadInt(text, 3, 2, day) && ReadInt(text, 6, 4, year);
  if ((!iso && !stored) || !DeviceClock::IsDate(year, month, day)) return std::nullopt;
  LocalDateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  // The result is in seconds; DailyCheck divides the difference of two such values by kDay.
  return DeviceClock::ToSeconds(t);
}

std::string DailyRewardsManager::StoredDate(double dayStartSeconds) {
  // This must remain a layout that ParseDate accepts, since DailyCheck reads the text back on a
  // later day.
  return DeviceClock::FromSeconds(dayStartSeconds).Format("MM/dd/yyyy HH:mm:ss");
}

void DailyRewardsManager::SetAllDays() {
  if (!daysParent) return;
  for (int i = 0; i < daysParent->childCount(); ++i)
    if (auto* day = daysParent->GetChild(i)->GetComponent<Day>()) day->Set();
}

void DailyRewardsManager::Offer(GameObject* tile) {
  // Has to come before Day::Set, which looks at the button's enabled flag and copies the number
  // colour set here.
  Paint(tile, true, kTileClaimable, kNumberDark);
  MarkReached(tile, false);
  // The day repaints its amount for the tile it now lies on.
  if (auto* day = tile->GetComponent<Day>()) day->Set();
}

void DailyRewardsManager::DailyCheck() {
  if (!daysParent || daysParent->childCount() == 0) return;
  PlainStore& plain = PlainPrefs(*this);
  const std::string dateKey(keys::kPlayDateOld), countKey(keys::kPlayGameCount);
  std::string stored = plain.GetString(dateKey);
  // A stored date that cannot be read is treated like a missing one, so the calendar begins again
  // at the first tile.
  std::optional<double> last = stored.empty() ? std::nullopt : ParseDate(stored);
  if (!stored.empty() && !last) Log::Debug("PlayDateOld \"" + stored + "\" is not a date; starting the calendar again");

  int tiles = daysParent->childCount();
  if (!last) {
    Log::Debug("FirstGame");
    Log::Debug("FirstReward");
    for (int i = 0; i < tiles; ++i)
      if (auto* button = PartsOf(daysParent->GetChild(i)).button) button->set_enabled(false);
    Offer(daysParent->GetChild(0));
    plain.SetString(dateKey, sDate);
    // The count includes the tile just offered, which also makes it the index of the next one:
    // after the first day it is 1, and tile 1 follows.
    plain.SetInt(countKey, 1);
    return;
  }

  int count = plain.GetInt(countKey);
  // Everything goes back to dark with its button off first, so an earlier offer does not linger.
  // With a count of 3, the loop below then turns tiles 0 to 2 grey.
  for (int i = 0; i < tiles; ++i) {
    Paint(daysParent->GetChild(i), false, kTileDark, Color::White());
    MarkReached(daysParent->GetChild(i), false);
  }
  for (int i = 0; i < count && i < tiles; ++i) {
    TileParts p = PartsOf(daysParent->GetChild(i));
    if (p.image) p.image->color = kTileReached;
    if (p.number) p.number->color = kNumberDark;
    MarkReached(daysParent->GetChild(i), true);
  }

  // Without a date from the web the tiles show progress only, and the store is left alone.
  if (sDate.empty()) return;
  std::optional<double> today = ParseDate(sDate);
  if (!today) {
    Log::Debug("the world clock's date \"" + sDate + "\" is not a date");
    return;
  }
  // Both are midnights, so this is whole days; a partial day would not count.
  double d = std::trunc((*today - *last) / kDay);
  // Zero means today is already stored, and a negative value means the fetched date lies before
  // the stored one. Neither offers a tile.
  if (d <= 0) return;
  if (d == 1) {
    Log::Debug("Day:" + std::to_string(count));
    if (count >= 1) {
      if (count >= tiles) return;  // every tile reached: nothing offered, nothing stored
      // With a count of 3 this offers tile 3, the fourth, and stores 4.
      Offer(daysParent->GetChild(count));
      plain.SetInt(countKey, count + 1);
    }
    // With today stored, the DailyCheck that follows a click finds d equal to 0 and paints the
    // claimed tile as reached.
    plain.SetString(dateKey, StoredDate(*today));
    return;
  }
  Offer(daysParent->GetChild(0));
  plain.SetString(dateKey, StoredDate(*today));
}

}  // namespace trelvona
