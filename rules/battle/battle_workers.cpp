#include "rules/battle/battle_workers.h"

#include <sched.h>

#include <algorithm>

namespace brevanox {

int worker_pool::default_threads() {
  // The CPUs this thread may run on: under a CPU mask (taskset, a container's
  // cpuset) the machine's count would start threads that only wait their turn.
  int usable = 0;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) usable = CPU_COUNT(&mask);
  // A machine with more CPUs than the mask holds refuses the query.
  if (usable <= 0) usable = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(usable, 1, MAX_THREADS);
}

worker_pool::worker_pool(int threads) : threads_(std::clamp(threads, 1, MAX_THREADS)) {}

void worker_pool::start() {
  if (!workers_.empty()) return;
  workers_.reserve(static_cast<std::size_t>(threads_ - 1));
  for (int i = 1; i < threads_; ++i) workers_.emplace_back([this] { _work(); });
}

worker_pool::~worker_pool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void worker_pool::_drain(const void* job, Call call, int count) {
  int ran = 0;
  for (int k = next_.fetch_add(1); k < count; k = next_.fetch_add(1), ++ran) call(job, k);
  if (ran > 0) working_.fetch_add(1, std::memory_order_relaxed);
}

void worker_pool::_run(int count, const void* job, Call call) {
  if (count > 1) start();
  if (workers_.empty() || count <= 1) {
    for (int k = 0; k < count; ++k) call(job, k);
    if (count > 0 && most_used_.load(std::memory_order_relaxed) == 0) most_used_.store(1, std::memory_order_relaxed);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    job_ = job;
    call_ = call;
    count_ = count;
    busy_ = static_cast<int>(workers_.size());
    next_.store(0);
    working_.store(0, std::memory_order_relaxed);
    ++generation_;
  }
  wake_.notify_all();
  _drain(job, call, count);
  // Every worker checks in, so none still holds this run's job afterwards.
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  most_used_.store(std::max(most_used_.load(std::memory_order_relaxed), working_.load(std::memory_order_relaxed)),
                   std::memory_order_relaxed);
}

void worker_pool::_work() {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    const void* const job = job_;
    const Call call = call_;
    const int count = count_;
    lock.unlock();
    _drain(job, call, count);
    lock.lock();
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace brevanox
