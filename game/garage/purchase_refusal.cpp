/*
 * Tells a refused purchase from a paid one by comparing the balances noted in Before() with those
 * read in After(). A refusal starts a countdown that Update() runs down while it flashes the
 * price, and End() puts the widgets back.
 */
#include "game/garage/purchase_refusal.h"

#include <cmath>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

namespace {
const Color kRefusedRed = Color::FromBytes(235, 40, 40);
constexpr float kFlashPeriod = 0.3f;
}  // namespace

void PurchaseRefusal::Describe(Fields& f) {
  f.field("message", message);
  f.field("priceText", priceText);
  f.field("seconds", seconds);
  f.field("remaining", remaining);
  f.op("Before", &PurchaseRefusal::Before);
  f.op("After", &PurchaseRefusal::After);
}

void PurchaseRefusal::Before() {
  auto& secure = SecurePrefs(*this);
  moneyBefore_ = secure.GetInt(keys::kMoney, 0);
  goldBefore_ = secure.GetInt(keys::kGold, 0);
}

void PurchaseRefusal::After() {
  auto& secure = SecurePrefs(*this);
  // A change in either balance counts as paid, and it also ends a refusal still on show.
  bool charged = secure.GetInt(keys::kMoney, 0) != moneyBefore_ || secure.GetInt(keys::kGold, 0) != goldBefore_;
  if (charged) return End();
  // A second refusal while the first shows starts it again, with the price's own colour kept.
  if (!showing_ && priceText) priceColor_ = priceText->color;
  showing_ = true;
  remaining = seconds;
  if (message) message->SetActive(true);
}

void PurchaseRefusal::Update() {
  if (!showing_) return;
  // Unscaled time keeps the countdown running even when game time is slowed or stopped.
  remaining -= engine().time().unscaledDeltaTime;
  if (remaining <= 0) return End();
  if (priceText) {
    // Each 0.6 second cycle is red for its first half: 0.7 seconds in, the remainder is 0.1 and
    // the price is red; at 0.4 it has its own colour.
    bool red = std::fmod(seconds - remaining, kFlashPeriod * 2) < kFlashPeriod;
    priceText->color = red ? kRefusedRed : priceColor_;
  }
}

void PurchaseRefusal::End() {
  // priceColor_ is set only once a refusal has begun, so it is not put back otherwise.
  if (showing_ && priceText) priceText->color = priceColor_;
  showing_ = false;
  remaining = 0;
  if (message) message->SetActive(false);
}

}  // namespace trelvona
