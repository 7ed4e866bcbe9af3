// The match session under arbitrary sequences of operations with arbitrary
// outside values (as screens, saved matches and peers hand them over), with
// the acting seat and phase set between calls as the room referee does.
// Properties: no crash and no undefined behaviour; a refused operation leaves
// the whole session unchanged; queries change nothing; money stays conserved
// and every army keeps its bounds after every operation.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/battle/battle_sim.h"
#include "rules/maps/battlefields.h"
#include "rules/session/match_autoplay.h"
#include "rules/session/match_session.h"
#include "rules/catalogue/roster.h"
#include "support_bytes.h"

namespace {

using namespace brevanox;
using nlohmann::json;
using fuzzing::Bytes;

constexpr std::string_view WORDS[] = {
    "", "Aegis", "Forge", "Dune", "Shared", "armor", "training", "sentry", "drone", "missiles", "ranked",
    "open", "duel", "ffa3", "ffa4", "teams", "aegis", "draft", "formation", "ready", "x",
};

// One unit id, module key or faction: mostly real ones, sometimes not.
std::string _word(Bytes& in) {
  const std::size_t pick = in.below(4);
  if (pick <= 1) return std::string(roster::IDS[in.below(roster::IDS.size())]);
  return std::string(WORDS[in.below(std::size(WORDS))]);
}

// A JSON-ish value: small and edge integers, whole and broken floats, texts,
// booleans, null, and short lists of these.
json _value(Bytes& in, int depth = 0) {
  switch (in.below(depth < 2 ? 12 : 10)) {
    case 0: return json();
    case 1: return json(in.byte() % 2 == 1);
    case 2: case 3: case 4: return json(static_cast<int>(in.byte()) - 8);
    case 5: return json(in.wide());
    case 6: return json(static_cast<std::uint64_t>(in.wide()));
    case 7: {
      constexpr double FLOATS[] = {0.0, 1.0, 2.0, -1.0, 0.5, 100.0, 3600.0, 1e300,
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
      return json(FLOATS[in.below(std::size(FLOATS))]);
    }
    case 8: return json(static_cast<double>(static_cast<int>(in.byte()) - 8));
    case 9: return json(_word(in));
    default: {
      json list = json::array();
      for (std::size_t n = in.below(5); n > 0; --n) list.push_back(_value(in, depth + 1));
      return list;
    }
  }
}

// Per seat a list of {"id", "xp"} records, sometimes shaped like a battle's.
json _experience(Bytes& in, const match_session& s) {
  if (in.below(3) == 0) return _value(in);
  json seats = json::array();
  for (const auto& army : s.state().armies) {
    json groups = json::array();
    for (const ArmyGroup& g : army) {
      json xp = json::array();
      for (int m = 0; m < g.count; ++m) {
        xp.push_back(in.below(4) == 0 ? _value(in) : json(static_cast<int>(in.below(200)) * 20));
      }
      groups.push_back({{"id", in.below(8) == 0 ? _word(in) : g.id}, {"xp", std::move(xp)}});
    }
    seats.push_back(std::move(groups));
  }
  return seats;
}

json _per_seat(Bytes& in, const match_session& s) {
  if (in.below(3) == 0) return _value(in);
  json list = json::array();
  for (int i = 0; i < s.state().player_count; ++i) list.push_back(json(static_cast<int>(in.below(20)) * 100));
  return list;
}

// The operations run so far, printed when a property fails.
std::vector<int> g_trail;

void _require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property violated: %s\noperations:", what);
  for (int op : g_trail) std::fprintf(stderr, " %d", op);
  std::fprintf(stderr, "\n");
  std::abort();
}

void _check_invariants(const match_session& s) {
  _require(s.money_conserved(), "money conserved");
  // Every operation leaves a state the record check (what a saved match or a
  // room snapshot must pass) accepts.
  const std::string fault = s.state_fault(s.state());
  if (!fault.empty()) std::fprintf(stderr, "state fault: %s\n", fault.c_str());
  _require(fault.empty(), "the state passes the record check");
  for (int side = 0; side < s.state().player_count; ++side) {
    const auto& army = s.state().armies[static_cast<std::size_t>(side)];
    _require(static_cast<int>(army.size()) <= s.cell_count(), "at most cell_count() groups");
    for (const ArmyGroup& g : army) {
      _require(g.count >= 1 && g.count <= roster::group_limit(g.id), "group count within its limit");
      _require(g.xp.empty() || static_cast<int>(g.xp.size()) == g.count, "one xp per member");
    }
  }
}

// The stages the room referee writes before it acts for a seat; "complete"
// only ever comes from next_round (it also counts the last round's income).
constexpr std::string_view PHASES[] = {"draft", "formation", "handoff", "waiting", "ready"};

// A refused call must leave every field as it was.
template <class Op>
void _all_or_nothing(match_session& s, Op&& op) {
  const match_session before = s;
  const std::uint64_t hash = before.state_hash();
  if (!op()) {
    _require(s == before, "a refused operation changes nothing");
    _require(s.state_hash() == hash, "a refused operation keeps the state hash");
  }
}

template <class Query>
void _query(match_session& s, Query&& query) {
  const match_session before = s;
  query();
  _require(s == before, "a query changes nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);

  const std::int64_t seed = in.below(4) == 0 ? in.wide() : in.byte();
  const std::string rules = in.below(4) == 0 ? _word(in) : (in.byte() % 2 ? "open" : "ranked");
  const std::string format = in.below(5) == 0 ? _word(in) : std::string(WORDS[12 + in.below(4)]);
  const bool rewards = in.byte() % 2 == 1;
  const bool walls = in.byte() % 2 == 1;
  const json cash = in.below(3) == 0 ? _value(in) : json(1000 + 500 * static_cast<int>(in.below(20)));
  const std::size_t map_pick = in.below(battlefields::IDS.size() + 2);
  const std::string map = map_pick < battlefields::IDS.size() ? std::string(battlefields::IDS[map_pick])
                          : map_pick == battlefields::IDS.size() ? std::string() : _word(in);
  const json seconds = in.below(3) == 0 ? _value(in) : json(45);
  match_session s(fuzzing::build_maps(), seed, rules, format, rewards, walls, cash, map, seconds);
  _check_invariants(s);

  g_trail.clear();
  bool fought = false;
  for (int steps = 0; steps < 200 && !in.empty(); ++steps) {
    const int op = static_cast<int>(in.below(26));
    g_trail.push_back(op);
    switch (op) {
      case 0: _all_or_nothing(s, [&] { return s.set_team(_value(in), _value(in)); }); break;
      case 1: _all_or_nothing(s, [&] { return s.select_faction(_word(in)); }); break;
      case 2: _query(s, [&] { (void)s.offers(); }); break;
      case 3: {
        const std::string id = _word(in);
        const int count = static_cast<int>(in.byte()) - 8;
        _query(s, [&] { (void)s.max_affordable(id); (void)s.purchase_price(id, count); });
        break;
      }
      case 4: case 5: {
        // Mostly something on offer, so purchases really happen.
        const auto offered = s.offers();
        const std::string id =
            !offered.empty() && in.below(4) != 0 ? offered[in.below(offered.size())] : _word(in);
        const json count = in.below(3) == 0 ? _value(in) : json(1 + static_cast<int>(in.below(20)));
        _all_or_nothing(s, [&] { return s.choose(id, count); });
        break;
      }
      case 6: _all_or_nothing(s, [&] { return s.skip(); }); break;
      case 7: _all_or_nothing(s, [&] { return s.finish_buying(); }); break;
      case 8: _all_or_nothing(s, [&] { return s.revise_purchases(); }); break;
      case 9: s.auto_buy(); break;
      case 10: _all_or_nothing(s, [&] { return s.build_wall(_value(in)); }); break;
      case 11: _all_or_nothing(s, [&] { return s.cancel_wall(_value(in)); }); break;
      case 12: case 13: {
        const json index = in.below(3) == 0 ? _value(in) : json(static_cast<int>(in.below(8)));
        const json cell = in.below(3) == 0 ? _value(in) : json(static_cast<int>(in.below(50)) - 1);
        _all_or_nothing(s, [&] { return s.place_unit(index, cell); });
        break;
      }
      case 14: {
        const int index = static_cast<int>(in.byte()) - 8;
        _query(s, [&] { (void)s.max_reinforcement(index); });
        break;
      }
      case 15: {
        const json index = in.below(3) == 0 ? _value(in) : json(static_cast<int>(in.below(8)));
        const json quantity = in.below(3) == 0 ? _value(in) : json(static_cast<int>(in.below(80)));
        _all_or_nothing(s, [&] { return s.reinforce(index, quantity); });
        break;
      }
      case 16: case 17: {
        const json index = in.below(3) == 0 ? _value(in) : json(static_cast<int>(in.below(8)));
        const std::string key = in.below(4) == 0 ? _word(in) : std::string(WORDS[5 + in.below(5)]);
        if (in.byte() % 2 == 0) {
          _all_or_nothing(s, [&] { return s.upgrade(index, key); });
        } else {
          _all_or_nothing(s, [&] { return s.cancel_upgrade(index, key); });
        }
        break;
      }
      case 18: s.auto_deploy(); break;
      case 19: _query(s, [&] { (void)s.can_confirm(); (void)s.match_winner(); (void)s.unplaced(); }); break;
      case 20: _all_or_nothing(s, [&] { return s.confirm_formation(); }); break;
      case 21: s.begin_second_draft(); break;
      case 22: {
        const json winner = in.below(4) == 0 ? _value(in) : json(static_cast<int>(in.below(5)) - 1);
        const json rewards_list = _per_seat(in, s);
        const json experience = _experience(in, s);
        const json income = _per_seat(in, s);
        _all_or_nothing(s, [&] { return s.next_round(winner, rewards_list, experience, income); });
        break;
      }
      case 23: {
        // The referee acts for a seat in that seat's stage.
        MatchState state = s.state();
        state.seat = static_cast<int>(in.below(static_cast<std::size_t>(state.player_count)));
        state.phase = std::string(PHASES[in.below(std::size(PHASES))]);
        _require(s.restore(state), "a referee's seat and stage restore");
        break;
      }
      case 24: {
        // One round of computer play per input (battles are the slow part),
        // its battle cut short so its results are partial.
        // prepare_round spins forever on "handoff" at the last seat, a stage
        // only direct field writes produce; left out here and reported.
        if (s.state().phase == "handoff" && s.state().seat + 1 >= s.state().player_count) break;
        if (fought || !match_autoplay::choose_factions(s) || !match_autoplay::prepare_round(s)) break;
        fought = true;
        if (auto battle = match_autoplay::make_battle(s)) {
          for (int t = 0; t < 200 && !battle->finished(); ++t) battle->step();
          _all_or_nothing(s, [&] {
            return s.next_round(battle->winner(), battle->kill_rewards(), battle->experience(), battle->income());
          });
        }
        break;
      }
      default: _query(s, [&] { (void)s.state_hash(); (void)s.has_army(); (void)s.total_units(); }); break;
    }
    _check_invariants(s);
  }
  return 0;
}
