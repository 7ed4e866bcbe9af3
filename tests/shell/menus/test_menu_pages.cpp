// The settings, about, help and credits pages, opened from the controller's
// menu and driven by name as a player would, with a temporary data folder.
#include "battle_view/sound.h"
#include "platform/core/package.h"
#include "platform/qt/dialog_registry.h"
#include "platform/qt/frame_loop.h"
#include "shell/menus/asset_credits.h"
#include "shell/controller/boot.h"
#include "shell/controller/main.h"
#include "shell/menus/menu_pages.h"
#include "support_app.h"
#include "support_game_host.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace brevanox {
namespace {

using test::game_host;

struct recorded {
  QStringList urls;
  QStringList matches;
};

std::function<void(GameServices&)> recording(recorded& into) {
  return [&into](GameServices& services) {
    services.open_url = [&into](const QUrl& url) { into.urls << url.toString(); };
    services.new_match = [&into](main&, const QString& mode) { into.matches << mode; };
  };
}

// A player's move of a slider: the value changes and the control reports it.
void move_slider(QQuickItem* slider, int value) {
  ASSERT_NE(slider, nullptr);
  slider->setProperty("value", value);
  QMetaObject::invokeMethod(slider, "moved");
}

TEST(SettingsPage, VolumesAreSavedAtOnceAndEachKeepsTheOther) {
  game_host host;
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  host.click(host.find("Audio"));
  host.frame();
  ASSERT_EQ(game.screen, "audio");
  const double effects = game.sound->effects_volume();
  move_slider(host.find("MusicVolume"), 0);
  EXPECT_DOUBLE_EQ(game.sound->music_volume(), 0.0);
  EXPECT_DOUBLE_EQ(game.sound->effects_volume(), effects);
  EXPECT_EQ(host.find("MusicVolumeCaption")->property("text").toString(), QStringLiteral("الموسيقى · 0%"));
  move_slider(host.find("EffectsVolume"), 35);
  EXPECT_EQ(host.find("EffectsVolumeCaption")->property("text").toString(), QStringLiteral("المؤثرات والمحركات · 35%"));

  // Read back by a fresh engine from the same file.
  brevanox::sound reader(std::make_unique<test::silent_backend>(), {});
  reader.load_settings(game.settings_path);
  EXPECT_DOUBLE_EQ(reader.music_volume(), 0.0);
  EXPECT_DOUBLE_EQ(reader.effects_volume(), 0.35);
}

// The open quality list is a solid navy surface: nothing of the page under it
// shows through.
TEST(SettingsPage, TheOpenQualityListHidesThePageUnderIt) {
  game_host host;
  ASSERT_TRUE(host.show({540, 960}));
  host.game->show_audio();
  host.frame();
  QQuickItem* quality = host.find("GraphicsQuality");
  ASSERT_NE(quality, nullptr);
  auto* popup = qvariant_cast<QObject*>(quality->property("popup"));
  ASSERT_NE(popup, nullptr);
  QMetaObject::invokeMethod(popup, "open");
  for (int i = 0; i < 30 && !popup->property("opened").toBool(); ++i) host.frame(0.05);
  ASSERT_TRUE(popup->property("opened").toBool());
  auto* box = qvariant_cast<QQuickItem*>(popup->property("background"));
  ASSERT_NE(box, nullptr);
  const QImage before = host.game->ui()->window()->grabWindow();
  before.save(QString::fromStdString((test::frames_dir() / "settings_quality_open.png").string()));
  const QRect shown = test::ui_host::window_rect(box).toAlignedRect();
  const QRect inside = shown.adjusted(12, 12, -12, -12);
  ASSERT_GT(inside.width(), 40);
  // Drawn inside the window at the page's scale.
  EXPECT_TRUE(before.rect().contains(shown));
  EXPECT_NEAR(shown.width(), test::ui_host::window_rect(quality).width(), 2.0);
  // Hiding the page's controls under the list changes nothing inside it.
  int hidden = 0;
  for (QQuickItem* item : host.game->ui()->childItems()) {
    if (item == quality || !item->isVisible() || !test::ui_host::window_rect(item).intersects(inside)) continue;
    item->setVisible(false);
    ++hidden;
  }
  ASSERT_GT(hidden, 0);
  host.frame();
  const QImage after = host.game->ui()->window()->grabWindow();
  int changed = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
  EXPECT_EQ(changed, 0);
}

TEST(SettingsPage, CompatibilityLocksTheChoicesKeepsTheirValuesAndSetsTheFrameLimit) {
  game_host host;
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  game.show_audio();
  host.frame();
  QQuickItem* quality = host.find("GraphicsQuality");
  QQuickItem* motion = host.find("ReduceMotion");
  QQuickItem* compat = host.find("CompatibilityMode");
  ASSERT_TRUE(quality && motion && compat);
  quality->setProperty("currentIndex", 2);
  QMetaObject::invokeMethod(quality, "activated", Q_ARG(int, 2));
  host.click(motion);
  host.frame();
  EXPECT_EQ(game.display_settings->quality, 2);
  EXPECT_TRUE(game.display_settings->reduce_motion);

  host.click(compat);
  host.frame();
  EXPECT_TRUE(game.display_settings->compatibility);
  EXPECT_EQ(host.loop.frame_limit(), 30);
  EXPECT_FALSE(quality->isEnabled());
  EXPECT_FALSE(motion->isEnabled());
  EXPECT_EQ(quality->property("currentIndex").toInt(), 2);
  EXPECT_TRUE(motion->property("checked").toBool());

  host.click(compat);
  host.frame();
  EXPECT_EQ(host.loop.frame_limit(), 60);
  EXPECT_TRUE(quality->isEnabled());
  EXPECT_TRUE(motion->isEnabled());
  EXPECT_EQ(quality->property("currentIndex").toInt(), 2);

  // Kept in the file: a fresh profile reads the same values.
  brevanox::display_settings read_back;
  read_back.read(game.settings_path);
  EXPECT_EQ(read_back.quality, 2);
  EXPECT_TRUE(read_back.reduce_motion);
  EXPECT_FALSE(read_back.compatibility);
}

TEST(SettingsPage, AboutAndBackReturnTheParkedPageAsLeft) {
  recorded calls;
  game_host host(recording(calls));
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  game.show_audio();
  host.frame();
  QPointer<QQuickItem> music = host.find("MusicVolume");
  move_slider(music, 17);
  host.click(host.find("CompatibilityMode"));
  host.frame();
  host.click(host.find("About"));
  host.frame();
  ASSERT_EQ(game.screen, "about");
  EXPECT_EQ(host.find("Home"), nullptr);  // the page has its own back
  // The wordmark alone: settings are reached from home only.
  EXPECT_NE(host.find("Wordmark"), nullptr);
  EXPECT_EQ(host.find("PlayerProfile"), nullptr);
  EXPECT_EQ(host.find("Audio"), nullptr);
  EXPECT_TRUE(host.find("AboutSummary")->property("text").toString().contains(QStringLiteral("45 وحدة")));

  host.click(host.find("PrivacyPolicy"));
  host.click(host.find("SupportWebsite"));
  const QString web = menu_pages::web_host();
  ASSERT_FALSE(web.isEmpty());
  EXPECT_EQ(calls.urls, (QStringList{web + "/privacy/", web + "/support/"}));

  host.click(host.find("AboutBack"));
  host.frame();
  ASSERT_EQ(game.screen, "audio");
  EXPECT_EQ(host.find("MusicVolume"), music.data());  // not rebuilt
  EXPECT_EQ(music->property("value").toInt(), 17);
  EXPECT_TRUE(host.find("CompatibilityMode")->property("checked").toBool());
  EXPECT_FALSE(host.find("GraphicsQuality")->isEnabled());
}

TEST(HelpPage, TrainingGoesThroughTheNewMatchRequest) {
  recorded calls;
  game_host host(recording(calls));
  ASSERT_TRUE(host.show({540, 960}));
  host.game->show_help();
  host.frame();
  EXPECT_EQ(host.find("Title")->property("text").toString(), QStringLiteral("خطتك تبدأ قبل القتال"));
  host.click(host.find("HelpTraining"));
  EXPECT_EQ(calls.matches, QStringList{"training"});
}

TEST(AssetCredits, ManifestsAreReadEntryByEntryAndBadOnesAreSkipped) {
  const QString terrain = R"([{"id":"stone_a","author":"Gen A","source":"https://x.test/a","license_url":"https://l.test/a"},
                              {"id":5,"author":"bad","source":"","license_url":""}, {"author":"no id"}, "text",
                              {"id":"no_licence","author":"Gen C","source":""},
                              {"id":"sand_b","author":"Gen B","source":"","license_url":"https://l.test/b"}])";
  const QString models = R"({"assets":[{"title":"Tank","author":"Ann","source":"https://m.test","license":"CC-BY 4.0",
                             "license_url":"https://cc.test","modifications":"Recoloured"},
                             {"title":"Half","author":"Bob"}]})";
  const QString full = asset_credits::text(terrain, models);
  const auto at = [&](const QString& part) { return full.indexOf(part); };
  EXPECT_GE(at("<b>stone_a</b>"), 0);
  EXPECT_GT(at("<b>sand_b</b>"), at("<b>stone_a</b>"));
  EXPECT_LT(at("bad"), 0);
  EXPECT_LT(at("no id"), 0);
  EXPECT_LT(at("no_licence"), 0);
  // Each terrain entry links its own licence page.
  EXPECT_GE(at(R"(<a href="https://l.test/a">CC0 1.0</a>)"), 0);
  EXPECT_GE(at(R"(<a href="https://l.test/b">CC0 1.0</a>)"), 0);
  EXPECT_GT(at(QStringLiteral("نماذج الجيوش")), at("<b>sand_b</b>"));
  EXPECT_GT(at("<b>Tank</b>"), at(QStringLiteral("نماذج الجيوش")));
  EXPECT_GE(at(R"(<a href="https://cc.test">CC-BY 4.0</a>)"), 0);
  EXPECT_LT(at("Half"), 0);
  // Models keyed by name instead of listed under "assets" give no entries.
  EXPECT_LT(asset_credits::text(terrain, R"({"m1":{"title":"Tank","author":"Ann","source":"https://m.test",
                                   "license":"CC-BY 4.0","license_url":"https://cc.test","modifications":"R"}})")
                .indexOf("<b>Tank</b>"),
            0);

  // Not an array, or not an object: no entries, no crash.
  for (const QString& broken : {QString("{}"), QString("[1,2"), QString("\"x\""), QString(), QString(R"({"assets":5})")}) {
    const QString text = asset_credits::text(broken, broken);
    EXPECT_GE(text.indexOf(QStringLiteral("نماذج الجيوش")), 0);
    EXPECT_LT(text.indexOf(QStringLiteral("المصدر الأصلي")), 0) << broken.toStdString();
  }

  // The packaged manifests: terrain entries, then the army section; no
  // third-party models ship.
  const QString shipped = asset_credits::text();
  EXPECT_GE(shipped.indexOf("<b>denim_fabric_05</b>"), 0);
  EXPECT_GT(shipped.indexOf(QStringLiteral("نماذج الجيوش")), shipped.indexOf("<b>rusty_metal_03</b>"));
  EXPECT_GE(shipped.indexOf("Noto Sans Arabic"), 0);

  // Every texture set in the package has its entry, the ones the start-up
  // loads among them.
  std::set<std::string> sets;
  for (const char* folder : {"assets/realism", "assets/terrain"})
    for (const auto& entry : std::filesystem::directory_iterator(package::root() / folder))
      if (std::filesystem::exists(entry.path() / "albedo.jpg")) sets.insert(entry.path().filename().string());
  for (const std::string& path : boot::load_list(false)) {
    if (path.ends_with("/albedo.jpg")) {
      EXPECT_TRUE(sets.count(std::filesystem::path(path).parent_path().filename().string())) << path;
    }
  }
  for (const std::string& set : sets)
    EXPECT_GE(shipped.indexOf(QString::fromStdString("<b>" + set + "</b>")), 0) << set;
}

TEST(AssetCredits, OnlyWebLinksOpenAndBackReturnsToAbout) {
  recorded calls;
  game_host host(recording(calls));
  ASSERT_TRUE(host.show({540, 1200}));
  main& game = *host.game;
  game.show_about();
  host.frame();
  host.click(host.find("AssetCredits"));
  host.frame();
  host.frame();
  ASSERT_EQ(game.screen, "asset_credits");
  EXPECT_NE(host.find("Wordmark"), nullptr);
  EXPECT_EQ(host.find("PlayerProfile"), nullptr);
  EXPECT_EQ(host.find("Audio"), nullptr);
  EXPECT_EQ(host.find("Home"), nullptr);
  QQuickItem* rich = host.find("AssetCreditsText");
  ASSERT_NE(rich, nullptr);
  for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "", "https://", "https://ok.test/x"})
    QMetaObject::invokeMethod(rich, "linkActivated", Q_ARG(QString, QString::fromLatin1(link)));
  EXPECT_EQ(calls.urls, QStringList{"https://ok.test/x"});

  // A tall window: the pane moves down by half the extra height, the back
  // button sits at the bottom.
  QQuickItem* scroll = host.find("AssetCreditsScroll");
  QQuickItem* back = host.find("CreditsBack");
  const double extra = game.ui()->height() - 1280.0;
  ASSERT_GT(extra, 0);
  EXPECT_NEAR(scroll->y(), 240 + extra / 2, 1.0);
  EXPECT_NEAR(back->y() + back->height(), 1155 + 72 + extra, 1.0);
  // The page's one way on is the primary, cyan button.
  for (int i = 0; i < 30; ++i) host.frame(0.05);
  const QImage frame = game.ui()->window()->grabWindow();
  const QRect face = test::ui_host::window_rect(back).toRect();
  EXPECT_GT(test::count_near(frame, face.adjusted(20, 8, -20, -8), QColor(0x1a, 0xa6, 0xb2), 45),
            face.width() * face.height() / 8);

  host.click(back);
  host.frame();
  EXPECT_EQ(game.screen, "about");
}

TEST(MenuPages, FramesShowRightToLeftArabicAndNothingBlank) {
  game_host host;
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  for (const QString& page : {QString("audio"), QString("about"), QString("help"), QString("asset_credits")}) {
    game.show_page(page);
    for (int i = 0; i < 30; ++i) host.frame(0.05);
    const QImage frame = game.ui()->window()->grabWindow();
    frame.save(QString::fromStdString((test::frames_dir() / ("page_" + page.toStdString() + ".png")).string()));
    const QRect whole = frame.rect();
    EXPECT_GT(test::count_unlike(frame, whole, main::INK, 40), whole.width() * whole.height() / 20) << page.toStdString();
  }
  // The settings note is right-aligned: its ink lies in the right part of its box.
  game.show_audio();
  for (int i = 0; i < 30; ++i) host.frame(0.05);
  const QImage frame = game.ui()->window()->grabWindow();
  QQuickItem* note = host.find("SettingsNote");
  const QRect box = test::ui_host::window_rect(note).toRect();
  const QRect right(box.x() + box.width() * 3 / 4, box.y(), box.width() / 4, box.height());
  const QRect left(box.x(), box.y(), box.width() / 10, box.height());
  EXPECT_GT(test::count_near(frame, right, main::MUTED, 40), 20);
  EXPECT_GT(test::count_near(frame, right, main::MUTED, 40), test::count_near(frame, left, main::MUTED, 40));
}

}  // namespace
}  // namespace brevanox
