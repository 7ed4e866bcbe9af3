// A UDP relay on 127.0.0.1 between one client and a host, for trying rooms
// over a poor link: it loses packets, delays them and stalls the link in
// windows, each way alike. It prints its port as one line of JSON, then runs
// until its time is up.
//
//   udp_relay --to PORT [--listen PORT] [--loss PERCENT] [--latency MS]
//             [--stall START_MS:LENGTH_MS]... [--outage START_MS:LENGTH_MS]...
//             [--seed N] [--seconds N]
//
// A stall holds every packet and lets them all go when it ends, as a link
// that freezes; an outage loses them. Windows count from the first packet of
// the client. Loopback only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/xorshift_rng.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct Options {
  std::uint16_t listen = 0;
  std::uint16_t to = 0;
  double loss = 0.0;       // 0 .. 1
  int latency_ms = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> stalls;   // [start, end) ms
  std::vector<std::pair<std::int64_t, std::int64_t>> outages;  // [start, end) ms
  std::uint64_t seed = 1;
  int seconds = 600;
};

struct Held {
  std::int64_t due_ms = 0;
  std::vector<std::uint8_t> bytes;
};

int _usage() {
  std::fputs("usage: udp_relay --to PORT [--listen PORT] [--loss PERCENT] [--latency MS] "
             "[--stall START_MS:LENGTH_MS]... [--outage START_MS:LENGTH_MS]... [--seed N] [--seconds N]\n", stderr);
  return 1;
}

std::optional<long long> _number(std::string_view text, long long low, long long high) {
  const std::string copy(text);
  char* end = nullptr;
  const long long value = std::strtoll(copy.c_str(), &end, 10);
  if (copy.empty() || end != copy.c_str() + copy.size() || value < low || value > high) return std::nullopt;
  return value;
}

sockaddr_in _loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool _parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    if (arg == "--stall" || arg == "--outage") {
      const auto colon = value.find(':');
      if (colon == std::string_view::npos) return false;
      const auto start = _number(value.substr(0, colon), 0, 86400000);
      const auto length = _number(value.substr(colon + 1), 0, 86400000);
      if (!start || !length) return false;
      (arg == "--stall" ? options.stalls : options.outages).emplace_back(*start, *start + *length);
      continue;
    }
    const auto number = _number(value, 0, arg == "--seed" ? 4294967295ll : 65535);
    if (!number) return false;
    if (arg == "--to") {
      options.to = static_cast<std::uint16_t>(*number);
    } else if (arg == "--listen") {
      options.listen = static_cast<std::uint16_t>(*number);
    } else if (arg == "--loss" && *number <= 100) {
      options.loss = static_cast<double>(*number) / 100.0;
    } else if (arg == "--latency") {
      options.latency_ms = static_cast<int>(*number);
    } else if (arg == "--seed") {
      options.seed = static_cast<std::uint64_t>(*number);
    } else if (arg == "--seconds" && *number > 0) {
      options.seconds = static_cast<int>(*number);
    } else {
      return false;
    }
  }
  return options.to != 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!_parse(argc, argv, options)) return _usage();

  // Toward the client: bound where the client sends. Toward the host: an
  // ephemeral port of its own, so the host sees one peer.
  const int outer = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  const int inner = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in listen_address = _loopback(options.listen);
  const sockaddr_in host_address = _loopback(options.to);
  if (outer < 0 || inner < 0 ||
      bind(outer, reinterpret_cast<const sockaddr*>(&listen_address), sizeof listen_address) != 0 ||
      connect(inner, reinterpret_cast<const sockaddr*>(&host_address), sizeof host_address) != 0) {
    std::perror("udp_relay");
    return 2;
  }
  socklen_t length = sizeof listen_address;
  getsockname(outer, reinterpret_cast<sockaddr*>(&listen_address), &length);
  std::printf("{\"event\":\"relay\",\"port\":%u}\n", static_cast<unsigned>(ntohs(listen_address.sin_port)));
  std::fflush(stdout);

  brevanox::tools::rng random(static_cast<std::uint32_t>(options.seed));
  const auto started = clock_type::now();
  const auto now_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - started).count();
  };
  std::optional<std::int64_t> first_packet_ms;
  std::optional<sockaddr_in> client;
  std::deque<Held> to_host;
  std::deque<Held> to_client;
  std::vector<std::uint8_t> buffer(65536);
  const std::int64_t end_ms = std::int64_t{options.seconds} * 1000;
  const auto within = [&](const auto& windows, std::int64_t now) {
    if (!first_packet_ms) return false;
    for (const auto& [start, end] : windows) {
      if (now - *first_packet_ms >= start && now - *first_packet_ms < end) return true;
    }
    return false;
  };
  // Held packets are bounded: a flood past this is lost.
  constexpr std::size_t MOST_HELD = 65536;
  const auto keep = [&](std::deque<Held>& queue, std::int64_t now, std::size_t size) {
    if (within(options.outages, now) || queue.size() >= MOST_HELD) return;
    if (options.loss > 0.0 && random.unit() < options.loss) return;
    queue.push_back({now + options.latency_ms, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size))});
  };

  for (std::int64_t now = now_ms(); now < end_ms; now = now_ms()) {
    int wait_ms = 10;
    for (const auto* queue : {&to_host, &to_client}) {
      if (!queue->empty() && !within(options.stalls, now)) wait_ms = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(wait_ms, queue->front().due_ms - now)));
    }
    pollfd fds[2] = {{outer, POLLIN, 0}, {inner, POLLIN, 0}};
    poll(fds, 2, wait_ms);
    now = now_ms();
    // Bounded reads per turn, so one flooding side cannot hold the other.
    for (int i = 0; i < 256; ++i) {
      sockaddr_in from{};
      socklen_t from_length = sizeof from;
      const ssize_t size = recvfrom(outer, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_length);
      if (size <= 0) break;
      if (from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
      if (!first_packet_ms) first_packet_ms = now;
      client = from;
      keep(to_host, now, static_cast<std::size_t>(size));
    }
    for (int i = 0; i < 256; ++i) {
      const ssize_t size = recv(inner, buffer.data(), buffer.size(), 0);
      if (size <= 0) break;
      if (client) keep(to_client, now, static_cast<std::size_t>(size));
    }
    const bool stalled = within(options.stalls, now);
    while (!stalled && !to_host.empty() && to_host.front().due_ms <= now) {
      send(inner, to_host.front().bytes.data(), to_host.front().bytes.size(), 0);
      to_host.pop_front();
    }
    while (!stalled && !to_client.empty() && to_client.front().due_ms <= now) {
      sendto(outer, to_client.front().bytes.data(), to_client.front().bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&*client), sizeof *client);
      to_client.pop_front();
    }
  }
  close(outer);
  close(inner);
  return 0;
}
