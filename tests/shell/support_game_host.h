#pragma once
// A window run by the game controller, with a temporary data folder, a
// silent sound engine and hooks that record saving and quitting. Frames are
// stepped by hand so that timing is exact.
#include "platform/qt/frame_loop.h"
#include "shell/main.h"
#include "support_temp_folder.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <map>
#include <memory>

namespace brevanox::test {

class silent_backend final : public audio_backend {
 public:
  sample_id load_sample(std::string_view) override { return -1; }
  void forget_samples() override {}
  double sample_length(sample_id) const override { return 0.0; }
  player_id create_player() override { return next_++; }
  void destroy_player(player_id) override {}
  void play(player_id, sample_id, bool) override {}
  bool set_stream(player_id, std::string_view) override { return false; }
  void play_stream(player_id) override {}
  void stop(player_id) override {}
  void set_paused(player_id, bool) override {}
  bool active(player_id) const override { return false; }
  void set_volume_db(player_id, double) override {}
  void set_pitch(player_id, double) override {}
  void update() override {}

 private:
  player_id next_ = 1;
};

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
