#pragma once
// The settings file: built-in defaults, overridden key by key from a TOML file.
// Nothing in here is logged, since addresses may carry credentials.
#include <stdexcept>
#include <string>

namespace trelvona {

struct AdsSettings {
  std::string appKey = "7d40ac3f1";
  std::string rewardedVideoUnit = "rewardedVideo";
  std::string interstitialUnit = "interstitial";
  // Length of the local provider's ads, in real seconds.
  double rewardedSeconds = 30.0;
  double interstitialSeconds = 5.0;
  // Chance that a request is filled, and that a filled ad fails to show (0..1).
  double fillRate = 1.0;
  double failureRate = 0.0;
};

struct NetSettings {
  std::string roomServer;  // HOST:PORT; empty starts the embedded service
};

struct WebSettings {
  // Written without a scheme on purpose: the probe only asks whether anything answers.
  std::string probeUrl = "www.example.com";
  std::string worldClockHost = "worldclockapi.com";
  double timeoutSeconds = 10.0;
  std::string WorldClockUrl() const;  // plain HTTP, "/api/json/est/now" on the host
};

struct LinkSettings {
  std::string storeHost = "play.google.com";
  std::string appId = "com.pelmora.trelvona";
  std::string photoHost = "www.instagram.com";
  std::string photoProfile = "pelmora";
  std::string videoHost = "www.youtube.com";
  std::string videoChannelId;
  std::string StorePageUrl() const;
  std::string PhotoPageUrl() const;
  std::string VideoPageUrl() const;
};

struct AnalyticsSettings {
  std::string collectorUrl;  // empty: events are only kept locally
  double retryInitialSeconds = 1.0;
  double retryMaxSeconds = 60.0;
};

// A settings file that cannot be used; what() reads "FILE:LINE: reason".
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Config {
 public:
  AdsSettings ads;
  NetSettings net;
  WebSettings web;
  LinkSettings links;
  AnalyticsSettings analytics;

  // $XDG_CONFIG_HOME/trelvona, else ~/.config/trelvona.
  static std::string DefaultDirectory();
  // Reads DIRECTORY/config.toml. A missing file gives the defaults; a malformed file,
  // a value of the wrong type or out of range throws ConfigError.
  static Config Load(const std::string& directory);
  static Config LoadFile(const std::string& path);
  // Parses TOML text; `sourceName` is the name used in error messages.
  static Config Parse(const std::string& text, const std::string& sourceName);
};

}  // namespace trelvona
