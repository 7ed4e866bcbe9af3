// Reading and writing the largest realistic saved match: four seats of 48
// veteran groups of 73 members each, in the last round. The home screen reads
// the save every time it is built.
//
// Run by hand on a Release or RelWithDebInfo build:
//   build/default/bench/bench_saved_match
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/atomic_file.h"
#include "platform/core/package.h"
#include "rules/maps/map_package.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/maps/battlefields.h"
#include "rules/session/match_session.h"
#include "shell/core/save_game.h"
#include "shell/core/save_game_record.h"

namespace brevanox {
namespace {

constexpr int GROUPS = 48;
constexpr int MEMBERS = 73;
constexpr int ROUND = 7;

const std::shared_ptr<const MapData>& _maps() {
  static const std::shared_ptr<const MapData> maps = [] {
    package::set_root(BREVANOX_ASSET_ROOT);
    return map_package::load(package::read);
  }();
  return maps;
}

// The first map with 48 clear deployment cells for every seat of "ffa4".
std::string _roomy_map() {
  for (const std::string_view id : battlefields::SELECTABLE_IDS) {
    bool roomy = true;
    for (int seat = 0; seat < 4 && roomy; ++seat) {
      int clear = 0;
      for (int cell = 0; cell < battlefields::placement_cells(*_maps(), id, "ffa4", seat); ++cell) {
        clear += battlefields::placement_clear(*_maps(), id, "ffa4", seat, cell) ? 1 : 0;
      }
      roomy = clear >= GROUPS;
    }
    if (roomy) return std::string(id);
  }
  return {};
}

// Open rules, round 7 ready to fight; every group bought in an earlier round,
// armoured, with experience per member, paid for by kill rewards.
MatchSave _largest() {
  MatchSave save;
  save.mode = "local";
  save.rules = "open";
  save.format = "ffa4";
  save.battlefield = _roomy_map();
  save.round = ROUND;
  save.phase = "ready";
  save.seat = 3;
  save.starting_cash = 50000;
  save.teams = {0, 1, 2, 3};
  save.factions = {"Aegis", "Forge", "Dune", "Aegis"};
  const char* units[] = {"aegis_rifle", "forge_line", "dune_spear", "aegis_at"};
  const std::int64_t base = save.starting_cash + (ROUND - 1) * save.starting_cash / 2;
  for (int seat = 0; seat < 4; ++seat) {
    std::vector<ArmyGroup> army;
    for (int cell = 0; static_cast<int>(army.size()) < GROUPS; ++cell) {
      if (!battlefields::placement_clear(*_maps(), save.battlefield, save.format, seat, cell)) continue;
      ArmyGroup group;
      group.id = units[seat];
      group.cell = cell;
      group.count = MEMBERS;
      group.bought_round = 1 + static_cast<int>(army.size()) % (ROUND - 1);
      group.purchased = 0;
      for (int m = 0; m < MEMBERS; ++m) group.xp.push_back((m * 97 + cell * 31) % 3601);
      group.modules.set(upgrade_module::armor, group.bought_round);
      army.push_back(std::move(group));
    }
    std::int64_t spending = 0;
    for (const ArmyGroup& group : army) spending += std::int64_t{unit_progression::member_cost(group)} * group.count;
    save.armies.push_back(std::move(army));
    save.reward_total.push_back(spending);
    save.last_rewards.push_back(spending / 10);
    save.cash.push_back(base);
  }
  for (auto* list : {&save.income_total, &save.last_income, &save.legacy_sapper_credit,
                     &save.legacy_sapper_refundable}) {
    *list = {0, 0, 0, 0};
  }
  save.picks = {5, 5, 5, 5};
  save.wins = {1, 1, 1, 1};
  return save;
}

struct _folder {
  _folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevanox-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::temp_directory_path();
  }
  ~_folder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
  std::filesystem::path path;
};

const match_session& _session() {
  static const match_session session = session_from_save(_largest(), _maps()).value();
  return session;
}

void BM_read(benchmark::State& state) {
  _folder folder;
  const auto path = folder.path / save_game::FILE_NAME;
  if (!save_game::write(_session(), "local", path)) {
    state.SkipWithError("the largest match was not written");
    return;
  }
  for (auto _ : state) {
    auto saved = save_game::read(path, _maps());
    if (!saved) {
      state.SkipWithError("the largest match was refused");
      return;
    }
    benchmark::DoNotOptimize(saved);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_read)->Unit(benchmark::kMillisecond);

// The record and its bytes, without touching the disk.
void BM_encode(benchmark::State& state) {
  for (auto _ : state) {
    auto bytes = save_game::encode(_session(), "local");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_encode)->Unit(benchmark::kMillisecond);

// The whole write: encode, temporary file, fsync, read-back check, rename.
// Files go to the system's temp folder; on this machine it lies on the same
// ext4 disk as the per-user data folder.
void BM_write(benchmark::State& state) {
  _folder folder;
  const auto path = folder.path / save_game::FILE_NAME;
  for (auto _ : state) {
    if (!save_game::write(_session(), "local", path)) {
      state.SkipWithError("the largest match was not written");
      return;
    }
  }
}
BENCHMARK(BM_write)->Unit(benchmark::kMillisecond);

// The file part of a write alone: temporary file, fsync, read-back, rename.
void BM_file_only(benchmark::State& state) {
  _folder folder;
  const auto path = folder.path / save_game::FILE_NAME;
  const auto bytes = save_game::encode(_session(), "local");
  for (auto _ : state) {
    if (!bytes || !write_file_atomic(path, *bytes)) {
      state.SkipWithError("the file was not written");
      return;
    }
  }
}
BENCHMARK(BM_file_only)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevanox
