/*
 * Pays a fixed sum once for each of two web page buttons and runs a star rating dialog. A value of
 * 1 under a button's key in the secure store marks it as done, and CheckFreeRewards turns such
 * buttons off at start. The dialog runs in order: RateUs opens the panel, RatingBar records the
 * stars, and Submit stores the result and closes it.
 */
#include "game/rewards/free_rewards.h"

#include <algorithm>

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/config/config.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "platform/web/url_opener.h"

namespace trelvona {

namespace {
constexpr int kStars = 5;
void MakeDone(Button* b) {
  if (b) b->interactable = false;
}
}  // namespace

void freeRewards::Describe(Fields& f) {
  f.field("instagram", instagram);
  f.field("youtube", youtube);
  f.field("rateUsButton", rateUsButton);
  f.field("moneyText", moneyText);
  f.field("ratingBarParent", ratingBarParent);
  f.field("ratingBarColor", ratingBarColor);
  f.field("submit", submit);
  f.field("panel", panel);
  f.field("ratingBarCount", ratingBarCount);
  // The last page handed to the browser, for scripts; "" when none was.
  f.property("openedUrl", [this] {
    auto* opener = engine().Service<UrlOpener>();
    return Value::String(opener && !opener->Opened().empty() ? opener->Opened().back() : "");
  });
  f.op("Instagram", &freeRewards::Instagram);
  f.op("Youtube", &freeRewards::Youtube);
  f.op("RateUs", &freeRewards::RateUs);
  f.op("RatingBar", &freeRewards::RatingBar);
  f.op("Submit", &freeRewards::Submit);
  f.op("CheckFreeRewards", &freeRewards::CheckFreeRewards);
}

void freeRewards::Start() { CheckFreeRewards(); }

void freeRewards::CheckFreeRewards() {
  SecureStore& secure = SecurePrefs(*this);
  if (secure.GetInt(keys::kInstagram, 0) == 1) MakeDone(instagram);
  if (secure.GetInt(keys::kYoutube, 0) == 1) MakeDone(youtube);
  if (secure.GetInt(keys::kRateUs, 0) == 1) MakeDone(rateUsButton);
}

void freeRewards::Open(const std::string& page) {
  auto* opener = engine().Service<UrlOpener>();
  if (!opener || !opener->Open(page)) Log::Debug("could not open " + page);
}

void freeRewards::PageReward(std::string_view key, Button* button, const std::string& page) {
  SecureStore& secure = SecurePrefs(*this);
  // The button is the usual guard; a second call by other means must not pay again.
  if (secure.GetInt(key, 0) != 1) {
    // The flag and the money change together: a balance of 2000 becomes 7000 on the first call and
    // stays 7000 on a second, which still opens the page.
    secure.SetInt(key, 1);
    secure.SetInt(keys::kMoney, secure.GetInt(keys::kMoney, 0) + kPageReward);
  }
  MakeDone(button);
  // The reward does not depend on the page: if it cannot be opened, Open just logs that.
  Open(page);
  if (moneyText) moneyText->text = AmountText(secure.GetInt(keys::kMoney, 0));
}

static LinkSettings Links(const Component& c) {
  auto* config = c.engine().Service<Config>();
  return config ? config->links : LinkSettings{};
}

void freeRewards::Instagram() { PageReward(keys::kInstagram, instagram, Links(*this).PhotoPageUrl()); }

void freeRewards::Youtube() { PageReward(keys::kYoutube, youtube, Links(*this).VideoPageUrl()); }

void freeRewards::RateUs() {
  if (panel) panel->SetActive(true);
  // Submit stays locked until RatingBar has been called with a choice.
  if (submit) submit->interactable = false;
}

void freeRewards::RatingBar(int count) {
  if (!ratingBarParent) return;
  // The argument comes from outside, so 7 counts as 5 and a negative number as 0.
  count = std::clamp(count, 0, kStars);
  // The bar may have fewer than five children. A count of 3 colours stars 0 to 2 and turns the
  // others white, which clears an earlier, higher choice.
  int stars = std::min(kStars, ratingBarParent->childCount());
  for (int i = 0; i < stars; ++i)
    if (auto* star = ratingBarParent->GetChild(i)->GetComponent<Image>())
      star->color = i < count ? ratingBarColor : Color::White();
  if (submit) submit->interactable = true;
  ratingBarCount = count;
}

void freeRewards::Submit() {
  // The flag is stored whatever the rating, so the rate button stays off after a low one too.
  SecurePrefs(*this).SetInt(keys::kRateUs, 1);
  MakeDone(rateUsButton);
  // Ratings of 4 and 5 open the store page, while 3 or less just closes the panel.
  if (ratingBarCount > 3) Open(Links(*this).StorePageUrl());
  if (panel) panel->SetActive(false);
  CheckFreeRewards();
}

}  // namespace trelvona
