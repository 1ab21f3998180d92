/*
 * Fills one calendar tile from its reward settings and pays money or gold when it is clicked. Set
 * finds the child widgets by position, writes the day number and amount, and takes icon and colour
 * from the linked manager, which calls it again when it offers the tile. OnClickedButton updates
 * the secure store and the balance labels, then has the manager repaint the calendar.
 */
#include "game/rewards/day.h"

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

namespace {
// Gives null both for a missing child and for a child without the component, so a tile may lack
// some of its parts.
template <class T>
T* ChildPart(GameObject* o, int index) {
  GameObject* child = o->GetChild(index);
  return child ? child->GetComponent<T>() : nullptr;
}
void Show(Text* t, bool on) {
  if (t) t->gameObject()->SetActive(on);
}
}  // namespace

void Day::Describe(Fields& f) {
  f.field("rewardAmount", rewardAmount);
  f.field("dailyRewardsManager", dailyRewardsManager);
  f.field("rewardType", rewardType);
  f.field("moneyText", moneyText);
  f.field("goldText", goldText);
  f.field("isCarReward", isCarReward);
  f.field("dayCountText", dayCountText);
  f.field("rewardText", rewardText);
  f.field("carRewardText", carRewardText);
  f.field("rewardImage", rewardImage);
  f.op("Set", &Day::Set);
  f.op("OnClickedButton", &Day::OnClickedButton);
}

void Day::Set() {
  using RewardType = DailyRewardsManager::RewardType;
  isCarReward = rewardType == RewardType::Car;
  dayCountText = ChildPart<Text>(gameObject(), 0);
  rewardImage = ChildPart<Image>(gameObject(), 1);
  rewardText = ChildPart<Text>(gameObject(), 2);
  carRewardText = ChildPart<Text>(gameObject(), 3);

  // The sibling index starts at 0, so the first tile shows 1.
  if (dayCountText) dayCountText->text = std::to_string(gameObject()->siblingIndex() + 1);
  if (rewardText) rewardText->text = AmountText(rewardAmount);
  Show(rewardText, !isCarReward);
  Show(carRewardText, isCarReward);

  DailyRewardsManager* m = dailyRewardsManager;
  std::string icon;
  // Unless the tile is on offer, this blue remains for a car, whose amount is hidden, and for any
  // reward when no manager is linked.
  Color amountColor = Color::FromBytes(0, 0, 255);
  if (rewardType == RewardType::Money) {
    icon = m ? m->moneyIcon : "";
    amountColor = m ? m->moneyColor : amountColor;
  } else if (rewardType == RewardType::Gold) {
    icon = m ? m->goldIcon : "";
    amountColor = m ? m->goldColor : amountColor;
  } else {
    icon = m ? m->carIcon : "";
  }
  // The tile on offer is bright green, where the reward's own colour would not read: its
  // amount takes the dark of the tile's day number instead.
  if (auto* button = gameObject()->GetComponent<Button>(); button && button->enabled() && dayCountText)
    amountColor = dayCountText->color;
  if (rewardText) rewardText->color = amountColor;
  // Pictures here have no size of their own; the tile's layout gives the icon its size.
  if (rewardImage) {
    rewardImage->sprite = icon;
    rewardImage->color = Color::White();
  }
}

void Day::OnClickedButton() {
  using RewardType = DailyRewardsManager::RewardType;
  SecureStore& secure = SecurePrefs(*this);
  const std::string money(keys::kMoney), gold(keys::kGold);
  if (rewardType == RewardType::Money)
    secure.SetInt(money, secure.GetInt(money, 0) + rewardAmount);
  else if (rewardType == RewardType::Gold)
    secure.SetInt(gold, secure.GetInt(gold, 0) + rewardAmount);
  if (moneyText) moneyText->text = AmountText(secure.GetInt(money, 0));
  if (goldText) goldText->text = AmountText(secure.GetInt(gold, 0));
  // On the day of the offer this turns the button's enabled flag off again and greys the tile,
  // because the stored count already includes it.
  if (dailyRewardsManager) dailyRewardsManager->DailyCheck();
  // This flag is separate from the enabled flag that DailyCheck sets, so the manager's repainting
  // does not make the clicked tile pressable again.
  if (auto* button = GetComponent<Button>()) button->interactable = false;
}

}  // namespace trelvona
