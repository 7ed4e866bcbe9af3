// A match on a map whose packaged data is missing or broken is refused with
// the manifest's fault, and so is its battle.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rules/battle/battle_sim.h"
#include "rules/maps/map_data.h"
#include "rules/session/match_autoplay.h"
#include "rules/session/match_session.h"
#include "support_maps.h"

namespace brevanox {
namespace {

TEST(MatchSessionMapData, BrokenDataRefusesTheMatchAndItsBattle) {
  MapData::ManifestBytes bytes = testing_support::packaged_manifests();
  bytes.three_player_layouts = std::nullopt;
  const auto maps = MapData::from_bytes(bytes);
  const std::string fault = maps->three_player_layouts_error();
  ASSERT_NE(fault.find("assets/battlefields42/layouts.json"), std::string::npos) << fault;

  std::string why;
  EXPECT_FALSE(match_session::open(maps, 7, "ranked", "ffa3", true, true, 5000, "triangular42_swamp_huts", 45, &why));
  EXPECT_EQ(why, fault);
  // The maps that need no three-player outlines stay open on the same data.
  EXPECT_TRUE(match_session::open(maps, 7, "ranked", "duel", true, true, 5000, "supplied32_swamp_huts", 45));
  EXPECT_TRUE(match_session::open(maps, 7, "ranked", "ffa3", true, true, 5000, "", 45));

  // A session made directly keeps the map but can fight no battle on it.
  match_session session(maps, 7, "open", "ffa3", true, true, 5000, "triangular42_swamp_huts", 45);
  EXPECT_EQ(session.map_error(), fault);
  ASSERT_TRUE(match_autoplay::choose_factions(session));
  match_autoplay::prepare_round(session);
  EXPECT_EQ(match_autoplay::make_battle(session), nullptr);

  // Handed sound data, the same session plays.
  session.set_map_data(testing_support::packaged_maps());
  EXPECT_EQ(session.map_error(), "");
  ASSERT_TRUE(match_autoplay::prepare_round(session));
  EXPECT_NE(match_autoplay::make_battle(session), nullptr);
}

}  // namespace
}  // namespace brevanox
