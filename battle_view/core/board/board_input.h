#pragma once
// The board's two input handlers, free of Qt: camera gestures (touch pan and
// pinch, right-button drag, wheel, trackpad magnify) and the deployment
// view's group drag from cell to cell. Both read small input records in
// board-local units; the board converts the platform's events into them.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "battle_view/core/stage/battle_stage.h"
#include "rules/catalogue/army_group.h"

namespace brevanox {

enum class InputKind { touch_press, touch_move, touch_release, mouse_press, mouse_release, mouse_move, wheel, magnify };

inline constexpr int LEFT_BUTTON = 1;
inline constexpr int RIGHT_BUTTON = 2;

struct InputEvent {
  InputKind kind = InputKind::mouse_move;
  int touch = 0;          // touch index
  Vec2 point;             // board-local
  Vec2 screen_motion;     // mouse motion since the last event, in screen pixels
  int buttons = 0;        // held, LEFT_BUTTON | RIGHT_BUTTON
  int button = 0;         // pressed or released
  int wheel = 0;          // +1 up, -1 down
  double magnify = 1.0;   // zoom factor of a trackpad pinch
  bool emulated = false;  // made by the platform from another kind of input
  std::int64_t msec = 0;
  bool handled = false;   // set by a handler that keeps the event from the controls
};

// What the handlers need of the board.
class input_board {
 public:
  virtual ~input_board() = default;
  virtual bool input_camera_enabled() const = 0;
  virtual ViewRect input_camera_area() const = 0;
  virtual battle_stage* input_stage() const = 0;
  // Screen pixels per board unit.
  virtual double input_global_scale() const = 0;
  virtual void input_camera_changed() = 0;
  virtual bool input_drag_enabled() const = 0;
  virtual const std::vector<ArmyGroup>& input_army() const = 0;
  virtual int input_round() const = 0;
  // Emits the drop; the handler may retire the board.
  virtual void input_drop(int index, int cell) = 0;
  virtual bool input_retired() const = 0;
};

bool rect_contains(const ViewRect& r, Vec2 p);

class map_camera {
 public:
  static constexpr double PINCH_MIN = 12.0;
  static constexpr double PAN_THRESHOLD = 8.0;
  static constexpr std::int64_t BLOCK_MSEC = 250;
  static constexpr double WHEEL_STEP = 1.15;

  explicit map_camera(input_board& owner) : board(&owner) {}

  void handle(InputEvent& event);
  bool blocked(std::int64_t now_msec) const;

  input_board* board;
  std::map<int, Vec2> touches;
  std::map<int, Vec2> touch_origins;
  std::int64_t blocked_until = 0;
  bool require_new_press = false;
  bool dragging = false;

 private:
  void _touch_move(const InputEvent& event, battle_stage& stage);
};

class formation_drag {
 public:
  static constexpr double DRAG_THRESHOLD = 12.0;
  static constexpr Rgba VALID = Rgba::hex(0x51dccc);
  static constexpr Rgba INVALID = Rgba::hex(0xf28762);

  formation_drag(input_board& owner, map_camera& camera) : board(&owner), camera_(&camera) {}

  // True when the event was consumed.
  bool handle(InputEvent& event);
  void begin(Vec2 p, int id);
  bool move(Vec2 p);
  void cancel();
  bool finish(std::int64_t now_msec);
  int unit_at(Vec2 p) const;
  int cell_at(Vec2 p) const;
  bool valid_drop(int cell) const;

  input_board* board;
  int candidate = -1;
  int pointer = -2;
  Vec2 start;
  bool dragging = false;
  int destination = -1;
  // As they were when the drag began.
  Vec3 saved_position;
  bool saved_ring_visible = false;
  bool saved_range_visible = false;

 private:
  map_camera* camera_;
};

}  // namespace brevanox
