// trelvona-server: the room and chat service on a UDP port.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/engine/log.h"
#include "server/server_host.h"

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

void Usage() {
  std::fprintf(stderr,
               "usage: trelvona-server [--host ADDR] [--port N] [--tick-rate N] [--max-peers N]\n"
               "                       [--peers-per-address N] [--fast-path on|off] [--verbose]\n"
               "  --host ADDR   address to listen on (default 127.0.0.1; 0.0.0.0 for every interface)\n"
               "  --port N      UDP port (default 7780; 0 picks a free one)\n"
               "  --fast-path on|off  batched socket I/O and stream packets past ENet's queues (default on)\n");
}

bool ParseNumber(const std::string& flag, const char* text, long min, long max, long& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < min || v > max) {
    std::fprintf(stderr, "trelvona-server: %s needs a number from %ld to %ld, got \"%s\"\n", flag.c_str(), min, max, text);
    return false;
  }
  out = v;
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  trelvona::ServerConfig config;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    if (a == "--verbose") {
      trelvona::Log::SetEcho(true);
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "trelvona-server: unknown option or missing value: %s\n", a.c_str());
      Usage();
      return 2;
    }
    const char* v = argv[++i];
    long n = 0;
    if (a == "--host") {
      config.host = v;
    } else if (a == "--port") {
      if (!ParseNumber(a, v, 0, 65535, n)) return 2;
      config.port = static_cast<uint16_t>(n);
    } else if (a == "--tick-rate") {
      if (!ParseNumber(a, v, 1, 60, n)) return 2;
      config.tickRate = static_cast<int>(n);
    } else if (a == "--max-peers") {
      if (!ParseNumber(a, v, 1, 4095, n)) return 2;
      config.maxPeers = static_cast<size_t>(n);
    } else if (a == "--peers-per-address") {
      if (!ParseNumber(a, v, 1, 4095, n)) return 2;
      config.peersPerAddress = static_cast<size_t>(n);
    } else if (a == "--fast-path") {
      std::string onOff = v;
      if (onOff != "on" && onOff != "off") {
        std::fprintf(stderr, "trelvona-server: --fast-path needs on or off, got \"%s\"\n", v);
        return 2;
      }
      config.fastPath = onOff == "on";
    } else {
      std::fprintf(stderr, "trelvona-server: unknown option: %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  trelvona::ServerHost host(config);
  std::string error;
  if (!host.Open(&error)) {
    std::fprintf(stderr, "trelvona-server: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("trelvona-server listening on udp %s:%u (rooms and chat, %d ticks/s)\n", config.host.c_str(), host.port(), config.tickRate);
  std::fflush(stdout);
  host.Run(g_stop);
  std::printf("trelvona-server stopped\n");
  return 0;
}
