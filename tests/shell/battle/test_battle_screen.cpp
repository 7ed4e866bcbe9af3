// The battle screen and the round end, driven by name as a player would: the
// clock, pause and speed on the real board, the bounded wait for the last
// deaths, the report, going on, crediting the match once, the result layer,
// the cinematic with its jingle and the level-up notice.
#include "battle_view/arena.h"
#include "battle_view/sound.h"
#include "platform/qt/frame_loop.h"
#include "shell/battle/level_notice.h"
#include "shell/controller/main.h"
#include "shell/battle/result_cinematic.h"
#include "shell/battle/result_ui.h"
#include "shell/ui/holo_theme30.h"
#include "rules/catalogue/roster.h"
#include "support_app.h"
#include "support_game_host.h"
#include "support_maps.h"
#include "support_match.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace brevanox {
namespace {

using test::game_host;
using testing_support::bought;

// A backend that remembers every sample started and which players still play.
class recording_audio final : public audio_backend {
 public:
  struct log {
    std::vector<std::string> paths;  // by sample id
    std::vector<std::string> started;
    std::map<player_id, bool> active;
    std::map<player_id, std::string> playing;
  };
  explicit recording_audio(std::shared_ptr<log> into) : log_(std::move(into)) {}
  sample_id load_sample(std::string_view path) override {
    log_->paths.emplace_back(path);
    return static_cast<sample_id>(log_->paths.size()) - 1;
  }
  void forget_samples() override {}
  double sample_length(sample_id) const override { return 1.0; }
  player_id create_player() override { return next_++; }
  void destroy_player(player_id) override {}
  void play(player_id p, sample_id s, bool) override {
    const std::string& path = log_->paths[static_cast<std::size_t>(s)];
    log_->started.push_back(path);
    log_->active[p] = true;
    log_->playing[p] = path;
  }
  bool set_stream(player_id, std::string_view) override { return false; }
  void play_stream(player_id) override {}
  void stop(player_id p) override { log_->active[p] = false; }
  void set_paused(player_id, bool) override {}
  bool active(player_id p) const override {
    const auto it = log_->active.find(p);
    return it != log_->active.end() && it->second;
  }
  void set_volume_db(player_id, double) override {}
  void set_pitch(player_id, double) override {}
  void update() override {}

 private:
  std::shared_ptr<log> log_;
  player_id next_ = 1;
};

struct rig {
  std::shared_ptr<recording_audio::log> audio = std::make_shared<recording_audio::log>();
  std::unique_ptr<game_host> host;

  explicit rig(QSize size = {540, 960}) {
    auto log = audio;
    host = std::make_unique<game_host>([log](GameServices& services) {
      services.maps = testing_support::packaged_maps();
      services.save_progress = &main::write_match;
      services.clock = [] { return std::int64_t{424242}; };
      services.audio = [log] { return std::make_unique<recording_audio>(log); };
    });
    shown = host->show(size);
    host->window.requestActivate();
    // A loaded machine can take seconds to hand the window the focus.
    active = QTest::qWaitForWindowActive(&host->window, 20000);
    shown = shown && active;
  }
  bool shown = false;
  bool active = false;
  main& game() const { return *host->game; }
  brevanox::arena* board() const { return qobject_cast<brevanox::arena*>(game().arena.data()); }
  // The named item, looked up first in the result layer: the score row's
  // labels stay, hidden, behind it under the same names.
  QQuickItem* item(const QString& name) const {
    if (QQuickItem* layer = host->find(QStringLiteral("ReferenceResult")))
      if (auto* inside = layer->findChild<QQuickItem*>(name)) return inside;
    return host->find(name);
  }
  QString text(const QString& name) const {
    QQuickItem* found = item(name);
    return found ? found->property("text").toString() : QString();
  }
  void press(const QString& name) {
    QQuickItem* item = host->find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    host->click(item);
    host->frame();
  }
  // Started result jingles whose sample path holds `part`.
  int started(const std::string& part) const {
    int n = 0;
    for (const std::string& path : audio->started) n += path.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  // A result voice of `key` that still plays.
  bool playing(std::string_view key) const {
    for (int i = 0; i < sound::VOICE_COUNT; ++i) {
      const sound::Voice& v = game().sound->voice(i);
      const auto it = audio->active.find(v.player);
      if (v.sound_key == key && it != audio->active.end() && it->second) return true;
    }
    return false;
  }
  // A training duel in "ready": `own` against `theirs`, then the battle screen.
  void battle(std::vector<ArmyGroup> own, std::vector<ArmyGroup> theirs, const QString& mode = "training",
              std::string_view format = "duel", int empty_seat = -1) {
    match_session session = testing_support::drafting("open", format, "", 7, "Aegis");
    testing_support::give(session, 0, std::move(own));
    for (int s = 1; s < session.state().player_count; ++s)
      testing_support::give(session, s, s == empty_seat ? std::vector<ArmyGroup>{} : theirs);
    testing_support::change(session, [](MatchState& m) {
      m.phase = "ready";
      m.seat = 0;
    });
    game().mode = mode;
    game().match_state = std::make_unique<match_session>(std::move(session));
    game().show_battle();
    host->frame();
    regain_focus();
  }
  // Ends the shown battle as the board would, then lets the presentation
  // and (with `settle`) the cinematic run out.
  void end_round(int winner, bool settle = true) {
    regain_focus();
    game().death_seconds = [](const brevanox::arena&) { return 0.0; };
    game()._on_battle_completed(winner);
    host->frame();
    if (settle) host->frame(8.0);
    host->frame();
  }
  // Every seat buys nothing more and confirms, through the rules, then the battle.
  void back_to_battle() {
    match_session& session = *game().match_state;
    for (int i = 0; i < 40 && session.state().phase != "ready"; ++i) {
      if (session.state().phase == "draft") {
        session.finish_buying();
      } else if (session.state().phase == "formation") {
        session.auto_deploy();
        session.confirm_formation();
      } else if (session.state().phase == "handoff") {
        session.begin_second_draft();
      }
    }
    ASSERT_EQ(session.state().phase, "ready");
    game().show_battle();
    host->frame();
    regain_focus();
  }
  // Under load the window system can take the focus away from the window
  // (the first frames of a new board hold it for seconds): take it back, so
  // that the jingles and the cinematic see a focused application.
  void regain_focus() {
    for (int i = 0; i < 200 && !(QGuiApplication::applicationState() == Qt::ApplicationActive && game().sound &&
                                 game().sound->focused());
         ++i) {
      // Nothing hands the focus back without a window manager: ask for it.
      if (QGuiApplication::focusWindow() != &host->window) host->window.requestActivate();
      if (!QTest::qWaitForWindowActive(&host->window, 100)) continue;
      QCoreApplication::processEvents();
    }
    // A battle paused by such a loss is resumed as the player would.
    if (game().screen == QLatin1String("battle") && board() && !board()->playing) game()._toggle_pause();
  }
  std::shared_ptr<const display_settings> motion(bool reduced) {
    auto settings = std::make_shared<display_settings>(*game().display_settings);
    settings->reduce_motion = reduced;
    game().display_settings = settings;
    return settings;
  }
};

std::vector<ArmyGroup> rifles(int cell = 0, int count = 6) { return {bought("aegis_rifle", cell, count, 1, count)}; }

TEST(BattleScreen, ClockPauseSpeedLegendAndTheIncomeLine) {
  rig r;
  ASSERT_TRUE(r.shown);
  // Two medics cannot end it: the battle runs its whole 45 s, and seat 0's
  // building pays every 3 s.
  r.battle({bought("aegis_medic", 0, 1, 1, 1), bought("aegis_income", 5, 1, 1, 1)}, {bought("aegis_medic", 0, 1, 1, 1)});
  main& game = r.game();
  ASSERT_EQ(game.screen, "battle");
  brevanox::arena* board = r.board();
  ASSERT_NE(board, nullptr);
  ASSERT_NE(board->sim, nullptr);
  EXPECT_EQ(game.battle_clock->property("text").toString(), "45 ثانية  ·  القتال تلقائي");
  EXPECT_EQ(r.text("BattleLegend"), "جيشك بالأسفل  •  الخصم بالأعلى");
  EXPECT_EQ(r.text("Pause"), "إيقاف مؤقت");
  EXPECT_FALSE(r.host->find("BattleIncome")->isVisible());
  for (const char* name : {"ZoomIn", "ZoomOut", "ZoomReset", "Home"}) EXPECT_NE(r.host->find(name), nullptr) << name;

  r.press("Pause");
  EXPECT_FALSE(board->playing);
  EXPECT_TRUE(game.sound->paused());
  EXPECT_EQ(r.text("Pause"), "متابعة");
  EXPECT_EQ(game.battle_clock->property("text").toString(), "45 ثانية  ·  متوقف مؤقتًا");
  r.press("Pause");
  EXPECT_TRUE(board->playing);
  EXPECT_FALSE(game.sound->paused());
  EXPECT_EQ(r.text("Pause"), "إيقاف مؤقت");
  r.press("Pause");
  r.press("Speed");
  EXPECT_EQ(board->speed, 2.0);
  EXPECT_EQ(r.text("Speed"), "سرعة ×2");
  r.press("Speed");
  EXPECT_EQ(board->speed, 1.0);
  EXPECT_EQ(r.text("Speed"), "سرعة ×1");

  // Tick by tick to the end: 00 from the 45th second on, and the building
  // income shows once the first payment is in.
  while (board->sim->tick() < 880 && !board->sim->finished()) board->sim->step();
  ASSERT_EQ(board->sim->tick(), 880);
  game._battle_frame();
  EXPECT_TRUE(game.battle_clock->property("text").toString().startsWith("01 ثانية"));
  EXPECT_TRUE(r.host->find("BattleIncome")->isVisible());
  EXPECT_TRUE(r.host->find("BattleIncomePanel")->isVisible());
  const std::int64_t earned = board->sim->income()[0];
  EXPECT_GT(earned, 0);
  EXPECT_EQ(r.text("BattleIncome"), QStringLiteral("الرصيد $%1 · دخل المبنى +$%2")
                                        .arg(game.match_state->state().cash[0] + earned)
                                        .arg(earned));
  while (!board->sim->finished() && board->sim->tick() < 1000) board->sim->step();
  game._battle_frame();
  EXPECT_TRUE(game.battle_clock->property("text").toString().startsWith("00 ثانية"));
}

TEST(BattleScreen, FocusLossPausesAndOnlineTogglesDoNothing) {
  rig r;
  ASSERT_TRUE(r.shown);
  r.battle(rifles(), rifles());
  EXPECT_FALSE(r.host->find("BattleIncome")->isVisible());
  // The application's own signal, as the window system would send it.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(r.board()->playing);
  EXPECT_EQ(r.text("Pause"), "متابعة");
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  r.host->frame();
  EXPECT_FALSE(r.board()->playing);

  // Online the buttons are inert even if pressed.
  r.game().mode = "online";
  const bool was = r.board()->playing;
  r.game()._toggle_pause();
  r.game()._toggle_speed();
  EXPECT_EQ(r.board()->playing, was);
  EXPECT_EQ(r.board()->speed, 1.0);
  EXPECT_EQ(r.text("Speed"), "سرعة ×1");
  r.game().mode = "training";
}

TEST(BattleScreen, TheScoreRowStandsOverTheBattleAndAWinCountsOnTheSameLabel) {
  rig r;
  ASSERT_TRUE(r.shown);
  r.battle(rifles(), rifles());
  QQuickItem* row = r.host->find("BattleScoreboard");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isVisible());
  EXPECT_EQ(r.text("FieldTitle"), "القتال التلقائي");
  const QPointer<QQuickItem> score = row->findChild<QQuickItem*>("PlayerScore0");
  ASSERT_TRUE(score);
  EXPECT_EQ(score->property("text").toString(), "0");
  r.game().death_seconds = [](const brevanox::arena&) { return 1.0; };
  r.game()._on_battle_completed(0);
  r.host->frame(0.0);
  // During the hold the row shows the new count on the label it had.
  EXPECT_TRUE(r.board()->result_presentation);
  ASSERT_TRUE(score);
  EXPECT_EQ(row->findChild<QQuickItem*>("PlayerScore0"), score.data());
  EXPECT_EQ(score->property("text").toString(), "1");
  EXPECT_EQ(row->findChild<QQuickItem*>("PlayerScore1")->property("text").toString(), "0");
}

TEST(RoundEnd, PresentationHoldTable) {
  struct row {
    double wait, speed, hold;
  };
  for (const row& c : {row{0.0, 1, 0.0}, row{1.0, 2, 0.74}, row{3.0, 1, 1.25}, row{0.5, 1, 0.74}, row{-1, 1, 0.0}})
    EXPECT_NEAR(main::presentation_hold(c.wait, c.speed), c.hold, 1e-6) << c.wait << " at " << c.speed;
}

TEST(RoundEnd, TheWaitHoldsTheResultAndEveryStaleTriggerIsInert) {
  rig r;
  ASSERT_TRUE(r.shown);
  main& game = r.game();
  r.battle(rifles(), rifles());

  // No death to show: the result in the same frame.
  game.death_seconds = [](const brevanox::arena&) { return 0.0; };
  r.regain_focus();
  game._on_battle_completed(0);
  EXPECT_EQ(game.screen, "round_result");
  for (const char* name : {"Pause", "Speed", "BattleLegend", "BattleIncome", "BattleIncomePanel"})
    EXPECT_EQ(r.host->find(name), nullptr) << name;
  EXPECT_EQ(game.battle_clock->property("text").toString(), "انتهت الجولة");
  r.game().loop().advance(0.0);
  EXPECT_NE(r.host->find("ReferenceResult"), nullptr);
  EXPECT_FALSE(r.board()->result_presentation);
  // A second completion for the same battle changes nothing.
  const int wins = game.match_state->state().wins[0];
  game._on_battle_completed(0);
  EXPECT_EQ(game.match_state->state().wins[0], wins);

  // 1 s of deaths at speed 2: held 0.74 s.
  r.back_to_battle();
  r.board()->speed = 2.0;
  game.death_seconds = [](const brevanox::arena&) { return 1.0; };
  r.regain_focus();
  game._on_battle_completed(1);
  r.host->frame(0.0);
  r.host->frame(0.70);
  EXPECT_EQ(r.host->find("ReferenceResult"), nullptr);
  EXPECT_TRUE(r.board()->result_presentation);
  r.host->frame(0.05);
  EXPECT_NE(r.host->find("ReferenceResult"), nullptr);

  // 3 s at speed 1: held the limit of 1.25 s; a screen switch leaves the timer inert.
  r.back_to_battle();
  game.death_seconds = [](const brevanox::arena&) { return 3.0; };
  r.regain_focus();
  game._on_battle_completed(0);
  r.host->frame(0.0);
  r.host->frame(1.2);
  EXPECT_EQ(r.host->find("ReferenceResult"), nullptr);
  game._clear("home");
  r.host->frame(0.2);
  EXPECT_EQ(r.host->find("ReferenceResult"), nullptr);
  EXPECT_EQ(game.screen, "home");

  // Back during the hold: the result at once, and the same press ends the cinematic.
  r.back_to_battle();
  const int defeats = r.started("round-defeat");
  r.regain_focus();
  game._on_battle_completed(1);  // the computer wins: a defeat, with its overlay
  r.host->frame(0.0);
  r.host->frame(0.1);
  r.regain_focus();
  r.host->key(Qt::Key_Escape);
  EXPECT_NE(r.host->find("ReferenceResult"), nullptr);
  r.host->frame();
  EXPECT_EQ(r.host->find("ResultCinematic"), nullptr);
  EXPECT_FALSE(r.playing("lose"));
  EXPECT_EQ(r.started("round-defeat"), defeats + 1);

  // A drawn round's back goes on to the leave dialog.
  r.back_to_battle();
  r.regain_focus();
  game._on_battle_completed(-1);
  r.host->frame(0.0);
  r.regain_focus();
  r.host->key(Qt::Key_Escape);
  r.host->frame();
  EXPECT_NE(r.host->find("ReferenceResult"), nullptr);
  EXPECT_NE(game.dialog_named("NavigationConfirm"), nullptr);
}

TEST(RoundEnd, ReportCardsAndFocusStayInTheReport) {
  rig r;
  ASSERT_TRUE(r.shown);
  main& game = r.game();
  r.battle(rifles(), rifles(), "training", "ffa4", 3);  // seat 3 fights with nothing
  r.end_round(0);
  r.press("RoundReportButton");
  QQuickItem* report = r.host->find("RoundReport");
  ASSERT_NE(report, nullptr);
  std::set<double> rows;
  for (int s = 0; s < 4; ++s) {
    QQuickItem* card = r.host->find(QStringLiteral("ReportCard%1").arg(s));
    ASSERT_NE(card, nullptr) << s;
    rows.insert(card->y());
    EXPECT_LT(card->height(), 320);
  }
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(r.host->find("ReportCard0")->y(), r.host->find("ReportCard1")->y());
  EXPECT_EQ(r.text("ReportValue3_1"), "0%");
  EXPECT_EQ(r.text("ReportValue0_0"), "6 / 6");
  // A second press opens nothing more.
  game.show_round_report();
  EXPECT_EQ(game.ui()->findChildren<QQuickItem*>("RoundReport", Qt::FindDirectChildrenOnly).size(), 1);

  QQuickItem* close = r.host->find("CloseReport");
  ASSERT_NE(close, nullptr);
  r.regain_focus();
  EXPECT_TRUE(close->hasActiveFocus());
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
    r.host->key(key);
    // Only the window's own activation may come back: the focus inside it must stay.
    r.regain_focus();
    EXPECT_TRUE(close->hasActiveFocus()) << key;
  }
  r.press("CloseReport");
  r.host->frame();
  EXPECT_EQ(r.host->find("RoundReport"), nullptr);
  EXPECT_EQ(game.screen, "round_result");
}

TEST(RoundEnd, ContinueFollowsTheModeAndTheRefusedRoundIsNeitherPaidNorSaved) {
  struct row {
    const char* mode;
    const char* screen;
  };
  // One window for every row: each row starts its own session.
  rig r;
  ASSERT_TRUE(r.shown);
  main& game = r.game();
  for (const row& c : {row{"training", "draft"}, row{"local", "round_handoff"}, row{"demo", "faction"}}) {
    r.battle(rifles(), rifles(), c.mode);
    r.end_round(0);
    EXPECT_EQ(r.text("Continue"), QString(c.mode) == "demo" ? "اختر جيشك وابدأ اللعب" : "اختيارات الجولة التالية");
    r.press("Continue");
    EXPECT_EQ(r.game().screen, c.screen) << c.mode;
  }

  // A result the session refuses: nothing paid, nothing saved, the battle again.
  r.battle(rifles(), rifles());
  const MatchState before = game.match_state->state();
  std::filesystem::remove(game.save_path);
  game.death_seconds = [](const brevanox::arena&) { return 0.0; };
  game._on_battle_completed(5);  // no such team
  r.host->frame();
  r.host->frame(8.0);
  EXPECT_TRUE(game.round_refused);
  EXPECT_EQ(game.match_state->state(), before);
  EXPECT_FALSE(std::filesystem::exists(game.save_path));
  EXPECT_NE(r.host->find("ReferenceResult"), nullptr);
  r.press("Continue");
  EXPECT_EQ(game.screen, "battle");
  EXPECT_EQ(game.match_state->state().round_number, before.round_number);
}

TEST(MatchRecord, AWonTrainingMatchIsCreditedOnceAndTheLevelWaitsForACalmMoment) {
  rig r;
  ASSERT_TRUE(r.shown);
  main& game = r.game();
  // One win short of the next level.
  game.profile->xp = PlayerProfile::progress_of(0).required - 30;
  const int level = game.profile->level();
  r.battle(rifles(), rifles());
  for (int winner : {0, 1, 0}) {
    r.end_round(winner);
    r.press("Continue");
    ASSERT_EQ(game.screen, "draft");
    r.back_to_battle();
  }
  EXPECT_EQ(game.profile->completed_matches, 0);
  r.end_round(0, false);  // 3:1
  EXPECT_EQ(game.match_state->state().phase, "complete");
  EXPECT_EQ(game.profile->completed_matches, 1);
  EXPECT_EQ(game.profile->wins, 1);
  const QString key = game.local_match_key();
  EXPECT_TRUE(key.startsWith("local:"));
  EXPECT_EQ(key.size(), 6 + 64);
  EXPECT_EQ(game.profile->level(), level + 1);
  EXPECT_EQ(r.text("Continue"), "نتيجة المباراة");
  // The level waits: first the cinematic, then the round result of a complete match.
  for (int i = 0; i < 20; ++i) r.host->frame(0.5);
  EXPECT_EQ(r.host->find("ResultCinematic"), nullptr);
  EXPECT_EQ(r.host->find("LevelUpNotice"), nullptr);
  EXPECT_EQ(game.pending_level33, level + 1);

  r.press("Continue");
  EXPECT_EQ(game.screen, "match_result");
  EXPECT_EQ(r.text("VictoryHeadline"), "انتصار");
  EXPECT_NE(r.host->find("ResultCinematic"), nullptr);
  EXPECT_EQ(r.host->find("LevelUpNotice"), nullptr);
  EXPECT_EQ(r.started("match-victory"), 1);
  r.press("ContinueResult");
  EXPECT_FALSE(r.playing("match_win"));
  r.host->frame();
  r.host->frame();
  EXPECT_NE(r.host->find("LevelUpNotice"), nullptr);
  EXPECT_EQ(game.pending_level33, 0);
  EXPECT_TRUE(r.playing("level_up"));

  // Opening the result again, or resuming the finished save, credits nothing
  // and presents nothing again.
  game.show_match_result();
  r.host->frame();
  EXPECT_EQ(r.started("match-victory"), 1);
  game.show_home();
  game.resume_match();
  r.host->frame();
  EXPECT_EQ(game.screen, "match_result");
  EXPECT_EQ(game.profile->completed_matches, 1);
  EXPECT_EQ(game.local_match_key(), key);
}

TEST(MatchRecord, TheKeyIsFixedAndTheDemoIsNeverRecorded) {
  rig r;
  ASSERT_TRUE(r.shown);
  main& game = r.game();
  r.battle(rifles(), rifles(), "demo");
  EXPECT_EQ(game.local_match_key().toStdString(),
            "local:6a35e572247732f14a5f0f8faa4e21afc47bf680d24c84b1ec7cdec55240a19e");
  for (int round = 0; round < 3; ++round) {
    if (round > 0) r.back_to_battle();
    r.end_round(0);
  }
  EXPECT_EQ(game.match_state->state().phase, "complete");
  game.record_completed_match();
  EXPECT_EQ(game.profile->completed_matches, 0);
}


QColor colour_of(const rig& r, const QString& name) {
  QQuickItem* item = r.item(name);
  return item ? item->property("color").value<QColor>() : QColor();
}

TEST(ResultScreen, HeadlinesWinnersTilesAndBadgesFollowModeAndTeams) {
  const QColor cyan = holo_theme30::CYAN;
  // One window for every case: each starts its own session.
  rig r;
  ASSERT_TRUE(r.shown);
  {  // Local play, seat 1 wins: a victory with seat 1's money.
    r.battle(rifles(), rifles(), "local");
    r.end_round(1);
    const MatchState& state = r.game().match_state->state();
    EXPECT_EQ(r.text("VictoryHeadline"), "انتصار");
    EXPECT_EQ(r.text("ResultWinner"), "فاز " + r.game().player_name(1));
    EXPECT_EQ(r.text("RewardOwner"), "رصيد " + r.game().player_name(1));
    EXPECT_EQ(r.text("BalanceValue"), QStringLiteral("$%1").arg(state.cash[1]));
    EXPECT_EQ(r.text("IncomeValue"), QStringLiteral("+$%1").arg(r.game().match_state->round_income()));
    EXPECT_EQ(r.text("RoundNumber"), "الجولة 1");
    EXPECT_EQ(r.text("ResultKicker"), "نهاية الجولة");
  }
  {  // Training, the computer wins: a defeat; "أنت" muted, the computer cyan.
    r.battle(rifles(), rifles());
    r.end_round(1);
    EXPECT_EQ(r.text("VictoryHeadline"), "هزيمة");
    EXPECT_EQ(r.text("BadgeName0"), "أنت");
    EXPECT_EQ(colour_of(r, "PlayerScore0"), main::MUTED);
    EXPECT_EQ(colour_of(r, "PlayerScore1"), cyan);
    EXPECT_EQ(r.text("PlayerScore1"), "1 · " + QString::fromStdString(roster::faction_name("Aegis")));
    EXPECT_EQ(r.text("RewardOwner"), "رصيد " + r.game().player_name(0));
    EXPECT_NE(r.host->find("ResultUnit"), nullptr);
  }
  {  // A draw: the neutral hero, no cyan badge, no building income.
    r.battle(rifles(), rifles());
    r.end_round(-1);
    EXPECT_EQ(r.text("VictoryHeadline"), "تعادل");
    EXPECT_EQ(r.text("ResultWinner"), "لم تُحسم الأفضلية");
    EXPECT_NE(r.host->find("ResultNeutral"), nullptr);
    EXPECT_EQ(r.host->find("ResultUnit"), nullptr);
    EXPECT_NE(colour_of(r, "PlayerScore0"), cyan);
    EXPECT_NE(colour_of(r, "PlayerScore1"), cyan);
    EXPECT_EQ(r.text("BuildingIncomeValue"), "+$0");
    EXPECT_EQ(r.host->find("VictorySparkles"), nullptr);
  }
  {  // Four seats in two teams, team 0 wins; kill rewards off.
    r.battle(rifles(), rifles(), "training", "ffa4");
    testing_support::change(*r.game().match_state, [](MatchState& m) {
      m.teams = {0, 0, 1, 1};
      m.kill_rewards_enabled = false;
    });
    r.end_round(0, false);
    EXPECT_EQ(r.text("ResultWinner"), "فاز الفريق 1");
    for (int s = 0; s < 4; ++s) {
      EXPECT_TRUE(r.text(QStringLiteral("PlayerScore%1").arg(s)).endsWith(QStringLiteral(" · فريق %1").arg(s / 2 + 1)));
      EXPECT_EQ(colour_of(r, QStringLiteral("PlayerScore%1").arg(s)) == cyan, s < 2) << s;
      EXPECT_NEAR(r.item(QStringLiteral("ScoreBadge%1").arg(s))->width(), (656.0 - 3 * 8) / 4, 0.01);
    }
    EXPECT_EQ(r.text("DestructionValue"), "+$0");
    EXPECT_EQ(r.text("KillRewardSummary"), "غير مفعّلة");
    EXPECT_EQ(r.text("BuildingIncomeValue"), "+$0");
    EXPECT_TRUE(r.text("RewardTile2").isEmpty());
    EXPECT_NE(r.host->find("VictorySparkles"), nullptr);
  }
  struct size_case {
    const char* value;
    int size;
  };
  for (const size_case& c : {size_case{"$999999", 29}, size_case{"$1000000", 24}, size_case{"+$120", 29}})
    EXPECT_EQ(result_ui::tile_value_size(c.value), c.size) << c.value;
}

TEST(ResultScreen, ExtraHeightMovesTheBandsAndReducedMotionDropsTheSparkles) {
  rig r({540, 1110});  // 1480 design units tall
  ASSERT_TRUE(r.shown);
  r.motion(true);
  r.battle(rifles(), rifles(), "local");
  r.end_round(0);
  QQuickItem* layer = r.host->find("ReferenceResult");
  ASSERT_NE(layer, nullptr);
  r.host->frame();
  const double extra = layer->height() - 1280;
  EXPECT_NEAR(extra, 200, 2);
  EXPECT_NEAR(r.host->find("RewardTile0")->y(), 750 + extra, 0.01);
  EXPECT_NEAR(r.host->find("Continue")->y(), 1040 + extra, 0.01);
  EXPECT_NEAR(r.host->find("ResultHero")->y(), 330 + 0.4 * extra, 0.01);
  EXPECT_NEAR(r.host->find("VictoryHeadline")->y(), 160, 0.01);
  EXPECT_NEAR(r.host->find("ResultGround")->height(), layer->height(), 0.01);
  EXPECT_EQ(r.host->find("VictorySparkles"), nullptr);
}

TEST(Cinematic, OncePerOutcomeWithItsSealJingleAndWaysOut) {
  rig r;
  ASSERT_TRUE(r.shown);
  main& game = r.game();
  r.battle(rifles(), rifles());
  // A lost training round: the defeat seal for 2.7 s.
  r.end_round(1, false);
  auto* cinematic = game.ui()->findChild<result_cinematic*>("ResultCinematic");
  ASSERT_NE(cinematic, nullptr);
  EXPECT_FALSE(cinematic->won);
  EXPECT_DOUBLE_EQ(cinematic->duration, 2.7);
  EXPECT_EQ(r.text("CinematicHeading"), "خسرت الجولة");
  EXPECT_TRUE(r.playing("lose"));
  EXPECT_TRUE(r.host->find("ContinueResult")->hasActiveFocus());
  r.host->frame(0.5);
  EXPECT_TRUE(cinematic->visual->moving());
  // Rebuilding the same round result plays nothing again and keeps the overlay on top.
  const int jingles = static_cast<int>(r.audio->started.size());
  result_ui::build_round(game, 1);
  EXPECT_EQ(static_cast<int>(r.audio->started.size()), jingles);
  EXPECT_EQ(game.ui()->childItems().back(), cinematic);
  r.press("ContinueResult");
  EXPECT_FALSE(r.playing("lose"));
  r.host->frame();
  EXPECT_EQ(r.host->find("ResultCinematic"), nullptr);

  // The next round: the cancel action stops the jingle at once.
  r.press("Continue");
  r.back_to_battle();
  r.end_round(0, false);
  EXPECT_TRUE(r.playing("win"));
  auto* won = game.ui()->findChild<result_cinematic*>("ResultCinematic");
  ASSERT_NE(won, nullptr);
  EXPECT_DOUBLE_EQ(won->duration, 4.5);
  r.host->key(Qt::Key_Escape);
  EXPECT_FALSE(r.playing("win"));

  // Focus loss closes it.
  r.host->frame(8.0);
  r.press("Continue");
  r.back_to_battle();
  r.end_round(1, false);
  ASSERT_NE(r.host->find("ResultCinematic"), nullptr);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  r.host->frame();
  r.host->frame();
  EXPECT_EQ(r.host->find("ResultCinematic"), nullptr);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);

  // A draw: the draw jingle and no overlay.
  r.press("Continue");
  r.back_to_battle();
  r.end_round(-1, false);
  EXPECT_EQ(r.host->find("ResultCinematic"), nullptr);
  EXPECT_TRUE(r.playing("draw"));
}

TEST(Cinematic, LocalVictoriesReducedMotionSmallWindowsAndTheSecondDemo) {
  rig r;
  ASSERT_TRUE(r.shown);
  main& game = r.game();
  r.battle(rifles(), rifles(), "local");
  r.end_round(1, false);
  auto* shown = game.ui()->findChild<result_cinematic*>("ResultCinematic");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->won);
  EXPECT_EQ(result_cinematic::local_result("local", 0, 0), "win");
  EXPECT_EQ(result_cinematic::local_result("demo", 1, 0), "win");
  EXPECT_EQ(result_cinematic::local_result("training", 1, 0), "lose");
  EXPECT_EQ(result_cinematic::local_result("online", -1, 0), "draw");

  // A very small overlay keeps the seal at 80 or more, its top at 18 or more.
  shown->setSize({100, 100});
  EXPECT_GE(shown->visual->width(), 80);
  EXPECT_GE(shown->visual->y(), 18);
  shown->setSize({720, 1280});
  shown->finish();

  // Reduced motion, compatibility or quality 0: 1.8 s, nothing moving.
  for (int variant = 0; variant < 3; ++variant) {
    auto settings = std::make_shared<display_settings>();
    settings->reduce_motion = variant == 0;
    settings->compatibility = variant == 1;
    settings->quality = variant == 2 ? 0 : 1;
    game.display_settings = settings;
    game.result_cues33.clear();
    result_ui::build_match(game);
    r.host->frame(0.3);
    auto* still = game.ui()->findChild<result_cinematic*>("ResultCinematic");
    ASSERT_NE(still, nullptr) << variant;
    EXPECT_DOUBLE_EQ(still->duration, 1.8);
    EXPECT_FALSE(still->visual->moving());
    still->finish();
    r.host->frame();
  }

  // Two demonstrations in one run share the seed; the second still gets its cinematic.
  for (int demo = 1; demo <= 2; ++demo) {
    game.demos_started = demo;
    r.battle(rifles(), rifles(), "demo");
    r.end_round(0, false);
    EXPECT_NE(game.ui()->findChild<result_cinematic*>("ResultCinematic"), nullptr) << demo;
    r.host->frame(8.0);
  }
}

TEST(LevelUp, FramesFadesReducedMotionAndOneNoticeForTwoGains) {
  struct row {
    double age;
    int frame;
    double opacity;
  };
  for (const row& c : {row{0.1, 0, 0.5}, row{0.5, 4, 1.0}, row{1.2, 1, 1.0}, row{2.8, 5, 0.5}}) {
    EXPECT_EQ(LevelNotice::frame_at(c.age, false), c.frame) << c.age;
    EXPECT_EQ(LevelNotice::frame_at(c.age, true), 3) << c.age;
    EXPECT_NEAR(LevelNotice::opacity_at(c.age), c.opacity, 1e-9) << c.age;
  }

  rig r;
  ASSERT_TRUE(r.shown);
  main& game = r.game();
  r.motion(true);
  game.pending_level33 = 5;
  game.pending_level33 = 6;  // a later gain replaces the earlier one
  r.host->frame();
  const auto notices = game.ui()->findChildren<LevelNotice*>("LevelUpNotice");
  ASSERT_EQ(notices.size(), 1);
  LevelNotice* notice = notices.front();
  EXPECT_EQ(notice->level, 6);
  EXPECT_EQ(r.text("LevelText"), "ترقية القائد\nالمستوى 6");
  EXPECT_TRUE(r.playing("level_up"));
  EXPECT_NEAR(notice->x() + notice->width() / 2, game.ui()->width() / 2, 0.5);
  EXPECT_EQ(notice->y(), 32);
  for (int i = 0; i < 14; ++i) {
    r.host->frame(0.2);
    if (!r.host->find("LevelUpNotice")) break;
    EXPECT_EQ(notice->frame(), 3);
  }
  r.host->frame(0.5);
  EXPECT_EQ(r.host->find("LevelUpNotice"), nullptr);
}


// Settled frame of the window, saved under the test frames.
QImage frame_of(rig& r, const char* name) {
  QImage image;
  for (int i = 0; i < 4; ++i) {
    QTest::qWait(40);
    r.host->frame(0.0);
    image = r.host->window.grabWindow();
  }
  image.save(QString::fromStdString((test::frames_dir() / (std::string("battle_screen_") + name + ".png")).string()));
  return image;
}

int colours_in(const QImage& image, QRect area) {
  area = area.intersected(image.rect());
  std::set<QRgb> seen;
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) seen.insert(image.pixel(x, y) & 0xf8f8f8);
  return static_cast<int>(seen.size());
}

// Runs of bright ink across a label, left to right.
std::vector<std::pair<int, int>> ink_runs(const QImage& image, QQuickItem* label) {
  const QRect row = test::ui_host::window_rect(label).toAlignedRect().intersected(image.rect());
  std::vector<std::pair<int, int>> runs;
  int gap = 99;
  for (int x = row.left(); x <= row.right(); ++x) {
    bool inked = false;
    for (int y = row.top(); y <= row.bottom() && !inked; ++y) inked = image.pixelColor(x, y).lightness() > 150;
    if (inked && gap >= 2) runs.emplace_back(x, x);
    if (inked) runs.back().second = x;
    gap = inked ? 0 : gap + 1;
  }
  return runs;
}

// The ink left and right of the widest gap (the space of a two-word label).
std::pair<int, int> ink_sides(const std::vector<std::pair<int, int>>& runs) {
  std::size_t split = 0;
  int widest = -1;
  for (std::size_t i = 1; i < runs.size(); ++i)
    if (runs[i].first - runs[i - 1].second > widest) {
      widest = runs[i].first - runs[i - 1].second;
      split = i;
    }
  int left = 0;
  int right = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) (i < split ? left : right) += runs[i].second - runs[i].first + 1;
  return {left, right};
}

TEST(BattleFrames, BoardResultsAndCinematicAreDrawnRightToLeft) {
  for (const QSize size : {QSize(540, 960), QSize(1280, 720)}) {
    rig r(size);
    ASSERT_TRUE(r.shown);
    main& game = r.game();
    r.battle({bought("aegis_rifle", 0, 8, 1, 8), bought("aegis_at", 3, 4, 1, 4)},
             {bought("aegis_rifle", 0, 8, 1, 8), bought("aegis_scout", 2, 3, 1, 3)});
    r.board()->playing = false;
    const bool wide = size.width() > size.height();
    const QImage battle = frame_of(r, wide ? "battle_1280x720" : "battle_540x960");
    const QRect board = test::ui_host::window_rect(r.board()).toAlignedRect();
    EXPECT_GT(colours_in(battle, board), 150);
    // Where the units stand the picture differs from the same field without them.
    r.board()->stage->clear_units();
    const QImage empty = frame_of(r, wide ? "field_1280x720" : "field_540x960");
    r.board()->stage->populate(r.board()->sim->units());
    int painted = 0;
    int living = 0;
    for (const BattleUnit& u : r.board()->sim->units()) {
      if (!u.alive() || u.mine) continue;
      ++living;
      const Vec2 p = r.board()->stage->project(r.board()->stage->world_point({double(u.x), double(u.y)}));
      const QPoint at(static_cast<int>(board.x() + p.x * board.width() / r.board()->width()),
                      static_cast<int>(board.y() + p.y * board.height() / r.board()->height()));
      bool differs = false;
      for (int dy = -2; dy <= 2 && !differs; ++dy)
        for (int dx = -2; dx <= 2 && !differs; ++dx) {
          const QPoint q = at + QPoint(dx, dy);
          if (!battle.rect().contains(q)) continue;
          const QColor a = battle.pixelColor(q);
          const QColor b = empty.pixelColor(q);
          differs = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 30;
        }
      painted += differs ? 1 : 0;
    }
    EXPECT_GT(living, 0);
    EXPECT_GT(painted * 3, living * 2) << painted << " of " << living;
    if (wide) continue;

    r.board()->playing = true;
    r.end_round(0, false);
    r.host->frame(0.9);  // mid-animation
    frame_of(r, "cinematic");
    r.press("ContinueResult");
    r.host->frame();
    const QImage round = frame_of(r, "round_result");
    EXPECT_GT(colours_in(round, round.rect()), 60);
    EXPECT_FALSE(ink_runs(round, r.host->find("VictoryHeadline")).empty());
    // Tiles and badges are drawn.
    EXPECT_GT(colours_in(round, test::ui_host::window_rect(r.host->find("RewardTile3")).toAlignedRect()), 10);

    for (int round_no = 0; round_no < 2; ++round_no) {
      r.press("Continue");
      r.back_to_battle();
      r.end_round(0);
    }
    r.press("Continue");
    ASSERT_EQ(game.screen, "match_result");
    r.host->frame(8.0);
    const QImage match = frame_of(r, "match_result");
    EXPECT_GT(colours_in(match, match.rect()), 60);
    EXPECT_EQ(r.text("ResultKicker"), "نهاية المباراة");
    // "نهاية المباراة" runs right to left: its long last word is the leftmost ink.
    const auto [left, right] = ink_sides(ink_runs(match, r.host->find("ResultKicker")));
    EXPECT_GT(left, right * 5 / 4) << left << " | " << right;
  }
}
// The report's shade darkens the whole window whatever its shape: a tall
// phone (1080 x 2400) and a wide screen (1920 x 1080), drawn at half their
// pixels: the layout follows the shape only.
TEST(RoundEnd, TheReportShadeCoversWindowsOfEveryShape) {
  rig r({540, 1200});
  ASSERT_TRUE(r.shown);
  r.battle(rifles(), rifles());
  r.end_round(0);
  for (const QSize size : {QSize(540, 1200), QSize(960, 540)}) {
    if (r.host->find("RoundReport")) r.press("CloseReport");
    ASSERT_TRUE(r.host->show(size)) << size.width();
    const QImage before = frame_of(r, "report_under");
    r.press("RoundReportButton");
    ASSERT_NE(r.host->find("RoundReport"), nullptr);
    const QString name = QStringLiteral("report_shade_%1x%2").arg(size.width()).arg(size.height());
    const QImage after = frame_of(r, name.toLatin1().constData());
    EXPECT_EQ(test::ui_host::window_rect(r.host->find("ReportShade")).toAlignedRect(), QRect(QPoint(), size));
    // Outside the report's panel: the top band and the side strips.
    const QRect panel = test::ui_host::window_rect(r.host->find("ReportPanel")).toAlignedRect();
    int lit = 0;
    for (int y = 0; y < size.height(); y += 3)
      for (int x = 0; x < size.width(); x += 3) {
        const bool outside = y < size.height() * 0.06 || x < panel.left() - 4 || x > panel.right() + 4;
        if (!outside) continue;
        const int under = before.pixelColor(x, y).lightness();
        if (under < 60) continue;
        ++lit;
        EXPECT_LT(after.pixelColor(x, y).lightness(), under * 0.3 + 12) << name.toStdString() << " " << x << "," << y;
        if (HasFailure()) break;
      }
    EXPECT_GT(lit, 20) << name.toStdString();
  }
}

}  // namespace
}  // namespace brevanox
