#pragma once
// A player that plays an online room through its actions as a person
// would: a faction; ranked: the first affordable offer, else a skip; open:
// the cheapest affordable units a few times, then done buying; the automatic
// formation and ready; the next round, or a rematch while matches remain.
// It only decides: the harness sends the move and waits for its answer.
#include <cstdint>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace brevanox {

class MapData;

struct PlayerMove {
  std::string action;
  nlohmann::json args = nlohmann::json::array();
  friend bool operator==(const PlayerMove&, const PlayerMove&) = default;
};

class scripted_player {
 public:
  // Units bought in one go, and purchases per round under the open rules.
  static constexpr int UNITS_PER_BUY = 4;
  static constexpr int OPEN_BUYS = 3;

  // `matches`: the matches to play, the first one included; the player asks
  // for a rematch after every match but the last.
  scripted_player(std::shared_ptr<const MapData> maps, int matches);

  // The move for a held (normalised) state, or nothing to wait. A move the
  // host refused (answered without a new revision) is not made again on the
  // same revision: the next choice is taken instead.
  std::optional<PlayerMove> next(const nlohmann::json& state, bool is_host);

  // Tells the player its move was answered with this state.
  void answered(const PlayerMove& move, const nlohmann::json& state);

  // Matches finished so far (the final state of each seen once).
  int matches_done() const { return static_cast<int>(finished_.size()); }
  // True once the last match is over: nothing more to play.
  bool done() const { return matches_done() >= matches_; }

 private:
  std::optional<PlayerMove> _choose(const nlohmann::json& state, bool is_host) const;
  std::optional<PlayerMove> _draft(const nlohmann::json& state) const;

  std::shared_ptr<const MapData> maps_;
  int matches_;
  std::set<std::int64_t> finished_;                         // match ids seen complete
  std::set<std::pair<std::int64_t, std::string>> refused_;  // (revision, action) refused
  std::map<std::pair<std::int64_t, int>, int> buys_;        // (match id, round): open buys
  std::int64_t asked_revision_ = -1;                        // the revision the last move was made on
};

}  // namespace brevanox
