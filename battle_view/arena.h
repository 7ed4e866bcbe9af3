#pragma once
// The battle board: the control that the formation and battle screens place
// in the UI root. It owns one 3D stage, runs the battle clock when it owns
// its battle, follows the online host's room otherwise, and hands the stage
// the new events and the interpolation fraction every frame.
//
// It takes no mouse input of its own (buttons over it get the clicks) and
// clips its children.
// The rules come before any Qt header: Qt's `slots` keyword is a macro.
#include "rules/battle/battle_sim.h"
#include "rules/maps/map_data.h"
#include "rules/catalogue/army_group.h"

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle_view/battle_room.h"
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/board/board_input.h"
#include "battle_view/core/board/board_clock.h"
#include "platform/qt/frame_loop.h"
#include "platform/display/display_settings.h"

class QQmlEngine;

namespace brevanox {

class arena : public QQuickItem {
  Q_OBJECT

 public:
  static constexpr std::int64_t FRAME_SIMULATION_USEC = board_clock::FRAME_SIMULATION_USEC;
  static constexpr int MAX_FRAME_TICKS = board_clock::MAX_FRAME_TICKS;
  static constexpr const char* NAME = "Arena";

  // Makes the scene the stage builds in, on the board.
  using scene_factory = std::function<std::unique_ptr<scene>(arena&)>;

  // `engine` builds the Quick 3D view; `now_usec` bounds the ticking of a
  // frame (default: a monotonic clock); `make_scene` replaces the Quick 3D
  // scene (tests and tools without a display).
  arena(frame_loop& loop, QQmlEngine& engine, QQuickItem* parent = nullptr, board_clock::usec_clock now_usec = {},
        scene_factory make_scene = {});
  ~arena() override;

  // --- fields, in the order of the board's data model ---
  bool camera_enabled = false;
  const ViewRect& camera_area() const { return camera_area_; }
  void set_camera_area(const ViewRect& area);
  // The input handlers, made when the board enters the window.
  std::unique_ptr<map_camera> input_camera;
  std::unique_ptr<brevanox::formation_drag> formation_drag;
  std::vector<ArmyGroup> deployment_army;
  int deployment_round = 1;
  bool deployment_drag_enabled = true;
  std::shared_ptr<battle_sim> sim;
  // The package's map data that battles started here are fought on; set by the owner.
  std::shared_ptr<const MapData> map_data = std::make_shared<const MapData>();
  bool owns_simulation = true;
  QPointer<battle_room> host_room;
  std::vector<PendingShot> pending_shots;
  std::shared_ptr<battle_stage> stage;
  std::shared_ptr<const display_settings> display_profile = std::make_shared<display_settings>();
  bool playing = false;
  double speed = 1.0;
  double elapsed = 0.0;
  bool result_presentation = false;
  bool retired = false;

  void start_match(const std::vector<std::vector<ArmyGroup>>& armies, const std::string& format,
                   const std::string& map_id = "", std::shared_ptr<battle_sim> existing_battle = nullptr,
                   int seconds = battle_sim::DEFAULT_SECONDS, const std::vector<int>& selected_teams = {});
  void follow_host(battle_room* room);
  void show_deployment(const std::vector<ArmyGroup>& army, int side, int selected = -1);
  void zoom_by(double factor);
  void reset_camera();
  void retire_presentation();
  // Between its screens the board keeps its view, scene, lights, ground and
  // loaded art but shows, steps and takes nothing: no battle, no units, no
  // input, no frame work. `unpark` shows it again for a new screen.
  void park();
  void unpark();
  bool parked() const { return parked_; }
  // Configures the stage for the field unless it already shows that field
  // as configured: a battle may have changed its scenery since.
  void prepare_field(const std::string& format, const std::string& map_id);

  // The frame's work; the frame loop calls it at the board's order.
  void process(double frame_time);
  bool in_tree() const { return entered_; }
  // Routes one event as the window delivers it (the window-level filter):
  // true when a handler kept it from the controls.
  bool route_input(QEvent* event);

 signals:
  void completed(int winner);
  void camera_changed();
  void deployment_drop(int index, int cell);
  void battle_audio(const std::vector<PendingShot>& events, const std::vector<BattleUnit>& units, bool active);

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _enter_tree();
  void _leave_tree();
  void _stop_following();
  bool _followed_current(const battle_sim* battle) const;
  void _collect(const battle_sim& battle);
  void _before_step(battle_sim* battle);
  void _after_step(battle_sim* battle);
  void _resized();
  void _watch_window(QQuickWindow* target);
  bool _route(InputEvent& event);
  bool _route_event(QEvent* event);


  frame_loop& loop_;
  // The loop may go before the board: a window deletes its items after the
  // owner's loop is gone.
  QPointer<frame_loop> loop_alive_;
  QQmlEngine& engine_;
  board_clock::usec_clock now_usec_;
  scene_factory make_scene_;
  ViewRect camera_area_{0, 0, 704, 1050};
  frame_loop::handle frame_ = 0;
  QMetaObject::Connection before_;
  QMetaObject::Connection after_;
  bool entered_ = false;
  bool parked_ = false;
  bool field_fresh_ = false;  // the stage's field is as its last configure left it
  class input_bridge;
  std::unique_ptr<input_bridge> bridge_;
  QPointer<QQuickWindow> watched_;
  QPointF last_mouse_;
  int routing_ = 0;  // input events being routed now
};

}  // namespace brevanox
