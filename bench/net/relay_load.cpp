// Load bench of the room service as it runs in operation: trelvona-server nodes (one per
// usable CPU, up to 4) sharing a room directory through one redis-server, all started
// here on free loopback ports and stopped at the end, and rooms of 12 moving cars spread
// over the nodes. For 1, 2, ... N nodes it finds the most players the nodes hold with
// the relay delay's p99 under 50 ms (a bisection on rooms per node, up to what one
// process holds), then measures that size in three runs: players, players per server
// core (from the nodes' own CPU time in /proc), p50 and p99 of the delay from a record's
// send to its receipt at each other player of its room (records late or lost counted
// in as slower than any on time), lost and late counts, and the generators' CPU apart;
// and once more with ENet's default packet throttle on the players' peers (the game's client
// keeps it open since it was seen dropping records, as the bench's own runs do). Exits non-zero, saying why, when Redis
// or a node does not start, a node dies, or a player cannot join. bench/net/README.md tells what each figure means.
//
//   trelvona_net_load [--quick] [--nodes N] [--runs R] [--seconds S] [--threads T]
//                     [--rooms-per-node R] [--phases random|together] [--client-throttle off|on]
//                     [--node-flag "NAME VALUE"]... [--server PATH] [--redis-server PATH]
#include <sched.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/net/load_generator.h"
#include "bench/net/service_nodes.h"

namespace {
using namespace trelvona;

constexpr int kRoomSize = 12;
constexpr int kMaxRoomsPerNode = 4095 / kRoomSize;  // ENet's peers per host
constexpr double kGoalP99Ms = 50;
constexpr double kGoalPerCore = 10000;

struct Options {
  bool quick = false;
  int nodes = 0;
  int runs = 3;
  double seconds = 5;
  int threads = 0;
  int roomsPerNode = 0;  // 0: search
  std::string server = TRELVONA_SERVER_EXE;
  std::string redis = "/usr/bin/redis-server";
  std::vector<std::string> nodeFlags;  // NAME VALUE, for trying a setting
  bool phasesTogether = false;
  bool clientThrottle = false;
};

int UsableCpus() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  in >> one >> five >> fifteen;
  char text[64];
  std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", one, five, fifteen);
  return text;
}

struct Measured {
  LoadResult load;
  double serverCores = 0, redisCores = 0;
  std::map<std::string, double> counts;           // the nodes' own counters over the window, summed
  double nodeRelayP50Ms = 0, nodeRelayP99Ms = 0;  // the slowest node's own wait from a record's arrival to its relay
  bool Holds() const { return load.ok && !load.p99PastCutoff && load.p99Ms < kGoalP99Ms; }
  double PerCore() const { return serverCores > 0 ? load.players / serverCores : 0; }
};

// The refusals and drops among the nodes' counters, as "; name n" each.
std::string RefusalsAndDrops(const std::map<std::string, double>& counts) {
  std::string text;
  for (const auto& [name, value] : counts)
    if (value > 0 && (name.rfind("trelvona_drops_total", 0) == 0 || name.rfind("trelvona_refusals_total", 0) == 0))
      text += "; " + name.substr(9) + " " + std::to_string(static_cast<long long>(value));
  return text.empty() ? " no refusals or drops" : text;
}

// One size on the running nodes; exits the bench when a player cannot join or a node died.
class Trials {
 public:
  Trials(ServiceNodes& nodes, const Options& o) : nodes_(nodes), o_(o) {}

  // While searching, a size at which the nodes could not seat every player in time is one
  // they do not hold; anywhere else, and for a refused join or a node that died, the
  // bench stops.
  Measured Run(int roomsPerNode, double seconds, bool searching) {
    return Run(roomsPerNode, seconds, o_.clientThrottle, searching);
  }
  Measured Run(int roomsPerNode, double seconds, bool clientThrottle, bool searching) {
    LoadPlan plan;
    plan.nodePorts = nodes_.ports();
    plan.roomsPerNode = roomsPerNode;
    plan.roomPrefix = "load-" + std::to_string(++trial_) + "-";
    plan.threads = o_.threads;
    plan.phasesTogether = o_.phasesTogether;
    plan.senderThrottle = clientThrottle;
    plan.firstHostAddress = nextAddress_;
    plan.warmupSeconds = o_.quick ? 1 : 2;
    plan.measureSeconds = seconds;
    plan.joinTimeoutSeconds = 30 + 2.0 * roomsPerNode * kRoomSize * static_cast<double>(plan.nodePorts.size()) / 1000;
    double node0 = 0, redis0 = 0;
    std::vector<std::map<std::string, double>> counts0;
    Measured m;
    m.load = LoadGenerator::Run(
        plan,
        [&] {
          node0 = nodes_.NodeCpuSeconds(), redis0 = nodes_.RedisCpuSeconds();
          counts0 = nodes_.Metrics();
        },
        [&] {
          m.serverCores = nodes_.NodeCpuSeconds() - node0;
          m.redisCores = nodes_.RedisCpuSeconds() - redis0;
          auto counts1 = nodes_.Metrics();
          for (size_t i = 0; i < counts1.size(); ++i) {
            for (auto& [name, value] : counts1[i])
              m.counts[name] += value - (i < counts0.size() ? counts0[i][name] : 0.0);
            m.nodeRelayP50Ms =
                std::max(m.nodeRelayP50Ms, 1000 * counts1[i]["trelvona_relay_delay_seconds{quantile=\"0.5\"}"]);
            m.nodeRelayP99Ms =
                std::max(m.nodeRelayP99Ms, 1000 * counts1[i]["trelvona_relay_delay_seconds{quantile=\"0.99\"}"]);
          }
        });
    // Fresh addresses each time, so no limit of a node carries over from the last size.
    nextAddress_ += static_cast<uint32_t>(m.load.hosts + plan.threads + 16);
    std::string error = m.load.error;
    bool died = !nodes_.AllRunning(&error);
    if (!m.load.ok || died) {
      std::map<std::string, double> sums;
      for (const auto& node : nodes_.Metrics())
        for (const auto& [name, value] : node) sums[name] += value;
      if (searching && !died && !m.load.refused) {
        std::printf("  try      %6d players: NOT ALL SEATED, so not held: %s; the nodes counted:%s; %s\n",
                    m.load.players, error.c_str(), RefusalsAndDrops(sums).c_str(), LoadAverage().c_str());
        std::fflush(stdout);
        return m;
      }
      throw std::runtime_error("with " + std::to_string(m.load.players) + " players on " +
                               std::to_string(plan.nodePorts.size()) + " nodes: " + error +
                               "\nthe nodes counted:" + RefusalsAndDrops(sums));
    }
    m.serverCores /= m.load.windowSeconds;
    m.redisCores /= m.load.windowSeconds;
    return m;
  }

 private:
  ServiceNodes& nodes_;
  const Options& o_;
  int trial_ = 0;
  uint32_t nextAddress_ = (127u << 24) | (2u << 16) | 1u;  // 127.2.0.1 on: loopback, far from the nodes' 127.0.0.1
};

void PrintMeasured(const char* label, const Measured& m) {
  const LoadResult& r = m.load;
  char p99[32];
  if (r.p99PastCutoff)
    std::snprintf(p99, sizeof p99, "> %.0f ms", LoadGenerator::kLateCutoffMs);
  else
    std::snprintf(p99, sizeof p99, "%.2f ms", r.p99Ms);
  std::printf(
      "  %-8s %6d players, %5.2f server cores = %6.0f per core, p50 %6.2f ms, p99 %9s, lost %llu, late %llu of %llu; "
      "redis %.2f cores, generators %.2f cores (busiest thread %.0f%%), joined in %.1f s%s; %s -> %s\n",
      label, r.players, m.serverCores, m.PerCore(), r.p50Ms, p99, static_cast<unsigned long long>(r.lost),
      static_cast<unsigned long long>(r.late), static_cast<unsigned long long>(r.expected), m.redisCores,
      r.generatorCpuSeconds / r.windowSeconds, 100 * r.busiestThreadShare, r.joinSeconds,
      r.reconnects ? (" (" + std::to_string(r.reconnects) + " handshakes ended by the node, tried again)").c_str() : "",
      LoadAverage().c_str(), m.Holds() ? "holds" : "misses the p99 goal");
  auto count = [&](const std::string& name) {
    auto it = m.counts.find(name);
    return it == m.counts.end() ? 0.0 : it->second;
  };
  double perPlayerSecond = r.players * r.windowSeconds;
  std::printf(
      "           the nodes counted (from their metrics, published twice a second): records in %.0f of %llu sent, "
      "relayed %.0f; "
      "per player and second %.1f datagrams in, %.1f out, %.1f relay packets; arrival to relay inside the slowest node "
      "p50 %.1f ms, "
      "p99 %.1f ms (its last half minute)",
      count("trelvona_records_in_total"), static_cast<unsigned long long>(r.expected / (kRoomSize - 1)),
      count("trelvona_records_relayed_total"), count("trelvona_packets_in_total") / perPlayerSecond,
      count("trelvona_packets_out_total") / perPlayerSecond, count("trelvona_relay_packets_total") / perPlayerSecond,
      m.nodeRelayP50Ms, m.nodeRelayP99Ms);
  std::printf("%s\n", RefusalsAndDrops(m.counts).c_str());
  if (r.busiestThreadShare > 0.85)
    std::printf("           (a generator thread was nearly saturated: the delays may be partly the generator's)\n");
  std::fflush(stdout);
}

// The most rooms per node the nodes hold within the p99 goal, by bisection up to what one
// process holds; `guess` (rooms per node one node held) is tried first, else that most.
int Search(Trials& trials, const Options& o, int guess) {
  const double seconds = o.quick ? 2 : std::min(o.seconds, 4.0);
  const int step = o.quick ? kMaxRoomsPerNode / 8 : kMaxRoomsPerNode / 32;
  int held = 0, missed = kMaxRoomsPerNode + 1;
  auto tryRooms = [&](int rooms) {
    Measured m = trials.Run(rooms, seconds, true);
    if (m.load.ok) PrintMeasured("try", m);
    (m.Holds() ? held : missed) = rooms;
  };
  if (guess > 0 && guess < kMaxRoomsPerNode)
    tryRooms(guess);
  else
    tryRooms(kMaxRoomsPerNode);
  while (missed - held > step) tryRooms(held + (missed - held) / 2);
  return std::max(1, held);
}

int Main(const Options& o) {
  const int cpus = UsableCpus();
  std::printf("trelvona_net_load: %d usable CPUs; %s (the machine is shared: read every figure beside its load)\n",
              cpus, LoadAverage().c_str());
  std::printf(
      "service: %d trelvona-server nodes (%s) sharing a room directory through one redis-server (%s) on 127.0.0.1\n",
      o.nodes, o.server.c_str(), o.redis.c_str());
  std::printf(
      "  each node: --host 127.0.0.1 --port P --advertise 127.0.0.1:P --redis 127.0.0.1:R (free ports), "
      "every setting at the standalone default except:\n");
  for (const auto& f : ServiceNodes::ChangedFlags())
    std::printf("    %s %s: %s\n", f.name.c_str(), f.value.c_str(), f.why.c_str());
  std::vector<ServiceNodes::Flag> extra;
  for (const auto& pair : o.nodeFlags) {
    size_t space = pair.find(' ');
    extra.push_back(
        {pair.substr(0, space), space == std::string::npos ? "" : pair.substr(space + 1), "given with --node-flag"});
    std::printf("    %s %s: given with --node-flag\n", extra.back().name.c_str(), extra.back().value.c_str());
  }
  std::printf(
      "players: rooms of %d moving cars, each sending its state (sync record, lights, brake, horn) 10 times a second "
      "on frames of its own (60 a second), timed by the room's clock as the game's client times them once it knows "
      "it, before that %s, and the room client's pings (a second apart for the first five, then every 5 s); ENet's "
      "packet throttle on each player's peer %s; %d peers per generator host, each host on a loopback address of "
      "its own, read every millisecond, on %d generator threads of this process\n",
      kRoomSize,
      o.phasesTogether ? "a room's players within 12 ms of each other (--phases together)"
                       : "each on a phase of its own",
      o.clientThrottle ? "on, ENet's default (--client-throttle on; records it drops count as lost)"
                       : "off, as the game's client (each size is measured once more with ENet's default on: the "
                         "\"throttled\" lines)",
      32, o.threads);
  std::printf(
      "delay: from a record's send to its receipt at each other player of its room; one arriving over %.0f ms after "
      "its "
      "send is late, one not arriving is lost, and both count into p50 and p99 as slower than every record on time\n",
      LoadGenerator::kLateCutoffMs);
  std::printf(
      "goal: p99 under %.0f ms and %.0f players per server core in each run; each added node adding >= 0.9x of one "
      "node's players\n\n",
      kGoalP99Ms, kGoalPerCore);
  std::fflush(stdout);

  // The children's logs, quoted in a failure's message and removed at the end.
  struct LogDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("trelvona-net-load-" + std::to_string(getpid()));
    LogDir() { std::filesystem::create_directories(path); }
    ~LogDir() { std::filesystem::remove_all(path); }
  } dir;
  ServiceNodes nodes(o.server, o.redis, dir.path.string());
  nodes.AddNodeFlags(extra);
  std::string error;
  if (!nodes.StartRedis(&error)) {
    std::fprintf(stderr, "trelvona_net_load: FAILED: %s\n", error.c_str());
    return 1;
  }
  Trials trials(nodes, o);
  struct Row {
    int nodes = 0, roomsPerNode = 0;
    std::vector<Measured> runs;
    Measured gameClient;  // the same size with ENet's default throttle on
  };
  std::vector<Row> rows;
  for (int k = 1; k <= o.nodes; ++k) {
    if (!nodes.StartNodes(k, &error)) {
      std::fprintf(stderr, "trelvona_net_load: FAILED: %s\n", error.c_str());
      return 1;
    }
    std::printf("%d node%s (udp ports", k, k > 1 ? "s" : "");
    for (uint16_t p : nodes.ports()) std::printf(" %u", p);
    std::printf("):\n");
    Row row;
    row.nodes = k;
    row.roomsPerNode =
        o.roomsPerNode > 0 ? o.roomsPerNode : Search(trials, o, rows.empty() ? 0 : rows.front().roomsPerNode);
    for (int r = 1; r <= o.runs; ++r) {
      row.runs.push_back(trials.Run(row.roomsPerNode, o.seconds, false));
      PrintMeasured(("run " + std::to_string(r)).c_str(), row.runs.back());
    }
    if (!o.clientThrottle) {
      row.gameClient = trials.Run(row.roomsPerNode, o.seconds, true, false);
      PrintMeasured("throttled", row.gameClient);
    }
    rows.push_back(row);
    nodes.StopNodes();
  }
  nodes.StopRedis();

  std::printf("\nplayers held within the p99 goal against nodes (%s):\n", LoadAverage().c_str());
  const double one = rows.front().roomsPerNode * kRoomSize;
  bool allRunsMeetGoal = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    int total = row.roomsPerNode * row.nodes * kRoomSize;
    std::printf("  %d node%s: %6d players", row.nodes, row.nodes > 1 ? "s" : " ", total);
    if (row.roomsPerNode == kMaxRoomsPerNode) std::printf(" (all one process holds per node)");
    if (i > 0) {
      double added = total - rows[i - 1].roomsPerNode * rows[i - 1].nodes * kRoomSize;
      std::printf(", added %.2fx one node's (goal >= 0.90)", one > 0 ? added / one : 0.0);
    }
    std::printf("; per server core by run:");
    for (const auto& m : row.runs) {
      std::printf(" %.0f (p99 %s%.1f ms)", m.PerCore(), m.load.p99PastCutoff ? ">" : "", m.load.p99Ms);
      allRunsMeetGoal = allRunsMeetGoal && m.Holds() && m.PerCore() >= kGoalPerCore;
    }
    if (row.gameClient.load.ok)
      std::printf("; with ENet's default throttle: p99 %s%.1f ms, %llu of %llu lost",
                  row.gameClient.load.p99PastCutoff ? ">" : "", row.gameClient.load.p99Ms,
                  static_cast<unsigned long long>(row.gameClient.load.lost),
                  static_cast<unsigned long long>(row.gameClient.load.expected));
    std::printf("\n");
  }
  std::printf("every run %s the goal of p99 under %.0f ms with %.0f players per server core\n",
              allRunsMeetGoal ? "meets" : "does NOT meet", kGoalP99Ms, kGoalPerCore);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{
      "Load bench of the room service: nodes behind one Redis, rooms of moving cars, relay delay and players per core",
      "trelvona_net_load"};
  app.add_flag("--quick", o.quick, "One run, a coarse search, short windows, at most 2 nodes: for trying the bench");
  app.add_option("--nodes", o.nodes, "Nodes at most (default: one per usable CPU, up to 4)")->check(CLI::Range(1, 16));
  app.add_option("--runs", o.runs, "Measured runs per number of nodes")
      ->check(CLI::Range(1, 10))
      ->capture_default_str();
  app.add_option("--seconds", o.seconds, "Seconds measured per run")
      ->check(CLI::Range(1.0, 60.0))
      ->capture_default_str();
  app.add_option("--threads", o.threads, "Generator threads (default: the CPUs the nodes leave, 2 to 8)")
      ->check(CLI::Range(1, 64));
  app.add_option("--rooms-per-node", o.roomsPerNode, "Measure this size instead of searching")
      ->check(CLI::Range(1, kMaxRoomsPerNode));
  app.add_option("--node-flag", o.nodeFlags,
                 "\"NAME VALUE\" given to every node besides the bench's own, e.g. \"--fast-path off\"");
  std::map<std::string, bool> together{{"random", false}, {"together", true}}, onOff{{"on", true}, {"off", false}};
  app.add_option("--phases", o.phasesTogether,
                 "When a room's players send: random (each its own phase) or together (within 12 ms)")
      ->transform(CLI::CheckedTransformer(together).description(""))
      ->type_name("random|together")
      ->default_str("random");
  app.add_option("--client-throttle", o.clientThrottle,
                 "ENet's packet throttle on the players' peers: off (the service's figures, and one more run per size "
                 "with it on) "
                 "or on (ENet's default, throughout)")
      ->transform(CLI::CheckedTransformer(onOff).description(""))
      ->type_name("on|off")
      ->default_str("off");
  app.add_option("--server", o.server, "The trelvona-server executable")->capture_default_str();
  app.add_option("--redis-server", o.redis, "The redis-server executable")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  const int cpus = UsableCpus();
  if (o.nodes == 0) o.nodes = std::clamp(cpus, 1, 4);
  if (o.quick) {
    o.runs = 1;
    o.seconds = std::min(o.seconds, 2.0);
    o.nodes = std::min(o.nodes, 2);
  }
  if (o.threads == 0) o.threads = std::clamp(cpus - o.nodes - 1, 2, 8);
  try {
    return Main(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "trelvona_net_load: FAILED %s\n", e.what());
    return 1;
  }
}
