#pragma once
// Computer play of whole rounds: the training opponents, the headless match
// runner and the match tests drive a session through these, so all of them
// play the same way.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brevanox {

class match_session;
class battle_sim;

namespace match_autoplay {

// The faction a computer seat takes: number (seed + seat) mod 3 of Aegis,
// Forge, Dune.
std::string computer_faction(std::int64_t seed, int seat);

// Chooses every missing faction in seat order while the phase is "faction".
bool choose_factions(match_session& session);

// From "draft" of seat 0 (or of any seat): every remaining seat buys
// (`auto_buy`), places (`auto_deploy`) and confirms, handing over at
// "handoff". True when the phase has become "ready"; false when a seat could
// not confirm, with the session left at that seat.
bool prepare_round(match_session& session);

// The battle of a "ready" session (nullptr when it cannot be made).
std::unique_ptr<battle_sim> make_battle(const match_session& session);

// Steps the battle to its end and hands its results to `next_round`.
// `observe` sees the finished battle first. Returns next_round's answer.
bool finish_round(match_session& session, battle_sim& battle,
                  const std::function<void(const battle_sim&)>& observe = {});

}  // namespace match_autoplay
}  // namespace brevanox
