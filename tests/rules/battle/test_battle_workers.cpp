#include "rules/battle/battle_workers.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace brevanox {
namespace {

// Puts this thread's CPU mask back however the test ends.
class MaskGuard {
 public:
  MaskGuard() { ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0; }
  ~MaskGuard() {
    if (ok_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  MaskGuard(const MaskGuard&) = delete;
  MaskGuard& operator=(const MaskGuard&) = delete;
  bool ok() const { return ok_; }
  std::vector<std::size_t> cpus() const {
    std::vector<std::size_t> out;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) out.push_back(cpu);
    }
    return out;
  }

 private:
  cpu_set_t saved_{};
  bool ok_ = false;
};

// The pool is sized from the CPUs the process may use, not from the
// machine's count: a mask of k CPUs gives k threads, capped at the maximum.
TEST(WorkerPool, DefaultSizeFollowsTheCpuMask) {
  const MaskGuard guard;
  ASSERT_TRUE(guard.ok());
  const std::vector<std::size_t> allowed = guard.cpus();
  ASSERT_FALSE(allowed.empty());
  for (const int k : {1, 2, 3, 6, worker_pool::MAX_THREADS + 1, static_cast<int>(allowed.size())}) {
    if (k > static_cast<int>(allowed.size())) continue;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int c = 0; c < k; ++c) CPU_SET(allowed[static_cast<std::size_t>(c)], &mask);
    ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0) << k;
    const int expected = std::min(k, worker_pool::MAX_THREADS);
    EXPECT_EQ(worker_pool::default_threads(), expected) << k << " CPUs";
    // And a pool of that size shares its jobs out completely.
    worker_pool pool(worker_pool::default_threads());
    EXPECT_EQ(pool.threads(), expected);
    std::atomic<int> sum{0};
    pool.run(100, [&](int job) { sum.fetch_add(job + 1); });
    EXPECT_EQ(sum.load(), 5050) << k << " CPUs";
  }
}

}  // namespace
}  // namespace brevanox
