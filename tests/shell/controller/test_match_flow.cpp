// The local match flow driven as a player would: home, the setup steps, the
// faction pages, the hand-offs, the saved file and resuming after a restart.
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/triangular_maps42.h"
#include "shell/core/save_game.h"
#include "shell/controller/main.h"
#include "shell/home/map_preview33.h"
#include "shell/layout/ui_experience.h"
#include "support_app.h"
#include "support_game_host.h"
#include "support_text_runs.h"
#include "platform/core/package.h"
#include "rules/maps/map_package.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLineF>
#include <QFontMetricsF>
#include <QRegion>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

namespace brevanox {
namespace {

using test::game_host;

constexpr std::int64_t CLOCK = 123456789012;

// A controller that saves for real, on the package's map data, with a fixed clock.
// `saved_bytes`, when given, is the save file found at start.
std::unique_ptr<game_host> real_host(const QByteArray& saved_bytes = {}) {
  const std::shared_ptr<const MapData> maps = map_package::load(package::read);
  auto host = std::make_unique<game_host>(
      [maps](GameServices& services) {
        services.maps = maps;
        services.save_progress = &main::write_match;
        services.clock = [] { return CLOCK; };
      },
      [saved_bytes](main& game) {
        if (saved_bytes.isEmpty()) return;
        QFile file(QString::fromStdString(game.save_path.string()));
        if (file.open(QIODevice::WriteOnly)) file.write(saved_bytes);
      });
  return host;
}

QString text_of(const game_host& host, const QString& name) {
  QQuickItem* item = host.find(name);
  return item ? item->property("text").toString() : QString();
}

void press(game_host& host, const QString& name) {
  QQuickItem* item = host.find(name);
  ASSERT_NE(item, nullptr) << name.toStdString();
  host.click(item);
  host.frame();
  host.frame();
}

QByteArray bytes(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<SavedMatch> saved(const main& game) { return save_game::read(game.save_path, game.maps); }

TEST(MatchFlow, TrainingWizardMakesTheSessionAndSavesAtTheFactionPage) {
  auto host = real_host();
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  EXPECT_EQ(host->find("Resume"), nullptr);

  press(*host, "Training");
  EXPECT_EQ(game.screen, "shop_modes");
  EXPECT_EQ(text_of(*host, "ConfirmMode"), "متابعة · ستاندرد");
  press(*host, "ModeRanked");
  EXPECT_EQ(text_of(*host, "ConfirmMode"), "متابعة · تنافسي");
  EXPECT_TRUE(text_of(*host, "ModeRanked").startsWith("✓"));
  press(*host, "ConfirmMode");
  EXPECT_EQ(game.screen, "match_formats");
  EXPECT_NE(host->find("ComputerDuration"), nullptr);
  EXPECT_EQ(host->find("LocalDuration"), nullptr);
  EXPECT_EQ(host->find("ComputerDuration")->property("currentText").toString(), "دقيقتان");
  press(*host, "BudgetPlus");
  EXPECT_EQ(game.starting_cash, 5500);
  press(*host, "Formatffa3");
  EXPECT_EQ(text_of(*host, "ConfirmFormat"), "متابعة · 3 لاعبين");
  press(*host, "ConfirmFormat");
  EXPECT_EQ(game.screen, "battlefields");
  EXPECT_TRUE(text_of(*host, "MapRouteHint").contains("55"));
  // Three players: the map's own flat picture, untilted.
  auto* preview = qobject_cast<map_preview33*>(host->find("SelectedMapArt"));
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->flat());
  EXPECT_EQ(preview->edge_depth, 0.0);
  host->frame();
  host->window.grabWindow().save(QString::fromStdString((test::frames_dir() / "match_flow_battlefields_ffa3.png").string()));

  // Back returns to the parked settings page with its choice kept.
  press(*host, "Home");
  EXPECT_EQ(game.screen, "match_formats");
  EXPECT_EQ(game.wizard_format, "ffa3");
  EXPECT_EQ(text_of(*host, "ConfirmFormat"), "متابعة · 3 لاعبين");
  press(*host, "ConfirmFormat");

  const QString map = QString::fromLatin1(battlefields::SELECTABLE_IDS[2].data());
  press(*host, "Battlefield" + map);
  EXPECT_EQ(game.battlefield, map);
  EXPECT_TRUE(host->find("Battlefield" + map)->property("tooltip").toString().contains("55"));
  EXPECT_FALSE(std::filesystem::exists(game.save_path));
  press(*host, "ConfirmMap");
  EXPECT_EQ(game.screen, "faction");
  ASSERT_TRUE(game.match_state);
  const match_session& session = *game.match_state;
  EXPECT_EQ(session.state().match_seed, match_session::new_match_seed(CLOCK));
  EXPECT_EQ(session.state().rules, "ranked");
  EXPECT_EQ(session.state().format, "ffa3");
  EXPECT_EQ(session.state().starting_cash, 5500);
  EXPECT_EQ(session.state().round_seconds, 120);
  EXPECT_EQ(session.state().battlefield, triangular_maps42::resolve(map.toStdString(), "ffa3"));
  auto file = saved(game);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->session, session);
  EXPECT_EQ(file->mode, "training");

  // The computer seats take their factions from the seed.
  press(*host, "FactionForge");
  EXPECT_EQ(text_of(*host, "ConfirmFaction"), "تأكيد · " + QString::fromStdString(roster::faction_name("Forge")));
  press(*host, "ConfirmFaction");
  EXPECT_EQ(game.screen, "draft");
  const auto seed = static_cast<std::size_t>(game.match_state->state().match_seed);
  EXPECT_EQ(game.match_state->state().factions,
            (std::vector<std::string>{"Forge", std::string(roster::FACTIONS[seed % 3]),
                                      std::string(roster::FACTIONS[(seed + 1) % 3])}));
  file = saved(game);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->session, *game.match_state);

  // A second wizard starts on the first rules and format but keeps the rest.
  game.show_home();
  host->frame();
  ASSERT_NE(host->find("Resume"), nullptr);
  press(*host, "Training");
  ASSERT_NE(game.dialog_named("ReplaceSave"), nullptr);
  EXPECT_TRUE(game.dialog_named("ReplaceSave")->property("body").toString().endsWith("الجولة 1"));
}

TEST(MatchFlow, LocalSeatsHandOffAndResumeAfterRestart) {
  QByteArray save;
  {
    auto host = real_host();
    ASSERT_TRUE(host->show({540, 960}));
    main& game = *host->game;
    press(*host, "Local");
    press(*host, "ConfirmMode");
    EXPECT_NE(host->find("LocalDuration"), nullptr);
    EXPECT_EQ(host->find("ComputerDuration"), nullptr);
    press(*host, "Formatffa3");
    press(*host, "ConfirmFormat");
    press(*host, "ConfirmMap");
    ASSERT_TRUE(game.match_state);
    EXPECT_EQ(game.match_state->state().round_seconds, 45);
    for (int seat = 0; seat < 3; ++seat) {
      EXPECT_EQ(game.screen, "faction");
      EXPECT_EQ(game.match_state->state().seat, seat);
      press(*host, "ConfirmFaction");
    }
    EXPECT_EQ(game.screen, "round_handoff");
    EXPECT_EQ(text_of(*host, "HandoffSeat"), "01");
    ASSERT_TRUE(saved(game));
    EXPECT_EQ(saved(game)->session, *game.match_state);
    press(*host, "RoundReady");
    EXPECT_EQ(game.screen, "draft");
    EXPECT_EQ(game.match_state->state().seat, 0);
    // Closing the window saves and quits.
    QCloseEvent close;
    QCoreApplication::sendEvent(&host->window, &close);
    EXPECT_EQ(host->quits, 1);
    save = bytes(game.save_path);
  }
  // A new run on the same file offers the match and resumes it through the hand-off.
  auto host = real_host(save);
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  EXPECT_EQ(text_of(*host, "Resume"), "▶  متابعة المباراة · الجولة 1");
  press(*host, "Resume");
  EXPECT_EQ(game.screen, "resume_handoff");
  EXPECT_EQ(text_of(*host, "ResumeSeat"), "متابعة اللاعب 1");
  EXPECT_EQ(game.mode, "local");
  press(*host, "ResumeReady");
  EXPECT_EQ(game.screen, "draft");
  ASSERT_TRUE(game.match_state);
  EXPECT_EQ(*game.match_state, saved(game)->session);
}

TEST(MatchFlow, TrainingResumesAtTheStepItWasLeft) {
  auto host = real_host();
  main& game = *host->game;
  game.computer_round_seconds = 180;
  game.start_match("training", "open", "duel");
  host->frame();
  game.computer_round_seconds = 60;
  game.show_home();
  host->frame();
  game.resume_match();
  host->frame();
  EXPECT_EQ(game.screen, "faction");
  EXPECT_EQ(game.computer_round_seconds, 180);
  game.choose_faction("Dune");
  host->frame();
  game.show_home();
  host->frame();
  game.resume_match();
  host->frame();
  // Training has no one to hand the device to: straight back to buying.
  EXPECT_EQ(game.screen, "draft");
  EXPECT_EQ(game.formation_hint, "متابعة جيشك المحفوظ · اختر وحدة لتغيير مكانها.");
  ASSERT_TRUE(game.match_state);
  EXPECT_EQ(game.match_state->state().factions.front(), "Dune");
}

TEST(MatchFlow, ReplaceDialogCancelKeepsTheSavedMatch) {
  auto host = real_host();
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  game.start_match("training");
  host->frame();
  game.show_home();
  host->frame();
  const QByteArray before = bytes(game.save_path);
  ASSERT_FALSE(before.isEmpty());
  press(*host, "Training");
  QObject* dialog = game.dialog_named("ReplaceSave");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->property("title").toString(), "بدء مباراة جديدة");
  QMetaObject::invokeMethod(dialog, "reject");
  host->frame();
  host->frame();
  EXPECT_EQ(game.screen, "home");
  EXPECT_EQ(bytes(game.save_path), before);
}

TEST(MatchFlow, BadSaveGivesNoResumeAndStaysUntouched) {
  auto host = real_host();
  main& game = *host->game;
  {
    std::ofstream out(game.save_path, std::ios::binary);
    out << "{\"version\": 99}";
  }
  game.show_home();
  host->frame();
  EXPECT_EQ(host->find("Resume"), nullptr);
  game.resume_match();
  host->frame();
  EXPECT_EQ(game.screen, "home");
  EXPECT_EQ(bytes(game.save_path), QByteArray("{\"version\": 99}"));
}

TEST(MatchFlow, InvalidTeamsAreNoSaveFailureButAFailedWriteIs) {
  auto host = real_host();
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  game.start_match("local", "open", "ffa4");
  host->frame();
  EXPECT_EQ(game.screen, "team_setup");
  for (int seat = 0; seat < 4; ++seat) game.match_state->set_team(seat, 0);
  game.show_team_setup();
  host->frame();
  EXPECT_FALSE(host->find("ConfirmTeams")->property("enabled").toBool());
  EXPECT_TRUE(host->find("TeamsNotice")->isVisible());
  QCloseEvent close;
  QCoreApplication::sendEvent(&host->window, &close);
  EXPECT_FALSE(game.save_failed);

  game.match_state->set_team(3, 1);
  game.show_team_setup();
  host->frame();
  EXPECT_TRUE(host->find("ConfirmTeams")->property("enabled").toBool());
  // A folder that cannot be written is a real failure, shown on home.
  game.save_path = game.save_path.parent_path() / "missing" / "save.json";
  press(*host, "ConfirmTeams");
  EXPECT_EQ(game.screen, "faction");
  EXPECT_TRUE(game.save_failed);
  game.show_home();
  host->frame();
  EXPECT_EQ(text_of(*host, "SaveNotice"), "تعذّر حفظ المباراة على هذا الجهاز");
}

// A keyboard player lands on each page's default button; pressing it leads
// on or keeps the page, never back.
TEST(MatchFlow, KeyboardFocusLandsOnEachStepsDefaultButton) {
  auto host = real_host();
  ASSERT_TRUE(host->show({540, 960}));
  host->window.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host->window, 20000));
  main& game = *host->game;
  const auto focused = [&game]() -> QString {
    QQuickItem* item = game.ui_experience ? game.ui_experience->focused_control() : nullptr;
    return item ? item->objectName() : QStringLiteral("<none>");
  };
  const struct {
    std::function<void(main&)> open;  // empty: the previous Enter opened it
    const char* screen;
    const char* focus;
    const char* after_enter;  // a choice card keeps its page
  } steps[] = {
      {[](main& g) { g.show_home(); }, "home", "Training", "shop_modes"},
      {{}, "shop_modes", "ModeOpen", "shop_modes"},
      {[](main& g) { g.show_match_formats(); }, "match_formats", "Formatduel", "match_formats"},
      {[](main& g) { g.show_battlefields(); }, "battlefields", "Battlefieldsupplied32_desert_village", "battlefields"},
      {[](main& g) { g.start_match("training", "open", "duel"); }, "faction", "FactionAegis", "faction"},
  };
  for (const auto& step : steps) {
    if (step.open) step.open(game);
    host->frame();
    host->frame();
    ASSERT_EQ(game.screen, step.screen);
    EXPECT_EQ(focused(), step.focus) << step.screen;
    host->key(Qt::Key_Space);
    host->frame();
    EXPECT_EQ(game.screen, step.after_enter);
  }
}

// An empty save path turns saving off: nothing is written and home reports
// no failed save.
TEST(MatchFlow, AnEmptySavePathSavesNothingAndReportsNoFailure) {
  auto host = real_host();
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  const std::filesystem::path usual = game.save_path;
  game.save_path.clear();
  game.start_match("training", "open", "duel");
  host->frame();
  ASSERT_EQ(game.screen, "faction");
  QCloseEvent close;
  QCoreApplication::sendEvent(&host->window, &close);
  EXPECT_FALSE(game.save_failed);
  EXPECT_FALSE(std::filesystem::exists(usual));
  game.show_home();
  host->frame();
  EXPECT_EQ(text_of(*host, "SaveNotice"), "✓  حفظ تلقائي");
}

// A player's pick in a drop-down list: the index changes and the list reports it.
void choose(game_host& host, const QString& name, int index) {
  QQuickItem* list = host.find(name);
  ASSERT_NE(list, nullptr) << name.toStdString();
  list->setProperty("currentIndex", index);
  QMetaObject::invokeMethod(list, "activated", Q_ARG(int, index));
  host.frame();
}

TEST(MatchFlow, TeamListsTakeEveryLayoutAndNameTheSeats) {
  struct teams_case {
    const char* mode;
    std::vector<int> teams;  // as the lists show them, from 1
    QStringList rows;        // seats 2 to 4
  } cases[] = {
      {"local", {1, 1, 2, 2}, {"اللاعب 2", "اللاعب 3", "اللاعب 4"}},
      {"training", {1, 2, 3, 4}, {"كمبيوتر 1", "كمبيوتر 2", "كمبيوتر 3"}},
      {"training", {1, 1, 2, 2}, {"كمبيوتر 1", "كمبيوتر 2", "كمبيوتر 3"}},
  };
  for (const teams_case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto host = real_host();
    ASSERT_TRUE(host->show({540, 960}));
    main& game = *host->game;
    game.start_match(c.mode, "open", "ffa4");
    host->frame();
    ASSERT_EQ(game.screen, "team_setup");
    for (int seat = 1; seat < 4; ++seat)
      EXPECT_EQ(text_of(*host, QStringLiteral("TeamSeat%1").arg(seat + 1)), c.rows[seat - 1]);
    // All in team 1 first: refused until the layout is complete.
    for (int seat = 0; seat < 4; ++seat) choose(*host, QStringLiteral("LocalTeam%1").arg(seat + 1), 0);
    EXPECT_FALSE(host->find("ConfirmTeams")->property("enabled").toBool());
    EXPECT_TRUE(host->find("TeamsNotice")->isVisible());
    for (int seat = 0; seat < 4; ++seat)
      choose(*host, QStringLiteral("LocalTeam%1").arg(seat + 1), c.teams[static_cast<std::size_t>(seat)] - 1);
    for (int seat = 0; seat < 4; ++seat)
      EXPECT_EQ(game.match_state->state().teams[static_cast<std::size_t>(seat)], c.teams[static_cast<std::size_t>(seat)] - 1);
    EXPECT_TRUE(host->find("ConfirmTeams")->property("enabled").toBool());
    EXPECT_FALSE(host->find("TeamsNotice")->isVisible());
    press(*host, "ConfirmTeams");
    EXPECT_EQ(game.screen, "faction");
  }
}

TEST(MatchFlow, PausingTheAppSavesTheMatch) {
  struct pause_case {
    Qt::ApplicationState state;
    bool saves;
  } cases[] = {{Qt::ApplicationSuspended, true}, {Qt::ApplicationHidden, true}, {Qt::ApplicationInactive, false}};
  for (const pause_case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    auto host = real_host();
    ASSERT_TRUE(host->show({540, 960}));
    main& game = *host->game;
    press(*host, "Training");
    press(*host, "ConfirmMode");
    press(*host, "ConfirmFormat");
    press(*host, "ConfirmMap");
    ASSERT_EQ(game.screen, "faction");
    std::filesystem::remove(game.save_path);
    // As the platform reports it.
    Q_EMIT qGuiApp->applicationStateChanged(c.state);
    ASSERT_EQ(std::filesystem::exists(game.save_path), c.saves);
    if (c.saves) {
      EXPECT_EQ(saved(game)->session, *game.match_state);
    }
  }
}

// Types into the starting money field as a player would and confirms.
void type_cash(game_host& host, const QString& text) {
  QQuickItem* field = host.find("StartingCash");
  ASSERT_NE(field, nullptr);
  field->forceActiveFocus();
  QTest::keyClick(&host.window, Qt::Key_A, Qt::ControlModifier);
  for (const QChar digit : text) QTest::keyClick(&host.window, digit.toLatin1());
  QTest::keyClick(&host.window, Qt::Key_Return);
  host.frame();
}

TEST(MatchFlow, TheMoneyStaysInRangeAndASecondWizardKeepsTheSetupButNotTheRules) {
  auto host = real_host();
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  game.starting_cash = 1000;
  press(*host, "Training");
  press(*host, "ModeRanked");
  press(*host, "ConfirmMode");
  press(*host, "BudgetMinus");
  EXPECT_EQ(game.starting_cash, 1000);
  type_cash(*host, "5500");
  EXPECT_EQ(game.starting_cash, 5500);
  type_cash(*host, "5250");  // off the 500 step
  EXPECT_EQ(game.starting_cash, 5500);
  type_cash(*host, "60000");
  EXPECT_EQ(game.starting_cash, 5500);
  press(*host, "KillRewards");
  EXPECT_FALSE(game.kill_rewards_enabled);
  game.computer_round_seconds = 60;
  press(*host, "Formatffa3");
  press(*host, "ConfirmFormat");
  const QString map = QString::fromLatin1(battlefields::SELECTABLE_IDS[1].data());
  press(*host, "Battlefield" + map);

  // The second visit: the first rules and format again, the rest as left.
  game.show_home();
  host->frame();
  press(*host, "Training");
  EXPECT_EQ(text_of(*host, "ConfirmMode"), "متابعة · ستاندرد");
  press(*host, "ConfirmMode");
  EXPECT_EQ(game.wizard_format, "duel");
  EXPECT_EQ(text_of(*host, "ConfirmFormat"), "متابعة · 1 ضد 1");
  EXPECT_EQ(host->find("StartingCash")->property("value").toInt(), 5500);
  EXPECT_EQ(host->find("ComputerDuration")->property("currentText").toString(),
            QString::fromUtf8(round_duration::LABELS[1].data(), static_cast<qsizetype>(round_duration::LABELS[1].size())));
  EXPECT_FALSE(game.kill_rewards_enabled);
  game.starting_cash = 50000;
  game.show_match_formats();
  host->frame();
  press(*host, "BudgetPlus");
  EXPECT_EQ(game.starting_cash, 50000);
  press(*host, "ConfirmFormat");
  EXPECT_EQ(game.battlefield, map);
}

// Plays the match on under the open rules until `stop` holds: every seat
// buys one unit, places it and confirms; seat 0 wins every battle.
void play_until(match_session& session, const std::function<bool(const match_session&)>& stop) {
  for (int step = 0; step < 200 && !stop(session); ++step) {
    const std::string phase = session.state().phase;
    if (phase == "draft") {
      for (const std::string& id : session.offers())
        if (session.choose(id)) break;
      session.finish_buying();
    } else if (phase == "formation") {
      session.auto_deploy();
      session.confirm_formation();
    } else if (phase == "handoff") {
      session.begin_second_draft();
    } else if (phase == "ready") {
      session.next_round(0);
    } else {
      break;
    }
  }
}

// In `phase` on `seat` (any seat for -1).
bool at(const match_session& s, const char* phase, int seat) {
  return s.state().phase == phase && (seat < 0 || s.state().seat == seat);
}

TEST(MatchFlow, ResumeOpensTheStepOfEverySavedPhase) {
  struct phase_case {
    const char* mode;
    const char* phase;
    int seat;
    const char* screen;
    const char* ready_screen;  // after "ResumeReady", when a resume hand-off comes first
    const char* seat_line;
  } cases[] = {
      {"local", "handoff", 0, "handoff", nullptr, nullptr},
      {"local", "formation", 1, "resume_handoff", "formation", "متابعة اللاعب 2"},
      {"local", "draft", 1, "resume_handoff", "draft", "متابعة اللاعب 2"},
      {"training", "formation", 0, "formation", nullptr, nullptr},
      {"training", "ready", -1, "battle", nullptr, nullptr},
      {"training", "complete", -1, "match_result", nullptr, nullptr},
  };
  const std::shared_ptr<const MapData> maps = map_package::load(package::read);
  for (const phase_case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.phase);
    match_session session(maps, 4242, "open", "duel");
    session.select_faction("Forge");
    session.select_faction("Dune");
    play_until(session, [&c](const match_session& s) { return at(s, c.phase, c.seat); });
    ASSERT_TRUE(at(session, c.phase, c.seat));
    testing_support::temp_folder scratch;
    ASSERT_TRUE(save_game::write(session, c.mode, scratch.path() / "save.json"));
    auto host = real_host(bytes(scratch.path() / "save.json"));
    ASSERT_TRUE(host->show({540, 960}));
    main& game = *host->game;
    // Home offers every saved match, a finished one too.
    EXPECT_EQ(text_of(*host, "Resume"),
              QStringLiteral("▶  متابعة المباراة · الجولة %1").arg(session.state().round_number));
    press(*host, "Resume");
    EXPECT_EQ(game.screen, c.screen);
    EXPECT_EQ(game.mode, c.mode);
    ASSERT_TRUE(game.match_state);
    EXPECT_EQ(game.match_state->state().phase, c.phase);
    if (c.seat_line) {
      EXPECT_EQ(text_of(*host, "ResumeSeat"), c.seat_line);
    }
    if (c.ready_screen) {
      press(*host, "ResumeReady");
      EXPECT_EQ(game.screen, c.ready_screen);
    }
    // The save points on the way wrote the session as it is.
    EXPECT_EQ(saved(game)->session, *game.match_state);
  }
}

TEST(MatchFlow, HandOffToTheSecondSeatStartsItsDraft) {
  auto host = real_host();
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  game.start_match("local", "open", "duel");
  game.choose_faction("Aegis");
  game.choose_faction("Forge");
  play_until(*game.match_state, [](const match_session& s) { return s.state().phase == "handoff"; });
  game.show_handoff();
  host->frame();
  EXPECT_EQ(text_of(*host, "HandoffSeat"), "02");
  EXPECT_EQ(saved(game)->session, *game.match_state);
  EXPECT_EQ(text_of(*host, "HandoffReady"), "أنا اللاعب 2 · جاهز");
  press(*host, "HandoffReady");
  EXPECT_EQ(game.screen, "draft");
  EXPECT_EQ(game.match_state->state().seat, 1);
  EXPECT_EQ(saved(game)->session, *game.match_state);
}

TEST(MatchFlow, DemoFightsTheFixedArmiesAndIsNeverSaved) {
  auto host = real_host();
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  press(*host, "Demo");
  EXPECT_EQ(game.screen, "battle");
  EXPECT_EQ(game.mode, "demo");
  ASSERT_TRUE(game.match_state);
  const MatchState& state = game.match_state->state();
  EXPECT_EQ(state.match_seed, match_session::DEMO_SEED);
  EXPECT_EQ(state.phase, "ready");
  EXPECT_EQ(state.factions, (std::vector<std::string>{"Aegis", "Forge"}));
  EXPECT_EQ(state.rules, "ranked");
  EXPECT_EQ(state.round_seconds, 45);
  // The armies were paid for, so the rules took the state as it is.
  EXPECT_TRUE(game.match_state->money_conserved());
  const std::pair<int, std::pair<const char*, const char*>> table[] = {
      {1, {"aegis_guardian", "forge_bulwark"}}, {3, {"aegis_scout", "forge_ember"}},
      {6, {"aegis_rifle", "forge_line"}},       {8, {"aegis_at", "forge_lancer"}},
      {10, {"aegis_kestrel", "forge_hauler"}},  {14, {"aegis_swift", "forge_sentinel"}},
      {17, {"aegis_medic", "forge_mortar"}},
  };
  ASSERT_EQ(state.armies.size(), 2u);
  for (std::size_t seat = 0; seat < 2; ++seat) {
    ASSERT_EQ(state.armies[seat].size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
      const ArmyGroup& g = state.armies[seat][i];
      EXPECT_EQ(g.id, seat == 0 ? table[i].second.first : table[i].second.second);
      EXPECT_EQ(g.cell, table[i].first);
      EXPECT_EQ(std::tie(g.count, g.bought_round, g.purchased), std::make_tuple(1, 1, 1));
      EXPECT_TRUE(g.xp.empty());
    }
  }
  EXPECT_FALSE(std::filesystem::exists(game.save_path));
  // Closing the window during the demo writes nothing either.
  QCloseEvent close;
  QCoreApplication::sendEvent(&host->window, &close);
  EXPECT_FALSE(std::filesystem::exists(game.save_path));
  EXPECT_FALSE(game.save_failed);
}

TEST(MatchFlow, HelpPagesTrainingButtonAsksBeforeReplacingARoundThreeSave) {
  match_session session(map_package::load(package::read), 99, "open", "duel");
  session.select_faction("Aegis");
  session.select_faction("Forge");
  play_until(session, [](const match_session& s) { return s.state().round_number == 3; });
  testing_support::temp_folder scratch;
  ASSERT_TRUE(save_game::write(session, "training", scratch.path() / "save.json"));
  const QByteArray before = bytes(scratch.path() / "save.json");
  auto host = real_host(before);
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  EXPECT_EQ(text_of(*host, "Resume"), "▶  متابعة المباراة · الجولة 3");
  game.show_help();
  host->frame();
  press(*host, "HelpTraining");
  QObject* dialog = game.dialog_named("ReplaceSave");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->property("body").toString().endsWith("الجولة 3"));
  EXPECT_EQ(game.screen, "help");
  QMetaObject::invokeMethod(dialog, "accept");
  host->frame();
  host->frame();
  EXPECT_EQ(game.screen, "shop_modes");
  EXPECT_EQ(game.opponent, "training");
  // The file stays until the new match's first save point.
  EXPECT_EQ(bytes(game.save_path), before);
}

// Ink: pixels clearly off the background.
int ink(const QImage& image, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - main::INK.red()) + std::abs(c.green() - main::INK.green()) +
              std::abs(c.blue() - main::INK.blue()) > 60)
        ++count;
    }
  return count;
}

TEST(MatchFlow, HomeAndBattlefieldFramesAreDrawn) {
  auto host = real_host();
  ASSERT_TRUE(host->show({540, 960}));
  main& game = *host->game;
  host->frame();
  QImage home = host->window.grabWindow();
  home.save(QString::fromStdString((test::frames_dir() / "match_flow_home.png").string()));
  EXPECT_GT(ink(home, home.rect()), home.width() * home.height() / 20);
  const QRect training = test::ui_host::window_rect(host->find("Training")).toAlignedRect();
  EXPECT_GT(ink(home, training.intersected(home.rect())), training.width() * training.height() / 4);

  press(*host, "Training");
  press(*host, "ConfirmMode");
  press(*host, "ConfirmFormat");
  host->frame();
  QImage maps = host->window.grabWindow();
  maps.save(QString::fromStdString((test::frames_dir() / "match_flow_battlefields.png").string()));
  const QRect preview = test::ui_host::window_rect(host->find("SelectedMapArt")).toAlignedRect().intersected(maps.rect());
  std::set<QRgb> colours;
  for (int y = preview.top(); y <= preview.bottom(); y += 3)
    for (int x = preview.left(); x <= preview.right(); x += 3) colours.insert(maps.pixel(x, y));
  EXPECT_GT(colours.size(), 50u);
  EXPECT_EQ(game.screen, "battlefields");

  // The Arabic title reads right to left: its first word, the short "اختر",
  // is the rightmost run of ink, its last, the long "المعركة", the leftmost.
  QQuickItem* title = nullptr;
  for (QQuickItem* item : game.ui()->findChildren<QQuickItem*>())
    if (item->property("text").toString() == "اختر ساحة المعركة") title = item;
  ASSERT_NE(title, nullptr);
  const auto runs = test::light_runs(maps, test::ui_host::window_rect(title).toAlignedRect());
  ASSERT_GE(runs.size(), 3u);
  const int leftmost = runs.front().second - runs.front().first;
  const int rightmost = runs.back().second - runs.back().first;
  EXPECT_LT(rightmost, leftmost);
}

// Runs of ink columns in `area` of `frame`, left to right, split at gaps of
// at least `gap` columns (the space between two words).
std::vector<std::pair<int, int>> ink_runs(const QImage& frame, const QRect& area, int gap) {
  std::vector<std::pair<int, int>> runs;
  int blank = gap;
  for (int x = area.left(); x <= area.right(); ++x) {
    bool inked = false;
    for (int y = area.top(); y <= area.bottom() && !inked; ++y) inked = frame.pixelColor(x, y).lightness() > 170;
    if (inked && blank >= gap) runs.emplace_back(x, x);
    if (inked) runs.back().second = x;
    blank = inked ? 0 : blank + 1;
  }
  return runs;
}

// The drawn label reads right to left: of its outer runs of ink, the one
// whose width matches the first word as the font sets it is the rightmost.
void expect_right_to_left(const QImage& frame, const QQuickItem* label) {
  ASSERT_NE(label, nullptr);
  const QString text = label->property("text").toString();
  const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  ASSERT_GE(words.size(), 2);
  const QFontMetricsF metrics(label->property("font").value<QFont>());
  const double first = metrics.horizontalAdvance(words.front()), last = metrics.horizontalAdvance(words.back());
  const QRect area = test::ui_host::window_rect(label).toAlignedRect().intersected(frame.rect());
  const double scale = area.height() / label->height();
  const auto runs = ink_runs(frame, area, std::max(3, static_cast<int>(metrics.horizontalAdvance(' ') * scale * 0.6)));
  ASSERT_GE(runs.size(), 2u) << text.toStdString();
  const int leftmost = runs.front().second - runs.front().first, rightmost = runs.back().second - runs.back().first;
  if (std::abs(first - last) < 0.2 * std::max(first, last)) return;  // too alike to tell apart
  EXPECT_EQ(first < last, rightmost < leftmost) << text.toStdString();
}

QQuickItem* label_with(const main& game, const QString& text) {
  for (QQuickItem* item : game.ui()->findChildren<QQuickItem*>())
    if (item->property("text").toString() == text && item->property("font").isValid()) return item;
  return nullptr;
}

TEST(MatchFlow, HomeAndEveryWizardStepAreDrawnRightToLeftAtBothShapes) {
  struct step {
    const char* screen;
    const char* press;  // the control that leads to the next step
    const char* title;
  } steps[] = {
      {"home", "Training", nullptr},
      {"shop_modes", "ConfirmMode", "اختر أسلوب اللعب"},
      {"match_formats", "ConfirmFormat", "إعداد المواجهة"},
      {"battlefields", "ConfirmMap", "اختر ساحة المعركة"},
      {"faction", nullptr, "اختر فئتك"},
  };
  for (const QSize size : {QSize(540, 960), QSize(1920, 1080)}) {
    auto host = real_host();
    ASSERT_TRUE(host->show(size));
    main& game = *host->game;
    for (const step& s : steps) {
      SCOPED_TRACE(std::string(s.screen) + " " + std::to_string(size.width()));
      host->frame();
      ASSERT_EQ(game.screen, s.screen);
      const QImage frame = host->window.grabWindow();
      frame.save(QString::fromStdString(
          (test::frames_dir() / ("wizard_" + std::string(s.screen) + "_" + std::to_string(size.width()) + ".png"))
              .string()));
      EXPECT_GT(ink(frame, frame.rect()), frame.width() * frame.height() / 25);
      // The titles' word order is checked on the phone shape.
      if (s.title && size.width() == 540) expect_right_to_left(frame, label_with(game, QString::fromUtf8(s.title)));
      if (s.press) press(*host, s.press);
    }
  }
}

// A preview for two (false) or three players, without a flat picture.
void show_picture(map_preview33& preview, const QImage& picture, bool three_player) {
  preview.triangular = three_player;
  preview.set_texture(picture);
}

TEST(MapPreview, GridMarginsEdgeAndTheFlatThreePlayerBoard) {
  struct grid_case {
    double width;
    bool three_player;
    int columns, rows;
  } grids[] = {{200, false, 8, 12}, {201, false, 16, 24}, {120, true, 40, 40}};
  for (const auto& g : grids) {
    map_preview33 preview;
    preview.setSize({g.width, 150});
    show_picture(preview, QImage(64, 96, QImage::Format_RGBA8888), g.three_player);
    EXPECT_EQ(preview.grid_columns, g.columns) << g.width;
    EXPECT_EQ(preview.grid_rows, g.rows) << g.width;
    EXPECT_EQ(preview.mesh_points.size(), static_cast<std::size_t>((g.columns + 1) * (g.rows + 1)));
    EXPECT_EQ(preview.mesh_indices.size(), static_cast<std::size_t>(g.columns * g.rows * 6));
    // The first cell's two triangles, in the board's winding.
    const auto a = static_cast<std::uint32_t>(g.columns + 1);
    EXPECT_EQ(std::vector<std::uint32_t>(preview.mesh_indices.begin(), preview.mesh_indices.begin() + 6),
              (std::vector<std::uint32_t>{0, 1, a + 1, 0, a + 1, a}));
  }
  struct edge_case {
    double height, depth;
  } edges[] = {{20, 1.0}, {2000, 9.0}, {200, 5.0}};
  for (const auto& e : edges) {
    map_preview33 preview;
    preview.setSize({300, e.height});
    show_picture(preview, QImage(64, 64, QImage::Format_RGBA8888), false);
    EXPECT_DOUBLE_EQ(preview.edge_depth, e.depth);
  }
  // Every corner and the edge under it stay inside the margin, whatever the size and aspect.
  std::uint32_t state = 7;
  auto next = [&state](int range) { return static_cast<int>((state = state * 1664525u + 1013904223u) >> 8) % range; };
  for (int i = 0; i < 40; ++i) {
    map_preview33 preview;
    const double w = 20 + next(900), h = 20 + next(900);
    preview.setSize({w, h});
    show_picture(preview, QImage(16 + next(500), 16 + next(500), QImage::Format_RGBA8888), i % 3 == 0);
    const double margin = std::min(w, h) * 0.045 - 1e-6;
    ASSERT_EQ(preview.corners.size(), 4u);
    for (const QPointF& c : preview.corners) {
      EXPECT_GE(c.x(), margin);
      EXPECT_LE(c.x(), w - margin);
      EXPECT_GE(c.y(), margin);
      EXPECT_LE(c.y() + preview.edge_depth, h - margin);
    }
  }
  // Seen in perspective, the tilted board is no parallelogram.
  map_preview33 tilted;
  tilted.setSize({400, 300});
  show_picture(tilted, QImage(100, 100, QImage::Format_RGBA8888), false);
  const QPointF skew = tilted.corners[0] + tilted.corners[2] - tilted.corners[1] - tilted.corners[3];
  EXPECT_GT(QLineF(QPointF(), skew).length(), 1.0);

  // With its own picture a three-player board lies flat: one untilted quad.
  map_preview33 flat;
  flat.setSize({300, 200});
  flat.triangular = true;
  flat.terrain_preview = QImage(100, 50, QImage::Format_RGBA8888);
  flat.set_texture(QImage(64, 96, QImage::Format_RGBA8888));
  ASSERT_EQ(flat.corners.size(), 4u);
  EXPECT_EQ(flat.board_bounds, QRectF(0, 25, 300, 150));
  EXPECT_EQ(flat.mesh_indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(flat.edge_depth, 0.0);

  // A region of a larger picture samples only that region.
  map_preview33 part;
  part.setSize({300, 300});
  part.set_texture(QImage(200, 100, QImage::Format_RGBA8888), QRect(100, 50, 100, 50));
  EXPECT_EQ(part.render_texture.size(), QSize(200, 100));
  EXPECT_EQ(part.texture.size(), QSize(100, 50));
  EXPECT_EQ(part.mesh_uvs.front(), QPointF(0.5, 0.5));
  EXPECT_EQ(part.mesh_uvs.back(), QPointF(1.0, 1.0));

  // No picture yet, a tiny item, or a missing picture: nothing to draw.
  map_preview33 empty;
  empty.setSize({300, 300});
  empty.setSize({320, 310});
  EXPECT_TRUE(empty.mesh_indices.empty());
  show_picture(empty, QImage(10, 10, QImage::Format_RGBA8888), false);
  EXPECT_FALSE(empty.mesh_indices.empty());
  show_picture(empty, QImage(), false);
  EXPECT_TRUE(empty.mesh_indices.empty());
  map_preview33 tiny;
  tiny.setSize({1, 1});
  show_picture(tiny, QImage(10, 10, QImage::Format_RGBA8888), false);
  EXPECT_TRUE(tiny.mesh_indices.empty());
}

// The fallback three-player board, drawn: the seat dots in their tints, and
// ink only inside the control.
// Separate patches of `colour` (4-connected, at least 4 pixels) in `area`.
int blobs(const QImage& frame, const QRect& area, QColor colour) {
  std::set<std::pair<int, int>> left;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (test::count_near(frame, QRect(x, y, 1, 1), colour, 40) == 1) left.insert({x, y});
  int found = 0;
  while (!left.empty()) {
    std::vector<std::pair<int, int>> open{*left.begin()};
    left.erase(left.begin());
    int size = 0;
    while (!open.empty()) {
      const auto [x, y] = open.back();
      open.pop_back();
      ++size;
      for (const auto& next : {std::pair{x + 1, y}, std::pair{x - 1, y}, std::pair{x, y + 1}, std::pair{x, y - 1}})
        if (left.erase(next)) open.push_back(next);
    }
    if (size >= 4) ++found;
  }
  return found;
}

TEST(MapPreview, FallbackBoardShowsTheSeatsAndStaysInsideItsControl) {
  test::ui_host host;
  host.window.setColor(main::INK);
  ASSERT_TRUE(host.show({540, 960}));
  auto* preview = new map_preview33(host.window.contentItem());
  preview->setPosition({70, 200});
  preview->setSize({400, 300});
  QImage ground(256, 384, QImage::Format_RGB32);
  ground.fill(QColor(0x55, 0x66, 0x44));
  // The landmarks' patch of the picture, which the board itself never shows.
  const QColor mark(0xff, 0x00, 0xff);
  const QRectF patch = preview->landmark_patch;
  QPainter(&ground).fillRect(QRectF(patch.x() * 256, patch.y() * 384, patch.width() * 256, patch.height() * 384), mark);
  show_picture(*preview, ground, true);
  const QImage frame = host.grab(QStringLiteral("map_preview_fallback"));
  const QRect inside = QRect(70, 200, 400, 300);
  QRegion outside(frame.rect());
  outside -= QRegion(inside);
  int stray = 0;
  for (const QRect& r : outside) stray += test::count_unlike(frame, r, main::INK, 8);
  EXPECT_EQ(stray, 0);
  for (const QColor tint : {QColor(0x61, 0xdb, 0xef), QColor(0xf0, 0x8d, 0x72), QColor(0xd3, 0xc4, 0x7a)})
    EXPECT_GT(test::count_near(frame, inside, tint, 12), 20) << tint.name().toStdString();
  EXPECT_GT(test::count_near(frame, inside, QColor(0x55, 0x66, 0x44), 6), 20000);
  EXPECT_EQ(blobs(frame, inside, mark), 3);
  delete preview;
}

}  // namespace
}  // namespace brevanox
