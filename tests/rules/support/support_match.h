#pragma once
// Sessions for the match tests: drafting sessions, hand-written armies that
// keep the money balanced, and the checks the saved-match loader and the
// room-state check apply to every stored or received session.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/catalogue/army_group.h"
#include "rules/session/match_session.h"

namespace brevanox::testing_support {

// A session in its first "draft", every seat of `faction`.
match_session drafting(std::string_view rules = "ranked", std::string_view format = "duel",
                       std::string_view map = "", std::int64_t seed = 1, std::string_view faction = "Aegis");

ArmyGroup bought(std::string_view id, int cell, int count, int bought_round, int purchased,
                 std::vector<int> xp = {});

// Writes the seat's army and takes its value from the seat's cash, as if it
// had been bought, so the money stays conserved.
void give(match_session& session, int seat, std::vector<ArmyGroup> army);

// "" when the session passes every check of stored and received matches,
// else the first fault found.
std::string audit(const match_session& session);

}  // namespace brevanox::testing_support
