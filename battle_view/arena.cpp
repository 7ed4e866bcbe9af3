#include "battle_view/arena.h"

#include <QDateTime>
#include <QInputDevice>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QQmlEngine>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>
#include <utility>

#include "battle_view/quick3d_scene.h"

namespace brevanox {

// What the input handlers need of the board, without making the item itself
// an input_board.
class arena::input_bridge : public input_board {
 public:
  explicit input_bridge(arena& owner) : board_(owner) {}
  bool input_camera_enabled() const override { return board_.camera_enabled; }
  ViewRect input_camera_area() const override { return board_.camera_area_; }
  battle_stage* input_stage() const override { return board_.retired ? nullptr : board_.stage.get(); }
  double input_global_scale() const override {
    const QPointF a = board_.mapToScene({0.0, 0.0});
    const QPointF b = board_.mapToScene({1.0, 0.0});
    return std::hypot(b.x() - a.x(), b.y() - a.y());
  }
  void input_camera_changed() override { emit board_.camera_changed(); }
  bool input_drag_enabled() const override { return board_.deployment_drag_enabled; }
  const std::vector<ArmyGroup>& input_army() const override { return board_.deployment_army; }
  int input_round() const override { return board_.deployment_round; }
  void input_drop(int index, int cell) override { emit board_.deployment_drop(index, cell); }
  bool input_retired() const override { return board_.retired; }

 private:
  arena& board_;
};

arena::arena(frame_loop& loop, QQmlEngine& engine, QQuickItem* parent, board_clock::usec_clock now_usec,
             scene_factory make_scene)
    : QQuickItem(parent),
      loop_(loop),
      loop_alive_(&loop),
      engine_(engine),
      now_usec_(now_usec ? std::move(now_usec) : board_clock::usec_clock(&board_clock::monotonic_usec)),
      make_scene_(std::move(make_scene)),
      bridge_(std::make_unique<input_bridge>(*this)) {
  input_camera = std::make_unique<map_camera>(*bridge_);
  formation_drag = std::make_unique<brevanox::formation_drag>(*bridge_, *input_camera);
  setObjectName(QString::fromLatin1(NAME));
  setAcceptedMouseButtons(Qt::NoButton);
  setClip(true);
  connect(this, &QQuickItem::widthChanged, this, &arena::_resized);
  connect(this, &QQuickItem::heightChanged, this, &arena::_resized);
  if (window() != nullptr) _enter_tree();
}

arena::~arena() {
  _watch_window(nullptr);
  if (entered_ && !retired) {
    _stop_following();
    if (stage) stage->dispose();
  }
  // The 3D view outlives the board until no frame in flight draws it.
  const auto* host = stage ? dynamic_cast<quick3d_scene*>(stage->host()) : nullptr;
  if (viewport_3d* view = host ? host->viewport() : nullptr; view != nullptr && isAncestorOf(view->view())) {
    view->release();
  }
}

void arena::set_camera_area(const ViewRect& area) {
  camera_area_ = area;
  if (stage) stage->set_camera_area(area);
}

void arena::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change != ItemSceneChange) return;
  if (value.window != nullptr && !entered_) {
    _enter_tree();
  } else if (value.window == nullptr && entered_) {
    _leave_tree();
  }
}

void arena::_enter_tree() {
  if (entered_ || retired) return;
  entered_ = true;
  if (!stage) {
    stage = battle_stage::create();
    stage->set_camera_area(camera_area_);
    std::unique_ptr<scene> host = make_scene_ ? make_scene_(*this) : quick3d_scene::create(engine_, this);
    stage->setup(std::move(host), display_profile.get(), {width(), height()});
  }
  frame_ = loop_.add(this, frame_loop::BOARD, [this](double frame_time) { process(frame_time); });
  _watch_window(window());
}

void arena::_watch_window(QQuickWindow* target) {
  if (watched_ == target) return;
  if (watched_) watched_->removeEventFilter(this);
  watched_ = target;
  if (watched_) watched_->installEventFilter(this);
}

void arena::_leave_tree() {
  entered_ = false;
  _watch_window(nullptr);
  if (loop_alive_) loop_.remove(frame_);
  frame_ = 0;
  if (retired) return;
  _stop_following();
  if (stage && !stage->disposed()) stage->dispose();
}

void arena::_resized() {
  if (stage && !retired) stage->resize({width(), height()});
}

void arena::start_match(const std::vector<std::vector<ArmyGroup>>& armies, const std::string& format,
                        const std::string& map_id, std::shared_ptr<battle_sim> existing_battle, int seconds,
                        const std::vector<int>& selected_teams) {
  if (retired) return;
  result_presentation = false;
  _stop_following();
  prepare_field(format, map_id);
  field_fresh_ = false;
  owns_simulation = existing_battle == nullptr;
  if (owns_simulation) {
    sim = std::shared_ptr<battle_sim>(battle_sim::create(map_data, armies, format, map_id, seconds, selected_teams));
  } else {
    sim = std::move(existing_battle);
  }
  elapsed = 0.0;
  pending_shots.clear();
  playing = sim != nullptr;
  if (!sim || !stage) return;
  stage->team_ids = sim->team_ids();
  stage->populate(sim->units());
}

void arena::follow_host(battle_room* room) {
  _stop_following();
  if (retired || room == nullptr) return;
  host_room = room;
  before_ = connect(room, &battle_room::before_battle_step, this, &arena::_before_step);
  after_ = connect(room, &battle_room::after_battle_step, this, &arena::_after_step);
  if (stage && sim) stage->capture_step(*sim);
}

void arena::show_deployment(const std::vector<ArmyGroup>& army, int side, int selected) {
  if (retired) return;
  _stop_following();
  pending_shots.clear();
  deployment_army = army;
  sim.reset();
  playing = false;
  if (stage) stage->show_deployment(army, side, selected);
}

void arena::zoom_by(double factor) {
  if (!stage || retired) return;
  stage->set_zoom(stage->zoom * factor);
  emit camera_changed();
}

void arena::reset_camera() {
  if (!stage || retired) return;
  stage->fit_all_view();
  emit camera_changed();
}

void arena::retire_presentation() {
  if (retired) return;
  retired = true;
  playing = false;
  _watch_window(nullptr);
  if (loop_alive_) loop_.remove(frame_);
  frame_ = 0;
  _stop_following();
  pending_shots.clear();
  if (!stage) return;
  if (routing_ > 0) {
    // Retired by a handler of an input event the board is still routing:
    // the old stage's nodes go at the next frame, once the event is over.
    // The loop owns the call, so it runs even when the board is freed first.
    const std::shared_ptr<battle_stage> old = stage;
    if (loop_alive_) {
      loop_.call_deferred(&loop_, [old] {
        old->clear_units();
        old->dispose();
      });
    }
    return;
  }
  stage->clear_units();
  stage->dispose();
}

void arena::prepare_field(const std::string& format, const std::string& map_id) {
  if (!stage || retired) return;
  if (field_fresh_ && stage->format == format && stage->battlefield == map_id && stage->maps == map_data) return;
  stage->configure(format, map_id, map_data);
  field_fresh_ = true;
}

void arena::park() {
  if (retired) return;
  playing = false;
  result_presentation = false;
  _stop_following();
  sim.reset();
  pending_shots.clear();
  deployment_army.clear();
  camera_enabled = false;
  deployment_drag_enabled = true;
  speed = 1.0;
  elapsed = 0.0;
  if (stage) stage->clear_units();
  setVisible(false);
  parked_ = true;
  if (loop_alive_) loop_.set_processing(this, false);
}

void arena::unpark() {
  if (retired || !parked_) return;
  parked_ = false;
  setVisible(true);
  if (loop_alive_) loop_.set_processing(this, true);
}

void arena::_stop_following() {
  if (before_) disconnect(before_);
  if (after_) disconnect(after_);
  before_ = {};
  after_ = {};
  host_room = nullptr;
}

bool arena::_followed_current(const battle_sim* battle) const {
  const battle_room* room = host_room.data();
  return !retired && !owns_simulation && sim && battle == sim.get() && room != nullptr && room->has_peer() &&
         room->authority_battle().get() == sim.get() && entered_ && window() != nullptr && loop_.processing(this);
}

void arena::_collect(const battle_sim& battle) {
  for (const BattleEvent& event : battle.events()) pending_shots.push_back({event, battle.tick()});
}

// A step of any other battle (another room's, or one the room has replaced)
// is none of the board's business; the frame's own check stops a board whose
// battle is no longer current.
void arena::_before_step(battle_sim* battle) {
  if (!_followed_current(battle)) return;
  if (stage) stage->capture_step(*sim);
}

void arena::_after_step(battle_sim* battle) {
  if (!_followed_current(battle)) return;
  _collect(*sim);
  playing = !sim->finished();
}

void arena::process(double frame_time) {
  if (retired || !stage) return;
  const QPointer<arena> alive(this);
  // Held for the frame: a handler may replace `sim`.
  const std::shared_ptr<battle_sim> battle = sim;
  const std::shared_ptr<battle_stage> view = stage;

  if (playing && owns_simulation && battle) {
    bool ended = false;
    board_clock::run(elapsed, frame_time, speed, now_usec_, [&] {
      view->capture_step(*battle);
      battle->step();
      _collect(*battle);
      if (!battle->finished()) return playing;
      playing = false;
      emit completed(battle->winner());
      ended = !alive || retired;
      return false;
    });
    if (ended) return;
  }

  if (!owns_simulation && battle) {
    const battle_room* room = host_room.data();
    if (room != nullptr && _followed_current(battle.get())) {
      elapsed = room->elapsed();
    } else {
      playing = false;
    }
  }

  std::vector<PendingShot> events;
  events.swap(pending_shots);

  const double raw = std::isfinite(frame_time) && frame_time > 0.0 ? frame_time : 0.0;
  const bool moving = playing || result_presentation || !battle || battle->finished();
  const double visual = moving ? raw * speed : 0.0;

  view->animate(visual);
  std::vector<BattleEvent> hits;
  hits.reserve(events.size());
  for (const PendingShot& shot : events) hits.push_back(shot.event);
  view->queue_hits(hits);
  if (battle) {
    const double fraction = battle->finished() ? 1.0 : board_clock::fraction(elapsed);
    view->sync(*battle, visual, fraction);
  }
  for (const PendingShot& shot : events) view->shot(shot.event, shot.tick);
  if (battle) {
    emit battle_audio(events, battle->units(), playing || result_presentation);
    if (!alive || retired) return;
  }
}

namespace {

// Events the platform made from another kind of input: mouse from touch,
// touch from the mouse.
bool _emulated_mouse(const QInputEvent& event) {
  const QInputDevice* device = event.device();
  return device != nullptr && device->type() != QInputDevice::DeviceType::Mouse &&
         device->type() != QInputDevice::DeviceType::TouchPad;
}

bool _emulated_touch(const QInputEvent& event) {
  const QInputDevice* device = event.device();
  return device != nullptr && device->type() == QInputDevice::DeviceType::Mouse;
}

int _buttons(Qt::MouseButtons held) {
  return (held.testFlag(Qt::LeftButton) ? LEFT_BUTTON : 0) | (held.testFlag(Qt::RightButton) ? RIGHT_BUTTON : 0);
}

int _button(Qt::MouseButton b) { return b == Qt::LeftButton ? LEFT_BUTTON : b == Qt::RightButton ? RIGHT_BUTTON : 0; }

}  // namespace

bool arena::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_.data() && event != nullptr && route_input(event)) return true;
  return QQuickItem::eventFilter(watched, event);
}

bool arena::_route(InputEvent& input) {
  const QPointer<arena> alive(this);
  if (formation_drag->handle(input)) return true;
  if (!alive || retired) return true;
  input_camera->handle(input);
  return input.handled;
}

bool arena::route_input(QEvent* event) {
  if (retired || parked_ || !stage) return false;
  ++routing_;
  const QPointer<arena> alive(this);
  const bool kept = _route_event(event);
  if (alive) --routing_;
  return kept;
}

bool arena::_route_event(QEvent* event) {
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  const auto local = [this](QPointF scene_point) {
    const QPointF p = mapFromScene(scene_point);
    return Vec2{p.x(), p.y()};
  };
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      const auto& touch = static_cast<const QTouchEvent&>(*event);
      const QPointer<arena> alive(this);
      bool consumed = false;
      for (const QEventPoint& point : touch.points()) {
        InputEvent input;
        input.touch = point.id();
        input.point = local(point.scenePosition());
        input.emulated = _emulated_touch(touch);
        input.msec = now;
        switch (point.state()) {
          case QEventPoint::Pressed: input.kind = InputKind::touch_press; break;
          case QEventPoint::Released: input.kind = InputKind::touch_release; break;
          case QEventPoint::Updated: input.kind = InputKind::touch_move; break;
          default: continue;
        }
        if (event->type() == QEvent::TouchCancel) input.kind = InputKind::touch_release;
        consumed = _route(input) || consumed;
        if (!alive || retired) return true;
      }
      return consumed;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      const auto& mouse = static_cast<const QMouseEvent&>(*event);
      InputEvent input;
      input.kind = event->type() == QEvent::MouseButtonPress     ? InputKind::mouse_press
                   : event->type() == QEvent::MouseButtonRelease ? InputKind::mouse_release
                                                                 : InputKind::mouse_move;
      input.point = local(mouse.scenePosition());
      const QPointF global = mouse.globalPosition();
      if (input.kind == InputKind::mouse_move) {
        input.screen_motion = {global.x() - last_mouse_.x(), global.y() - last_mouse_.y()};
      }
      last_mouse_ = global;
      input.buttons = _buttons(mouse.buttons());
      input.button = _button(mouse.button());
      input.emulated = _emulated_mouse(mouse);
      input.msec = now;
      return _route(input);
    }
    case QEvent::Wheel: {
      const auto& wheel = static_cast<const QWheelEvent&>(*event);
      const int step = wheel.angleDelta().y();
      if (step == 0) return false;
      InputEvent input;
      input.kind = InputKind::wheel;
      input.point = local(wheel.scenePosition());
      input.wheel = step > 0 ? 1 : -1;
      input.msec = now;
      return _route(input);
    }
    case QEvent::NativeGesture: {
      const auto& gesture = static_cast<const QNativeGestureEvent&>(*event);
      if (gesture.gestureType() != Qt::ZoomNativeGesture) return false;
      InputEvent input;
      input.kind = InputKind::magnify;
      input.point = local(gesture.scenePosition());
      input.magnify = 1.0 + gesture.value();
      input.msec = now;
      return _route(input);
    }
    default:
      return false;
  }
}

}  // namespace brevanox
