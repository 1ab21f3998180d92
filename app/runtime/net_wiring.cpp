// Gives each run of the game its room and chat clients, pumped once per frame, and a
// room service: the one named on the command line, or one started in-process on
// loopback the first time the game connects. Answers the script's `net` lines.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "app/runtime/game_runtime.h"
#include "platform/engine/number_text.h"
#include "game/multiplayer/online_session.h"
#include "platform/engine/log.h"
#include "server/embedded_server.h"
#include "server/game_log/service_log_to_game_log.h"

namespace trelvona {

namespace {

constexpr const char* kAppVersion = "1.0";

// Where this run's clients connect; shared by the session and the script hook.
struct Endpoint {
  std::optional<AppSettings> address;  // set by --server or `net join`
  std::unique_ptr<EmbeddedServer> server;

  std::optional<AppSettings> Settings() {
    if (address) return address;
    if (!server && !Host()) return std::nullopt;
    AppSettings s;
    s.host = "127.0.0.1";
    s.port = server->port();
    s.appVersion = kAppVersion;
    return s;
  }
  bool Host(std::string* error = nullptr) {
    if (server) return true;
    SendServiceLogToGameLog();
    auto fresh = std::make_unique<EmbeddedServer>();
    if (!fresh->Start(error)) return false;
    server = std::move(fresh);
    Log::Debug("room service on 127.0.0.1:" + std::to_string(server->port()));
    return true;
  }
  bool Join(const std::string& hostAndPort) {
    size_t colon = hostAndPort.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::optional<long long> port = ParseWhole(hostAndPort.substr(colon + 1), 1, 65535);
    if (!port) return false;
    AppSettings s;
    s.host = hostAndPort.substr(0, colon);
    s.port = static_cast<uint16_t>(*port);
    s.appVersion = kAppVersion;
    address = s;
    return true;
  }
};

std::string WireNet(GameRuntime& rt) {
  Engine& e = rt.engine();
  auto* endpoint = e.Own(std::make_unique<Endpoint>());
  if (!rt.options().server.empty() && !endpoint->Join(rt.options().server))
    return "--server must be HOST:PORT, not \"" + rt.options().server + "\"";
  unsigned seed = rt.options().seeded ? rt.options().seed : std::random_device{}();
  OnlineSession& session = OnlineSession::Install(e, [endpoint] { return endpoint->Settings(); }, seed);

  // Script time runs as fast as frames allow (headless, or console lines in the window
  // build); a room service and the other players live on the wall clock, so while online
  // each scripted frame takes at least its own length.
  auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  e.AddFrameHook(FramePhase::BeginFrame, [&rt, &e, &session, last] {
    auto now = std::chrono::steady_clock::now();
    bool online = session.room().State() != ClientState::Disconnected || session.chat().State() != ChatState::Disconnected;
    if (online && (rt.options().headless || rt.stepping())) {
      auto due = *last + std::chrono::duration<double>(e.time().unscaledDeltaTime);
      if (now < due) std::this_thread::sleep_until(due);
    }
    *last = std::chrono::steady_clock::now();
  });

  rt.hooks().net = [endpoint](const std::vector<std::string>& w) -> std::string {
    if (w[1] == "host") {
      std::string error;
      if (!endpoint->Host(&error)) return "cannot start the room service: " + error;
      endpoint->address.reset();
      // The port goes to standard output so a second process can be pointed at it.
      std::printf("net host 127.0.0.1:%u\n", static_cast<unsigned>(endpoint->server->port()));
      std::fflush(stdout);
      return "";
    }
    if (w[1] == "stop") {
      // As when a server goes away: every player of it loses the connection at once.
      if (!endpoint->server) return "no room service of this game to stop (net host starts one)";
      endpoint->server.reset();
      return "";
    }
    if (!endpoint->Join(w[2])) return "net join needs HOST:PORT, not \"" + w[2] + "\"";
    return "";
  };
  return "";
}

const bool registered = (GameRuntime::AddInitializer(30, WireNet), true);

}  // namespace
}  // namespace trelvona
