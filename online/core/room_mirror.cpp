#include "online/core/room_mirror.h"

#include <string>

#include "online/core/room_numbers.h"
#include "rules/catalogue/unit_progression.h"

namespace brevanox::room_mirror {

using nlohmann::json;

namespace {

constexpr std::int64_t WIDE = std::int64_t{1} << 52;

template <class T>
std::vector<T> _wholes(const json& snapshot, const char* key) {
  std::vector<T> out;
  const auto it = snapshot.find(key);
  if (it == snapshot.end() || !it->is_array()) return out;
  for (const json& entry : *it) out.push_back(static_cast<T>(room_numbers::whole(entry, -WIDE, WIDE).value_or(0)));
  return out;
}

std::int64_t _whole(const json& snapshot, const char* key, std::int64_t fallback) {
  const auto it = snapshot.find(key);
  return it == snapshot.end() ? fallback : room_numbers::whole(*it, -WIDE, WIDE).value_or(fallback);
}

std::string _text(const json& snapshot, const char* key) {
  const auto it = snapshot.find(key);
  return it != snapshot.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool _flag(const json& snapshot, const char* key) {
  const auto it = snapshot.find(key);
  return it != snapshot.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

MatchState session_state(const json& snapshot) {
  if (!snapshot.is_object()) return match_session().state();
  const match_session base(nullptr, _whole(snapshot, "seed", 1), _text(snapshot, "rules"), _text(snapshot, "format"),
                           _flag(snapshot, "kill_rewards_enabled"), _flag(snapshot, "walls_enabled"),
                           _whole(snapshot, "starting_cash", 5000), _text(snapshot, "battlefield"),
                           _whole(snapshot, "round_seconds", 45));
  MatchState state = base.state();
  const std::size_t n = static_cast<std::size_t>(state.player_count);
  state.teams = _wholes<int>(snapshot, "teams");
  state.last_rewards = _wholes<std::int64_t>(snapshot, "last_rewards");
  state.reward_total = _wholes<std::int64_t>(snapshot, "reward_total");
  if (auto income = _wholes<std::int64_t>(snapshot, "last_income"); income.size() == n) state.last_income = income;
  if (auto income = _wholes<std::int64_t>(snapshot, "income_total"); income.size() == n) state.income_total = income;
  state.round_number = static_cast<int>(_whole(snapshot, "round", 1));
  state.seat = static_cast<int>(_whole(snapshot, "seat", 0));
  state.factions.clear();
  if (const auto it = snapshot.find("factions"); it != snapshot.end() && it->is_array()) {
    for (const json& faction : *it) state.factions.push_back(faction.is_string() ? faction.get<std::string>() : "");
  }
  state.wins = _wholes<int>(snapshot, "wins");
  state.cash = _wholes<std::int64_t>(snapshot, "cash");
  state.picks = _wholes<int>(snapshot, "picks");
  state.armies.clear();
  if (const auto it = snapshot.find("armies"); it != snapshot.end() && it->is_array()) {
    for (const json& army : *it) {
      auto& groups = state.armies.emplace_back();
      if (!army.is_array()) continue;
      for (const json& raw : army) {
        if (auto group = unit_progression::restore(raw, state.round_number)) {
          groups.push_back(std::move(*group));
        }
      }
    }
  }
  const std::string phase = _text(snapshot, "phase");
  const std::string stage = _text(snapshot, "stage");
  if (_flag(snapshot, "complete")) {
    state.phase = "complete";
  } else if (phase == "battle") {
    state.phase = "ready";
  } else if (phase == "result" || stage == "result") {
    state.phase = "draft";
  } else {
    state.phase = stage;
  }
  return state;
}

}  // namespace brevanox::room_mirror
