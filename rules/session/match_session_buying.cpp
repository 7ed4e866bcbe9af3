#include "rules/session/match_session.h"

#include <algorithm>
#include <utility>

#include "platform/core/seeded_random.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"

#include "rules/session/match_session_parts.h"

namespace brevanox {

using nlohmann::json;
using namespace match_session_parts;

// --- set-up and factions ----------------------------------------------------------

bool match_session::set_team(int owner, int team) {
  if (format != "ffa4" || round_number != 1 || phase != "faction") return false;
  if (owner < 0 || owner >= player_count || team < 0 || team >= player_count) return false;
  if (_index(owner) >= teams.size()) return false;
  const bool chosen = std::any_of(factions.begin(), factions.end(), [](const std::string& f) { return !f.empty(); });
  const bool bought = std::any_of(armies.begin(), armies.end(), [](const auto& army) { return !army.empty(); });
  if (chosen || bought) return false;
  teams[_index(owner)] = team;
  return true;
}

bool match_session::set_team(const json& owner, const json& team) {
  const auto o = _int(owner);
  const auto t = _int(team);
  return o && t && set_team(*o, *t);
}

bool match_session::select_faction(std::string_view faction) {
  if (phase != "faction" || !_seat_ok(seat)) return false;
  if (std::find(roster::FACTIONS.begin(), roster::FACTIONS.end(), faction) == roster::FACTIONS.end()) return false;
  factions[_index(seat)] = std::string(faction);
  if (seat + 1 < player_count) {
    ++seat;
  } else {
    seat = 0;
    phase = "draft";
  }
  return true;
}

// --- draft and purchases -----------------------------------------------------------

std::vector<std::string> match_session::offers() const {
  std::vector<std::string> out;
  if (phase != "draft" || !_seat_ok(seat)) return out;
  std::vector<std::string_view> candidates = roster::for_faction(factions[_index(seat)]);
  if (!_ranked()) {
    out.assign(candidates.begin(), candidates.end());
    return out;
  }
  // A fresh generator per deal, independent of the seat, so every peer deals
  // the same cards for the same round and pick count.
  seeded_random deal(match_seed + 101 * std::int64_t{round_number} + 13 * std::int64_t{picks[_index(seat)]});
  for (int card = 0; card < OFFER_CARDS && !candidates.empty(); ++card) {
    const auto at = deal.range(0, static_cast<std::int64_t>(candidates.size()) - 1);
    out.emplace_back(candidates[static_cast<std::size_t>(at)]);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return out;
}

int match_session::_joinable_group(std::string_view id, int count) const {
  const auto* army = _army_of(seat);
  if (army == nullptr || count < 1) return -1;
  const std::int64_t money = cash[_index(seat)];
  for (std::size_t i = 0; i < army->size(); ++i) {
    const ArmyGroup& group = (*army)[i];
    if (group.id != id) continue;
    if (count > roster::group_limit(id) - group.count) continue;
    if (money < std::int64_t{unit_progression::member_cost(group)} * count) continue;
    return static_cast<int>(i);
  }
  return -1;
}

int match_session::max_affordable(std::string_view id) const {
  if (phase != "draft" || !_seat_ok(seat)) return 0;
  const int price = roster::price(id);
  if (price <= 0) return 0;
  const auto offered = offers();
  if (std::find(offered.begin(), offered.end(), id) == offered.end()) return 0;

  const UnitSpec& spec = roster::get_unit(id);
  const bool bare_third_pick = _ranked() && picks[_index(seat)] == 2 && !has_army();
  if (spec.income > 0 && (income_buildings() > 0 || bare_third_pick)) return 0;
  if (spec.support_only && bare_third_pick) return 0;

  const std::int64_t money = cash[_index(seat)];
  const auto& army = armies[_index(seat)];
  std::int64_t capacity = roster::group_limit(id);
  if (static_cast<int>(army.size()) >= cell_count()) {
    capacity = 0;
    for (const ArmyGroup& group : army) {
      if (group.id != id) continue;
      const std::int64_t room = roster::group_limit(id) - group.count;
      capacity = std::max(capacity, std::min(room, money / unit_progression::member_cost(group)));
    }
  }
  return static_cast<int>(std::max<std::int64_t>(0, std::min(capacity, money / price)));
}

int match_session::purchase_price(std::string_view id, int count) const {
  const auto* army = _army_of(seat);
  if (army != nullptr && static_cast<int>(army->size()) >= cell_count()) {
    const int group = _joinable_group(id, count);
    if (group >= 0) return unit_progression::member_cost((*army)[_index(group)]);
  }
  return roster::price(id);
}

bool match_session::choose(std::string_view id, int count) {
  if (phase != "draft" || !_seat_ok(seat)) return false;
  if (_ranked() && picks[_index(seat)] >= RANKED_PICKS) return false;
  if (count < 1 || count > max_affordable(id)) return false;

  auto& army = _army();
  std::int64_t cost = 0;
  if (static_cast<int>(army.size()) < cell_count()) {
    cost = std::int64_t{roster::price(id)} * count;
    ArmyGroup group;
    group.id = std::string(id);
    group.cell = -1;
    group.count = count;
    group.bought_round = round_number;
    group.purchased = count;
    army.push_back(std::move(group));
  } else {
    const int target = _joinable_group(id, count);
    if (target < 0) return false;
    ArmyGroup& group = army[_index(target)];
    cost = std::int64_t{unit_progression::member_cost(group)} * count;
    unit_progression::append_recruits(group, count);
    group.purchased += count;
    group.count += count;
  }
  cash[_index(seat)] -= cost;
  if (++picks[_index(seat)] >= RANKED_PICKS && _ranked()) phase = "formation";
  return true;
}

bool match_session::choose(std::string_view id, const json& count) {
  const auto n = _integer(count, 1, MAX_GROUP_UNITS);
  return n && choose(id, static_cast<int>(*n));
}

bool match_session::skip() {
  if (phase != "draft" || !_ranked() || !_seat_ok(seat)) return false;
  int& made = picks[_index(seat)];
  if (made >= RANKED_PICKS || (made == 2 && !has_army())) return false;
  if (++made >= RANKED_PICKS) phase = "formation";
  return true;
}

bool match_session::finish_buying() {
  if (phase != "draft" || _ranked() || !has_army()) return false;
  phase = "formation";
  return true;
}

bool match_session::revise_purchases() {
  if (phase != "draft" && phase != "formation" && phase != "handoff" && phase != "waiting") return false;
  if (!_seat_ok(seat)) return false;
  const auto s = _index(seat);
  auto& army = armies[s];
  std::int64_t refund = 0;
  for (std::size_t back = army.size(); back-- > 0;) {
    ArmyGroup& group = army[back];
    const int q = std::clamp(group.purchased, 0, group.count);
    unit_progression::ensure(group);
    refund += std::int64_t{q} * unit_progression::member_cost(group);
    // Modules bought this round were paid by the kept members too.
    for (const auto& [module, round] : group.modules.entries()) {
      if (round != round_number) continue;
      refund += std::int64_t{unit_progression::price(group.id, module)} * (group.count - q);
      group.modules.erase(module);
    }
    if (q == group.count) {
      army.erase(army.begin() + static_cast<std::ptrdiff_t>(back));
    } else {
      group.count -= q;
      group.purchased = 0;
      group.xp.resize(_index(group.count));
    }
  }
  const std::int64_t sapper = LEGACY_SAPPER_DISCOUNT * legacy_sapper_refundable[s];
  cash[s] += refund - sapper;
  legacy_sapper_credit[s] -= sapper;
  legacy_sapper_refundable[s] = 0;
  picks[s] = 0;
  phase = "draft";
  return true;
}

void match_session::auto_buy() {
  if (phase != "draft" || !_seat_ok(seat)) return;
  // Its own generator, apart from the deals, and the same for every seat.
  seeded_random pick(match_seed + 421 * std::int64_t{round_number});
  const int turns = _ranked() ? RANKED_PICKS - picks[_index(seat)] : 4;
  for (int turn = 0; turn < turns; ++turn) {
    std::vector<std::string> candidates;
    for (std::string& id : offers()) {
      if (max_affordable(id) > 0) candidates.push_back(std::move(id));
    }
    if (candidates.empty()) {
      if (_ranked()) skip();
      continue;
    }
    const std::int64_t budget = cash[_index(seat)] / std::max(1, turns - turn);
    std::vector<std::string> within;
    for (const std::string& id : candidates) {
      if (roster::price(id) <= budget) within.push_back(id);
    }
    if (!within.empty()) candidates = std::move(within);
    const auto at = pick.range(0, static_cast<std::int64_t>(candidates.size()) - 1);
    const std::string id = candidates[static_cast<std::size_t>(at)];
    const std::int64_t wanted = budget / roster::price(id);
    const int quantity = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(wanted, 1), max_affordable(id)));
    choose(id, quantity);
  }
  if (!_ranked()) finish_buying();
}


}  // namespace brevanox
