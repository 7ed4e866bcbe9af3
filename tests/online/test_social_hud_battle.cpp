// The bubbles over a real battle board: neither the battle's double speed
// nor its pause changes their 3.0 s, which the game's frames count.
#include "battle_view/arena.h"
#include "online/social_hud.h"
#include "shell/controller/main.h"
#include "support_fixed_room.h"
#include "support_game_host.h"
#include "support_maps.h"
#include "support_match.h"

#include <gtest/gtest.h>

#include <memory>

namespace brevanox {
namespace {

using nlohmann::json;
using testing_support::bought;

// The services' clock is pinned to one value, so a bubble timed by it would never end. The cases
// share one HUD, and a bubble left over from one would break the next one's count of exactly one.
TEST(SocialHudBattle, BubblesKeepThreeSecondsAtDoubleSpeedAndWhilePaused) {
  test::game_host host([](GameServices& services) {
    services.maps = testing_support::packaged_maps();
    services.clock = [] { return std::int64_t{424242}; };
    services.online = std::make_unique<test::fixed_room_link>();
  });
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  // A training battle that cannot end within the test: two medics.
  match_session session = testing_support::drafting("open", "duel", "", 7, "Aegis");
  testing_support::give(session, 0, {bought("aegis_medic", 0, 1, 1, 1)});
  testing_support::give(session, 1, {bought("aegis_medic", 0, 1, 1, 1)});
  testing_support::change(session, [](MatchState& m) {
    m.phase = "ready";
    m.seat = 0;
  });
  game.match_state = std::make_unique<match_session>(std::move(session));
  game.show_battle();
  host.frame();
  auto* board = qobject_cast<brevanox::arena*>(game.arena.data());
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(game.screen, "battle");

  struct Case {
    double speed;
    bool playing;
  };
  // If the battle's speed leaked into the bubbles, the first case would lose its bubble after
  // about 90 frames instead of 180; if the pause did, the other two would never lose theirs.
  for (const Case c : {Case{2.0, true}, Case{2.0, false}, Case{1.0, false}}) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " playing " << c.playing);
    board->speed = c.speed;
    board->playing = c.playing;
    game.mode = QStringLiteral("online");
    game.receive_emote({{"type", "emote_event"}, {"id", "rocket"}, {"seat", 1}, {"name", "ضيف"},
                        {"level", 1}, {"match_id", 1}, {"event", 1}});
    auto* hud = dynamic_cast<social_hud*>(host.find(QStringLiteral("SocialHUD")));
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->bubbles().size(), 1u);
    // QPointer turns null when its object is deleted, so the last checks can tell a deleted bubble
    // from one merely dropped from the HUD's list.
    QPointer<emote_bubble> bubble(hud->bubbles().front());
    int finished = 0;
    QObject::connect(bubble.data(), &emote_bubble::finished, [&finished] { ++finished; });
    // 179 steps of 1/60 s come to about 2.983 s, so the bubble must still stand. The step after
    // the loop makes 180, or 3.0 s, and must finish it once, delete it and empty the list within
    // that frame.
    for (int i = 0; i < 179; ++i) host.frame(1.0 / 60.0);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(hud->bubbles().size(), 1u);
    host.frame(1.0 / 60.0);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(bubble.isNull());
    EXPECT_TRUE(hud->bubbles().empty());
  }
}

}  // namespace
}  // namespace brevanox
