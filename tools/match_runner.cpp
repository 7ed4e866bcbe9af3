// Headless match mode: computer seats play a whole seeded match, round after
// round, from the faction choice to the match winner, printing each round's
// winner, report and the session's state hash.
//
//   match_runner [--seed N] [--format F] [--map ID] [--rules ranked|open]
//                [--cash C] [--seconds S] [--no-rewards] [--no-walls]
//                [--assets DIR]
//
// A map is turned into its three-player twin for "ffa3" first, as new matches
// do. A map whose packaged data is missing or broken is refused with the
// manifest's fault. Exit status 0 when the match reached "complete", 1
// otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/package.h"
#include "rules/battle/battle_sim.h"
#include "rules/session/match_autoplay.h"
#include "rules/session/match_session.h"
#include "rules/maps/triangular_maps42.h"
#include "tools/map_package.h"

namespace {

using namespace brevanox;

struct Options {
  std::int64_t seed = 1;
  std::string format = "duel";
  std::string map;
  std::string rules = "ranked";
  std::int64_t cash = 5000;
  int seconds = 45;
  bool rewards = true;
  bool walls = true;
  std::string assets = BREVANOX_ASSET_ROOT;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const bool has_value = i + 1 < argc;
    if (flag == "--no-rewards") {
      options.rewards = false;
    } else if (flag == "--no-walls") {
      options.walls = false;
    } else if (!has_value) {
      return false;
    } else if (flag == "--seed") {
      options.seed = std::strtoll(argv[++i], nullptr, 10);
    } else if (flag == "--format") {
      options.format = argv[++i];
    } else if (flag == "--map") {
      options.map = argv[++i];
    } else if (flag == "--rules") {
      options.rules = argv[++i];
    } else if (flag == "--cash") {
      options.cash = std::strtoll(argv[++i], nullptr, 10);
    } else if (flag == "--seconds") {
      options.seconds = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
    } else if (flag == "--assets") {
      options.assets = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

void print_report(const battle_sim& battle) {
  const auto rows = battle.report();
  for (std::size_t s = 0; s < rows.size(); ++s) {
    const RoundStatsRow& r = rows[s];
    std::printf("  seat %zu: alive %lld/%lld hp %lld/%lld damage %lld healing %lld kills %lld reward %lld income %lld\n",
                s, static_cast<long long>(r.alive), static_cast<long long>(r.total), static_cast<long long>(r.hp),
                static_cast<long long>(r.max_hp), static_cast<long long>(r.damage),
                static_cast<long long>(r.healing), static_cast<long long>(r.kills),
                static_cast<long long>(r.kill_reward), static_cast<long long>(r.building_income));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: match_runner [--seed N] [--format F] [--map ID] [--rules R] [--cash C] [--seconds S] "
                 "[--no-rewards] [--no-walls] [--assets DIR]\n");
    return 2;
  }
  package::set_root(options.assets);

  const std::string map = triangular_maps42::resolve(options.map, options.format);
  std::string fault;
  std::optional<match_session> opened =
      match_session::open(map_package::load(), options.seed, options.rules, options.format, options.rewards,
                          options.walls, options.cash, map, options.seconds, &fault);
  if (!opened) {
    std::fprintf(stderr, "match_runner: map data unreadable: %s\n", fault.c_str());
    return 1;
  }
  match_session& session = *opened;
  std::printf("match seed %lld format %s map \"%s\" rules %s cash %lld seconds %d hash %016llx\n",
              static_cast<long long>(session.match_seed), session.format.c_str(), session.battlefield.c_str(),
              session.rules.c_str(), static_cast<long long>(session.starting_cash), session.round_seconds,
              static_cast<unsigned long long>(session.state_hash()));
  for (int s = 0; s < session.player_count; ++s) {
    if (session.placement_count(s) <= 0) {
      std::printf("map \"%s\" gives seat %d no deployment cells under format %s\n", session.battlefield.c_str(), s,
                  session.format.c_str());
      return 1;
    }
  }
  if (!match_autoplay::choose_factions(session)) {
    std::printf("faction choice refused\n");
    return 1;
  }

  while (session.phase != "complete") {
    const int round = session.round_number;
    if (!match_autoplay::prepare_round(session)) {
      std::printf("round %d: seat %d cannot confirm (phase %s)\n", round, session.seat, session.phase.c_str());
      return 1;
    }
    auto battle = match_autoplay::make_battle(session);
    if (!battle) {
      std::printf("round %d: the battle could not be made\n", round);
      return 1;
    }
    const bool applied = match_autoplay::finish_round(session, *battle, [round](const battle_sim& fought) {
      std::printf("round %d: winner %d after %d ticks, battle hash %016llx\n", round, fought.winner(),
                  fought.tick(), static_cast<unsigned long long>(fought.state_hash()));
      print_report(fought);
    });
    if (!applied) {
      std::printf("round %d: the round's results were refused\n", round);
      return 1;
    }
    std::printf("  session hash %016llx phase %s money %s\n", static_cast<unsigned long long>(session.state_hash()),
                session.phase.c_str(), session.money_conserved() ? "conserved" : "NOT CONSERVED");
    if (!session.money_conserved()) return 1;
  }
  std::printf("match winner %d after round %d\n", session.match_winner(), session.round_number);
  return 0;
}
