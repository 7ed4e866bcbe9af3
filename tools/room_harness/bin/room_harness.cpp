// One player of a local-network room, headless: hosts or joins, plays its
// matches and prints one JSON object per line for every event.
//
//   room_harness host [--port N] [--format duel|ffa3|ffa4] [--rules ranked|open]
//                [--seconds N] [--rematches N] [--attacker seated|unseated]
//                [--frame-time S] [--fps N] [--limit S] [--name TEXT] [--package DIR]
//   room_harness join ADDRESS [--port N] ...
//
// A host on port 0 takes any free port and prints it ("listening"). Frames
// run at --fps frames a second of real time (0: as fast as they go), each
// handing the room --frame-time seconds. Exit status: 0 every match played,
// 1 the room failed, 2 bad arguments, 3 the time limit ran out.
#include <QCoreApplication>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/compact_json.h"
#include "platform/core/package.h"
#include "rules/maps/map_package.h"
#include "tools/room_harness/room_harness.h"

namespace {

using namespace brevanox;

volatile std::sig_atomic_t stop_requested = 0;

void _on_signal(int) { stop_requested = 1; }

int _usage() {
  std::fputs("usage: room_harness host|join ADDRESS [--port N] [--format F] [--rules R] [--seconds N] [--rematches N]\n"
             "                    [--attacker seated|unseated] [--frame-time S] [--fps N] [--limit S] [--name TEXT]\n"
             "                    [--package DIR]\n", stderr);
  return 2;
}

bool _number(std::string_view text, double low, double high, double& out) {
  try {
    std::size_t used = 0;
    const std::string copy(text);
    out = std::stod(copy, &used);
    return used == copy.size() && out >= low && out <= high;
  } catch (...) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  HarnessOptions options;
  double fps = 60.0;
  double limit = 900.0;
  std::string package_root = BREVANOX_ASSET_ROOT;
  int i = 1;
  if (argc < 2) return _usage();
  if (std::string_view(argv[1]) == "host") {
    options.host = true;
    i = 2;
  } else if (std::string_view(argv[1]) == "join" && argc >= 3) {
    options.host = false;
    options.address = argv[2];
    i = 3;
  } else {
    return _usage();
  }
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return _usage();
    const std::string_view value = argv[++i];
    double number = 0.0;
    if (arg == "--port" && _number(value, 0, 65535, number)) {
      options.port = static_cast<std::uint16_t>(number);
    } else if (arg == "--format") {
      options.format = value;
    } else if (arg == "--rules") {
      options.rules = value;
    } else if (arg == "--seconds" && _number(value, 1, 3600, number)) {
      options.seconds = static_cast<int>(number);
    } else if (arg == "--rematches" && _number(value, 0, 100, number)) {
      options.rematches = static_cast<int>(number);
    } else if (arg == "--attacker" && (value == "seated" || value == "unseated")) {
      options.attacker = value == "seated" ? attacker_mode::seated : attacker_mode::unseated;
    } else if (arg == "--frame-time" && _number(value, 0, 1, number)) {
      options.frame_time = number;
    } else if (arg == "--fps" && _number(value, 0, 1000, number)) {
      fps = number;
    } else if (arg == "--limit" && _number(value, 1, 86400, number)) {
      limit = number;
    } else if (arg == "--name") {
      options.name = value;
    } else if (arg == "--package") {
      package_root = value;
    } else {
      return _usage();
    }
  }

  QCoreApplication app(argc, argv);
  std::signal(SIGTERM, _on_signal);
  std::signal(SIGINT, _on_signal);
  package::set_root(package_root);
  const std::shared_ptr<const MapData> maps = map_package::load(package::read);

  const auto started = std::chrono::steady_clock::now();
  const auto since_start_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  };
  room_harness harness(maps, options, [&](const nlohmann::json& event) {
    nlohmann::json line = event;
    line["t"] = since_start_ms();
    std::printf("%s\n", compact_dump(line).c_str());
    std::fflush(stdout);
  });
  if (!harness.start()) return harness.exit_code();

  // Frames at a steady pace of real time; a late frame is not made up.
  const auto period = std::chrono::duration<double>(fps > 0.0 ? 1.0 / fps : 0.0);
  auto next = std::chrono::steady_clock::now();
  while (!harness.finished()) {
    if (stop_requested) {
      harness.quit();
      break;
    }
    if (since_start_ms() > static_cast<std::int64_t>(limit * 1000.0)) {
      std::printf("{\"event\":\"failed\",\"message\":\"time limit\",\"t\":%lld}\n",
                  static_cast<long long>(since_start_ms()));
      return 3;
    }
    harness.frame();
    QCoreApplication::processEvents();
    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
    const auto now = std::chrono::steady_clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else {
      next = now;
    }
  }
  return harness.exit_code();
}
