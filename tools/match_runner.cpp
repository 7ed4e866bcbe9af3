// Headless match mode: computer seats play a whole seeded match, round after
// round, from the faction choice to the match winner, printing each round's
// winner, report and the session's state hash.
//
//   match_runner [--seed N] [--format F] [--map ID] [--rules ranked|open]
//                [--cash C] [--seconds S] [--no-rewards] [--no-walls]
//                [--assets DIR]
//
// Every value must fit whole: a seed from 0 to match_session::MAX_SEED, a
// match format, a battlefield id ("" for the plain field), "ranked" or "open",
// an opening cash the session accepts and a round length preset. The package
// is read from --assets, else from a "package" folder beside the executable
// or beside its folder (as the build lays it out). A map is turned into its
// three-player twin for "ffa3" first, as new matches do. A map whose packaged
// data is missing or broken is refused with the manifest's fault.
//
// Exit status: 0 when the match reached "complete"; 1 when it could not be
// played to its end (map data missing or broken, a seat that cannot deploy or
// confirm, a battle that cannot be made, a refused round, money not
// conserved); 2 when the arguments are refused, with the reason on standard
// error.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/package.h"
#include "rules/battle/battle_sim.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "rules/session/match_autoplay.h"
#include "rules/session/match_session.h"
#include "rules/maps/triangular_maps42.h"
#include "rules/maps/map_package.h"
#include "tools/round_report.h"

namespace {

using namespace brevanox;

constexpr int EXIT_INCOMPLETE = 1;
constexpr int EXIT_USAGE = 2;

struct Options {
  std::int64_t seed = 1;
  std::string format = "duel";
  std::string map;
  std::string rules = "ranked";
  std::int64_t cash = 5000;
  int seconds = 45;
  bool rewards = true;
  bool walls = true;
  std::string assets;
};

// The whole text as a decimal integer in [low, high], or nothing: "12x",
// " 12", "" and values that overflow are refused.
std::optional<std::int64_t> whole(std::string_view text, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

// Reads the options; on a refusal returns the reason.
std::string parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--no-rewards") {
      options.rewards = false;
      continue;
    }
    if (flag == "--no-walls") {
      options.walls = false;
      continue;
    }
    if (i + 1 >= argc) return std::string(flag) + ": unknown option or missing value";
    const std::string_view value = argv[++i];
    if (flag == "--seed") {
      const auto seed = whole(value, 0, match_session::MAX_SEED);
      if (!seed) return "--seed: not a whole number from 0 to " + std::to_string(match_session::MAX_SEED);
      options.seed = *seed;
    } else if (flag == "--format") {
      if (match_format::title(value).empty()) return "--format: not a match format";
      options.format = value;
    } else if (flag == "--map") {
      if (!battlefields::valid(value)) return "--map: not a battlefield id";
      options.map = value;
    } else if (flag == "--rules") {
      if (value != "ranked" && value != "open") return "--rules: neither ranked nor open";
      options.rules = value;
    } else if (flag == "--cash") {
      const auto cash = whole(value, 0, 1000000);
      if (!cash || !match_session::valid_starting_cash(*cash)) {
        return "--cash: not an opening cash from 1000 to 50000 in steps of 500";
      }
      options.cash = *cash;
    } else if (flag == "--seconds") {
      const auto seconds = whole(value, 0, 1000);
      if (!seconds || !round_duration::valid(*seconds)) return "--seconds: not a round length preset";
      options.seconds = static_cast<int>(*seconds);
    } else if (flag == "--assets") {
      if (value.empty()) return "--assets: empty";
      options.assets = value;
    } else {
      return std::string(flag) + ": unknown option";
    }
  }
  return {};
}

// The package beside the executable, or beside its folder; empty when neither
// holds one.
std::filesystem::path package_near_executable() {
  std::error_code ec;
  const auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return {};
  for (const auto& candidate : {folder / "package", folder.parent_path() / "package"}) {
    if (std::filesystem::is_directory(candidate, ec)) return candidate;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::string refused = parse(argc, argv, options); !refused.empty()) {
    std::fprintf(stderr,
                 "match_runner: %s\nusage: match_runner [--seed N] [--format F] [--map ID] [--rules R] [--cash C] "
                 "[--seconds S] [--no-rewards] [--no-walls] [--assets DIR]\n",
                 refused.c_str());
    return EXIT_USAGE;
  }
  const std::filesystem::path package_root =
      options.assets.empty() ? package_near_executable() : std::filesystem::path(options.assets);
  if (package_root.empty()) {
    std::fprintf(stderr, "match_runner: no package beside the executable; give --assets DIR\n");
    return EXIT_USAGE;
  }
  package::set_root(package_root);

  const std::string map = triangular_maps42::resolve(options.map, options.format);
  std::string fault;
  std::optional<match_session> opened =
      match_session::open(map_package::load(package::read), options.seed, options.rules, options.format, options.rewards,
                          options.walls, options.cash, map, options.seconds, &fault);
  if (!opened) {
    std::fprintf(stderr, "match_runner: map data unreadable: %s\n", fault.c_str());
    return EXIT_INCOMPLETE;
  }
  match_session& session = *opened;
  const MatchState& state = session.state();  // follows the session
  std::printf("match seed %lld format %s map \"%s\" rules %s cash %lld seconds %d hash %016llx\n",
              static_cast<long long>(state.match_seed), state.format.c_str(), state.battlefield.c_str(),
              state.rules.c_str(), static_cast<long long>(state.starting_cash), state.round_seconds,
              static_cast<unsigned long long>(session.state_hash()));
  for (int s = 0; s < state.player_count; ++s) {
    if (session.placement_count(s) <= 0) {
      std::printf("map \"%s\" gives seat %d no deployment cells under format %s\n", state.battlefield.c_str(),
                  s, state.format.c_str());
      return EXIT_INCOMPLETE;
    }
  }
  if (!match_autoplay::choose_factions(session)) {
    std::printf("faction choice refused\n");
    return EXIT_INCOMPLETE;
  }

  while (state.phase != "complete") {
    const int round = state.round_number;
    if (!match_autoplay::prepare_round(session)) {
      std::printf("round %d: seat %d cannot confirm (phase %s)\n", round, state.seat, state.phase.c_str());
      return EXIT_INCOMPLETE;
    }
    auto battle = match_autoplay::make_battle(session);
    if (!battle) {
      std::printf("round %d: the battle could not be made\n", round);
      return EXIT_INCOMPLETE;
    }
    const bool applied = match_autoplay::finish_round(session, *battle, [round](const battle_sim& fought) {
      std::printf("round %d: winner %d after %d ticks, battle hash %016llx\n", round, fought.winner(),
                  fought.tick(), static_cast<unsigned long long>(fought.state_hash()));
      round_report::print(fought, "  ");
    });
    if (!applied) {
      std::printf("round %d: the round's results were refused\n", round);
      return EXIT_INCOMPLETE;
    }
    std::printf("  session hash %016llx phase %s money %s\n", static_cast<unsigned long long>(session.state_hash()),
                state.phase.c_str(), session.money_conserved() ? "conserved" : "NOT CONSERVED");
    if (!session.money_conserved()) return EXIT_INCOMPLETE;
  }
  std::printf("match winner %d after round %d\n", session.match_winner(), state.round_number);
  return 0;
}
