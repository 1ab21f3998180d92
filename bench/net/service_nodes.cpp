/*
 * Runs the processes a bench measures, one Redis and several nodes, and reads figures back from
 * them. Redis has to be started first, because StartNodes hands its port to each node and then
 * asks it how many have registered. Every child is launched by Spawn with its output in a log, and
 * StartNodes reads that log to learn when a node is up and where its metrics are. Readiness is
 * found by polling against a deadline, and a failure comes back as false with text in `error`. CPU
 * time and metrics can be sampled while the children run.
 */
#include "bench/net/service_nodes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace trelvona {
namespace {

using Clock = std::chrono::steady_clock;

// Binding to port 0 lets the kernel choose, and getsockname tells which port it chose. The socket
// is closed again so that the child can bind the number itself. `type` has to match the child's
// protocol, since TCP and UDP ports are separate. Returns 0 on failure.
int FreePort(int type) {
  int fd = socket(AF_INET, type, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// A TCP connection to 127.0.0.1:port whose reads give up after `timeoutMs`; -1 when refused.
int ConnectLoopback(int port, int timeoutMs) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // Whole seconds and the rest in microseconds: 300 ms becomes {0, 300000}, 1000 ms becomes {1,
  // 0}.
  timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  close(fd);
  return -1;
}

// One command to the Redis on `port`, its reply's first line ("" when it did not answer).
std::string RedisCommand(int port, const std::vector<std::string>& words) {
  int fd = ConnectLoopback(port, 300);
  std::string line;
  if (fd >= 0) {
    // Redis's array form, each word preceded by its length in bytes: PING goes out as
    // "*1\r\n$4\r\nPING\r\n".
    std::string request = "*" + std::to_string(words.size()) + "\r\n";
    for (const auto& w : words) request += "$" + std::to_string(w.size()) + "\r\n" + w + "\r\n";
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char c = 0;
      while (read(fd, &c, 1) == 1 && c != '\n') line += c;
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
  }
  close(fd);
  return line;
}

// With HTTP/1.0 and "Connection: close" the server's closing marks the end of the reply, so no
// length has to be parsed. Returns what follows the blank line after the headers, or "" when there
// is none.
std::string HttpGet(int port, const std::string& path) {
  int fd = ConnectLoopback(port, 1000);
  std::string body;
  if (fd >= 0) {
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buffer[8192];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) body.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  size_t start = body.find("\r\n\r\n");
  return start == std::string::npos ? "" : body.substr(start + 4);
}

double ProcessCpuSeconds(pid_t pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The last parenthesis, not the first, because the command name may itself contain spaces and
  // parentheses.
  size_t close = all.rfind(')');
  if (close == std::string::npos) return 0;
  // After the command's closing parenthesis: state is the first field, utime the 12th, stime the 13th.
  std::istringstream fields(all.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 0; i < 13 && fields >> field; ++i)
    if (i == 11 || i == 12) ticks += std::stod(field);
  // The kernel counts in clock ticks: 250 ticks at 100 per second are 2.5 s.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Does not block. A true result also reaps the child, so it comes once per process: a later call
// for the same pid gets -1 from waitpid and returns false.
bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Leaves `pid` at -1, so a second call does nothing. The guard matters because kill() takes 0 and
// negative values as process groups or every process.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  // The server drains on the first signal and closes at once on the second.
  kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGTERM);
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!Exited(pid)) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid = -1;
}

}  // namespace

ServiceNodes::ServiceNodes(std::string serverExe, std::string redisExe, std::string dir)
    : serverExe_(std::move(serverExe)), redisExe_(std::move(redisExe)), dir_(std::move(dir)) {}

// Nodes go first, so that Redis is still there while they drain.
ServiceNodes::~ServiceNodes() {
  StopNodes();
  StopRedis();
}

// StartNodes relies on the metrics entry: it waits for the log line that announces the metrics
// port, and would time out without it.
std::vector<ServiceNodes::Flag> ServiceNodes::ChangedFlags() {
  return {{"--max-peers", "4095",
           "the default 1024 is an operator's cap on connections; the bench asks what one process holds, and ENet's "
           "host holds 4095"},
          {"--metrics-port", "0",
           "off by default; a free port for the node's own counts (records in and relayed, datagrams, drops by "
           "reason), read at the "
           "window's edges"}};
}

// Returns the child's pid, or -1 when fork fails. A program that cannot be executed is not seen
// here: the child writes a message to its log and exits with 127.
pid_t ServiceNodes::Spawn(const std::vector<std::string>& args, const std::string& logPath) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // A bench that dies takes its service with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no signal would ever come; a
    // changed parent pid reveals that.
    if (getppid() != parent) _exit(127);
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    // The pointers refer to the strings in `args`, which live until execv replaces the process.
    // execv needs the closing null.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "could not run %s\n", argv[0]);
    // Unlike exit(), this runs none of the exit handlers and flushes none of the buffers copied
    // from the parent.
    _exit(127);
  }
  return pid;
}

std::string ServiceNodes::LogTail(const std::string& path) const {
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (all.size() > 600) all = "..." + all.substr(all.size() - 600);
  std::string name = std::filesystem::path(path).filename().string();
  return all.empty() ? "(its log " + name + " is empty)" : "its log " + name + " ends:\n" + all;
}

bool ServiceNodes::StartRedis(std::string* error) {
  if (access(redisExe_.c_str(), X_OK) != 0) {
    *error = "redis-server not found at " + redisExe_ + " (scripts/install-deps.sh installs it)";
    return false;
  }
  redisPort_ = FreePort(SOCK_STREAM);
  std::string log = dir_ + "/redis.log";
  redis_ = Spawn(
      {redisExe_, "--port", std::to_string(redisPort_), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no"},
      log);
  auto deadline = Clock::now() + std::chrono::seconds(5);
  // Spawn returns before the server listens, so early attempts are refused, give "" and are
  // repeated.
  while (RedisCommand(redisPort_, {"PING"}) != "+PONG") {
    if (redis_ < 0 || Exited(redis_) || Clock::now() > deadline) {
      *error = "redis-server did not answer on port " + std::to_string(redisPort_) + "; " + LogTail(log);
      if (redis_ > 0 && !Exited(redis_)) Stop(redis_);
      redis_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Nodes start one after another, each up before the next. If one fails, those before it stay
// recorded and run on until StopNodes.
bool ServiceNodes::StartNodes(int count, std::string* error) {
  StopNodes();
  if (access(serverExe_.c_str(), X_OK) != 0) {
    *error = "trelvona-server not found at " + serverExe_;
    return false;
  }
  std::string redis = "127.0.0.1:" + std::to_string(redisPort_);
  for (int i = 0; i < count; ++i) {
    auto port = static_cast<uint16_t>(FreePort(SOCK_DGRAM));
    // started_ is not reset by StopNodes, so a later round keeps the earlier logs: after two
    // nodes, the next is node-3.
    std::string log = dir_ + "/node-" + std::to_string(++started_) + ".log";
    std::vector<std::string> args = {serverExe_,
                                     "--host",
                                     "127.0.0.1",
                                     "--port",
                                     std::to_string(port),
                                     "--advertise",
                                     "127.0.0.1:" + std::to_string(port),
                                     "--redis",
                                     redis};
    for (const auto& f : ChangedFlags()) args.insert(args.end(), {f.name, f.value});
    for (const auto& f : extra_) args.insert(args.end(), {f.name, f.value});
    pid_t pid = Spawn(args, log);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::ifstream in(log);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      size_t metrics = text.find("metrics on http://127.0.0.1:");
      if (text.find("listening on udp") != std::string::npos && metrics != std::string::npos) {
        // 28 is the length of the text searched for, so atoi starts at the port's first digit.
        metricsPorts_.push_back(std::atoi(text.c_str() + metrics + 28));
        break;
      }
      if (pid < 0 || Exited(pid) || Clock::now() > deadline) {
        *error = "node " + std::to_string(i + 1) + " (trelvona-server on udp port " + std::to_string(port) +
                 ") did not start; " + LogTail(log);
        if (pid > 0 && !Exited(pid)) Stop(pid);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The vectors are filled together, so one index means the same node in each.
    nodes_.push_back(pid);
    ports_.push_back(port);
    logs_.push_back(log);
  }
  // Each node keeps a key of its own in the directory while it runs.
  auto deadline = Clock::now() + std::chrono::seconds(5);
  std::string reply;
  // Counting inside the script gives a one-line integer reply, such as ":3" for three nodes, which
  // suits RedisCommand since it returns just the first line.
  while ((reply = RedisCommand(redisPort_, {"EVAL", "return #redis.call('KEYS', 'trelvona:node:*')", "0"})) !=
         ":" + std::to_string(count)) {
    if (Clock::now() > deadline) {
      *error = std::to_string(count) + " nodes started, but Redis lists " +
               (reply.empty() ? "nothing (no answer)" : reply) + " node keys after 5 s; " +
               LogTail(dir_ + "/node-" + std::to_string(started_) + ".log");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void ServiceNodes::StopNodes() {
  for (pid_t& pid : nodes_) Stop(pid);
  nodes_.clear();
  ports_.clear();
  logs_.clear();
  metricsPorts_.clear();
}

void ServiceNodes::StopRedis() { Stop(redis_); }

double ServiceNodes::NodeCpuSeconds() const {
  double sum = 0;
  for (pid_t pid : nodes_) sum += ProcessCpuSeconds(pid);
  return sum;
}

// One map per node, in start order. A node that does not answer gives an empty map, so the
// positions still match.
std::vector<std::map<std::string, double>> ServiceNodes::Metrics() const {
  std::vector<std::map<std::string, double>> all;
  for (int port : metricsPorts_) {
    std::istringstream text(HttpGet(port, "/metrics"));
    std::string line;
    auto& figures = all.emplace_back();
    while (std::getline(text, line)) {
      // The value follows the last space, since labels may contain spaces: `a{b="c d"} 7` is
      // stored as 7 under `a{b="c d"}`.
      size_t space = line.rfind(' ');
      if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
      figures[line.substr(0, space)] = std::atof(line.c_str() + space + 1);
    }
  }
  return all;
}

double ServiceNodes::RedisCpuSeconds() const { return ProcessCpuSeconds(redis_); }

bool ServiceNodes::AllRunning(std::string* error) {
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (Exited(nodes_[i])) {
      *error = "node " + std::to_string(i + 1) + " (udp port " + std::to_string(ports_[i]) + ") exited; " +
               LogTail(logs_[i]);
      // Exited has reaped this process; with -1 in its place, Stop and ProcessCpuSeconds pass over
      // it.
      nodes_[i] = -1;
      return false;
    }
  return true;
}

}  // namespace trelvona
