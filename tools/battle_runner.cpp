// Headless battle runner: reads a battle set-up as JSON from a file or from
// standard input, fights the battle to its end and prints the state hash
// every N ticks, then the result as one line of JSON.
//
//   battle_runner [--hash-every N] [--brute-force] [--threads N] [--package DIR] [FILE | -]
//
// Maps read their geometry from the packaged manifests under DIR (default:
// the "package" folder of the build the runner belongs to).
//
// Exit status: 0 fought, 1 bad arguments or unreadable input, 2 refused set-up.
#include <cinttypes>
#include <memory>
#include <filesystem>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/compact_json.h"
#include "platform/core/package.h"
#include "rules/battle/battle_setup.h"
#include "rules/battle/battle_sim.h"
#include "rules/maps/map_package.h"

namespace {

using namespace brevanox;

int _usage() {
  std::fputs("usage: battle_runner [--hash-every N] [--brute-force] [--threads N] [--package DIR] [FILE | -]\n", stderr);
  return 1;
}

bool _read_all(const std::string& path, std::string& out) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    out.append(buffer, n);
    if (out.size() > battle_setup::MAX_BYTES) break;  // the reader refuses it
  }
  const bool ok = std::ferror(file) == 0;
  if (file != stdin) std::fclose(file);
  return ok;
}

void _print_hash(const battle_sim& battle) {
  std::printf("hash %d %016" PRIx64 "\n", battle.tick(), battle.state_hash());
}

}  // namespace

int main(int argc, char** argv) {
  int hash_every = 0;
  int threads = 0;  // the battle's default
  bool brute_force = false;
  std::string path = "-";
  bool have_path = false;
  // The build copies the packaged files beside the tools' folder.
  std::filesystem::path package_root = std::filesystem::path(argv[0]).parent_path().parent_path() / "package";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--hash-every" || arg == "--threads") && i + 1 < argc) {
      int& value = arg == "--threads" ? threads : hash_every;
      try {
        std::size_t used = 0;
        const std::string number = argv[++i];
        value = std::stoi(number, &used);
        if (used != number.size() || value < 0 || (arg == "--threads" && value == 0)) return _usage();
      } catch (...) {
        return _usage();
      }
    } else if (arg == "--package" && i + 1 < argc) {
      package_root = argv[++i];
    } else if (arg == "--brute-force") {
      brute_force = true;
    } else if (!have_path && (arg == "-" || !arg.starts_with("-"))) {
      path = std::string(arg);
      have_path = true;
    } else {
      return _usage();
    }
  }

  package::set_root(package_root);
  const std::shared_ptr<const MapData> maps = map_package::load(package::read);
  std::string text;
  if (!_read_all(path, text)) {
    std::fprintf(stderr, "battle_runner: cannot read %s\n", path.c_str());
    return 1;
  }
  std::string why;
  const std::optional<BattleSetup> setup = battle_setup::parse(*maps, text, &why);
  if (!setup) {
    std::fprintf(stderr, "battle_runner: set-up refused: %s\n", why.c_str());
    return 2;
  }
  std::string fault;
  std::unique_ptr<battle_sim> battle =
      battle_sim::create(maps, setup->armies, setup->format, setup->map, setup->seconds, setup->teams, &fault,
                         threads);
  if (!battle && !fault.empty()) {
    std::fprintf(stderr, "battle_runner: map data unreadable: %s\n", fault.c_str());
    return 1;
  }
  if (!battle) {
    std::fputs("battle_runner: the battle cannot be fought\n", stderr);
    return 2;
  }
  battle->use_brute_force_search(brute_force);
  if (hash_every > 0) _print_hash(*battle);
  while (!battle->finished()) {
    battle->step();
    if (hash_every > 0 && battle->tick() % hash_every == 0 && !battle->finished()) _print_hash(*battle);
  }
  _print_hash(*battle);

  nlohmann::json report = nlohmann::json::array();
  for (const RoundStatsRow& row : battle->report()) {
    report.push_back({{"alive", row.alive},
                      {"total", row.total},
                      {"hp", row.hp},
                      {"max_hp", row.max_hp},
                      {"damage", row.damage},
                      {"healing", row.healing},
                      {"kills", row.kills},
                      {"kill_reward", row.kill_reward},
                      {"building_income", row.building_income}});
  }
  const nlohmann::json result = {{"tick", battle->tick()}, {"winner", battle->winner()}, {"report", report}};
  std::printf("%s\n", compact_dump(result).c_str());
  return 0;
}
