#pragma once
// A client's own replay of the room's battles: each battle is made from the
// armies its state reveals and stepped with the frames like the host's; on
// the host's result it is fast-forwarded in bounded slices to its end, and
// the host's winner and report are taken for the room.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "rules/battle/battle_sim.h"

namespace brevanox {

class MapData;

// One round as both ends saw it.
struct RoundOutcome {
  std::int64_t match_id = 0;
  int round = 0;
  int host_winner = -1;
  std::uint64_t host_report = 0;
  // The own replay's; nothing when this end saw no battle state for the round.
  std::optional<int> replay_winner;
  std::optional<std::uint64_t> replay_report;
  int replay_ticks = 0;
};

// A digest of a battle report as a state carries it (a list of rows).
std::uint64_t report_digest(const nlohmann::json& report);
std::uint64_t report_digest(const battle_sim& battle);

class battle_replay {
 public:
  using usec_clock = std::function<std::int64_t()>;
  // Ticks and microseconds of one fast-forward slice, and the live stepping's
  // limits per frame (the host's).
  static constexpr int FORWARD_TICKS = 64;
  static constexpr std::int64_t FORWARD_USEC = 4000;
  static constexpr int FRAME_TICKS = 4;
  static constexpr std::int64_t FRAME_USEC = 8000;

  battle_replay(std::shared_ptr<const MapData> maps, usec_clock now_usec);

  // Takes every accepted state: a "battle" state of a new round starts its
  // replay, the host's result of it starts the fast-forward.
  void on_state(const nlohmann::json& state);
  // One frame; a round whose replay has reached its end after the host's
  // result comes back once.
  std::optional<RoundOutcome> frame(double frame_time);

  const battle_sim* battle() const { return battle_.get(); }

 private:
  std::shared_ptr<const MapData> maps_;
  usec_clock now_usec_;
  std::unique_ptr<battle_sim> battle_;
  std::int64_t match_id_ = 0;
  int round_ = 0;
  double elapsed_ = 0.0;
  std::optional<RoundOutcome> result_;  // the host's, waiting for the replay's end
  std::int64_t reported_match_ = 0;     // the last round reported
  int reported_round_ = 0;
};

}  // namespace brevanox
