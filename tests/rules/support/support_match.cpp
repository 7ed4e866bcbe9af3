/*
 * Puts match sessions into a wanted state for tests. Edits, armies included, go through put(),
 * which changes a copy of the state and hands it to restore(), so the session's own checks apply;
 * change() and give() turn a returned fault into a test failure.
 */
#include "support_match.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "rules/catalogue/unit_progression.h"
#include "support_maps.h"

namespace brevanox::testing_support {

match_session drafting(std::string_view rules, std::string_view format, std::string_view map, std::int64_t seed,
                       std::string_view faction, std::int64_t opening_cash) {
  // Seats choose in turn, so the faction is selected until the phase moves on.
  match_session session(testing_support::packaged_maps(), seed, rules, format, true, true, opening_cash, map);
  while (session.state().phase == "faction") session.select_faction(faction);
  return session;
}

ArmyGroup bought(std::string_view id, int cell, int count, int bought_round, int purchased, std::vector<int> xp) {
  ArmyGroup group;
  group.id = std::string(id);
  group.cell = cell;
  group.count = count;
  group.bought_round = bought_round;
  group.purchased = purchased;
  group.xp = std::move(xp);
  return group;
}

std::string put(match_session& session, const std::function<void(MatchState&)>& edit) {
  MatchState state = session.state();
  edit(state);
  std::string why;
  session.restore(state, &why);
  return why;
}

void change(match_session& session, const std::function<void(MatchState&)>& edit) {
  EXPECT_EQ(put(session, edit), "");
}

std::string try_give(match_session& session, int seat, std::vector<ArmyGroup> army) {
  const auto s = static_cast<std::size_t>(seat);
  std::int64_t value = 0;
  for (const ArmyGroup& group : army) value += std::int64_t{group.count} * unit_progression::member_cost(group);
  // The old army's value is paid back before the new one is charged: replacing an army worth 500
  // by 3 members at 200 each changes the cash by 500 - 600 = -100.
  const std::int64_t refund = session.army_value(seat);
  return put(session, [&](MatchState& m) {
    m.cash[s] += refund - value;
    m.armies[s] = std::move(army);
  });
}

void give(match_session& session, int seat, std::vector<ArmyGroup> army) {
  EXPECT_EQ(try_give(session, seat, std::move(army)), "");
}

}  // namespace brevanox::testing_support
