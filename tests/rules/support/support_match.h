#pragma once
// Sessions for the match tests: drafting sessions, hand-written armies that
// keep the money balanced, and state changes put in place through restore().
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/catalogue/army_group.h"
#include "rules/session/match_session.h"

namespace brevanox::testing_support {

// A session in its first "draft", every seat of `faction`.
match_session drafting(std::string_view rules = "ranked", std::string_view format = "duel",
                       std::string_view map = "", std::int64_t seed = 1, std::string_view faction = "Aegis",
                       std::int64_t opening_cash = 5000);

ArmyGroup bought(std::string_view id, int cell, int count, int bought_round, int purchased,
                 std::vector<int> xp = {});

// Changes the session's state through restore(), as a saved match or a room
// snapshot would put it in place: put() gives the fault ("" when restored),
// change() fails the test when the rules refuse the state.
std::string put(match_session& session, const std::function<void(MatchState&)>& edit);
void change(match_session& session, const std::function<void(MatchState&)>& edit);

// Writes the seat's army and takes its value from the seat's cash, as if it
// had been bought, so the money stays conserved.
void give(match_session& session, int seat, std::vector<ArmyGroup> army);
// The same, giving restore()'s fault ("" when the army was put in place).
std::string try_give(match_session& session, int seat, std::vector<ArmyGroup> army);

}  // namespace brevanox::testing_support
