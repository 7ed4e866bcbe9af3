// The battle board without a display: its clock, following the host's room,
// and its lifetime. The stage builds in a recording scene.
#include "battle_view/arena.h"
#include "battle_view/core/scene/recording_scene.h"
#include "support_test_room.h"
#include "tests/qt/support_app.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "rules/battle/battle_setup.h"
#include "support_maps.h"

namespace brevanox {
namespace {

BattleSetup golden(const char* name) {
  std::ifstream in(std::string(BREVANOX_SOURCE_DIR) + "/tests/rules/golden/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto setup = battle_setup::parse(*testing_support::packaged_maps(), text.str());
  EXPECT_TRUE(setup.has_value()) << name;
  return setup.value_or(BattleSetup{});
}

// What one board emitted.
struct Recorder {
  std::vector<int> completed;
  std::vector<bool> audio_active;
  std::vector<std::vector<PendingShot>> audio_events;
};

class Board : public ::testing::Test {
 protected:
  std::unique_ptr<arena> make(QQuickItem* parent = nullptr) {
    auto board = std::make_unique<arena>(
        host_.loop, host_.engine, nullptr, [this] { return usec_ += usec_step_; },
        [](arena&) { return std::make_unique<recording_scene>(); });
    board->map_data = testing_support::packaged_maps();
    board->setSize({704, 1050});
    board->setParentItem(parent ? parent : host_.root.item());
    QObject::connect(board.get(), &arena::completed, [this](int winner) { seen_.completed.push_back(winner); });
    QObject::connect(board.get(), &arena::battle_audio,
                     [this](const std::vector<PendingShot>& events, const std::vector<BattleUnit>&, bool active) {
                       seen_.audio_active.push_back(active);
                       seen_.audio_events.push_back(events);
                     });
    return board;
  }
  void start(arena& board, const BattleSetup& setup) {
    board.start_match(setup.armies, setup.format, setup.map, nullptr, setup.seconds, setup.teams);
  }

  test::ui_host host_;
  std::int64_t usec_ = 0;
  std::int64_t usec_step_ = 0;
  Recorder seen_;
};

TEST_F(Board, EntersTheTreeWithItsStage) {
  auto board = make();
  EXPECT_EQ(board->objectName(), QStringLiteral("Arena"));
  EXPECT_EQ(board->acceptedMouseButtons(), Qt::NoButton);
  EXPECT_TRUE(board->clip());
  ASSERT_TRUE(board->stage);
  EXPECT_EQ(board->stage->camera_area, (ViewRect{0, 0, 704, 1050}));
  board->set_camera_area({0, 90, 704, 850});
  EXPECT_EQ(board->stage->camera_area, (ViewRect{0, 90, 704, 850}));
  auto* scene = dynamic_cast<recording_scene*>(board->stage->host());
  ASSERT_NE(scene, nullptr);
  for (const char* name : {"Sun", "SkyFill", "Units", "BattleUnitMarkers", "ProjectilesAndImpacts", "Ground"}) {
    EXPECT_NE(scene->find(name), 0u) << name;
  }
  EXPECT_EQ(scene->view().width, 704);
  board->setSize({500, 600});
  EXPECT_EQ(scene->view().width, 500);
  EXPECT_EQ(scene->view().height, 600);
  EXPECT_TRUE(board->stage->sun.shadows) << "the default profile switches the sun's shadows on";
}

TEST_F(Board, TheProfileSetsTheFrameLoopsLimit) {
  display_settings profile;
  profile.apply_frame_limit(host_.loop);
  EXPECT_EQ(host_.loop.frame_limit(), 60);
  profile.compatibility = true;
  profile.apply_frame_limit(host_.loop);
  EXPECT_EQ(host_.loop.frame_limit(), 30);
}

TEST_F(Board, ClockAtSixtyFramesASecondTicksEveryThirdFrame) {
  auto board = make();
  start(*board, golden("duel_plain_modules.json"));
  ASSERT_TRUE(board->playing);
  std::vector<int> ticks;
  std::vector<double> fractions;
  for (int frame = 0; frame < 9; ++frame) {
    host_.loop.advance(1.0 / 60.0);
    ticks.push_back(board->sim->tick());
    fractions.push_back(board_clock::fraction(board->elapsed));
  }
  EXPECT_EQ(ticks, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(fractions[static_cast<std::size_t>(i)], ((i + 1) % 3) / 3.0, 1e-6) << i;
  }
}

TEST_F(Board, LongFramesAndTheMicrosecondBudget) {
  struct Case {
    double speed;
    std::int64_t usec_per_read;
    int ticks;
    double left;
  };
  const std::vector<Case> cases = {
      {1.0, 0, 4, 0.0},     // 1 s frame capped at 0.2 s
      {2.0, 0, 8, 0.0},     // twice as fast: the tick limit
      {1.0, 5000, 2, 0.1},  // 8000 µs budget: stops after the second tick
  };
  for (const auto& c : cases) {
    auto board = make();
    usec_step_ = c.usec_per_read;
    start(*board, golden("duel_plain_modules.json"));
    board->speed = c.speed;
    host_.loop.advance(1.0);
    EXPECT_EQ(board->sim->tick(), c.ticks) << c.speed << " " << c.usec_per_read;
    EXPECT_NEAR(board->elapsed, c.left, 1e-9);
    if (c.usec_per_read > 0) {
      host_.loop.advance(0.0);
      EXPECT_EQ(board->sim->tick(), 4) << "the remainder carries over";
    }
    board->retire_presentation();
  }
}

TEST_F(Board, TheFinishingTickIsCollectedAndCompletedFiresOnce) {
  auto board = make();
  start(*board, golden("duel_plain_modules.json"));
  board->speed = 2.0;
  int frames = 0;
  while (board->playing && frames++ < 200) host_.loop.advance(1.0);
  ASSERT_TRUE(board->sim->finished());
  EXPECT_EQ(seen_.completed, (std::vector<int>{1}));
  EXPECT_EQ(board->sim->tick(), 900);
  // The finishing tick's events were collected too.
  const BattleSetup setup = golden("duel_plain_modules.json");
  auto twin = battle_sim::create(testing_support::packaged_maps(), setup.armies, setup.format, setup.map, setup.seconds, setup.teams);
  while (!twin->finished()) twin->step();
  std::size_t last_tick_shots = 0;
  for (const auto& frame : seen_.audio_events) {
    for (const auto& shot : frame) last_tick_shots += shot.tick == 900 ? 1u : 0u;
  }
  EXPECT_EQ(last_tick_shots, twin->events().size());
  EXPECT_FALSE(seen_.audio_active.back());
  host_.loop.advance(1.0);
  host_.loop.advance(1.0);
  EXPECT_EQ(board->sim->tick(), 900);
  EXPECT_EQ(seen_.completed.size(), 1u);
  // The visual time keeps running after the end: pending hits run out.
  board->speed = 1.0;
  board->stage->pending_hits[3] = 0.5;
  host_.loop.advance(0.3);
  EXPECT_NEAR(board->stage->pending_hits[3], 0.2, 1e-9);
  board->result_presentation = true;
  host_.loop.advance(0.1);
  EXPECT_TRUE(seen_.audio_active.back()) << "the round-end presentation keeps the audio on";
}

TEST_F(Board, EventsCarryTheirTick) {
  auto board = make();
  start(*board, golden("duel_plain_crowd.json"));
  std::vector<BattleEvent> expected;
  std::vector<int> expected_ticks;
  // A twin battle stepped by hand gives the events each tick should carry.
  const BattleSetup setup = golden("duel_plain_crowd.json");
  auto twin = battle_sim::create(testing_support::packaged_maps(), setup.armies, setup.format, setup.map, setup.seconds, setup.teams);
  for (int i = 0; i < 400; ++i) {
    twin->step();
    for (const auto& e : twin->events()) {
      expected.push_back(e);
      expected_ticks.push_back(twin->tick());
    }
  }
  ASSERT_FALSE(expected.empty());
  std::vector<PendingShot> got;
  for (int frame = 0; frame < 100; ++frame) {
    host_.loop.advance(0.2);
    got.insert(got.end(), seen_.audio_events.back().begin(), seen_.audio_events.back().end());
  }
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].event, expected[i]);
    EXPECT_EQ(got[i].tick, expected_ticks[i]);
  }
}

TEST_F(Board, PausedAndDeploymentViews) {
  auto board = make();
  start(*board, golden("duel_plain_modules.json"));
  host_.loop.advance(0.1);
  board->playing = false;
  board->stage->pending_hits[1] = 1.0;
  const int tick = board->sim->tick();
  host_.loop.advance(0.5);
  EXPECT_EQ(board->sim->tick(), tick);
  EXPECT_DOUBLE_EQ(board->stage->pending_hits[1], 1.0) << "paused: the visual time is 0";
  EXPECT_FALSE(seen_.audio_active.back());

  const auto frames = seen_.audio_active.size();
  board->show_deployment(golden("duel_plain_modules.json").armies[0], 0);
  EXPECT_EQ(board->sim, nullptr);
  host_.loop.advance(1.0);
  EXPECT_EQ(seen_.audio_active.size(), frames) << "the deployment view emits no battle audio";
  EXPECT_FALSE(board->stage->pending_hits.count(1)) << "but its effects animate";
}

TEST_F(Board, RefusedArmiesMakeNoBattle) {
  auto board = make();
  BattleSetup setup = golden("duel_plain_modules.json");
  board->start_match({setup.armies[0]}, "duel");
  EXPECT_EQ(board->sim, nullptr);
  EXPECT_FALSE(board->playing);
  board->start_match(setup.armies, "no_format");
  EXPECT_EQ(board->sim, nullptr);
  host_.loop.advance(0.5);
  EXPECT_TRUE(seen_.audio_active.empty());
  start(*board, setup);
  EXPECT_TRUE(board->playing);
  host_.loop.advance(0.1);
  EXPECT_EQ(board->sim->tick(), 2);
}

TEST_F(Board, ACompletedHandlerMayRetireTheBoard) {
  auto board = make();
  start(*board, golden("duel_plain_modules.json"));
  board->speed = 2.0;
  QObject::connect(board.get(), &arena::completed, board.get(), [&] { board->retire_presentation(); });
  const auto* scene = board->stage.get();
  int frames = 0;
  while (!board->retired && frames++ < 200) host_.loop.advance(1.0);
  ASSERT_TRUE(board->retired);
  EXPECT_EQ(scene->disposals(), 1);
  const auto audio = seen_.audio_active.size();
  host_.loop.advance(1.0);
  EXPECT_EQ(seen_.audio_active.size(), audio) << "the frame ended right after the signal";
}

TEST_F(Board, TheStageIsDisposedOnce) {
  {
    auto board = make();
    board->retire_presentation();
    board->retire_presentation();
    board->setParentItem(nullptr);
    EXPECT_EQ(board->stage->disposals(), 1);
  }
  {
    auto board = make();
    board->setParentItem(nullptr);
    EXPECT_EQ(board->stage->disposals(), 1);
    board.reset();
  }
}

TEST_F(Board, ABoardLeftInTheWindowOutlivesItsFrameLoop) {
  // As in an executable whose window, going last, deletes the boards still
  // in it after the loop is gone.
  auto loop = std::make_unique<frame_loop>();
  auto board = std::make_unique<arena>(*loop, host_.engine, nullptr, board_clock::usec_clock{},
                                       [](arena&) { return std::make_unique<recording_scene>(); });
  board->setParentItem(host_.root.item());
  ASSERT_TRUE(board->stage);
  loop.reset();
  board->setParentItem(nullptr);
  EXPECT_TRUE(board->stage->disposed());
  board.reset();
}

class Following : public Board {
 protected:
  void SetUp() override {
    const BattleSetup setup = golden("duel_plain_modules.json");
    room_.battle = std::shared_ptr<battle_sim>(
        battle_sim::create(testing_support::packaged_maps(), setup.armies, setup.format, setup.map, setup.seconds, setup.teams));
    host_.loop.add(&room_, frame_loop::ROOM, [this](double dt) { room_.process(dt); });
  }
  std::unique_ptr<arena> follower() {
    auto board = make();
    board->start_match({}, "duel", "", room_.battle);
    board->follow_host(&room_);
    return board;
  }
  test::test_room room_;
};

TEST_F(Following, OnlyTheRoomTicks) {
  auto board = follower();
  EXPECT_FALSE(board->owns_simulation);
  EXPECT_EQ(board->stage->captured_tick, 0);
  host_.loop.advance(0.12);  // the room steps twice, after the board
  EXPECT_EQ(room_.battle->tick(), 2);
  EXPECT_EQ(board->stage->captured_tick, 1);
  host_.loop.advance(0.01);
  EXPECT_NEAR(board->elapsed, room_.accumulator - 0.01, 1e-9) << "copied before the room's update";
  EXPECT_TRUE(board->playing);
  host_.loop.advance(1.0);  // at most 4 steps a frame, without the speed factor
  EXPECT_EQ(room_.battle->tick(), 6);
  while (room_.phase == "battle") host_.loop.advance(0.2);
  host_.loop.advance(0.2);
  EXPECT_EQ(room_.battle->tick(), 900);
  EXPECT_FALSE(board->playing);
  EXPECT_TRUE(seen_.completed.empty());
  EXPECT_EQ(board->elapsed, 0.0);
}

TEST_F(Following, EachCurrencyConditionStopsTheBoard) {
  const std::vector<std::pair<const char*, std::function<void(arena&, test::test_room*&)>>> cases = {
      {"room closed", [](arena&, test::test_room*& room) { delete room; room = nullptr; }},
      {"transport gone", [](arena&, test::test_room*& room) { room->peer = false; }},
      {"battle replaced",
       [](arena&, test::test_room*& room) {
         const BattleSetup s = golden("duel_plain_crowd.json");
         room->battle = std::shared_ptr<battle_sim>(battle_sim::create(testing_support::packaged_maps(), s.armies, s.format, s.map, s.seconds, s.teams));
       }},
      {"board retired", [](arena& b, test::test_room*&) { b.retire_presentation(); }},
      {"board not processing", [this](arena& b, test::test_room*&) { host_.loop.set_processing(&b, false); }},
  };
  for (const auto& [name, cut] : cases) {
    auto* room = new test::test_room;
    room->battle = std::shared_ptr<battle_sim>(battle_sim::create(testing_support::packaged_maps(), golden("duel_plain_modules.json").armies));
    host_.loop.add(room, frame_loop::ROOM, [room](double dt) { room->process(dt); });
    auto board = make();
    board->start_match({}, "duel", "", room->battle);
    board->follow_host(room);
    host_.loop.advance(0.1);
    ASSERT_TRUE(board->playing) << name;
    const int tick = board->sim->tick();
    cut(*board, room);
    host_.loop.advance(0.1);
    board->process(0.1);
    EXPECT_FALSE(board->playing) << name;
    EXPECT_TRUE(seen_.completed.empty());
    if (room != nullptr && room->battle == board->sim) {
      EXPECT_GT(board->sim->tick(), tick) << "the room still steps";
    }
    delete room;
  }
}

// The room may signal steps of a battle the board does not follow (another
// room's on the same signals, a battle it replaced): the board plays on.
TEST_F(Following, StepsOfAnotherBattleAreIgnored) {
  auto board = follower();
  host_.loop.advance(0.1);
  ASSERT_TRUE(board->playing);
  const BattleSetup s = golden("duel_plain_crowd.json");
  const std::shared_ptr<battle_sim> other(
      battle_sim::create(testing_support::packaged_maps(), s.armies, s.format, s.map, s.seconds, s.teams));
  const int captured = board->stage->captured_tick;
  const std::size_t shots = board->pending_shots.size();
  other->step();
  emit room_.before_battle_step(other.get());
  emit room_.after_battle_step(other.get());
  EXPECT_TRUE(board->playing);
  EXPECT_EQ(board->stage->captured_tick, captured);
  EXPECT_EQ(board->pending_shots.size(), shots);
  host_.loop.advance(0.05);
  EXPECT_TRUE(board->playing);
}

TEST_F(Following, ABoardMadeInsideTheControllersHandlerInterpolatesFromTheNextStep) {
  std::unique_ptr<arena> board;
  // The online controller's handler comes first and opens the battle screen.
  QObject::connect(&room_, &battle_room::before_battle_step, [&](battle_sim*) {
    if (!board) board = follower();
  });
  host_.loop.advance(0.05);
  ASSERT_TRUE(board);
  EXPECT_EQ(room_.battle->tick(), 1);
  EXPECT_EQ(board->stage->captured_tick, 0) << "follow_host captured before the step";
  EXPECT_TRUE(board->playing) << "the after-step handler already ran";
  host_.loop.advance(0.05);
  EXPECT_EQ(board->stage->captured_tick, 1);
}

}  // namespace
}  // namespace brevanox
