/*
 * Checks how settings are built from a config.toml: defaults when the directory has no such file,
 * key-by-key overrides when it has one, and a ConfigError pointing at file and line when the
 * content is wrong. Tests that load from disk give Config::Load a TempDir of their own, so
 * settings on the machine don't leak in; the unknown-key test hands its text to Config::Parse
 * directly. The last test edits process-wide environment variables and therefore reads their
 * values before it changes them.
 */
#include "platform/config/config.h"

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "tests/services/temp_dir.h"

namespace trelvona {
namespace {

using testing::TempDir;

TEST(ConfigTest, MissingFileGivesBuiltInDefaults) {
  TempDir dir;
  Config c = Config::Load(dir.path());
  EXPECT_EQ(c.ads.appKey, "7d40ac3f1");
  EXPECT_EQ(c.ads.rewardedVideoUnit, "rewardedVideo");
  EXPECT_EQ(c.ads.interstitialUnit, "interstitial");
  EXPECT_GT(c.ads.rewardedSeconds, 0);
  EXPECT_EQ(c.net.roomServer, "");
  EXPECT_EQ(c.analytics.collectorUrl, "");
  EXPECT_EQ(c.web.WorldClockUrl(), "http://worldclockapi.com/api/json/est/now");
  EXPECT_EQ(c.web.probeUrl.find("://"), std::string::npos);
  EXPECT_EQ(c.links.StorePageUrl(), "https://play.google.com/store/apps/details?id=com.pelmora.trelvona");
  EXPECT_EQ(c.links.PhotoPageUrl(), "https://www.instagram.com/pelmora/");
}

TEST(ConfigTest, FileOverridesOnlyTheKeysItNames) {
  TempDir dir;
  dir.Write("config.toml",
            "[ads]\n"
            "app_key = \"abc123def\"\n"
            "rewarded_seconds = 12\n"
            "fill_rate = 0.5\n"
            "[web]\n"
            "world_clock_host = \"127.0.0.1:8080\"\n"
            "[analytics]\n"
            "collector_url = \"http://127.0.0.1:9/collect\"\n"
            "[links]\n"
            "video_channel_id = \"UC123\"\n");
  Config c = Config::Load(dir.path());
  EXPECT_EQ(c.ads.appKey, "abc123def");
  EXPECT_DOUBLE_EQ(c.ads.rewardedSeconds, 12.0);  // an integer is accepted for a number
  EXPECT_DOUBLE_EQ(c.ads.fillRate, 0.5);
  EXPECT_EQ(c.ads.interstitialUnit, "interstitial");
  // Compared with a default-constructed Config, so the test holds whatever the built-in number is.
  EXPECT_DOUBLE_EQ(c.ads.interstitialSeconds, Config{}.ads.interstitialSeconds);
  // Only the host and port come from the file; WorldClockUrl() supplies the scheme and the path.
  EXPECT_EQ(c.web.WorldClockUrl(), "http://127.0.0.1:8080/api/json/est/now");
  EXPECT_EQ(c.analytics.collectorUrl, "http://127.0.0.1:9/collect");
  EXPECT_EQ(c.links.VideoPageUrl(), "https://www.youtube.com/channel/UC123");
}

TEST(ConfigTest, BadFileIsAnErrorNamingFileAndLine) {
  struct Case {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"[ads]\napp_key = \"x\"\nrewarded_seconds = = 3\n", 3, ""},
      {"[ads]\napp_key = 7\n", 2, "ads.app_key must be a string"},
      {"[ads]\n\n\nfill_rate = 2.0\n", 4, "ads.fill_rate must be between 0 and 1"},
      {"[web]\ntimeout_seconds = -1\n", 2, "web.timeout_seconds must be greater than 0"},
      {"[net]\nroom_server = \"a\"\n[net]\n", 3, ""},
      {"ads = \"flat\"\n", 1, "ads must be a table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    dir.Write("config.toml", c.text);
    try {
      Config::Load(dir.path());
      // Reached only if Load returns normally; without it a bad file that is accepted would pass
      // the test.
      ADD_FAILURE() << "no error";
    } catch (const ConfigError& e) {
      std::string prefix = dir.File("config.toml") + ":" + std::to_string(c.line) + ": ";
      // rfind with position 0 can match only at the very start, so this is a starts-with check.
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(ConfigTest, UnknownKeyIsReportedWithItsLineButDoesNotFail) {
  LogCapture log;
  Config c = Config::Parse("[ads]\napp_kee = \"x\"\n", "settings.toml");
  EXPECT_EQ(c.ads.appKey, "7d40ac3f1");
  EXPECT_TRUE(log.Contains("settings.toml:2: unknown setting ads.app_kee"));
}

TEST(ConfigTest, DefaultDirectoryFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because the pointer from getenv may not survive the setenv calls below.
  std::string saved = old ? old : "";
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
  EXPECT_EQ(Config::DefaultDirectory(), "/tmp/xdg-here/trelvona");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(Config::DefaultDirectory(), "/home/someone/.config/trelvona");
  ::setenv("HOME", home.c_str(), 1);
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace trelvona
