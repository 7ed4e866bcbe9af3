// A whole golden battle in a real window with the viewer's battle-screen
// wiring, at fixed 1/60 s frames from the first tick to the round result:
// the units' seat accents where they stand, the golden winner and final
// hash, the sounds heard, the music's way back and the round-end wait.
#include "tools/viewer/viewer_screen.h"
#include "battle_view/core/units/unit_figure.h"
#include "support_maps.h"
#include "support_fake_audio.h"
#include "tests/qt/support_app.h"

#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rules/battle/battle_setup.h"

namespace brevanox {
namespace {

constexpr double FRAME = 1.0 / 60.0;

std::string read_golden(const std::string& name) {
  std::ifstream in(std::string(BREVANOX_SOURCE_DIR) + "/tests/rules/golden/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

QColor qt(rgba c) { return QColor::fromRgbF(c.r, c.g, c.b); }

// Pixels of `area` near the hue of `color` and more saturated than the
// same pixel of `ground` (when given), bright enough not to be a shadow: the accent lit
// from any side, or the seat ring laid thin over the ground.
int count_hue(const QImage& image, const QRect& area, const QColor& color, const QImage* ground = nullptr) {
  const QRect inside = area.intersected(image.rect());
  int n = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.valueF() < 0.25f || c.hsvHueF() < 0.0f) continue;
      float dh = std::abs(c.hsvHueF() - color.hsvHueF());
      dh = std::min(dh, 1.0f - dh);
      const float s = c.hsvSaturationF();
      if (dh < 0.04f && s > 0.1f && s < color.hsvSaturationF() + 0.15f &&
          (ground == nullptr || s > ground->pixelColor(x, y).hsvSaturationF() + 0.06f)) {
        ++n;
      }
    }
  }
  return n;
}

// Whether some sample of `key` was started: its own file or a variant.
bool heard(const testing::fake_audio& audio, const std::string& key) {
  return std::any_of(audio.played.begin(), audio.played.end(), [&](const std::string& path) {
    return path == "assets/audio/" + key + ".wav" || path.rfind("assets/audio/variants/" + key + "_", 0) == 0;
  });
}

// The frame as drawn once everything loaded has been shown; the battle
// stands still meanwhile, as its loop only moves when the test advances it.
QImage settled(test::ui_host& host, const QString& name) {
  QImage frame;
  for (int i = 0; i < 4; ++i) {
    QTest::qWait(30);
    frame = host.grab(name);
  }
  return frame;
}

TEST(ViewerBattle, AGoldenBattleFromItsFirstTickToTheRoundResult) {
  if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
  const auto setup = battle_setup::parse(*testing_support::packaged_maps(), read_golden("ffa4_plain_air.json"));
  ASSERT_TRUE(setup.has_value());
  const nlohmann::json expected = nlohmann::json::parse(read_golden("ffa4_plain_air.expected.json"));

  test::ui_host host;
  ASSERT_TRUE(host.show({360, 640}));
  testing::sound_rig rig;
  // Frames of exactly 1/60 s, advanced here only: the window's own loop has
  // nothing registered.
  frame_loop fixed;
  viewer_screen::Options options;
  options.now_usec = [] { return std::int64_t{0}; };  // no tick budget cut: the frames alone set the pace
  viewer_screen screen(fixed, host.engine, host.root, *rig.manager, testing_support::packaged_maps(), options,
                       &host.controls);
  arena* board = screen.board();
  ASSERT_NE(board, nullptr);
  ASSERT_NE(board->stage, nullptr);
  EXPECT_TRUE(board->camera_enabled);
  EXPECT_EQ(board->camera_area().y, viewer_screen::CAMERA_TOP);
  for (const char* name : {"ZoomIn", "ZoomOut", "ZoomReset"}) {
    EXPECT_NE(host.root.item()->findChild<QQuickItem*>(QString::fromLatin1(name)), nullptr) << name;
  }

  int completions = 0;
  int winner = -2;
  double wait_due = -1.0;
  std::uint64_t completed_at = 0;
  QObject::connect(board, &arena::completed, board, [&](int w) {
    ++completions;
    winner = w;
    wait_due = std::min(board->stage->pending_death_seconds(*board->sim) / std::max(1.0, board->speed) + 0.24,
                        1.25);
    completed_at = fixed.frames();
    EXPECT_TRUE(board->result_presentation);
  });
  int presented = 0;
  std::uint64_t presented_at = 0;
  QObject::connect(&screen, &viewer_screen::round_presented, &screen, [&](int) {
    ++presented;
    presented_at = fixed.frames();
    EXPECT_FALSE(board->result_presentation);
    EXPECT_EQ(rig.manager->music_context(), "menu");
    EXPECT_FALSE(rig.manager->battle_active());
  });

  // The field without units, for comparison.
  board->stage->configure(setup->format, setup->map, board->map_data);
  const QImage empty = settled(host, QStringLiteral("viewer_battle_empty"));

  ASSERT_TRUE(screen.start(*setup));
  EXPECT_EQ(rig.manager->music_context(), "battle");
  EXPECT_EQ(rig.manager->faction(), "Aegis");

  // Grabbed frames at fixed frame numbers: the seat accent shows where a
  // handful of living ground units stand.
  const std::set<int> sampled = {30, 150, 300};
  int checked = 0;
  int accented = 0;
  for (int frame = 1; frame < 4000 && presented == 0; ++frame) {
    rig.now_us += 16'667;
    fixed.advance(FRAME);
    // Every effect sound is over by the next frame, so no family stays full.
    for (int i = 0; i < sound::VOICE_COUNT; ++i) rig.audio->at(rig.manager->voice(i).player).active = false;
    if (sampled.count(frame) == 0) continue;
    const QImage picture = settled(host, QStringLiteral("viewer_battle_%1").arg(frame));
    ASSERT_FALSE(picture.isNull());
    const QRectF rect = test::ui_host::window_rect(board);
    std::vector<int> per_seat(4, 0);
    for (const BattleUnit& u : board->sim->units()) {
      if (!u.alive() || !u.active || u.mine || u.is_air() || u.owner < 0 || u.owner > 3) continue;
      if (per_seat[static_cast<std::size_t>(u.owner)]++ >= 2) continue;
      const Vec2 p = board->stage->project(board->stage->world_point({double(u.x), double(u.y)}));
      const QPointF at(rect.x() + p.x * rect.width() / viewer_screen::BOARD_WIDTH,
                       rect.y() + p.y * rect.height() / viewer_screen::BOARD_HEIGHT);
      const QRect around = QRectF(at - QPointF(8, 8), QSizeF(16, 16)).toRect();
      ++checked;
      const QColor accent = qt(seat_accent(u.owner));
      if (count_hue(picture, around, accent, &empty) >= 2 && count_hue(empty, around, accent) < 2) ++accented;
    }
  }
  EXPECT_GE(checked, 12);
  EXPECT_GE(accented * 4, checked * 3) << accented << " of " << checked;

  ASSERT_EQ(presented, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(winner, expected.at("winner").get<int>());
  char line[64];
  std::snprintf(line, sizeof line, "%d %016" PRIx64, board->sim->tick(), board->sim->state_hash());
  EXPECT_EQ(line, expected.at("hashes").back().get<std::string>());

  // The round-end wait, then the result; counted in frames of 1/60 s.
  EXPECT_DOUBLE_EQ(screen.result_wait(), wait_due);
  EXPECT_NEAR(double(presented_at - completed_at) * FRAME, wait_due, 2.0 * FRAME);

  EXPECT_TRUE(heard(*rig.audio, "battle_start"));
  int attack_keys = 0;
  for (const auto& attack : sound::ATTACKS) attack_keys += heard(*rig.audio, std::string(attack.key)) ? 1 : 0;
  EXPECT_GE(attack_keys, 1);
  for (const char* cue : {"destruction", "crash"}) EXPECT_TRUE(heard(*rig.audio, cue)) << cue;
  EXPECT_EQ(rig.audio->played.back(), "assets/effects/feedback33/round-victory.ogg");
  EXPECT_EQ(rig.manager->music_context(), "menu");
  for (std::string_view loop : sound::LOOPS) EXPECT_EQ(rig.manager->engine_target(loop), 0) << loop;
}

// The keys and buttons of the screen: zoom steps of 1.2, pause held in the
// audio manager, double speed.
TEST(ViewerBattle, CameraPauseAndSpeedControls) {
  if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
  const auto setup = battle_setup::parse(*testing_support::packaged_maps(), read_golden("duel_plain_modules.json"));
  ASSERT_TRUE(setup.has_value());
  test::ui_host host;
  ASSERT_TRUE(host.show({360, 640}));
  testing::sound_rig rig;
  viewer_screen screen(host.loop, host.engine, host.root, *rig.manager, testing_support::packaged_maps(), {},
                       &host.controls);
  arena& board = *screen.board();
  ASSERT_TRUE(screen.start(*setup));
  const double fitted = board.stage->zoom;
  host.click(host.root.item()->findChild<QQuickItem*>(QStringLiteral("ZoomIn")));
  EXPECT_NEAR(board.stage->zoom, fitted * 1.2, 1e-9);
  QTest::keyClick(&host.window, Qt::Key_Minus);
  QTest::keyClick(&host.window, Qt::Key_Minus);
  EXPECT_NEAR(board.stage->zoom, fitted / 1.2, 1e-9);
  host.click(host.root.item()->findChild<QQuickItem*>(QStringLiteral("ZoomReset")));
  EXPECT_NEAR(board.stage->zoom, fitted, 1e-9);

  QTest::keyClick(&host.window, Qt::Key_Space);
  EXPECT_FALSE(board.playing);
  EXPECT_TRUE(rig.manager->paused());
  host.click(host.root.item()->findChild<QQuickItem*>(QStringLiteral("Pause")));
  EXPECT_TRUE(board.playing);
  EXPECT_FALSE(rig.manager->paused());
  QTest::keyClick(&host.window, Qt::Key_S);
  EXPECT_EQ(board.speed, 2.0);
  host.click(host.root.item()->findChild<QQuickItem*>(QStringLiteral("Speed")));
  EXPECT_EQ(board.speed, 1.0);
}

TEST(ViewerBattle, ResultWait) {
  struct Case {
    double pending, speed, wait;
  };
  const std::vector<Case> cases = {
      {0.0, 1.0, 0.0},  {-1.0, 1.0, 0.0}, {0.5, 1.0, 0.74}, {0.5, 2.0, 0.49},
      {0.5, 0.5, 0.74}, {3.0, 1.0, 1.25}, {0.5, std::numeric_limits<double>::quiet_NaN(), 0.74},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(viewer_screen::result_wait_for(c.pending, c.speed), c.wait, 1e-12) << c.pending << " " << c.speed;
  }
}

}  // namespace
}  // namespace brevanox
