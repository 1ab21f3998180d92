/*
 * Turns a TOML settings file into a Config, with the struct's defaults standing for whatever the
 * file leaves out. Load() and LoadFile() find and read the text; Parse() goes through the binding
 * list, whose pointers lead into the Config being built, and Apply() checks and stores each value
 * found. A value of the wrong type or out of range throws ConfigError with the source and line,
 * while a missing file simply yields the defaults. A second walk over the parsed tree warns about
 * keys that no binding names.
 */
#include "platform/config/config.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <variant>
#include <vector>

#include "platform/engine/log.h"

namespace trelvona {
namespace {

// Both ends are included.
struct Range {
  double min, max;
};
// An inclusive range cannot say "greater than 0", so the lower bound sits just above it: 0 is
// refused and 0.001 passes.
constexpr Range kAnyPositive{1e-9, 1e12};
constexpr Range kUnit{0.0, 1.0};

// One entry per setting: the table and key it is read from, where it lands, and for
// numbers the range it must lie in. This list is the only place a key is named.
struct Binding {
  const char* table;
  const char* key;
  // The kind of pointer held decides which TOML type Apply() demands; `range` is consulted for
  // numbers only.
  std::variant<std::string*, double*> target;
  Range range{0, 0};
};

// The pointers lead into `c` itself, so the list is usable only while that object lives, and it
// does not fill a copy.
std::vector<Binding> Bindings(Config& c) {
  return {
      {"ads", "app_key", &c.ads.appKey},
      {"ads", "rewarded_video_unit", &c.ads.rewardedVideoUnit},
      {"ads", "interstitial_unit", &c.ads.interstitialUnit},
      {"ads", "rewarded_seconds", &c.ads.rewardedSeconds, kAnyPositive},
      {"ads", "interstitial_seconds", &c.ads.interstitialSeconds, kAnyPositive},
      {"ads", "fill_rate", &c.ads.fillRate, kUnit},
      {"ads", "failure_rate", &c.ads.failureRate, kUnit},
      {"net", "room_server", &c.net.roomServer},
      {"web", "probe_url", &c.web.probeUrl},
      {"web", "world_clock_host", &c.web.worldClockHost},
      {"web", "timeout_seconds", &c.web.timeoutSeconds, kAnyPositive},
      {"links", "store_host", &c.links.storeHost},
      {"links", "app_id", &c.links.appId},
      {"links", "photo_host", &c.links.photoHost},
      {"links", "photo_profile", &c.links.photoProfile},
      {"links", "video_host", &c.links.videoHost},
      {"links", "video_channel_id", &c.links.videoChannelId},
      {"analytics", "collector_url", &c.analytics.collectorUrl},
      {"analytics", "retry_initial_seconds", &c.analytics.retryInitialSeconds, kAnyPositive},
      {"analytics", "retry_max_seconds", &c.analytics.retryMaxSeconds, kAnyPositive},
  };
}

[[noreturn]] void Fail(const std::string& source, const toml::source_region& where, const std::string& reason) {
  std::ostringstream out;
  out << source << ":" << where.begin.line << ": " << reason;
  throw ConfigError(out.str());
}

void Apply(const Binding& b, const toml::node& node, const std::string& source) {
  std::string name = std::string(b.table) + "." + b.key;
  if (auto* text = std::get_if<std::string*>(&b.target)) {
    auto value = node.value<std::string>();
    if (!node.is_string() || !value) Fail(source, node.source(), name + " must be a string");
    **text = *value;
    return;
  }
  double* number = std::get<double*>(b.target);
  // Integers count as numbers too, so `timeout_seconds = 5` is accepted and converted to 5.0.
  if (!node.is_number()) Fail(source, node.source(), name + " must be a number");
  double value = *node.value<double>();
  // Has to come before the range check: TOML allows nan, and both comparisons below are false for
  // nan, so it would slip through.
  if (!std::isfinite(value)) Fail(source, node.source(), name + " must be a finite number");
  if (value < b.range.min || value > b.range.max) {
    std::ostringstream reason;
    // The wording knows only kUnit and kAnyPositive; a binding with another range needs a branch
    // of its own here.
    if (b.range.min == kUnit.min && b.range.max == kUnit.max) {
      reason << name << " must be between 0 and 1";
    } else {
      reason << name << " must be greater than 0";
    }
    Fail(source, node.source(), reason.str());
  }
  *number = value;
}

}  // namespace

std::string WebSettings::WorldClockUrl() const { return "http://" + worldClockHost + "/api/json/est/now"; }

std::string LinkSettings::StorePageUrl() const { return "https://" + storeHost + "/store/apps/details?id=" + appId; }

std::string LinkSettings::PhotoPageUrl() const { return "https://" + photoHost + "/" + photoProfile + "/"; }

std::string LinkSettings::VideoPageUrl() const { return "https://" + videoHost + "/channel/" + videoChannelId; }

// An empty variable is treated like an unset one. HOME=/home/player gives
// /home/player/.config/trelvona; with neither variable set, the path is relative to the working
// directory.
std::string Config::DefaultDirectory() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return std::string(xdg) + "/trelvona";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/trelvona";
}

Config Config::Load(const std::string& directory) {
  return LoadFile((std::filesystem::path(directory) / "config.toml").string());
}

Config Config::LoadFile(const std::string& path) {
  std::error_code ec;
  // With an error_code, exists() answers false instead of throwing, so a path that cannot be
  // examined also leads to the defaults.
  if (!std::filesystem::exists(path, ec)) return Config{};
  // On Linux, opening a folder as a stream can succeed and only reading fails, which would pass
  // for an empty file.
  if (std::filesystem::is_directory(path, ec)) throw ConfigError(path + ": is a folder, not a settings file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path);
}

Config Config::Parse(const std::string& text, const std::string& sourceName) {
  toml::table root;
  try {
    root = toml::parse(text, sourceName);
  } catch (const toml::parse_error& e) {
    Fail(sourceName, e.source(), std::string(e.description()));
  }

  // Values go straight into this local object, so a throw halfway discards it and the caller does
  // not see a partly filled Config.
  Config config;
  std::set<std::string> known;
  for (const Binding& b : Bindings(config)) {
    known.insert(std::string(b.table) + "." + b.key);
    const toml::node* table = root.get(b.table);
    if (!table) continue;
    // Something like `ads = 5` stops the load, as no setting of that table could be read from it.
    if (!table->is_table()) Fail(sourceName, table->source(), std::string(b.table) + " must be a table");
    if (const toml::node* node = table->as_table()->get(b.key)) Apply(b, *node, sourceName);
  }
  // Unknown keys are most likely typos; they are reported but do not stop the game.
  for (const auto& [tableName, tableNode] : root) {
    const toml::table* table = tableNode.as_table();
    // Names used by bindings were already required to be tables above, so what is left here is an
    // unknown top-level value.
    if (!table) {
      Log::Warning(sourceName + ":" + std::to_string(tableNode.source().begin.line) + ": unknown setting " +
                   std::string(tableName.str()));
      continue;
    }
    for (const auto& [key, node] : *table) {
      std::string name = std::string(tableName.str()) + "." + std::string(key.str());
      // An unknown table is reported once per key inside it, and an empty one not at all. A table
      // nested in another counts as a single key.
      if (!known.count(name)) {
        Log::Warning(sourceName + ":" + std::to_string(node.source().begin.line) + ": unknown setting " + name);
      }
    }
  }
  return config;
}

}  // namespace trelvona
