/*
 * Runs password jobs on a pool of threads and holds the results until the caller asks for them.
 * Post queues a job, Loop takes it and runs it, and TakeDone hands over what is finished; mutex_
 * guards both queues and stop_.
 */
#include "server/password_worker.h"

#include "server/password_hash.h"

namespace trelvona {

PasswordWorker::PasswordWorker(int threads) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
}

PasswordWorker::~PasswordWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

PasswordWorker::Done PasswordWorker::Run(const Job& job) {
  Done d{job.id, false, {}};
  if (job.makeHash) {
    d.hash = PasswordHash::Hash(job.password);
    d.ok = !d.hash.empty();
  } else {
    d.ok = PasswordHash::Verify(job.hash, job.password);
  }
  return d;
}

void PasswordWorker::Post(Job job) {
  if (threads_.empty()) {
    Done d = Run(job);
    std::lock_guard lock(mutex_);
    done_.push_back(std::move(d));
    anyDone_ = true;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::vector<PasswordWorker::Done> PasswordWorker::TakeDone() {
  // The flag spares the lock while nothing is finished. It is cleared under the lock, so a job
  // that ends later raises it again.
  if (!anyDone_.load(std::memory_order_acquire)) return {};
  std::lock_guard lock(mutex_);
  anyDone_ = false;
  std::vector<Done> out;
  out.swap(done_);
  return out;
}

size_t PasswordWorker::Waiting() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void PasswordWorker::Loop() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
    // Stopping comes before the queue: jobs still waiting at destruction are dropped.
    if (stop_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked while hashing, so Post and TakeDone need not wait for it.
    lock.unlock();
    Done d = Run(job);
    lock.lock();
    done_.push_back(std::move(d));
    anyDone_.store(true, std::memory_order_release);
  }
}

}  // namespace trelvona
