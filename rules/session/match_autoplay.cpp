#include "rules/session/match_autoplay.h"

#include "rules/battle/battle_sim.h"
#include "rules/session/match_session.h"
#include "rules/catalogue/roster.h"

namespace brevanox::match_autoplay {

std::string computer_faction(std::int64_t seed, int seat) {
  const std::int64_t n = static_cast<std::int64_t>(roster::FACTIONS.size());
  // Remainders first: the sum cannot overflow for any seed or seat.
  const std::int64_t at = ((seed % n + seat % n) % n + n) % n;
  return std::string(roster::FACTIONS[static_cast<std::size_t>(at)]);
}

bool choose_factions(match_session& session) {
  while (session.state().phase == "faction") {
    if (!session.select_faction(computer_faction(session.state().match_seed, session.state().seat))) return false;
  }
  return true;
}

bool prepare_round(match_session& session) {
  const std::string& phase = session.state().phase;  // follows the session
  while (phase == "draft" || phase == "formation" || phase == "handoff") {
    if (phase == "handoff") {
      // A hand-over at the last seat (a state written from outside) has no
      // next seat: stop there rather than spin.
      session.begin_second_draft();
      if (phase == "handoff") return false;
      continue;
    }
    if (phase == "draft") session.auto_buy();
    if (phase == "formation") session.auto_deploy();
    if (!session.confirm_formation()) return false;
  }
  return phase == "ready";
}

std::unique_ptr<battle_sim> make_battle(const match_session& session) {
  const MatchState& state = session.state();
  return battle_sim::create(session.map_data(), state.armies, state.format, state.battlefield, state.round_seconds,
                            state.teams);
}

bool finish_round(match_session& session, battle_sim& battle,
                  const std::function<void(const battle_sim&)>& observe) {
  while (!battle.finished()) battle.step();
  if (observe) observe(battle);
  return session.next_round(battle.winner(), battle.kill_rewards(), battle.experience(), battle.income());
}

}  // namespace brevanox::match_autoplay
