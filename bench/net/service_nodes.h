#pragma once
// The service under test as it runs in operation: one redis-server on a free loopback
// port and a number of `trelvona-server` processes that share their room directory
// through it. Their CPU time is read from /proc, so it is theirs alone. Each child's
// output goes to a log file of its own in `dir`; a failure message quotes its tail.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace trelvona {

class ServiceNodes {
 public:
  // Where the nodes' settings differ from the standalone server's defaults, and why.
  struct Flag {
    std::string name, value, why;
  };

  ServiceNodes(std::string serverExe, std::string redisExe, std::string dir);
  ~ServiceNodes();
  ServiceNodes(const ServiceNodes&) = delete;
  ServiceNodes& operator=(const ServiceNodes&) = delete;

  static std::vector<Flag> ChangedFlags();
  // Further NAME VALUE pairs for every node, given on the bench's command line.
  void AddNodeFlags(std::vector<Flag> flags) { extra_ = std::move(flags); }

  bool StartRedis(std::string* error);
  // Starts `count` nodes, waits until each listens and has registered in Redis.
  bool StartNodes(int count, std::string* error);
  void StopNodes();
  void StopRedis();

  const std::vector<uint16_t>& ports() const { return ports_; }
  int redisPort() const { return redisPort_; }
  // User and system CPU seconds so far, of every running node together and of Redis.
  double NodeCpuSeconds() const;
  double RedisCpuSeconds() const;
  // Each node's /metrics figures by name (labels kept in the name), for what the service
  // counted itself: records in and relayed, datagrams, drops by reason, relay delay.
  std::vector<std::map<std::string, double>> Metrics() const;
  // False, naming the node, when one of them is no longer running.
  bool AllRunning(std::string* error);

 private:
  pid_t Spawn(const std::vector<std::string>& args, const std::string& logPath);
  std::string LogTail(const std::string& path) const;

  std::string serverExe_, redisExe_, dir_;
  pid_t redis_ = -1;
  int redisPort_ = 0;
  std::vector<pid_t> nodes_;
  std::vector<uint16_t> ports_;
  std::vector<std::string> logs_;
  std::vector<int> metricsPorts_;
  std::vector<Flag> extra_;
  int started_ = 0;  // nodes started so far, for log names
};

}  // namespace trelvona
