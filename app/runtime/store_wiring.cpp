// Opens the profile stores of the run's data directory before anything else, and lets
// scripts read and write their keys.
#include <chrono>
#include <memory>
#include <optional>

#include "app/runtime/game_runtime.h"
#include "app/runtime/profile_alerts.h"
#include "app/runtime/runtime_wiring.h"
#include "platform/engine/log.h"
#include "platform/engine/number_text.h"
#include "platform/store/profile_stores.h"
#include "platform/store/store_database.h"

namespace trelvona {

namespace {

// A write the disk refused is tried again at most this often while the game runs.
constexpr auto kRetryEvery = std::chrono::seconds(1);

// Any store name but "secure" means the plain store. A number is parsed before either store is
// touched, so text that is not a 32-bit whole number leaves the old value in place and fills
// `error`.
bool SetKey(ProfileStores& stores, const std::string& store, const std::string& key, bool isInt,
            const std::string& value, std::string& error) {
  bool secure = store == "secure";
  if (!isInt) {
    if (secure)
      stores.secure().SetString(key, value);
    else
      stores.plain().SetString(key, value);
    return true;
  }
  std::optional<int> number = ParseInt32(value);
  if (!number) {
    error = "the value \"" + Clipped(value) + "\" is not a 32-bit whole number";
    return false;
  }
  if (secure)
    stores.secure().SetInt(key, *number);
  else
    stores.plain().SetInt(key, *number);
  return true;
}

}  // namespace

std::string WireStores(GameRuntime& rt) {
  auto opened = ProfileStores::Open(rt.dataDir());
  // On failure nothing has been registered yet and the returned text is the reason; "" at the end
  // means success.
  if (!opened.stores) return opened.error.value_or("cannot open the profile in " + rt.dataDir());
  Engine& e = rt.engine();
  // Only the `stores` member is moved out, so `opened.notices` can still be read below.
  auto* stores = e.Own(std::move(opened.stores));
  auto* alerts = e.Own(std::make_unique<ProfileAlerts>());
  e.SetService<ProfileStores>(stores);
  e.SetService<SecureStore>(&stores->secure());
  e.SetService<PlainStore>(&stores->plain());
  e.SetService<ProfileAlerts>(alerts);
  for (const std::string& notice : opened.notices) alerts->Notice(notice);
  stores->secure().SetTamperHook([alerts](const std::string& key) {
    Log::Error("The profile value of \"" + key + "\" failed its integrity check and reads as its default");
    alerts->ValueReset(key);
  });
  // Successful writes are passed on as well as failed ones.
  stores->database().SetWriteListener([alerts](bool ok, const std::string& error) { alerts->SaveResult(ok, error); });
  // Shared so that the hook keeps the time from frame to frame: a lambda that is not mutable
  // cannot change its own copies, but it can write through the pointer. It starts at the clock's
  // epoch.
  auto lastTry = std::make_shared<std::chrono::steady_clock::time_point>();
  e.AddFrameHook(FramePhase::BeginFrame, [stores, lastTry] {
    if (!stores->database().HasUnsaved()) return;
    auto now = std::chrono::steady_clock::now();
    if (now - *lastTry < kRetryEvery) return;
    *lastTry = now;
    // The time is noted before the retry, so a retry that fails also waits a full second. At 60
    // frames a second that is about one attempt in 60 frames.
    stores->database().RetryUnsaved();
  });

  auto& h = rt.hooks();
  // The bool from SetKey is dropped because the text says the same: empty means the value was
  // stored.
  h.keySet = [stores](const std::string& store, const std::string& key, bool isInt, const std::string& value) {
    std::string error;
    SetKey(*stores, store, key, isInt, value, error);
    return error;
  };
  h.keyDelete = [stores](const std::string& store, const std::string& key) {
    if (store == "secure")
      stores->secure().DeleteKey(key);
    else
      stores->plain().DeleteKey(key);
    return std::string();
  };
  h.keyHas = [stores](const std::string& store, const std::string& key) {
    return store == "secure" ? stores->secure().HasKey(key) : stores->plain().HasKey(key);
  };
  // The type is looked up first and decides which getter is called. A missing key clears `type`,
  // which is how a caller tells it from a stored empty string, as both return "".
  h.keyGet = [stores](const std::string& store, const std::string& key, std::string& type) -> std::string {
    auto t = store == "secure" ? stores->secure().TypeOf(key) : stores->plain().TypeOf(key);
    if (!t) {
      type.clear();
      return "";
    }
    if (*t == StoredType::Int) {
      type = "int";
      return std::to_string(store == "secure" ? stores->secure().GetInt(key, 0) : stores->plain().GetInt(key, 0));
    }
    type = "string";
    return store == "secure" ? stores->secure().GetString(key, "") : stores->plain().GetString(key, "");
  };
  return "";
}

}  // namespace trelvona
