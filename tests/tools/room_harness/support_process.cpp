#include "support_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

extern char** environ;

namespace brevanox::testing {

using nlohmann::json;
using clock_type = std::chrono::steady_clock;

child_process::child_process(std::string program, std::vector<std::string> args) : program_(std::move(program)) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> argv;
  argv.push_back(program_.data());
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, program_.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  out_ = pipe_ends[0];
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
}

child_process::~child_process() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) close(out_);
}

bool child_process::_read(milliseconds timeout) {
  if (out_ < 0) return false;
  pollfd fd{out_, POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return true;
  char buffer[8192];
  const ssize_t size = read(out_, buffer, sizeof buffer);
  if (size == 0) return false;
  if (size < 0) return errno == EAGAIN || errno == EINTR;
  partial_.append(buffer, static_cast<std::size_t>(size));
  for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
    const std::string line = partial_.substr(0, end);
    partial_.erase(0, end + 1);
    json event = json::parse(line, nullptr, false);
    if (event.is_object()) events_.push_back(std::move(event));
  }
  return true;
}

std::optional<json> child_process::wait_for(const std::function<bool(const json&)>& match, milliseconds timeout) {
  const auto deadline = clock_type::now() + timeout;
  std::size_t checked = 0;
  for (;;) {
    for (; checked < events_.size(); ++checked) {
      if (match(events_[checked])) return events_[checked];
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - clock_type::now());
    if (left.count() <= 0) return std::nullopt;
    if (!_read(std::min(left, milliseconds(100)))) {
      for (; checked < events_.size(); ++checked) {
        if (match(events_[checked])) return events_[checked];
      }
      return std::nullopt;
    }
  }
}

std::optional<json> child_process::wait_event(std::string_view name, milliseconds timeout) {
  return wait_for([&](const json& event) { return event.value("event", "") == name; }, timeout);
}

std::vector<json> child_process::events(std::string_view name) const {
  std::vector<json> out;
  for (const json& event : events_) {
    if (event.value("event", "") == name) out.push_back(event);
  }
  return out;
}

int child_process::wait_exit(milliseconds timeout) {
  const auto deadline = clock_type::now() + timeout;
  while (!status_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      break;
    }
    if (clock_type::now() >= deadline) return -1;
    if (!_read(milliseconds(50))) {
      // Output closed: the process is ending.
      waitpid(pid_, &status, 0);
      status_ = status;
    }
  }
  while (_read(milliseconds(0))) {
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) break;
  }
  if (!status_ || !WIFEXITED(*status_)) return -1;
  return WEXITSTATUS(*status_);
}

void child_process::signal(int number) {
  if (pid_ > 0 && !status_) kill(pid_, number);
}

std::vector<std::string> host_args(std::string_view format, std::vector<std::string> more) {
  std::vector<std::string> args = {"host", "--port", "0", "--format", std::string(format)};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> join_args(int port, std::vector<std::string> more) {
  std::vector<std::string> args = {"join", "127.0.0.1", "--port", std::to_string(port)};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<json> rounds(const child_process& process) { return process.events("round"); }

hosted start_host(std::string_view format, std::vector<std::string> more) {
  hosted out;
  out.process = std::make_unique<child_process>(ROOM_HARNESS, host_args(format, std::move(more)));
  if (auto listening = out.process->wait_event("listening", seconds(30))) out.port = listening->value("port", 0);
  EXPECT_GT(out.port, 0) << "the host did not start";
  return out;
}

std::unique_ptr<child_process> start_client(int port, std::vector<std::string> more) {
  return std::make_unique<child_process>(ROOM_HARNESS, join_args(port, std::move(more)));
}

relayed start_relay(int port, std::vector<std::string> more) {
  relayed out;
  std::vector<std::string> args = {"--to", std::to_string(port)};
  args.insert(args.end(), more.begin(), more.end());
  out.process = std::make_unique<child_process>(UDP_RELAY, args);
  if (auto ready = out.process->wait_event("relay", seconds(10))) out.port = ready->value("port", 0);
  EXPECT_GT(out.port, 0) << "the relay did not start";
  return out;
}

std::vector<std::string> fast(std::vector<std::string> more) {
  std::vector<std::string> args = {"--frame-time", "0.2", "--fps", "60", "--seconds", "45"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

}  // namespace brevanox::testing

namespace brevanox::testing {

void dump_events(const std::vector<std::pair<const char*, const child_process*>>& processes) {
  if (!::testing::Test::HasFailure()) return;
  for (const auto& [name, process] : processes) {
    for (const json& event : process->events()) std::fprintf(stderr, "%s: %s\n", name, event.dump().c_str());
  }
}

std::vector<json> without_time(std::vector<json> events) {
  for (json& event : events) event.erase("t");
  return events;
}

void expect_rounds_agree(const child_process& host, const child_process& client, const char* who) {
  std::map<std::pair<std::int64_t, std::int64_t>, json> played;
  for (const json& round : rounds(host)) played[{round["match_id"], round["round"]}] = round;
  std::map<std::pair<std::int64_t, std::int64_t>, json> seen;
  for (const json& round : rounds(client)) seen[{round["match_id"], round["round"]}] = round;
  ASSERT_FALSE(played.empty());
  ASSERT_EQ(seen.size(), played.size()) << who;
  for (const auto& [key, round] : played) {
    SCOPED_TRACE(std::string(who) + " match " + std::to_string(key.first) + " round " + std::to_string(key.second));
    ASSERT_TRUE(seen.contains(key));
    const json& shown = seen.at(key);
    EXPECT_EQ(shown["host_winner"], round["host_winner"]);
    EXPECT_EQ(shown["host_report"], round["host_report"]);
    ASSERT_TRUE(shown.contains("replay_winner"));
    EXPECT_EQ(shown["replay_winner"], round["host_winner"]);
    EXPECT_EQ(shown["replay_report"], round["host_report"]);
    EXPECT_EQ(shown["replay_ticks"], round["replay_ticks"]);
  }
}

}  // namespace brevanox::testing
