// The start-up screen: its load list, the count it shows, the warm-up and the
// hand-over to the controller, and the strict stop on any broken file.
#include "battle_view/core/units/unit_figure.h"
#include "platform/core/package.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/supplied_army30.h"
#include "shell/controller/boot.h"
#include "platform/display/display_settings.h"
#include "support_app.h"
#include "support_game_host.h"
#include "support_temp_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace brevanox {
namespace {

// Every "brevanox" log line while it lives.
struct log_capture {
  static inline QStringList* lines = nullptr;
  QStringList captured;
  QtMessageHandler previous = nullptr;
  log_capture() {
    lines = &captured;
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
      if (lines && context.category && QByteArray(context.category) == "brevanox") lines->push_back(message);
    });
  }
  ~log_capture() {
    qInstallMessageHandler(previous);
    lines = nullptr;
  }
};

// A loader that answers from the package at once, except that file
// `fail_at` fails and the loading stalls at `stall_at`.
class scripted_loader final : public boot_loader {
 public:
  std::vector<std::string> requested;
  std::size_t fail_at = SIZE_MAX;
  std::size_t stall_at = SIZE_MAX;
  std::function<void()> on_request;

  resource_loader::request_id request(const std::string& path, resource_loader::kind) override {
    if (on_request) on_request();
    requested.push_back(path);
    return requested.size();
  }
  resource_loader::status poll(resource_loader::request_id id) const override {
    if (id - 1 == fail_at) return resource_loader::status::failed;
    if (id - 1 == stall_at) return resource_loader::status::pending;
    return resource_loader::status::done;
  }
  std::optional<resource_loader::resource> take(resource_loader::request_id id) override {
    resource_loader::resource file;
    file.path = requested[id - 1];
    if (file.path == boot::MAIN_SCENE) file.bytes = QByteArray::fromStdString(*package::read(file.path));
    return file;
  }
};

// A window, its engine and frame loop, a temporary data folder, and the
// start-up screen on them.
struct boot_host {
  testing_support::temp_folder data;
  QQmlEngine engine;
  QQuickWindow window;
  frame_loop loop;
  scripted_loader* script = nullptr;
  std::unique_ptr<boot> screen;
  int warmups = 0;
  std::function<void()> pending_warmup;

  explicit boot_host(bool scripted = true, bool hold_warmup = false, std::optional<bool> headless = false) {
    platform_features::Overrides o = platform_features::overrides();
    o.data_folder = data.path();
    o.headless = headless;
    o.video_adapter = QStringLiteral("Test Adapter");
    platform_features::set_overrides(o);
    window.setColor(main::INK);
    window.resize(540, 960);
    std::unique_ptr<boot_loader> loader;
    if (scripted) {
      auto made = std::make_unique<scripted_loader>();
      script = made.get();
      loader = std::move(made);
    }
    auto services = [](std::shared_ptr<const MapData> maps) {
      GameServices s;
      s.audio = [] { return std::make_unique<test::silent_backend>(); };
      s.maps = std::move(maps);
      s.save_progress = [](main&) { return true; };
      s.quit = [] {};
      return s;
    };
    auto warm = [this, hold_warmup](QQuickItem* host, std::function<void()> done) {
      ++warmups;
      EXPECT_NE(host, nullptr);
      if (hold_warmup)
        pending_warmup = std::move(done);
      else
        done();
    };
    screen = std::make_unique<boot>(window, engine, loop, services, warm, std::move(loader));
  }
  ~boot_host() {
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform_features::set_overrides({});
  }
  void frame() {
    loop.advance(1.0 / 60.0);
    QCoreApplication::processEvents();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  QString label() const { return screen->label ? screen->label->property("text").toString() : QString(); }
};

QString count_text(std::size_t at, std::size_t of) {
  return QStringLiteral("تحميل ملفات اللعبة · %1 / %2").arg(at).arg(of);
}

TEST(Boot, TheLoadListHoldsEveryFileOnceExceptSharedPortraits) {
  const std::vector<std::string> full = boot::load_list(false);
  const std::vector<std::string> safe = boot::load_list(true);
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full.front(), boot::MAIN_SCENE);
  EXPECT_EQ(safe.front(), boot::MAIN_SCENE);
  EXPECT_EQ(full[1], boot::SKY);
  EXPECT_EQ(full.size(), safe.size() + 1);
  EXPECT_EQ(std::count(safe.begin(), safe.end(), std::string(boot::SKY)), 0);
  // Counted from the catalogue: distinct models, one portrait per id, nine texture files.
  std::set<std::string> models;
  for (const std::string_view id : roster::IDS)
    for (const std::string& m : unit_figure::model_paths(id)) models.insert(m);
  EXPECT_EQ(full.size(), 2 + models.size() + roster::IDS.size() + 9);
  EXPECT_EQ(full.back(), "assets/realism/denim_fabric_05/roughness.jpg");
  // A unit whose model is already listed adds only its portrait.
  for (std::size_t i = 1; i < roster::IDS.size(); ++i) {
    const std::string_view id = roster::IDS[i];
    const std::string portrait = supplied_army30::portrait_path(id);
    const auto at = std::find(full.begin(), full.end(), portrait);
    ASSERT_NE(at, full.end());
    for (const std::string& m : unit_figure::model_paths(id)) EXPECT_EQ(std::count(full.begin(), full.end(), m), 1) << m;
  }
  // Every file of the list is in the package.
  for (const std::string& path : full) EXPECT_TRUE(package::exists(path)) << path;
}

TEST(Boot, CountsUpWithoutEverShowingTheFullCountThenWarmsUpAndHandsOver) {
  boot_host host(true, true);
  std::vector<QString> texts;
  log_capture log;
  // The label as each file is asked for, then after the last.
  host.script->on_request = [&host, &texts] { texts.push_back(host.label()); };
  host.screen->start();
  ASSERT_NE(host.screen->label, nullptr);
  const std::size_t n = host.screen->paths.size();
  host.frames(3);
  texts.push_back(host.label());
  ASSERT_EQ(texts.size(), n + 1);
  EXPECT_EQ(texts.front(), count_text(0, n));
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) EXPECT_EQ(texts[i], count_text(i, n)) << i;
  EXPECT_EQ(texts.back(), QString::fromUtf8(boot::WARMUP_TEXT));
  for (const QString& t : texts) EXPECT_NE(t, count_text(n, n));
  EXPECT_FALSE(host.screen->progress->isVisible());
  // Not headless: nothing happens until a frame has been drawn, then the
  // warm-up runs; the controller comes when it is done.
  EXPECT_EQ(host.warmups, 0);
  host.frames(3);
  EXPECT_EQ(host.warmups, 0);
  emit host.loop.frame_drawn();
  EXPECT_EQ(host.warmups, 1);
  EXPECT_FALSE(host.screen->handed_over());
  host.pending_warmup();
  ASSERT_TRUE(host.screen->handed_over());
  main& game = *host.screen->controller();
  EXPECT_EQ(game.screen, "home");
  EXPECT_EQ(game.settings_path, host.screen->settings_path);
  EXPECT_EQ(game.property("preloaded_assets").toList().size(), static_cast<qsizetype>(n));
  EXPECT_NE(game.findChild<QQuickItem*>(QStringLiteral("MainScene")), nullptr);
  // The start-up screen goes at the end of the frame; two log lines at most were written, none an error.
  EXPECT_NE(host.screen->view(), nullptr);
  host.frame();
  EXPECT_EQ(host.screen->view(), nullptr);
  ASSERT_EQ(log.captured.size(), 1);
  EXPECT_TRUE(log.captured[0].startsWith("DISPLAY PROFILE: "));
}

TEST(Boot, AHeadlessDisplayHandsOverRightAfterTheLastFile) {
  boot_host host(true, false, true);
  host.screen->start();
  const std::size_t n = host.screen->paths.size();
  host.frames(static_cast<int>(n));
  EXPECT_TRUE(host.screen->handed_over());
  EXPECT_EQ(host.warmups, 1);
}

TEST(Boot, AFailedFileStopsEverythingWithOneLine) {
  const std::size_t n = boot::load_list(false).size();
  for (const std::size_t k : {std::size_t{0}, n / 2, n - 1}) {
    SCOPED_TRACE(k);
    boot_host host;
    host.script->fail_at = k;
    log_capture log;
    host.screen->start();
    host.frames(static_cast<int>(n) + 5);
    EXPECT_TRUE(host.screen->failed);
    EXPECT_FALSE(host.screen->handed_over());
    EXPECT_EQ(host.label(), QString::fromUtf8(boot::FAILED_TEXT));
    EXPECT_EQ(host.script->requested.size(), k + 1);
    ASSERT_EQ(log.captured.size(), 2);
    EXPECT_EQ(log.captured[1], QString::fromStdString("Required local game resource failed: " + host.screen->paths[k]));
    // The bar keeps its value.
    EXPECT_DOUBLE_EQ(host.screen->progress->property("value").toDouble(), 100.0 * static_cast<double>(k) / static_cast<double>(n));
    EXPECT_TRUE(host.screen->progress->isVisible());
  }
}

TEST(Boot, AMainSceneThatDoesNotCompileIsAFailure) {
  boot_host host;
  struct broken_scene final : boot_loader {
    std::vector<std::string> requested;
    resource_loader::request_id request(const std::string& path, resource_loader::kind) override {
      requested.push_back(path);
      return requested.size();
    }
    resource_loader::status poll(resource_loader::request_id) const override { return resource_loader::status::done; }
    std::optional<resource_loader::resource> take(resource_loader::request_id id) override {
      return resource_loader::resource{requested[id - 1], QByteArray("import QtQuick\nItem { width: }"), {}};
    }
  };
  auto loader = std::make_unique<broken_scene>();
  broken_scene* script = loader.get();
  boot start_up(host.window, host.engine, host.loop, {}, {}, std::move(loader));
  log_capture log;
  start_up.start();
  host.frames(5);
  EXPECT_TRUE(start_up.failed);
  EXPECT_EQ(script->requested.size(), 1u);
  ASSERT_EQ(log.captured.size(), 2);
  EXPECT_TRUE(log.captured[1].endsWith(boot::MAIN_SCENE));
}

TEST(Boot, ABrokenMapManifestStopsTheStartNamingIt) {
  testing_support::temp_folder root;
  const std::filesystem::path real = package::root();
  for (const char* manifest : {"assets/battlefields/models.json", "assets/battlefields32/layouts.json",
                               "assets/battlefields42/layouts.json"}) {
    std::filesystem::create_directories((root.path() / manifest).parent_path());
    std::filesystem::copy_file(real / manifest, root.path() / manifest);
  }
  {
    std::ofstream broken(root.path() / "assets/battlefields32/layouts.json", std::ios::trunc);
    broken << "{\"supplied32_desert_arena\": 7}";
  }
  package::set_root(root.path());
  {
    boot_host host;
    log_capture log;
    host.screen->start();
    host.frames(3);
    EXPECT_TRUE(host.screen->failed);
    EXPECT_TRUE(host.script->requested.empty());
    ASSERT_EQ(log.captured.size(), 2);
    EXPECT_EQ(log.captured[1], "Required local game resource failed: assets/battlefields32/layouts.json");
  }
  package::set_root(real);
}

TEST(Boot, TheDisplayProfileLineFollowsTheSettingsFile) {
  for (const bool compatibility : {false, true}) {
    boot_host host;
    display_settings stored;
    stored.compatibility = compatibility;
    ASSERT_TRUE(stored.write(host.screen->settings_path));
    log_capture log;
    host.screen->start();
    ASSERT_GE(log.captured.size(), 1);
    EXPECT_EQ(log.captured[0], QStringLiteral("DISPLAY PROFILE: compatibility=%1; frame_limit=%2; adapter=Test Adapter")
                                   .arg(compatibility ? "true" : "false")
                                   .arg(compatibility ? 30 : 60));
    EXPECT_EQ(host.loop.frame_limit(), compatibility ? 30 : 60);
    EXPECT_EQ(host.screen->paths.size(), boot::load_list(compatibility).size());
  }
}

TEST(Boot, TheRealPackageLoadsAndTheScreenIsDrawn) {
  boot_host host(false);
  host.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
  host.screen->start();
  // Loading from the package takes real time: poll until the warm-up text.
  QImage loading;
  for (int i = 0; i < 3000 && !host.screen->failed && host.warmups == 0 && host.screen->cursor < host.screen->paths.size();
       ++i) {
    host.frame();
    if (loading.isNull() && host.screen->cursor > host.screen->paths.size() / 2) {
      loading = host.window.grabWindow();
      loading.save(QString::fromStdString((test::frames_dir() / "boot_loading.png").string()));
    }
    QTest::qWait(1);
  }
  ASSERT_FALSE(host.screen->failed);
  ASSERT_FALSE(loading.isNull());
  // The logo and the bar are drawn in the middle column.
  const QRect logo = test::ui_host::window_rect(host.window.contentItem()->findChild<QQuickItem*>("BootLogo")).toRect();
  EXPECT_GT(test::count_unlike(loading, logo.intersected(loading.rect()), main::INK, 40), logo.width() * logo.height() / 20);
  const QRect bar =
      test::ui_host::window_rect(host.window.contentItem()->findChild<QQuickItem*>("BootProgress")).toRect();
  EXPECT_GT(test::count_near(loading, bar.intersected(loading.rect()), QColor(0x00, 0xe4, 0xef), 60), 20);
  const QRect text = test::ui_host::window_rect(host.screen->label).toRect();
  EXPECT_GT(test::count_unlike(loading, text.intersected(loading.rect()), main::INK, 60), 50);
  emit host.loop.frame_drawn();
  host.frames(2);
  ASSERT_TRUE(host.screen->handed_over());
  EXPECT_EQ(host.screen->controller()->screen, "home");
}

TEST(Boot, ModelsAndTheSkyMustBeValidOfTheirKind) {
  const auto packaged = [](const std::string& path) { return QByteArray::fromStdString(*package::read(path, 64u << 20)); };
  const QByteArray sky = packaged(boot::SKY);
  std::string model_path;
  for (const std::string& path : boot::load_list(false))
    if (path.ends_with(".glb")) model_path = path;
  const QByteArray model = packaged(model_path);
  EXPECT_TRUE(resource_loader::valid_sky(sky));
  EXPECT_TRUE(resource_loader::valid_model(model));
  struct bad_case {
    const char* what;
    QByteArray bytes;
  } models[] = {{"truncated", model.left(model.size() - 1)},
                {"header only", model.left(12)},
                {"a picture", sky},
                {"empty", QByteArray()}};
  for (const auto& c : models) EXPECT_FALSE(resource_loader::valid_model(c.bytes)) << c.what;
  bad_case skies[] = {{"no size", sky.left(sky.indexOf("\n\n") + 2)},
                      {"another format", QByteArray(sky).replace("32-bit_rle_rgbe", "32-bit_rle_xyze")},
                      {"a model", model},
                      {"empty", QByteArray()}};
  for (const auto& c : skies) EXPECT_FALSE(resource_loader::valid_sky(c.bytes)) << c.what;
}

}  // namespace
}  // namespace brevanox
