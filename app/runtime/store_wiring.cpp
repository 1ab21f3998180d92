// Opens the profile stores of the run's data directory before anything else, and lets
// scripts read and write their keys.
#include "app/runtime/game_runtime.h"
#include "platform/engine/log.h"
#include "platform/store/profile_stores.h"

namespace trelvona {

namespace {

std::string WireStores(GameRuntime& rt) {
  auto opened = ProfileStores::Open(rt.dataDir());
  if (!opened.stores) return opened.error.value_or("cannot open the profile in " + rt.dataDir());
  Engine& e = rt.engine();
  auto* stores = e.Own(std::move(opened.stores));
  e.SetService<ProfileStores>(stores);
  e.SetService<SecureStore>(&stores->secure());
  e.SetService<PlainStore>(&stores->plain());
  // The window build shows its blocking panel from this; headless runs log it.
  stores->secure().SetTamperHook([](const std::string& key) {
    Log::Error("The profile value of \"" + key + "\" failed its integrity check and reads as its default");
  });

  auto& h = rt.hooks();
  h.keySet = [stores](const std::string& store, const std::string& key, bool isInt, const std::string& value) {
    if (store == "secure") {
      if (isInt) stores->secure().SetInt(key, std::stoi(value));
      else stores->secure().SetString(key, value);
    } else {
      if (isInt) stores->plain().SetInt(key, std::stoi(value));
      else stores->plain().SetString(key, value);
    }
    return std::string();
  };
  h.keyDelete = [stores](const std::string& store, const std::string& key) {
    if (store == "secure") stores->secure().DeleteKey(key);
    else stores->plain().DeleteKey(key);
    return std::string();
  };
  h.keyHas = [stores](const std::string& store, const std::string& key) {
    return store == "secure" ? stores->secure().HasKey(key) : stores->plain().HasKey(key);
  };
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

const bool registered = (GameRuntime::AddInitializer(10, WireStores), true);

}  // namespace
}  // namespace trelvona
