// Whole matches played by computer seats, battle by battle, in every format:
// each runs to its end, every round is applied, and after every round the
// money is conserved and every army passes the checks of saved matches and
// rooms. The same seed plays the same match.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/battle/battle_sim.h"
#include "rules/session/match_autoplay.h"
#include "rules/format/match_format.h"
#include "rules/session/match_session.h"
#include "rules/maps/triangular_maps42.h"
#include "support_match.h"
#include "support_maps.h"

namespace brevanox {
namespace {

struct Played {
  std::vector<std::uint64_t> hashes;  // the session's after every round
  int winner = -2;
  std::string fault;
};

Played play(std::int64_t seed, std::string_view rules, std::string_view format, std::string_view map) {
  Played out;
  match_session session(testing_support::packaged_maps(), seed, rules, format, true, true, 5000, triangular_maps42::resolve(map, format));
  if (!match_autoplay::choose_factions(session)) return {{}, -2, "factions"};
  while (session.state().phase != "complete") {
    const std::string where = "round " + std::to_string(session.state().round_number) + ": ";
    if (session.state().round_number > match_session::LAST_ROUND) return {out.hashes, -2, where + "past the last round"};
    if (!match_autoplay::prepare_round(session)) return {out.hashes, -2, where + "a seat could not confirm"};
    auto battle = match_autoplay::make_battle(session);
    if (!battle) return {out.hashes, -2, where + "no battle"};
    if (!match_autoplay::finish_round(session, *battle)) return {out.hashes, -2, where + "results refused"};
    out.hashes.push_back(session.state_hash());
    const std::string fault = session.state_fault(session.state());
    if (!fault.empty()) return {out.hashes, -2, where + fault};
  }
  out.winner = session.match_winner();
  return out;
}

class HeadlessMatches : public ::testing::TestWithParam<std::string_view> {};

TEST_P(HeadlessMatches, PlayToTheirEnd) {
  const std::string_view format = GetParam();
  std::int64_t seed = 3;
  for (const char* rules : {"ranked", "open"}) {
    for (const char* map : {"pine_forest", "supplied32_colorful_forest"}) {
      seed = seed * 31 + 7;
      const Played played = play(seed, rules, format, map);
      const std::string name = std::string(format) + " " + rules + " [" + map + "] seed " + std::to_string(seed);
      ASSERT_EQ(played.fault, "") << name;
      EXPECT_GE(played.hashes.size(), 3u) << name;
      EXPECT_LE(played.hashes.size(), 7u) << name;
      EXPECT_GE(played.winner, -1) << name;
      EXPECT_LT(played.winner, match_format::count(format)) << name;
    }
  }
}

TEST_P(HeadlessMatches, TheSameSeedPlaysTheSameMatch) {
  const std::string_view format = GetParam();
  const Played first = play(77, "ranked", format, "");
  const Played second = play(77, "ranked", format, "");
  ASSERT_EQ(first.fault, "");
  EXPECT_EQ(first.hashes, second.hashes);
  EXPECT_EQ(first.winner, second.winner);
  EXPECT_NE(play(78, "ranked", format, "").hashes, first.hashes);
}

TEST(MatchAutoplay, HandOverAtTheLastSeatStopsTheRound) {
  match_session session = testing_support::drafting("ranked", "duel");
  testing_support::change(session, [&](MatchState& m) {
    m.seat = 1;
    m.phase = "handoff";
  });
  EXPECT_FALSE(match_autoplay::prepare_round(session));
  EXPECT_EQ(session.state().seat, 1);
  EXPECT_EQ(session.state().phase, "handoff");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, HeadlessMatches, ::testing::ValuesIn(match_format::IDS),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
}  // namespace brevanox
