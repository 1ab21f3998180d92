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
#include "app/runtime/runtime_wiring.h"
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
  // One node or several, comma-separated: the game tries them in turn.
  bool Join(const std::string& nodes, std::string* error) {
    std::optional<std::vector<ServerAddress>> list = ParseServerList(nodes, error);
    if (!list) return false;
    AppSettings s;
    s.host = list->front().host;
    s.port = list->front().port;
    s.fallbacks.assign(list->begin() + 1, list->end());
    s.appVersion = kAppVersion;
    address = s;
    return true;
  }
};

}  // namespace

std::string WireNet(GameRuntime& rt) {
  Engine& e = rt.engine();
  auto* endpoint = e.Own(std::make_unique<Endpoint>());
  std::string serverError;
  if (!rt.options().server.empty() && !endpoint->Join(rt.options().server, &serverError))
    return "--server needs HOST:PORT or several of them separated by commas: " + serverError;
  unsigned seed = rt.options().seeded ? rt.options().seed : std::random_device{}();
  OnlineSession& session = OnlineSession::Install(
      e, [endpoint] { return endpoint->Settings(); }, seed);

  // Script time runs as fast as frames allow (headless, or console lines in the window
  // build); a room service and the other players live on the wall clock, so while online
  // each scripted frame takes at least its own length.
  auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  e.AddFrameHook(FramePhase::BeginFrame, [&rt, &e, &session, last] {
    auto now = std::chrono::steady_clock::now();
    bool online =
        session.room().State() != ClientState::Disconnected || session.chat().State() != ChatState::Disconnected;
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
    std::string error;
    if (!endpoint->Join(w[2], &error))
      return "net join needs HOST:PORT or several of them separated by commas: " + error;
    return "";
  };
  return "";
}

}  // namespace trelvona
