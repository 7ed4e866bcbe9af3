#pragma once
// A fixed set of worker threads for the parts of a tick that split into
// independent jobs (the spacing of each layer). The threads start with the
// first run that has jobs to share (small battles never start them) and then
// wait between runs, so no later tick creates any. A job's results never
// depend on which thread ran it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace brevanox {

class worker_pool {
 public:
  static constexpr int MAX_THREADS = 8;

  // The CPUs this thread may run on (its affinity mask), 1 to MAX_THREADS.
  static int default_threads();

  // `threads` counts the caller, which works too: 1 (or less) starts none.
  explicit worker_pool(int threads);
  worker_pool(const worker_pool&) = delete;
  worker_pool& operator=(const worker_pool&) = delete;
  ~worker_pool();

  int threads() const { return threads_; }
  // The most threads, the caller's included, that took a job in one run so far.
  int most_used() const { return most_used_.load(std::memory_order_relaxed); }
  // Starts the threads now rather than at the first run that shares jobs;
  // nothing when they run already.
  void start();

  // Calls job(k) once for every k in [0, count), spread over the threads, and
  // returns when all have returned. Jobs must not touch each other's data.
  template <class Job>
  void run(int count, Job&& job) {
    _run(count, &job, [](const void* erased, int k) {
      (*static_cast<const std::remove_reference_t<Job>*>(erased))(k);
    });
  }

 private:
  using Call = void (*)(const void*, int);
  void _run(int count, const void* job, Call call);
  void _work();
  // Takes and runs jobs of the current run until none is left.
  void _drain(const void* job, Call call, int count);

  int threads_ = 1;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // Guarded by mutex_: the run in progress.
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  const void* job_ = nullptr;
  Call call_ = nullptr;
  int count_ = 0;
  int busy_ = 0;  // workers not yet through the current run
  std::atomic<int> next_{0};  // the next job to take
  std::atomic<int> working_{0};  // threads that took a job in the current run
  std::atomic<int> most_used_{0};
};

}  // namespace brevanox
