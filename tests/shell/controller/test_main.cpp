// The game controller driven as a player would: controls found by name,
// clicks and the back key, frames stepped by hand.
#include "battle_view/arena.h"
#include "battle_view/core/ground/realistic_materials.h"
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/sound.h"
#include "platform/qt/dialog_registry.h"
#include "platform/qt/platform_features.h"
#include "platform/qt/ui_factory.h"
#include "shell/controller/main.h"
#include "shell/layout/ui_experience.h"
#include "support_app.h"
#include "support_game_host.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace brevanox {
namespace {

using test::game_host;

using test::pages;

QStringList stack_screens(const main& game) {
  QStringList out;
  for (const auto& e : game.navigation_pages) out << e.screen + (e.holder ? "+" : "");
  return out;
}

TEST(GameController, StartOrderBuildsServicesMigratesOnceAndShowsHome) {
  game_host host;
  main& game = *host.game;
  EXPECT_EQ(game.ui()->objectName(), "UI");
  EXPECT_NE(game.findChild<QObject*>(QStringLiteral("Sound")), nullptr);
  EXPECT_NE(game.findChild<QObject*>(QStringLiteral("UIExperience")), nullptr);
  EXPECT_EQ(host.migrations, 1);
  EXPECT_TRUE(std::filesystem::exists(host.data / main::PROFILE_FILE));
  EXPECT_EQ(game.profile_path, host.data / main::PROFILE_FILE);
  EXPECT_EQ(game.screen, "home");
  EXPECT_NE(host.find("PlayerProfile"), nullptr);
  EXPECT_NE(host.find("Audio"), nullptr);
  EXPECT_NE(host.find("MenuBackdrop"), nullptr);
  EXPECT_EQ(game.unit_textures.size(), roster::IDS.size());
  EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

  // Another save file: no migration, and without a save path the profile
  // lives in memory only.
  game_host other({}, [](main& g) { g.save_path.clear(); });
  EXPECT_EQ(other.migrations, 0);
  EXPECT_TRUE(other.game->profile_path.empty());
  EXPECT_FALSE(std::filesystem::exists(other.data / main::PROFILE_FILE));
}

TEST(GameController, LeavingReleasesTheSharedSky) {
  auto host = std::make_unique<game_host>();
  realistic_materials::environment();
  const int built = realistic_materials::sky_builds();
  realistic_materials::environment();
  EXPECT_EQ(realistic_materials::sky_builds(), built);  // shared while the game runs
  host.reset();
  realistic_materials::environment();
  EXPECT_EQ(realistic_materials::sky_builds(), built + 1);
}

TEST(GameController, ParkedPageReturnsAsLeftAndBackEndsOnHome) {
  pages p;
  game_host host({}, [&p](main& g) { p.install(g); });
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  host.click(host.find("Audio"));
  host.frame();
  ASSERT_EQ(game.screen, "audio");
  QQuickItem* slider = host.find("Volume");
  ASSERT_NE(slider, nullptr);
  slider->setProperty("value", 73);
  host.click(host.find("About"));
  host.frame();
  ASSERT_EQ(game.screen, "about");
  EXPECT_EQ(stack_screens(game), QStringList({"home", "audio+"}));

  host.key(Qt::Key_Escape);
  host.frame();
  EXPECT_EQ(game.screen, "audio");
  EXPECT_EQ(p.built["audio"], 1);  // not built again
  ASSERT_EQ(host.find("Volume"), slider);
  EXPECT_EQ(slider->property("value").toInt(), 73);
  EXPECT_EQ(game.ui()->findChildren<QQuickItem*>(QStringLiteral("MenuBackdrop"), Qt::FindDirectChildrenOnly).size(), 1);

  host.key(Qt::Key_Back);
  host.frame();
  EXPECT_EQ(game.screen, "home");
  EXPECT_NE(host.find("PlayerProfile"), nullptr);
  EXPECT_TRUE(game.navigation_pages.empty());
}

TEST(GameController, NavigationStackKeepsOneCopyAndTwelveEntries) {
  pages p;
  game_host host({}, [&p](main& g) { p.install(g); });
  main& game = *host.game;
  game.show_page("audio");
  host.frame();
  game.show_page("about");
  host.frame();
  QPointer<QQuickItem> first_audio = game.navigation_pages.back().holder;
  ASSERT_TRUE(first_audio);
  game.show_page("audio");
  host.frame();
  EXPECT_EQ(stack_screens(game), QStringList({"home", "about+"}));
  EXPECT_TRUE(first_audio.isNull());

  // Thirteen pages in a row keep the latest twelve entries.
  game.show_home();
  host.frame();
  for (int i = 0; i < 13; ++i) {
    game.show_page(main::MENU_PAGES[i]);
    host.frame();
  }
  ASSERT_EQ(game.navigation_pages.size(), 12u);
  EXPECT_EQ(game.navigation_pages.front().screen, main::MENU_PAGES[0]);
  for (int i = 0; i < 13 && game.screen != "home"; ++i) {
    game.request_back();
    host.frame();
  }
  EXPECT_EQ(game.screen, "home");

  // A screen that is no menu page forgets the stack.
  game.show_page("audio");
  host.frame();
  game.show_page("about");
  host.frame();
  QPointer<QQuickItem> parked = game.navigation_pages.back().holder;
  game._clear("faction");
  host.frame();
  EXPECT_TRUE(game.navigation_pages.empty());
  EXPECT_TRUE(parked.isNull());
}

TEST(GameController, BackClosesOnlyTheDialogThenAsksToLeave) {
  game_host host;
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  int cancelled = 0;
  QObject* dialog = game.controls().dialog(game.ui(), {0, 0, 400, 200}, "Probe", "t", "b", "ok", "no", {},
                                           [&cancelled] { ++cancelled; });
  ui_factory::open_dialog(dialog);
  host.frame();
  host.key(Qt::Key_Escape);
  host.frame();
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(dialog->property("opened").toBool());
  EXPECT_EQ(game.dialog_named("NavigationConfirm"), nullptr);

  // Nothing else to close on home: the leave dialog, once.
  game.request_back();
  game.confirm_leave({});
  host.frame();
  QObject* leave = game.dialog_named("NavigationConfirm");
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(leave->property("title").toString(), "الخروج من اللعبة");
  EXPECT_EQ(leave->property("body").toString(), "هل تريد إغلاق اللعبة؟");
  EXPECT_EQ(game.ui()->findChildren<QObject*>("NavigationConfirm").size(), 1);
  QMetaObject::invokeMethod(leave, "accept");
  host.frame();
  EXPECT_EQ(host.quits, 1);
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(game.dialog_named("NavigationConfirm"), nullptr);
}

TEST(GameController, LeavingABattlePausesItAndCancelResumes) {
  game_host host;
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  game._clear("battle");
  auto* board = new arena(game.loop(), host.engine, game.ui(), {}, [](arena&) { return std::make_unique<recording_scene>(); });
  board->setParent(game.ui());
  board->setObjectName("Arena");
  board->playing = true;
  game.arena = board;
  host.frame();

  game.request_back();
  QObject* leave = game.dialog_named("NavigationConfirm");
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(leave->property("title").toString(), "الرجوع إلى القائمة");
  EXPECT_EQ(leave->property("body").toString(), "سيبقى جيشك محفوظًا. يمكنك متابعة المباراة من القائمة.");
  EXPECT_FALSE(board->playing);
  EXPECT_TRUE(game.sound->paused());
  host.key(Qt::Key_Escape);  // the back action cancels the dialog
  host.frame();
  EXPECT_TRUE(board->playing);
  EXPECT_EQ(game.dialog_named("NavigationConfirm"), nullptr);

  game.request_back();
  QMetaObject::invokeMethod(game.dialog_named("NavigationConfirm"), "accept");
  host.frame();
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.quits, 0);
  EXPECT_EQ(game.screen, "home");
  EXPECT_FALSE(game.sound->paused());

  // Online play warns that leaving ends the room's match.
  game.mode = "online";
  game._clear("battle");
  game.request_back();
  leave = game.dialog_named("NavigationConfirm");
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(leave->property("body").toString(), "مغادرة الغرفة تنهي المباراة المتصلة.");
}

TEST(GameController, WindowCloseSavesAndQuitsWithoutAsking) {
  // A save hook that writes the file stands in for the saved-match module.
  game_host host([](GameServices& s) {
    s.save_progress = [](main& g) {
      if (!g.match_state) return false;
      testing_support::write_plain(g.save_path, "{}");
      return true;
    };
  });
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  game.mode = "training";
  game.match_state = std::make_unique<main::Session>();
  int online_stops = 0;
  struct recording_online : online_link {
    int* stops;
    explicit recording_online(int* s) : stops(s) {}
    void stop() override { ++*stops; }
  };
  game.online = std::make_unique<recording_online>(&online_stops);
  host.window.close();
  host.frame();
  EXPECT_TRUE(std::filesystem::exists(host.data / main::SAVE_FILE));
  EXPECT_EQ(host.quits, 1);
  EXPECT_EQ(online_stops, 1);
  EXPECT_EQ(game.dialog_named("NavigationConfirm"), nullptr);
}

TEST(GameController, RetiredControlsStopAtOnceAndAreFreedAfterTheFrame) {
  game_host host;
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  int accepted = 0;
  QPointer<QObject> dialog = game.controls().dialog(game.ui(), {0, 0, 400, 200}, "Probe", "t", "b", "ok", "no",
                                                    [&accepted] { ++accepted; }, {});
  ui_factory::open_dialog(dialog);
  QPointer<QQuickItem> button = game._button("x", {10, 300, 200, 60}, {});
  int ticks = 0;
  game.loop().add(button, frame_loop::CONTROLLER, [&ticks](double) { ++ticks; });
  host.frame();
  ASSERT_EQ(ticks, 1);
  game._retire_ui({dialog.data(), button.data()});
  EXPECT_FALSE(dialog->property("opened").toBool());
  EXPECT_FALSE(button->isVisible());
  EXPECT_TRUE(dialog_registry::open_newest_first().empty());
  host.frame();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(accepted, 0);
  EXPECT_TRUE(dialog.isNull());
  EXPECT_TRUE(button.isNull());

  // A purchase confirmation left open does not outlive its screen.
  QPointer<QObject> stale = game.controls().dialog(game.ui(), {0, 0, 400, 200}, "PurchaseRevisionConfirm", "t", "b",
                                                   "ok", "no", [&accepted] { ++accepted; }, {});
  ui_factory::open_dialog(stale);
  game._clear("faction");
  EXPECT_EQ(game.dialog_named("PurchaseRevisionConfirm"), nullptr);
  host.frame();
  EXPECT_TRUE(stale.isNull());
  EXPECT_EQ(accepted, 0);
}

TEST(GameController, SeatNames) {
  game_host host;
  main& game = *host.game;
  game.profile->display_name = "ليلى";
  struct row {
    const char* mode;
    bool quick;
    int side;
    const char* name;
  };
  for (const row& r : {row{"training", false, 0, "ليلى"}, row{"training", false, 1, "كمبيوتر 1"},
                       row{"training", true, 1, "قائد المناورة"}, row{"local", false, 1, "اللاعب 2"},
                       row{"local", false, 0, "ليلى"}, row{"online", false, 0, "اللاعب 1"},
                       row{"online", false, 2, "اللاعب 3"}}) {
    game.mode = r.mode;
    game.quick_training = r.quick;
    EXPECT_EQ(game.player_name(r.side), QString::fromUtf8(r.name)) << r.mode << " " << r.side;
  }
}

}  // namespace
}  // namespace brevanox
