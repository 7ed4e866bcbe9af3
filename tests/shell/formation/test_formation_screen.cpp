// The formation screen on the real 3D board, driven by objectName and window
// coordinates: taps on cell buttons and tokens, drags on the board, the
// gesture guard, the camera band's projection, the new-groups strip, the
// confirm paths, walls, the dialogs and the score cards.
#include "battle_view/arena.h"
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/format/match_format.h"
#include "rules/session/match_autoplay.h"
#include "shell/formation/battle_scoreboard33.h"
#include "shell/controller/main.h"
#include "shell/controller/screen_input_gate.h"
#include "support_app.h"
#include "support_game_host.h"
#include "support_maps.h"
#include "support_match.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace brevanox {
namespace {

using test::game_host;
using testing_support::bought;

constexpr const char* RIFLE = "aegis_rifle";
constexpr const char* TANK = "aegis_guardian";

// A session of seat 0 in its formation with the given army (bought this round).
match_session formation_of(std::vector<ArmyGroup> army, std::string_view rules = "open", std::string_view format = "duel",
                           std::string_view map = "", std::int64_t cash = 5000) {
  match_session session = testing_support::drafting(rules, format, map, 7, "Aegis", cash);
  testing_support::give(session, 0, std::move(army));
  testing_support::change(session, [](MatchState& m) { m.phase = "formation"; });
  return session;
}

struct formation_host {
  std::unique_ptr<game_host> host;
  std::int64_t clock_offset = 0;  // added to the wall clock the gesture guard reads
  main& game() { return *host->game; }

  explicit formation_host(QSize size = {540, 960}, bool full_quality = false) : size_(size), full_quality_(full_quality) {
    start();
  }
  bool shown = false;

  void start() {
    host.reset();
    host = std::make_unique<game_host>([](GameServices& services) { services.maps = testing_support::packaged_maps(); });
    host->game->board_msec = [this] { return QDateTime::currentMSecsSinceEpoch() + clock_offset; };
    // The checks read no pixels, and llvmpipe takes tens of seconds to draw
    // each new board in full quality: every rebuild is one.
    host->game->display_settings->compatibility = !full_quality_;
    shown = host->show(size_);
  }
  // Every scenario on a window of its own: a board built and retired by a
  // direct call, outside any input handler, can leave its 3D view queued for
  // the window's polish after it is freed.
  void open(match_session session, const QString& mode = QStringLiteral("training"), int selected = -1) {
    if (game().arena) start();
    game().mode = mode;
    game().match_state = std::make_unique<match_session>(std::move(session));
    game().selected_unit = selected;
    game().show_formation();
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) host->frame();
  }
  QQuickItem* find(const QString& name) const { return host->find(name); }
  QSize size_;
  bool full_quality_;
  brevanox::arena& board() { return *qobject_cast<brevanox::arena*>(game().arena.data()); }
  const std::vector<ArmyGroup>& army(int seat = 0) {
    return game().match_state->state().armies[static_cast<std::size_t>(seat)];
  }
  void press(const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isVisible()) << name.toStdString();
    host->click(item);
    settle();
  }
  QString text(const QString& name) const {
    QQuickItem* item = find(name);
    return item ? item->property("text").toString() : QString("<none>");
  }
  bool enabled(const QString& name) const {
    QQuickItem* item = find(name);
    return item && item->property("enabled").toBool();
  }
  // The window point over a board point.
  QPoint board_point(Vec2 p) {
    const QRectF r = test::ui_host::window_rect(&board());
    const double k = r.width() / board().width();
    return QPointF(r.x() + p.x * k, r.y() + p.y * k).toPoint();
  }
  // A mouse drag on the board from the model on one cell to another cell.
  void drag(int from_cell, int to_cell) {
    clock_offset += 1000;  // past the guard of the previous gesture
    const QPoint from = board_point(board().stage->project(board().stage->placement_point(from_cell)));
    const QPoint to = cell_centre(to_cell);
    QTest::mousePress(&host->window, Qt::LeftButton, {}, from);
    QTest::mouseMove(&host->window, from + QPoint(20, 0));
    QTest::mouseMove(&host->window, to);
    QTest::mouseRelease(&host->window, Qt::LeftButton, {}, to);
    settle();
  }
  QPoint cell_centre(int cell) {
    const ViewRect r = board().stage->cell_rect(cell);
    return board_point({r.x + r.width / 2, r.y + r.height / 2});
  }
};

#define NEED_BOARD(h)                                                                     \
  if (!test::has_gl_display()) GTEST_SKIP() << "the board needs a GL display (xvfb-run)"; \
  ASSERT_TRUE((h).shown)

TEST(FormationScreen, TapsTokensAndDragsPlaceAndMergeGroups) {
  formation_host h;
  NEED_BOARD(h);
  h.open(formation_of({bought(RIFLE, -1, 3, 1, 3), bought(RIFLE, -1, 2, 1, 2), bought(TANK, -1, 1, 1, 1)}));
  EXPECT_EQ(h.text("Confirm"), "ابدأ المعركة");
  EXPECT_FALSE(h.enabled("Confirm"));

  // The strip selects; a tap on a cell places the selected group there.
  h.press("New0");
  EXPECT_EQ(h.game().selected_unit, 0);
  h.press("Cell3");
  EXPECT_EQ(h.army()[0].cell, 3);
  EXPECT_EQ(h.board().deployment_army[0].cell, 3) << "the board shows the new formation";
  EXPECT_TRUE(h.board().stage->actors.count(0));
  EXPECT_EQ(h.game().selected_unit, 1) << "the next unplaced group is selected";
  EXPECT_EQ(h.text("FormationHint"), "اختر خانة للوحدة التالية.");
  EXPECT_EQ(h.find("Cell3")->property("tooltip").toString(),
            QString::fromUtf8(roster::get_unit(RIFLE).name.data(), int(roster::get_unit(RIFLE).name.size())));

  // An occupied cell tapped with another group selected selects the occupant.
  h.press("Cell3");
  EXPECT_EQ(h.game().selected_unit, 0);
  EXPECT_EQ(h.army()[1].cell, -1);
  // The token selects its group too: a second press deselects it.
  h.press("DeploymentUnit0");
  EXPECT_EQ(h.game().selected_unit, -1);
  EXPECT_EQ(h.text("FormationHint"), "أُلغي التحديد. اضغط مجموعة لاختيارها.");
  h.press("DeploymentUnit0");
  EXPECT_EQ(h.game().selected_unit, 0);

  h.press("New0");  // group 1
  h.press("Cell5");
  ASSERT_EQ(h.army()[1].cell, 5);

  // A drag from the model on cell 3 to cell 9 moves the group.
  const auto drag = [&](int from_cell, int to_cell) { h.drag(from_cell, to_cell); };
  drag(3, 9);
  EXPECT_EQ(h.army()[0].cell, 9);
  EXPECT_EQ(h.game().selected_unit, 0);
  EXPECT_EQ(h.text("FormationHint"), "نُقلت المجموعة أو دُمجت مع نفس النوع. تستطيع زيادة عددها من رصيدك.");
  // Onto the other rifle group: the two merge.
  drag(9, 5);
  ASSERT_EQ(h.army().size(), 2u);
  const auto merged = std::find_if(h.army().begin(), h.army().end(), [](const ArmyGroup& g) { return g.cell == 5; });
  ASSERT_NE(merged, h.army().end());
  EXPECT_EQ(merged->count, 5);

  // Automatic placement places the rest; everything placed shows the total.
  h.clock_offset += 1000;
  h.press("AutoPlace");
  EXPECT_TRUE(h.game().match_state->unplaced().empty());
  EXPECT_EQ(h.text("AllPlaced"), "كل المجموعات موزعة · 6 وحدة");
  EXPECT_TRUE(h.enabled("Confirm"));
}

TEST(FormationScreen, TapsWaitForTheGestureGuardAndTheCameraSurvivesRebuilds) {
  formation_host h;
  NEED_BOARD(h);
  h.open(formation_of({bought(RIFLE, -1, 3, 1, 3), bought(RIFLE, -1, 2, 1, 2)}));
  h.press("New0");

  h.press("ZoomIn");
  const double zoom = h.board().stage->zoom;
  h.board().stage->pan_pixels({30, 12});
  const Vec2 pan = h.board().stage->pan;

  // A pan ended at T: blocked until T + 250 and until a new press, on a
  // clock that only the test moves.
  std::int64_t clock = 1'000'000;
  h.game().board_msec = [&clock] { return clock; };
  h.board().input_camera->blocked_until = clock + 250;
  h.board().input_camera->require_new_press = true;
  clock += 100;
  h.press("Cell3");
  EXPECT_EQ(h.army()[0].cell, -1) << "a tap 100 ms after the pan does nothing";
  clock += 200;
  h.press("Cell3");
  EXPECT_EQ(h.army()[0].cell, 3) << "300 ms after, with a fresh press, it places";

  // Rebuilds keep the view.
  h.press("New0");
  EXPECT_DOUBLE_EQ(h.board().stage->zoom, zoom);
  EXPECT_DOUBLE_EQ(h.board().stage->pan.x, pan.x);
  EXPECT_DOUBLE_EQ(h.board().stage->pan.y, pan.y);
}

TEST(FormationScreen, CellButtonsAreCutToTheCameraBand) {
  formation_host h;
  NEED_BOARD(h);
  h.open(formation_of({bought(RIFLE, 3, 3, 1, 3), bought(TANK, 12, 1, 1, 1)}));
  brevanox::arena& board = h.board();
  for (int i = 0; i < 6; ++i) board.zoom_by(1.2);
  h.settle();
  const ViewRect band = board.camera_area();
  EXPECT_EQ(band.y, 460);
  EXPECT_DOUBLE_EQ(band.height, 385 + (h.game().ui()->height() - 1280));
  const QRectF visible = QRectF(band.x, band.y, band.width, band.height).translated(board.position());
  int hidden = 0, partial = 0;
  for (int cell = 0; cell < h.game().match_state->placement_count(); ++cell) {
    QQuickItem* button = h.find(QStringLiteral("Cell%1").arg(cell));
    ASSERT_NE(button, nullptr);
    const ViewRect r = board.stage->cell_rect(cell);
    const QRectF projected = QRectF(r.x, r.y, r.width, r.height).translated(board.position());
    const QRectF inside = projected.intersected(visible);
    if (inside.isEmpty()) {
      EXPECT_FALSE(button->isVisible()) << cell;
      ++hidden;
      continue;
    }
    EXPECT_TRUE(button->isVisible()) << cell;
    EXPECT_NEAR(button->x(), inside.x(), 1e-6);
    EXPECT_NEAR(button->y(), inside.y(), 1e-6);
    EXPECT_NEAR(button->width(), inside.width(), 1e-6);
    EXPECT_NEAR(button->height(), inside.height(), 1e-6);
    if (inside != projected) ++partial;
  }
  EXPECT_GT(hidden, 0);
  EXPECT_GT(partial, 0) << "some cell lies half inside the band";
  // The tokens follow the same rule over the model's rectangle, which the
  // stage already grows by 3 on every side.
  for (const int key : {0, 1}) {
    QQuickItem* token = h.find(QStringLiteral("DeploymentUnit%1").arg(key));
    ASSERT_NE(token, nullptr);
    const ViewRect u = board.stage->unit_rect(key);
    const QRectF over = QRectF(u.x, u.y, u.width, u.height).translated(board.position()).intersected(visible);
    EXPECT_EQ(token->isVisible(), !over.isEmpty()) << key;
    if (over.isEmpty()) continue;
    EXPECT_NEAR(token->x(), over.x(), 1e-6) << key;
    EXPECT_NEAR(token->y(), over.y(), 1e-6) << key;
    EXPECT_NEAR(token->width(), over.width(), 1e-6) << key;
    EXPECT_NEAR(token->height(), over.height(), 1e-6) << key;
  }

  // With groups waiting, a chosen group's panel stands over the board's
  // band: the band starts below it, and no cell is left under the panel,
  // also after the layout pass.
  h.open(formation_of({bought(RIFLE, 3, 3, 1, 3), bought(TANK, 12, 1, 1, 1), bought(RIFLE, -1, 2, 1, 2)}),
         QStringLiteral("training"), 0);
  h.game()._apply_layout();
  const double panel_bottom = 516 + 116;
  EXPECT_EQ(h.board().camera_area().y, panel_bottom + 8 - h.board().position().y());
  EXPECT_DOUBLE_EQ(h.board().camera_area().y + h.board().camera_area().height,
                   845 + (h.game().ui()->height() - 1280));
  for (int cell = 0; cell < h.game().match_state->placement_count(); ++cell) {
    QQuickItem* button = h.find(QStringLiteral("Cell%1").arg(cell));
    if (button && button->isVisible()) {
      EXPECT_GE(button->y(), panel_bottom) << cell;
    }
  }
}

TEST(FormationScreen, OnAWideDesktopWindowTheBandIsTheWholeBoard) {
  formation_host h({1920, 1080});
  NEED_BOARD(h);
  h.open(formation_of({bought(RIFLE, 3, 3, 1, 3)}));
  const brevanox::arena& board = h.board();
  EXPECT_EQ(board.camera_area(), (ViewRect{0, 0, board.width(), board.height()}));
  EXPECT_EQ(h.text("GestureHint"), "اسحب الوحدة • زر الفأرة الأيمن للتحريك • العجلة للتكبير");
  QQuickItem* cell = h.find("Cell3");
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->isVisible());
  const ViewRect r = board.stage->cell_rect(3);
  EXPECT_NEAR(cell->x(), r.x + board.x(), 1e-6);
}

TEST(FormationScreen, TheNewGroupsStripPagesAndClamps) {
  formation_host h;
  NEED_BOARD(h);
  const char* ids[] = {"aegis_rifle", "aegis_scout", "aegis_at", "aegis_marksman", "aegis_medic", "aegis_guardian",
                       "aegis_swift"};
  std::vector<ArmyGroup> army;
  for (const char* id : ids) army.push_back(bought(id, -1, 1, 1, 1));
  h.open(formation_of(army, "open", "duel", "", 20000));
  EXPECT_EQ(h.text("NewGroupsCaption"), "مجموعات جديدة 1–3 من 7");
  EXPECT_FALSE(h.enabled("PreviousGroups"));
  h.press("NextGroups");
  EXPECT_EQ(h.text("NewGroupsCaption"), "مجموعات جديدة 4–6 من 7");
  h.press("NextGroups");
  EXPECT_EQ(h.text("NewGroupsCaption"), "مجموعات جديدة 7–7 من 7");
  EXPECT_FALSE(h.enabled("NextGroups"));
  EXPECT_EQ(h.find("New1"), nullptr);
  // Placing the last page's group clamps the page back.
  h.press("New0");
  h.press("Cell0");
  EXPECT_EQ(h.army()[6].cell, 0);
  EXPECT_EQ(h.text("NewGroupsCaption"), "مجموعات جديدة 4–6 من 6");
  EXPECT_FALSE(h.enabled("NextGroups"));
}

TEST(FormationScreen, ConfirmLabelsAndTheTrainingComputerSeats) {
  struct label_case {
    const char* mode;
    const char* format;
    int seat;
    const char* text;
  };
  const label_case cases[] = {
      {"local", "duel", 1, "ابدأ المعركة"},
      {"local", "duel", 0, "تأكيد التشكيلة"},
      {"local", "ffa3", 1, "تأكيد التشكيلة"},
      {"training", "ffa3", 0, "ابدأ المعركة"},
  };
  formation_host h;
  NEED_BOARD(h);
  for (const label_case& c : cases) {
    match_session session = formation_of({bought(RIFLE, 3, 2, 1, 2)}, "open", c.format);
    for (int s = 0; s < c.seat; ++s) {
      ASSERT_TRUE(session.confirm_formation());
      session.begin_second_draft();
      session.auto_buy();
      session.auto_deploy();
    }
    if (c.seat > 0) {
      ASSERT_TRUE(session.finish_buying() || session.state().phase == "formation");
    }
    h.open(std::move(session), c.mode);
    EXPECT_EQ(h.text("Confirm"), c.text) << c.mode << " " << c.format << " " << c.seat;
  }

  // Training, three seats: Confirm buys, places and confirms seats 1 and 2 and opens the battle.
  h.open(formation_of({bought(RIFLE, 3, 2, 1, 2)}, "open", "ffa3"), "training");
  h.press("Confirm");
  EXPECT_EQ(h.game().match_state->state().phase, "ready");
  EXPECT_EQ(h.game().screen, "battle");
  for (int seat : {1, 2}) {
    EXPECT_FALSE(h.army(seat).empty()) << seat;
    for (const ArmyGroup& g : h.army(seat)) EXPECT_GE(g.cell, 0) << seat;
  }

  // Local play: the first seat's confirm leads to the hand-off.
  h.open(formation_of({bought(RIFLE, 3, 2, 1, 2)}), "local");
  h.press("Confirm");
  EXPECT_EQ(h.game().screen, "handoff");
}

TEST(FormationScreen, TheTrainingRoundAlwaysReachesReady) {
  // What Confirm runs for the computer seats, over many seeds, every format,
  // both rules and the lowest starting money.
  std::vector<std::string> stuck;
  for (const std::string_view format : match_format::IDS) {
    for (const char* rules : {"open", "ranked"}) {
      for (std::int64_t seed = 1; seed <= 40; ++seed) {
        match_session session = testing_support::drafting(rules, format, "", seed * 7919, "Aegis", 1000);
        session.auto_buy();
        session.auto_deploy();
        if (!session.confirm_formation()) {
          stuck.push_back(std::string(format) + "/" + rules + "/seat0/" + std::to_string(seed));
          continue;
        }
        if (!match_autoplay::prepare_round(session) || session.state().phase != "ready")
          stuck.push_back(std::string(format) + "/" + rules + "/" + std::to_string(seed));
      }
    }
  }
  EXPECT_TRUE(stuck.empty()) << stuck.size() << " stuck, first " << stuck.front();
}

// A match played to round 2 by the computer, seat 0 back at its formation with
// the given extra groups of this round.
match_session second_round(std::string_view rules, const std::function<void(match_session&)>& buy) {
  // A seed whose first computer army holds no income building, so that
  // seat 0's army can be written over.
  for (std::int64_t seed = 11;; ++seed) {
    match_session session = testing_support::drafting(rules, "duel", "", seed, "Aegis", 5000);
    EXPECT_TRUE(match_autoplay::prepare_round(session));
    if (session.income_buildings(0) > 0 && seed < 200) continue;
    auto battle = match_autoplay::make_battle(session);
    EXPECT_TRUE(battle && match_autoplay::finish_round(session, *battle));
    EXPECT_EQ(session.state().round_number, 2);
    buy(session);
    return session;
  }
}

TEST(FormationScreen, WallsAreBuiltAndCancelledOnlyInWallMode) {
  formation_host h;
  NEED_BOARD(h);
  h.open(formation_of({bought(RIFLE, 3, 2, 1, 2)}));
  const auto cash = [&] { return h.game().match_state->state().cash[0]; };
  const std::int64_t before = cash();
  EXPECT_EQ(h.text("BuildWalls"), "بناء جدران · $200");
  EXPECT_EQ(h.text("ConstructionWallet"), QStringLiteral("الرصيد $%1").arg(before));
  h.press("BuildWalls");
  EXPECT_EQ(h.text("BuildWalls"), "إنهاء البناء");
  EXPECT_FALSE(h.board().deployment_drag_enabled);
  h.press("Cell7");
  ASSERT_EQ(h.army().size(), 2u);
  EXPECT_EQ(h.army()[1].id, "field_wall");
  EXPECT_EQ(cash(), before - 200);
  EXPECT_EQ(h.text("FormationHint"), "تم البناء · اضغط مربعًا آخر لإضافة جدار.");
  h.press("Cell7");
  EXPECT_EQ(h.army().size(), 1u);
  EXPECT_EQ(cash(), before);
  EXPECT_EQ(h.text("FormationHint"), "أُلغي الجدار الجديد وأُعيد ثمنه.");
  // A unit's cell is no wall of this round: refused with the hint.
  h.press("Cell3");
  EXPECT_EQ(h.army().size(), 1u);
  EXPECT_EQ(h.text("FormationHint"), "يلزم مربع فارغ ورصيد $200؛ الجدران السابقة تُنقل بعد إنهاء البناء.");
  h.press("BuildWalls");
  EXPECT_TRUE(h.board().deployment_drag_enabled);
  EXPECT_EQ(h.text("FormationHint"), "اختر وحدة أو جدارًا لتغيير موقعه.");

  // A wall from an earlier round: moved like a group, shown with its strength.
  match_session later = second_round("open", [](match_session& s) {
    testing_support::give(s, 0, {bought("field_wall", 4, 1, 1, 0), bought(RIFLE, 3, 2, 2, 2)});
    testing_support::change(s, [](MatchState& m) { m.phase = "formation"; });
  });
  h.open(std::move(later));
  h.press("Cell4");
  EXPECT_EQ(h.game().selected_unit, 0);
  EXPECT_EQ(h.text("RangeDescription"), QStringLiteral("قوة الجدار: %1\nيمنع المشاة والمركبات حتى تدميره · الطيران يمر فوقه")
                                            .arg(roster::get_unit("field_wall").hp));
  EXPECT_EQ(h.find("ReinforceGroup"), nullptr);
  h.press("BuildWalls");
  h.press("Cell4");
  EXPECT_EQ(h.army()[0].id, "field_wall") << "an earlier wall stays";
  EXPECT_EQ(h.text("FormationHint"), "يلزم مربع فارغ ورصيد $200؛ الجدران السابقة تُنقل بعد إنهاء البناء.");
}

QObject* dialog(formation_host& h, const QString& name) { return h.game().dialog_named(name); }

QQuickItem* in_dialog(formation_host& h, const QString& dialog_name, const QString& name) {
  QObject* d = dialog(h, dialog_name);
  return d ? d->findChild<QQuickItem*>(name) : nullptr;
}

TEST(FormationScreen, ReinforcementFollowsTheRulesAndTheMemberCost) {
  formation_host h;
  NEED_BOARD(h);
  // Ranked: a carried-over group takes no reinforcement until a group of
  // this round merges into it.
  match_session ranked = second_round("ranked", [](match_session& s) {
    testing_support::give(s, 0, {bought(RIFLE, 3, 2, 1, 0), bought(RIFLE, 5, 1, 2, 1)});
    testing_support::change(s, [](MatchState& m) { m.phase = "formation"; });
  });
  h.open(std::move(ranked));
  h.press("Cell3");
  ASSERT_NE(h.find("ReinforceGroup"), nullptr);
  EXPECT_FALSE(h.enabled("ReinforceGroup"));
  h.drag(5, 3);
  ASSERT_EQ(h.army().size(), 1u);
  EXPECT_TRUE(h.enabled("ReinforceGroup"));
  EXPECT_EQ(h.text("ReinforceGroup"), "زيادة العدد ×3");

  // The most members follow the member cost with the group's modules.
  ArmyGroup armoured = bought(RIFLE, 3, 2, 1, 2);
  armoured.xp = {0, 0};
  armoured.modules.set(upgrade_module::armor, 1);
  h.open(formation_of({armoured}, "open", "duel", "", 5000));
  const int member = unit_progression::member_cost(h.army()[0]);
  ASSERT_GT(member, roster::price(RIFLE));
  const std::int64_t cash = h.game().match_state->state().cash[0];
  h.press("Cell3");
  h.press("ReinforceGroup");
  QQuickItem* quantity = in_dialog(h, "ReinforceDialog", "Quantity");
  ASSERT_NE(quantity, nullptr);
  EXPECT_EQ(quantity->property("to").toInt(), cash / member);
  EXPECT_EQ(in_dialog(h, "ReinforceDialog", "ReinforceCost")->property("text").toString(),
            QStringLiteral("التكلفة $%1 · الرصيد $%2").arg(member).arg(cash));
  QMetaObject::invokeMethod(dialog(h, "ReinforceDialog"), "accept");
  h.settle();
  EXPECT_EQ(h.army()[0].count, 3);
  EXPECT_EQ(h.game().match_state->state().cash[0], cash - member);
  EXPECT_EQ(dialog(h, "ReinforceDialog"), nullptr);
}

TEST(FormationScreen, TheWorkshopBuysCancelsAndShowsEarlierModules) {
  formation_host h;
  NEED_BOARD(h);
  h.open(formation_of({bought(TANK, 3, 1, 1, 1)}, "open", "duel", "", 5000));
  h.press("Cell3");
  h.press("FieldUpgrades");
  ASSERT_NE(dialog(h, "FieldWorkshop"), nullptr);
  const std::int64_t cash = h.game().match_state->state().cash[0];
  const int armor = unit_progression::price(TANK, "armor");
  QQuickItem* buy = in_dialog(h, "FieldWorkshop", "Buyarmor");
  ASSERT_NE(buy, nullptr);
  EXPECT_EQ(buy->property("text").toString(), QStringLiteral("تدريع إضافي · $%1").arg(armor));
  EXPECT_TRUE(buy->property("enabled").toBool());
  EXPECT_EQ(in_dialog(h, "FieldWorkshop", "Buymissiles"), nullptr) << "only rotorcraft take missiles";
  EXPECT_EQ(in_dialog(h, "FieldWorkshop", "WorkshopStars")->property("text").toString(),
            "نجمة: 0  ·  نجمتان: 0  ·  ثلاث نجوم: 0\nالخبرة من القتال · التحسين يبدأ الجولة التالية");
  h.host->click(buy);
  h.settle();
  EXPECT_EQ(dialog(h, "FieldWorkshop"), nullptr) << "buying closes the workshop";
  EXPECT_EQ(h.game().match_state->state().cash[0], cash - armor);
  EXPECT_EQ(h.text("GroupProgress"), "0 مخضرم · 1 إضافات");
  h.press("FieldUpgrades");
  QQuickItem* cancel = in_dialog(h, "FieldWorkshop", "Cancelarmor");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->property("text").toString(), QStringLiteral("إلغاء تدريع إضافي · استرجاع $%1").arg(armor));
  h.host->click(cancel);
  h.settle();
  EXPECT_EQ(h.game().match_state->state().cash[0], cash);

  // An air unit takes no armour but missiles: the workshop still opens.
  h.open(formation_of({bought("aegis_kestrel", 3, 1, 1, 1)}, "open", "duel", "", 5000));
  h.press("Cell3");
  h.press("FieldUpgrades");
  ASSERT_NE(dialog(h, "FieldWorkshop"), nullptr);
  EXPECT_EQ(in_dialog(h, "FieldWorkshop", "Buyarmor"), nullptr);
  QQuickItem* missiles = in_dialog(h, "FieldWorkshop", "Buymissiles");
  ASSERT_NE(missiles, nullptr);
  EXPECT_TRUE(missiles->property("enabled").toBool());

  // Too dear: disabled, with its price.
  h.open(formation_of({bought(TANK, 3, 1, 1, 1)}, "open", "duel", "", 1000));
  const int tank = roster::price(TANK);
  ASSERT_LT(1000 - tank, armor) << "the fixture needs an unaffordable module";
  h.press("Cell3");
  h.press("FieldUpgrades");
  EXPECT_FALSE(in_dialog(h, "FieldWorkshop", "Buyarmor")->property("enabled").toBool());

  // After the next round a module shows as installed and cannot be cancelled.
  match_session later = second_round("open", [](match_session& s) {
    ArmyGroup old = bought(TANK, 3, 1, 1, 0);
    old.xp = {0};
    old.modules.set(upgrade_module::armor, 1);
    testing_support::give(s, 0, {old});
    testing_support::change(s, [](MatchState& m) { m.phase = "formation"; });
  });
  h.open(std::move(later));
  h.press("Cell3");
  h.press("FieldUpgrades");
  QQuickItem* installed = in_dialog(h, "FieldWorkshop", "Buyarmor");
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->property("text").toString(), "تدريع إضافي · مركّب");
  EXPECT_FALSE(installed->property("enabled").toBool());
  EXPECT_EQ(in_dialog(h, "FieldWorkshop", "Cancelarmor"), nullptr);
}

TEST(FormationScreen, PurchaseRevisionChecksWhereItWasOpened) {
  formation_host h;
  NEED_BOARD(h);
  // From the formation screen: refunds this round and opens buying.
  h.open(formation_of({bought(RIFLE, 3, 2, 1, 2)}), "local");
  h.press("RevisePurchases");
  ASSERT_NE(dialog(h, "PurchaseRevisionConfirm"), nullptr);
  QMetaObject::invokeMethod(dialog(h, "PurchaseRevisionConfirm"), "accept");
  h.settle();
  EXPECT_EQ(h.game().screen, "draft");
  EXPECT_EQ(h.game().match_state->state().phase, "draft");
  EXPECT_TRUE(h.army().empty());

  // From the hand-off: a press that comes after the next seat took over does nothing.
  h.open(formation_of({bought(RIFLE, 3, 2, 1, 2)}), "local");
  h.press("Confirm");
  ASSERT_EQ(h.game().screen, "handoff");
  h.press("RevisePurchases");
  QPointer<QObject> stale = dialog(h, "PurchaseRevisionConfirm");
  ASSERT_NE(stale, nullptr);
  h.game().match_state->begin_second_draft();
  h.game().show_draft();
  ASSERT_TRUE(stale);
  QMetaObject::invokeMethod(stale, "accept");
  h.settle();
  EXPECT_EQ(h.game().match_state->state().seat, 1);
  EXPECT_EQ(h.army(0).size(), 1u) << "seat 0's army stays";
  EXPECT_EQ(h.game().match_state->state().phase, "draft");
  // Through the hand-off's own button, in time, it works.
  h.open(formation_of({bought(RIFLE, 3, 2, 1, 2)}), "local");
  h.press("Confirm");
  h.press("RevisePurchases");
  QMetaObject::invokeMethod(dialog(h, "PurchaseRevisionConfirm"), "accept");
  h.settle();
  EXPECT_EQ(h.game().screen, "draft");
  EXPECT_EQ(h.game().match_state->state().seat, 0);
  EXPECT_TRUE(h.army().empty());
}

TEST(ScoreCards, CardsNamesFactionLinesAndRefreshInPlace) {
  struct card_case {
    const char* format;
    double slot;
    int name_size;
    std::vector<int> teams;
    std::vector<QString> suffix;
  };
  const card_case cases[] = {
      {"duel", 340, 17, {}, {"", ""}},
      {"ffa4", 170, 13, {0, 1, 0, 1}, {" · ف1", " · ف2", " · ف1", " · ف2"}},
  };
  formation_host h;
  ASSERT_TRUE(h.shown);
  for (const card_case& c : cases) {
    match_session session = testing_support::drafting("open", c.format, "", 5, "Forge");
    if (!c.teams.empty()) {
      // Teams are set before the factions.
      session = match_session(testing_support::packaged_maps(), 5, "open", c.format);
      for (int s = 0; s < 4; ++s) ASSERT_TRUE(session.set_team(s, c.teams[static_cast<std::size_t>(s)]));
      while (session.state().phase == "faction") session.select_faction("Forge");
    }
    h.game().mode = "local";
    h.game().match_state = std::make_unique<match_session>(std::move(session));
    h.game()._clear("formation");
    h.game()._scoreboard(true);
    h.settle();
    QQuickItem* row = h.find("BattleScoreboard");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->acceptedMouseButtons(), Qt::NoButton);
    for (std::size_t s = 0; s < c.suffix.size(); ++s) {
      QQuickItem* card = row->findChild<QQuickItem*>(QStringLiteral("Player%1").arg(s));
      ASSERT_NE(card, nullptr);
      EXPECT_DOUBLE_EQ(card->width() + 2 * battle_scoreboard33::INSET, c.slot);
      EXPECT_EQ(h.text(QStringLiteral("PlayerName%1").arg(s)), h.game().player_name(static_cast<int>(s)));
      EXPECT_EQ(h.find(QStringLiteral("PlayerName%1").arg(s))->property("font_size").toInt(), c.name_size);
      EXPECT_EQ(h.text(QStringLiteral("PlayerFaction%1").arg(s)), QStringLiteral("Dragon") + c.suffix[s]);
      EXPECT_NE(h.find(QStringLiteral("PlayerFactionLogo%1").arg(s)), nullptr);
    }
  }

  // A long name is cut and whole in the tooltip.
  h.game().mode = "training";
  h.game().profile->display_name = std::string(60, 'W');
  h.game()._clear("formation");
  h.game()._scoreboard(true);
  h.settle();
  QQuickItem* name = h.find("PlayerName0");
  EXPECT_TRUE(name->property("truncated").toBool()) << name->width() << " " << name->property("text").toString().toStdString();
  EXPECT_EQ(name->property("tooltip").toString(), QString(60, 'W'));

  // After a round, the winner's count changes on the same label.
  // A seed whose first round is no draw.
  for (std::int64_t seed = 5; seed < 60; ++seed) {
    h.game().match_state = std::make_unique<match_session>(testing_support::drafting("open", "duel", "", seed, "Forge"));
    h.game()._clear("formation");
    h.game()._scoreboard(true);
    h.settle();
    ASSERT_TRUE(match_autoplay::prepare_round(*h.game().match_state));
    auto battle = match_autoplay::make_battle(*h.game().match_state);
    ASSERT_TRUE(battle && match_autoplay::finish_round(*h.game().match_state, *battle));
    if (h.game().match_state->match_winner() >= 0) break;
  }
  const std::vector<int> wins = h.game().match_state->state().wins;
  const int winner = static_cast<int>(std::max_element(wins.begin(), wins.end()) - wins.begin());
  ASSERT_EQ(wins[static_cast<std::size_t>(winner)], 1);
  QPointer<QQuickItem> score = h.find(QStringLiteral("PlayerScore%1").arg(winner));
  ASSERT_TRUE(score);
  EXPECT_EQ(score->property("text").toString(), "0");
  battle_scoreboard33::refresh(h.game());
  EXPECT_EQ(h.find(QStringLiteral("PlayerScore%1").arg(winner)), score.data());
  EXPECT_EQ(score->property("text").toString(), "1");
}

// One formation frame at `size`, saved for review and checked: the board is
// drawn, the selected group's ring shows the seat colour, the hint runs right
// to left.
void check_frame(QSize size, bool full_quality) {
  formation_host h(size, full_quality);
  ASSERT_TRUE(h.shown);
  h.game().formation_hint = QStringLiteral("اختر خانة للوحدة التالية.");
  h.open(formation_of({bought(RIFLE, 3, 4, 1, 4), bought(TANK, 9, 1, 1, 1), bought(RIFLE, -1, 2, 1, 2)}, "open", "duel", ""),
         QStringLiteral("training"), 0);
  for (int i = 0; i < 20; ++i) h.settle();
  QImage frame = h.host->window.grabWindow();
  const QString name = QStringLiteral("formation_%1x%2%3").arg(size.width()).arg(size.height()).arg(full_quality ? QLatin1String("_full") : QLatin1String(""));
  frame.save(QString::fromStdString((test::frames_dir() / (name.toStdString() + ".png")).string()));
  const QRect board = test::ui_host::window_rect(&h.board()).toAlignedRect().intersected(frame.rect());
  std::set<QRgb> colours;
  for (int y = board.top(); y <= board.bottom(); y += 4)
    for (int x = board.left(); x <= board.right(); x += 4) colours.insert(frame.pixel(x, y));
  EXPECT_GT(colours.size(), 200u) << name.toStdString() << ": the board is drawn";
  // The selected group's ring is in seat 0's colour around its model.
  const ViewRect u = h.board().stage->unit_rect(0);
  const QRect unit = QRect(h.board_point({u.x, u.y}), h.board_point({u.x + u.width, u.y + u.height}))
                         .adjusted(-20, -20, 20, 20);
  const QColor seat(QStringLiteral("#") + QString::fromLatin1(match_format::COLORS[0].data(), 6));
  int hue_hits = 0;
  for (int y = unit.top(); y <= unit.bottom(); ++y)
    for (int x = unit.left(); x <= unit.right(); ++x) {
      if (!frame.rect().contains(x, y)) continue;
      const QColor c = frame.pixelColor(x, y);
      if (c.saturation() > 90 && std::abs(c.hue() - seat.hue()) < 25) ++hue_hits;
    }
  EXPECT_GT(hue_hits, 20) << name.toStdString() << ": seat colour near the selected group";
  // The hint runs right to left: its short first word is the rightmost run of ink.
  const QRect row = test::ui_host::window_rect(h.find("FormationHint")).toAlignedRect().intersected(frame.rect());
  std::vector<std::pair<int, int>> runs;
  int gap = 99;
  const int space = std::max(3, row.height() / 12);
  for (int x = row.left() + row.height() / 2; x <= row.right() - row.height() / 2; ++x) {
    bool inked = false;
    for (int y = row.top() + row.height() / 4; y <= row.bottom() - row.height() / 4 && !inked; ++y)
      inked = frame.pixelColor(x, y).lightness() > 170;
    if (inked && gap >= space) runs.emplace_back(x, x);
    if (inked) runs.back().second = x;
    gap = inked ? 0 : gap + 1;
  }
  ASSERT_GE(runs.size(), 3u) << name.toStdString() << " " << row.x() << "," << row.y() << " " << row.width();
  EXPECT_LT(runs.back().second - runs.back().first, runs.front().second - runs.front().first) << name.toStdString();
}

TEST(FormationScreen, FramesShowTheSeatsUnitsAndRightToLeftText) {
  if (!test::has_gl_display()) GTEST_SKIP() << "the board needs a GL display (xvfb-run)";
  for (const QSize size : {QSize(540, 960), QSize(1080, 2400), QSize(1920, 1080)}) check_frame(size, false);
}

// The full display profile, with sky lighting and shadows: llvmpipe spends
// most of a minute on its first frame, so one size only.
TEST(FormationScreen, AFullQualityFrameShowsTheSameBoard) {
  if (!test::has_gl_display()) GTEST_SKIP() << "the board needs a GL display (xvfb-run)";
  check_frame({540, 960}, true);
}

}  // namespace
}  // namespace brevanox

namespace brevanox {
namespace {

// Pixels of `area` (window pixels) that differ between two frames by more
// than a little in some channel.
int changed_pixels(const QImage& a, const QImage& b, const QRect& area) {
  const QRect in = area.intersected(a.rect()).intersected(b.rect());
  int count = 0;
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())}) > 24)
        ++count;
    }
  return count;
}

// A whole set-up on one board: three groups placed, one dragged, a wall
// built, each dialog opened and closed. Every step shows in the drawn frame
// where it should, and the board is the same object throughout.
TEST(FormationScreen, OneBoardServesTheWholeSetUpAndEveryStepIsDrawn) {
  formation_host h;
  NEED_BOARD(h);
  h.open(formation_of({bought(RIFLE, -1, 3, 1, 3), bought(TANK, -1, 1, 1, 1), bought(RIFLE, -1, 2, 1, 2)}));
  const QPointer<brevanox::arena> board(&h.board());
  const auto grab = [&] { return h.host->window.grabWindow().convertToFormat(QImage::Format_RGB32); };
  const auto area = [&](const QString& name) {
    QQuickItem* item = h.find(name);
    return item ? test::ui_host::window_rect(item).toAlignedRect() : QRect();
  };
  QImage before = grab();
  // The step must have changed at least `at_least` pixels of `where`.
  const auto shows = [&](const std::string& step, const std::vector<QRect>& where, int at_least = 40) {
    const QImage now = grab();
    for (const QRect& r : where) EXPECT_GE(changed_pixels(before, now, r), at_least) << step << " at " << r.x() << "," << r.y();
    EXPECT_EQ(&h.board(), board.data()) << step << ": the same board";
    before = now;
  };
  const QRect whole(QPoint(), h.host->window.size());

  h.press("New0");
  shows("select", {area("New0")});
  for (const int cell : {3, 5, 7}) {
    const QRect where = area(QStringLiteral("Cell%1").arg(cell));
    h.press(QStringLiteral("Cell%1").arg(cell));
    ASSERT_GE(h.game().match_state->unit_at(cell), 0) << cell;
    shows("place on " + std::to_string(cell), {where});
  }
  ASSERT_TRUE(h.game().match_state->unplaced().empty());

  const QRect from = area("Cell3");
  const QRect to = area("Cell9");
  h.drag(3, 9);
  ASSERT_GE(h.game().match_state->unit_at(9), 0);
  shows("drag", {from, to});

  h.clock_offset += 1000;
  h.press("BuildWalls");
  const QRect wall = area("Cell11");
  h.press("Cell11");
  ASSERT_EQ(roster::get_unit(h.army()[static_cast<std::size_t>(h.game().match_state->unit_at(11))].id).wall, true);
  h.press("BuildWalls");
  shows("wall", {wall});

  // The tank's panel opens the reinforcement and the workshop; the header
  // opens the purchase revision. Each shows over the board and goes again.
  h.press(QStringLiteral("DeploymentUnit%1").arg(h.game().match_state->unit_at(5)));
  ASSERT_EQ(h.army()[static_cast<std::size_t>(h.game().selected_unit)].id, TANK);
  before = grab();
  for (const char* opener : {"ReinforceGroup", "FieldUpgrades", "RevisePurchases"}) {
    const char* name = std::string_view(opener) == "ReinforceGroup"  ? "ReinforceDialog"
                       : std::string_view(opener) == "FieldUpgrades" ? "FieldWorkshop"
                                                                     : "PurchaseRevisionConfirm";
    h.press(opener);
    QObject* open = h.game().dialog_named(name);
    ASSERT_NE(open, nullptr) << name;
    shows(std::string(name) + " opens", {whole}, 2000);
    QMetaObject::invokeMethod(open, "reject");
    h.settle();
    EXPECT_EQ(h.game().dialog_named(name), nullptr) << name;
    shows(std::string(name) + " closes", {whole}, 2000);
  }
}

}  // namespace
}  // namespace brevanox

namespace brevanox {
namespace {

// A tap that comes after a rebuild but before any frame has shown the new
// screen was made on the old picture: it is dropped, press and release.
// Once a frame shows the new screen, taps act again.
TEST(FormationScreen, TapsBeforeTheRebuiltScreenIsDrawnAreDropped) {
  formation_host h;
  NEED_BOARD(h);
  h.open(formation_of({bought(RIFLE, -1, 3, 1, 3), bought(TANK, -1, 1, 1, 1)}));
  // The window draws its own frames now, as in the game.
  h.host->loop.drive(h.host->window);
  screen_input_gate& gate = *h.game().input_gate;
  const auto drawn = [&] {
    for (int i = 0; i < 1000 && !gate.shown(); ++i) QTest::qWait(10);
    return gate.shown();
  };
  ASSERT_TRUE(drawn());

  h.game().show_formation();
  ASSERT_FALSE(gate.shown());
  const int dropped = gate.dropped();
  h.host->click(h.find("New0"));
  EXPECT_EQ(h.game().selected_unit, -1) << "the tap was made on the screen before";
  EXPECT_EQ(gate.dropped(), dropped + 1);

  ASSERT_TRUE(drawn());
  h.host->click(h.find("New0"));
  EXPECT_EQ(h.game().selected_unit, 0);
  EXPECT_EQ(gate.dropped(), dropped + 1);
}

}  // namespace
}  // namespace brevanox
