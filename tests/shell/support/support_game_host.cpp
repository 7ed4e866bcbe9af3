#include "support_game_host.h"

#include "platform/qt/platform_features.h"
#include "platform/qt/ui_factory.h"
#include "support_app.h"

#include <QCoreApplication>
#include <QTest>

namespace brevanox::test {

void pages::install(main& game) {
  for (const QString& id : main::MENU_PAGES) {
    game.page_builders[id] = [this, id](main& g) {
      ++built[id];
      g._topbar(true);
      g._label(id, {100, 200, 520, 60})->setObjectName("Title");
      g.controls().slider(g.ui(), {100, 400, 520, 60}, 10, {}, QStringLiteral("Volume"));
      g._button(QStringLiteral("حول"), {100, 600, 520, 70}, [&g] { g.show_page(QStringLiteral("about")); }, false,
                QStringLiteral("About"));
      g._button(QStringLiteral("مساعدة"), {100, 700, 520, 70}, [&g] { g.show_page(QStringLiteral("help")); }, false,
                QStringLiteral("Help"));
    };
  }
}

game_host::game_host(const std::function<void(GameServices&)>& configure,
                     const std::function<void(main&)>& before_start) {
  platform_features::Overrides overrides = platform_features::overrides();
  overrides.data_folder = data.path();
  platform_features::set_overrides(overrides);
  window.setColor(main::INK);
  window.resize(540, 960);
  GameServices services;
  services.audio = [] { return std::make_unique<silent_backend>(); };
  services.quit = [this] { ++quits; };
  services.save_progress = [this](main&) {
    ++saves;
    return true;
  };
  services.migrate_legacy = [this](const std::filesystem::path&, const std::filesystem::path&) { ++migrations; };
  if (configure) configure(services);
  game = std::make_unique<main>(window, engine, loop, std::move(services));
  if (before_start) before_start(*game);
  game->start();
  frame();
}

game_host::~game_host() {
  game.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  platform_features::Overrides overrides = platform_features::overrides();
  overrides.data_folder.reset();
  platform_features::set_overrides(overrides);
}

bool game_host::show(QSize size) {
  window.resize(size);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  for (int i = 0; i < 200 && (window.width() != size.width() || window.height() != size.height()); ++i) QTest::qWait(10);
  // The window system confirms the new size a little later.
  QTest::qWait(150);
  frame();
  frame();
  return window.width() == size.width() && window.height() == size.height();
}

void game_host::frame(double dt) {
  loop.advance(dt);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem* game_host::find(const QString& name) const {
  QQuickItem* ui = game->ui();
  return ui ? ui->findChild<QQuickItem*>(name) : nullptr;
}

void game_host::click(QQuickItem* item) {
  QTest::mouseClick(&window, Qt::LeftButton, {}, ui_host::window_rect(item).center().toPoint());
}

void game_host::key(Qt::Key key) {
  QTest::keyClick(&window, key);
}

}  // namespace brevanox::test
