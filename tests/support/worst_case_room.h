#pragma once
// The largest state a seat can receive: ffa4 at round 7 viewing the result,
// every seat with 48 groups of 73 members, each with full experience and
// four modules, four photos of the largest size and report rows at their
// bounds. It is a state the client accepts. Header-only, for the tests and
// the benchmark.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "online/core/room_snapshot.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/session/match_session.h"
#include "shell/core/profile_photo.h"

namespace brevanox::room_test {

// A 96 x 96 JPEG of noise at the best quality that still fits a photo.
inline std::string largest_photo() {
  constexpr int EDGE = ProfilePhoto::PHOTO_EDGE;
  std::vector<JSAMPLE> pixels(static_cast<std::size_t>(EDGE * EDGE * 3));
  std::uint32_t state = 12345;
  for (JSAMPLE& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = static_cast<JSAMPLE>(state >> 24);
  }
  for (int quality = 95; quality > 5; --quality) {
    jpeg_compress_struct writer{};
    jpeg_error_mgr errors{};
    writer.err = jpeg_std_error(&errors);
    jpeg_create_compress(&writer);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&writer, &buffer, &size);
    writer.image_width = EDGE;
    writer.image_height = EDGE;
    writer.input_components = 3;
    writer.in_color_space = JCS_RGB;
    jpeg_set_defaults(&writer);
    jpeg_set_quality(&writer, quality, TRUE);
    jpeg_start_compress(&writer, TRUE);
    while (writer.next_scanline < writer.image_height) {
      JSAMPROW rows[1] = {pixels.data() + writer.next_scanline * EDGE * 3};
      jpeg_write_scanlines(&writer, rows, 1);
    }
    jpeg_finish_compress(&writer);
    jpeg_destroy_compress(&writer);
    const std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    if (bytes.size() <= ProfilePhoto::MAX_PHOTO_BYTES) return ProfilePhoto::base64_encode(bytes);
  }
  return {};
}

// An Aegis unit of 73 members that takes four modules.
inline std::string fullest_unit() {
  for (std::string_view id : roster::IDS) {
    int modules = 0;
    for (std::string_view key : unit_progression::KEYS) modules += unit_progression::eligible(id, key) ? 1 : 0;
    if (roster::allowed(id, "Aegis", false) && roster::group_limit(id) == match_session::MAX_GROUP_UNITS &&
        modules >= unit_progression::MAX_MODULES) {
      return std::string(id);
    }
  }
  return {};
}

inline RoomSnapshot largest_state() {
  constexpr int SEATS = 4;
  constexpr int ROUND = match_session::LAST_ROUND;
  constexpr std::int64_t CASH = 50000;
  constexpr int SECONDS = 300;
  RoomSnapshot s;
  s.revision = 1000000;
  s.match_id = 1000000;
  s.ack = 1000000;
  s.rematch_ready.assign(SEATS, false);
  s.battlefield = "supplied32_desert_village";
  s.format = "ffa4";
  s.rules = "ranked";
  s.seed = match_session::MAX_SEED;
  s.teams = {0, 1, 2, 3};
  s.seat_types.assign(SEATS, "human");
  s.competitive_eligible = true;
  s.seat = 0;
  s.round = ROUND;
  s.phase = "result";
  s.stage = "result";
  s.connected = SEATS;
  s.factions.assign(SEATS, "Aegis");
  s.wins = {3, 2, 1, 1};
  s.picks = {3, 0, 0, 0};
  ArmyGroup group;
  group.id = fullest_unit();
  group.cell = -1;
  group.count = match_session::MAX_GROUP_UNITS;
  group.bought_round = 1;
  group.purchased = 0;
  group.xp.assign(static_cast<std::size_t>(group.count), unit_progression::MAX_XP);
  int installed = 0;
  for (upgrade_module module : UPGRADE_MODULES) {
    if (installed < unit_progression::MAX_MODULES && unit_progression::eligible(group.id, module)) {
      group.modules.set(module, 1);
      ++installed;
    }
  }
  s.armies.assign(SEATS, std::vector<ArmyGroup>(48, group));
  s.round_seconds = SECONDS;
  s.battle_round = ROUND;
  s.winner = 0;
  s.complete = true;
  s.kill_rewards_enabled = true;
  s.walls_enabled = true;
  s.starting_cash = CASH;
  // Rewards at their bound, no building income.
  const std::int64_t budget = match_session::max_budget("ffa4", ROUND + 1, true, CASH, 0, SECONDS);
  const std::int64_t base = CASH + ROUND * CASH / 2;
  const std::int64_t rewards = budget - base - ROUND * match_session::max_building_income(SECONDS);
  s.reward_total.assign(SEATS, rewards);
  s.last_rewards.assign(SEATS, rewards);
  s.income_total.assign(SEATS, 0);
  s.last_income.assign(SEATS, 0);
  const std::int64_t value = 48 * std::int64_t{group.count} * unit_progression::member_cost(group);
  s.cash = {base + rewards - value, 0, 0, 0};
  constexpr std::int64_t MOST = 1000000000;
  s.report.assign(SEATS, RoundStatsRow{match_session::MAX_ARMY_UNITS, match_session::MAX_ARMY_UNITS, MOST, MOST,
                                       MOST, MOST, MOST, MOST, 0});
  s.ready.assign(SEATS, false);
  const std::string photo = largest_photo();
  s.profiles = nlohmann::json::array();
  for (int seat = 1; seat <= SEATS; ++seat) {
    s.profiles.push_back({{"name", "قائد الفرقة المدرعة " + std::to_string(seat)},
                          {"avatar", "aegis_rifle"},
                          {"photo", photo},
                          {"level", 100}});
  }
  s.room_tag = "ffffffffffffffffffffffffffffffff";
  return s;
}

}  // namespace brevanox::room_test
