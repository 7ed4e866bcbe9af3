// The local match flow driven as a player would: home, the setup steps, the
// faction pages, the hand-offs, the saved file and resuming after a restart.
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/triangular_maps42.h"
#include "shell/core/save_game.h"
#include "shell/main.h"
#include "shell/map_preview33.h"
#include "support_app.h"
#include "support_game_host.h"
#include "support_text_runs.h"
#include "tools/map_package.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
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
  const std::shared_ptr<const MapData> maps = map_package::load();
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

TEST(MapPreview, GridMarginsEdgeAndTheFlatThreePlayerBoard) {
  struct grid_case {
    double width;
    int columns, rows;
  } grids[] = {{200, 8, 12}, {201, 16, 24}};
  for (const auto& g : grids) {
    map_preview33 preview;
    preview.setSize({g.width, 150});
    preview.set_texture(QImage(64, 96, QImage::Format_RGBA8888), false);
    EXPECT_EQ(preview.grid_columns, g.columns) << g.width;
    EXPECT_EQ(preview.grid_rows, g.rows) << g.width;
  }
  struct edge_case {
    double height, depth;
  } edges[] = {{20, 1.0}, {2000, 9.0}, {200, 5.0}};
  for (const auto& e : edges) {
    map_preview33 preview;
    preview.setSize({300, e.height});
    preview.set_texture(QImage(64, 64, QImage::Format_RGBA8888), false);
    EXPECT_DOUBLE_EQ(preview.edge_depth, e.depth);
  }
  // Every corner stays inside the margin, whatever the size and aspect.
  std::uint32_t state = 7;
  auto next = [&state](int range) { return static_cast<int>((state = state * 1664525u + 1013904223u) >> 8) % range; };
  for (int i = 0; i < 40; ++i) {
    map_preview33 preview;
    const double w = 20 + next(900), h = 20 + next(900);
    preview.setSize({w, h});
    preview.set_texture(QImage(16 + next(500), 16 + next(500), QImage::Format_RGBA8888), i % 3 == 0);
    const double margin = std::min(w, h) * 0.045 - 1e-6;
    for (const QPointF& c : preview.corners) {
      EXPECT_GE(c.x(), margin);
      EXPECT_LE(c.x(), w - margin);
      EXPECT_GE(c.y(), margin);
      EXPECT_LE(c.y() + preview.edge_depth, h - margin);
    }
  }
  map_preview33 flat;
  flat.setSize({300, 300});
  flat.set_texture(QImage(100, 100, QImage::Format_RGBA8888), true);
  ASSERT_EQ(flat.corners.size(), 4u);
  EXPECT_DOUBLE_EQ(flat.corners[0].y(), flat.corners[1].y());
  EXPECT_DOUBLE_EQ(flat.corners[0].x(), flat.corners[3].x());
  EXPECT_EQ(flat.grid_columns, 40);
  // No picture yet or a tiny item: nothing to draw; a missing picture gives the drawn ground.
  map_preview33 empty;
  empty.setSize({300, 300});
  EXPECT_TRUE(empty.mesh_points.empty());
  empty.set_texture(QImage(), false);
  EXPECT_TRUE(empty.terrain_preview);
  EXPECT_FALSE(empty.mesh_points.empty());
  map_preview33 tiny;
  tiny.setSize({1, 1});
  tiny.set_texture(QImage(10, 10, QImage::Format_RGBA8888), false);
  EXPECT_TRUE(tiny.mesh_points.empty());
}

}  // namespace
}  // namespace brevanox
