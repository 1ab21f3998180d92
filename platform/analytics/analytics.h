#pragma once
// Progression and design events. Every event is stored at once in a SQLite table in the
// data directory ("analytics.db"). When a collector address is set, unsent events are
// posted to it from Pump() in batches (HTTP POST, JSON) and marked sent only when the
// collector answers 2xx. While it is down, events stay in the table and the next attempt
// waits twice as long as the last, up to a ceiling; events still unsent when the game
// quits are posted after the next start.
//
// Body of a post: {"events":[{"id":N,"kind":"progression","status":"complete",
// "text":"...","value":0,"time":MILLISECONDS}, ...]}. Ids are stable, so a collector can
// drop the repeats that follow a lost acknowledgement.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config/config.h"
#include "platform/web/web_client.h"

namespace trelvona {

enum class ProgressionStatus { Start, Complete, Fail };
enum class AnalyticsEventKind { Progression, Design };

struct AnalyticsEvent {
  std::int64_t id = 0;
  AnalyticsEventKind kind = AnalyticsEventKind::Progression;
  ProgressionStatus status = ProgressionStatus::Start;  // progression events only
  std::string text;                                     // progression text or design name
  double value = 0;                                     // design events only
  std::int64_t timeMs = 0;                              // wall clock, milliseconds since 1970
  bool sent = false;                                    // acknowledged by the collector
};

// The event database cannot be opened or written; the message names the file.
class AnalyticsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Analytics {
 public:
  // `settings.collectorUrl` empty keeps events locally only.
  Analytics(const std::string& dataDirectory, AnalyticsSettings settings = {});
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  void AddProgressionEvent(ProgressionStatus status, std::string_view text);
  void AddDesignEvent(std::string_view name, double value);

  // Events with an id greater than `afterId`, oldest first.
  std::vector<AnalyticsEvent> EventsSince(std::int64_t afterId) const;
  std::int64_t LastEventId() const;
  int UnsentCount() const;

  // Starts a post when one is due; delivers the collector's answer.
  void Pump();

  static std::string_view StatusText(ProgressionStatus status);

 private:
  using Clock = std::chrono::steady_clock;
  void Insert(AnalyticsEventKind kind, ProgressionStatus status, std::string_view text, double value);
  void Exec(const char* sql);
  void PostBatch();
  void OnAnswer(const std::vector<std::int64_t>& ids, const WebResponse& response);
  [[noreturn]] void Fail(const std::string& what) const;

  std::string path_;
  AnalyticsSettings settings_;
  struct Connection;  // the open database
  std::unique_ptr<Connection> db_;
  WebClient web_;
  bool posting_ = false;
  double backoff_ = 0;  // seconds; 0 while the collector answers
  Clock::time_point nextAttempt_{};
};

}  // namespace trelvona
