#pragma once
// A window run by the game controller, with a temporary data folder, a
// silent sound engine and hooks that record saving and quitting. Frames are
// stepped by hand so that timing is exact.
#include "platform/qt/frame_loop.h"
#include "shell/controller/main.h"
#include "support_temp_folder.h"
#include "support_silent_audio.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <map>
#include <memory>

namespace brevanox::test {

// Small stand-ins for the menu pages: a title, a slider "Volume" whose value
// must survive parking, and buttons "About" and "Help" to those pages.
struct pages {
  std::map<QString, int> built;
  void install(main& game);
};

struct game_host {
  testing_support::temp_folder data;
  QQmlEngine engine;
  QQuickWindow window;
  frame_loop loop;
  int quits = 0;
  int saves = 0;
  int migrations = 0;
  std::unique_ptr<main> game;

  // `configure` edits the services; `before_start` runs on the controller
  // before it enters the tree.
  explicit game_host(const std::function<void(GameServices&)>& configure = {},
                     const std::function<void(main&)>& before_start = {});
  ~game_host();

  bool show(QSize size);
  // One frame of `dt` seconds, then the events it posted (frees included).
  void frame(double dt = 1.0 / 60.0);
  QQuickItem* find(const QString& name) const;
  void click(QQuickItem* item);
  void key(Qt::Key key);
};

}  // namespace brevanox::test
