#pragma once
// The battle viewer's screen: the wiring the game's battle screen does around
// one battle, and no more. A battle board at the screen's rectangle, its
// camera controls, the battle audio fed from the board every frame, the
// audio manager's frame update after the board, and the round end's wait for
// the last deaths before the result.
// The rules come before any Qt header: Qt's `slots` keyword is a macro.
#include "battle_view/arena.h"
#include "rules/battle/battle_setup.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace brevanox {

class sound;
class ui_factory;
class ui_root;

class viewer_screen : public QObject {
  Q_OBJECT

 public:
  static constexpr double BOARD_X = 8.0;
  static constexpr double BOARD_Y = 148.0;
  static constexpr double BOARD_WIDTH = 704.0;
  static constexpr double BOARD_HEIGHT = 1050.0;
  static constexpr double CAMERA_TOP = 90.0;
  static constexpr double CAMERA_HEIGHT = 850.0;
  static constexpr double RESULT_GRACE = 0.24;  // seconds after the last death is shown

  struct Options {
    int viewer_side = -1;
    std::shared_ptr<const display_settings> profile;  // none: the defaults
    arena::scene_factory make_scene;                  // none: Quick 3D
    board_clock::usec_clock now_usec;                 // none: monotonic
  };

  // Enters the screen: the battle audio stops and the manager resumes, the
  // board is made in the UI root, and the manager's frame update is
  // registered after the board's. With `controls`, the zoom, pause and speed
  // buttons are made above the board.
  viewer_screen(frame_loop& loop, QQmlEngine& engine, ui_root& root, sound& audio,
                std::shared_ptr<const MapData> maps, Options options, ui_factory* controls = nullptr,
                QObject* parent = nullptr);
  ~viewer_screen() override;

  arena* board() const { return board_.data(); }
  // The battle music, the battle and its start sounds. False when the board
  // could not make the battle.
  bool start(const BattleSetup& setup);

  // The battle screen's keys and buttons.
  void zoom_in();
  void zoom_out();
  void zoom_reset();
  void toggle_pause();
  void toggle_speed();
  // Space pauses, S switches the speed, + and - zoom, 0 resets the camera.
  bool handle_key(int key);

  // The wait chosen at the last round end, in seconds.
  double result_wait() const { return result_wait_; }
  int completions() const { return completions_; }

  // How long the round result waits for the deaths still to be shown.
  static double result_wait_for(double pending_seconds, double speed);

 signals:
  // After the wait: the presentation is over, the music is back in the menu
  // and the result jingle is playing.
  void round_presented(int winner);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _fit_camera_area();
  void _completed(int winner);
  void _present(int winner);

  frame_loop& loop_;
  ui_root& root_;
  sound& audio_;
  QPointer<arena> board_;
  double result_wait_ = 0.0;
  int completions_ = 0;
  int round_token_ = 0;
};

}  // namespace brevanox
