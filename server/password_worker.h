#pragma once
// Hashing and checking room passwords away from the relay thread: each costs about a
// millisecond, which a stream of guesses would otherwise take from every room. With no
// threads the work is done as it is posted (the fuzzer and tests that drive the service
// by hand).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trelvona {

class PasswordWorker {
 public:
  struct Job {
    uint64_t id = 0;
    bool makeHash = false;  // hash `password`; otherwise check it against `hash`
    std::string hash, password;
  };
  struct Done {
    uint64_t id = 0;
    bool ok = false;   // the password matched, or the hash was made
    std::string hash;  // the hash made
  };

  explicit PasswordWorker(int threads);
  ~PasswordWorker();
  PasswordWorker(const PasswordWorker&) = delete;
  PasswordWorker& operator=(const PasswordWorker&) = delete;

  void Post(Job job);
  // The finished jobs, in no particular order; cheap while none finished.
  std::vector<Done> TakeDone();
  size_t Waiting() const;

 private:
  static Done Run(const Job& job);
  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Done> done_;
  std::atomic<bool> anyDone_{false};
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace trelvona
