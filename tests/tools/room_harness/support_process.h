#pragma once
// The room harness and the relay as real processes for the tests: started
// with their output on a pipe, read as JSON events with bounded waits, and
// killed when the test ends.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brevanox::testing {

using std::chrono::milliseconds;
using std::chrono::seconds;

class child_process {
 public:
  // Starts `program` with `args`; its standard output becomes events.
  child_process(std::string program, std::vector<std::string> args);
  ~child_process();
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  // The first event (from the start) that `match` accepts, waiting up to
  // `timeout` for it; nothing when it did not come or the process ended.
  std::optional<nlohmann::json> wait_for(const std::function<bool(const nlohmann::json&)>& match,
                                         milliseconds timeout);
  // The first event of that name.
  std::optional<nlohmann::json> wait_event(std::string_view name, milliseconds timeout);
  // Every event of that name read so far.
  std::vector<nlohmann::json> events(std::string_view name) const;
  const std::vector<nlohmann::json>& events() const { return events_; }

  // The exit status once the process ended within `timeout` (reading its
  // output meanwhile); -1 when it did not, or ended by a signal.
  int wait_exit(milliseconds timeout);
  void signal(int number);
  pid_t pid() const { return pid_; }

 private:
  // Reads what is waiting, or waits up to `timeout` for more; false at end.
  bool _read(milliseconds timeout);

  std::string program_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string partial_;
  std::vector<nlohmann::json> events_;
  std::optional<int> status_;
};

// A harness process: "host" or "join ADDRESS" with more arguments.
std::vector<std::string> host_args(std::string_view format, std::vector<std::string> more = {});
std::vector<std::string> join_args(int port, std::vector<std::string> more = {});

// The rounds of a process's events by (match id, round).
std::vector<nlohmann::json> rounds(const child_process& process);

// A host started on a free port, and that port.
struct hosted {
  std::unique_ptr<child_process> process;
  int port = 0;
};
hosted start_host(std::string_view format, std::vector<std::string> more = {});
std::unique_ptr<child_process> start_client(int port, std::vector<std::string> more = {});
// A relay to `port`, and the port it listens on.
struct relayed {
  std::unique_ptr<child_process> process;
  int port = 0;
};
relayed start_relay(int port, std::vector<std::string> more);

// Harness arguments that make a match run many times faster than real
// time: every frame hands the room the longest frame the battle counts.
std::vector<std::string> fast(std::vector<std::string> more = {});

}  // namespace brevanox::testing

namespace brevanox::testing {

// Every round the host played shows on the client with the host's winner
// and report, and the client's own replay of it came out the same.
// Prints every event of the processes, for a test that failed.
void dump_events(const std::vector<std::pair<const char*, const child_process*>>& processes);

// Dumps the events when it goes out of scope in a failed test.
struct dump_on_failure {
  std::vector<std::pair<const char*, const child_process*>> processes;
  ~dump_on_failure() { dump_events(processes); }
};

// Events without their times, to compare them across processes.
std::vector<nlohmann::json> without_time(std::vector<nlohmann::json> events);

void expect_rounds_agree(const child_process& host, const child_process& client, const char* who);

}  // namespace brevanox::testing
