#include "battle_view/core/board/board_input.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/maps/battlefields.h"

namespace brevanox {
namespace {

double _distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool _real_left_press(const InputEvent& e) {
  return e.kind == InputKind::mouse_press && e.button == LEFT_BUTTON && !e.emulated;
}

}  // namespace

bool rect_contains(const ViewRect& r, Vec2 p) {
  return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height;
}

bool map_camera::blocked(std::int64_t now_msec) const {
  return require_new_press || touches.size() > 1 || dragging || now_msec < blocked_until;
}

void map_camera::handle(InputEvent& event) {
  if (!board->input_camera_enabled()) return;
  battle_stage* stage = board->input_stage();
  if (stage == nullptr) return;
  const bool inside = rect_contains(board->input_camera_area(), event.point);
  switch (event.kind) {
    case InputKind::touch_press:
      if (!inside) return;
      if (touches.empty()) require_new_press = false;
      touches[event.touch] = event.point;
      touch_origins[event.touch] = event.point;
      if (touches.size() >= 2) blocked_until = event.msec + BLOCK_MSEC;
      return;
    case InputKind::touch_release:
      if (touches.erase(event.touch) == 0) return;
      touch_origins.erase(event.touch);
      if (dragging) {
        blocked_until = event.msec + BLOCK_MSEC;
        require_new_press = true;
      }
      if (touches.empty()) dragging = false;
      return;
    case InputKind::touch_move:
      if (touches.count(event.touch) == 0) return;
      _touch_move(event, *stage);
      return;
    case InputKind::mouse_press:
      if (_real_left_press(event)) require_new_press = false;
      return;
    case InputKind::wheel:
      if (!inside || event.wheel == 0) return;
      stage->zoom_at(event.wheel > 0 ? stage->zoom * WHEEL_STEP : stage->zoom / WHEEL_STEP, event.point);
      event.handled = true;
      board->input_camera_changed();
      return;
    case InputKind::mouse_move: {
      if ((event.buttons & RIGHT_BUTTON) == 0 || !inside) return;
      const double scale = board->input_global_scale();
      if (!(scale > 0.0) || !std::isfinite(scale)) return;
      stage->pan_pixels({event.screen_motion.x / scale, event.screen_motion.y / scale});
      board->input_camera_changed();
      return;
    }
    case InputKind::magnify:
      if (!inside || !std::isfinite(event.magnify) || event.magnify <= 0.0) return;
      stage->zoom_at(stage->zoom * event.magnify, event.point);
      board->input_camera_changed();
      return;
    case InputKind::mouse_release:
      return;
  }
}

void map_camera::_touch_move(const InputEvent& event, battle_stage& stage) {
  const Vec2 q = touches[event.touch];
  const Vec2 p = event.point;
  if (touches.size() == 2) {
    Vec2 o;
    for (const auto& [id, point] : touches) {
      if (id != event.touch) o = point;
    }
    const double before = _distance(q, o);
    if (before > PINCH_MIN) {
      stage.zoom_at(stage.zoom * _distance(p, o) / before, {(q.x + o.x) / 2.0, (q.y + o.y) / 2.0});
    }
    stage.pan_pixels({(p.x - q.x) * 0.5, (p.y - q.y) * 0.5});
    dragging = true;
  } else if (dragging || _distance(p, touch_origins[event.touch]) > PAN_THRESHOLD) {
    stage.pan_pixels({p.x - q.x, p.y - q.y});
    dragging = true;
  }
  touches[event.touch] = p;
  if (dragging) {
    blocked_until = event.msec + BLOCK_MSEC;
    board->input_camera_changed();
  }
}

bool formation_drag::handle(InputEvent& event) {
  battle_stage* stage = board->input_stage();
  if (stage == nullptr || !stage->deployment || !board->input_camera_enabled() || !board->input_drag_enabled()) {
    return false;
  }
  switch (event.kind) {
    case InputKind::touch_press:
    case InputKind::touch_move:
    case InputKind::touch_release:
      if (event.emulated && pointer == -1 && candidate >= 0) return true;
      break;
    default:
      break;
  }
  switch (event.kind) {
    case InputKind::touch_press:
      if (!camera_->touches.empty()) {
        cancel();
        return false;
      }
      begin(event.point, event.touch);
      return false;
    case InputKind::touch_release:
      if (pointer != event.touch) return false;
      if (dragging) {
        camera_->touches.erase(event.touch);
        camera_->touch_origins.erase(event.touch);
      }
      return finish(event.msec);
    case InputKind::touch_move:
      if (pointer != event.touch) return false;
      if (camera_->touches.size() > 1) {
        cancel();
        return false;
      }
      if (move(event.point)) {
        if (camera_->touches.count(event.touch) > 0) camera_->touches[event.touch] = event.point;
        return true;
      }
      return false;
    case InputKind::mouse_press:
      if (_real_left_press(event)) begin(event.point, -1);
      return false;
    case InputKind::mouse_release:
      if (event.button == LEFT_BUTTON && !event.emulated && pointer == -1) return finish(event.msec);
      return false;
    case InputKind::mouse_move:
      if ((event.buttons & LEFT_BUTTON) != 0 && !event.emulated && pointer == -1) return move(event.point);
      return false;
    default:
      return false;
  }
}

void formation_drag::begin(Vec2 p, int id) {
  if (!rect_contains(board->input_camera_area(), p)) return;
  candidate = unit_at(p);
  pointer = id;
  start = p;
}

int formation_drag::unit_at(Vec2 p) const {
  const battle_stage* stage = board->input_stage();
  if (stage == nullptr) return -1;
  const Vec3 eye = stage->camera.position;
  std::vector<std::pair<double, int>> order;
  for (const auto& [key, a] : stage->actors) {
    const vec3 at = a->position();
    const double dx = static_cast<double>(at.x) - eye.x;
    const double dy = static_cast<double>(at.y) - eye.y;
    const double dz = static_cast<double>(at.z) - eye.z;
    order.emplace_back(dx * dx + dy * dy + dz * dz, key);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [distance, key] : order) {
    if (rect_contains(stage->unit_rect(key), p)) return key;
  }
  const std::vector<ArmyGroup>& army = board->input_army();
  for (int cell = 0; cell < stage->cell_count(); ++cell) {
    if (!rect_contains(stage->cell_rect(cell), p)) continue;
    for (std::size_t i = 0; i < army.size(); ++i) {
      if (army[i].cell == cell) return static_cast<int>(i);
    }
  }
  return -1;
}

int formation_drag::cell_at(Vec2 p) const {
  const battle_stage* stage = board->input_stage();
  if (stage == nullptr || !rect_contains(board->input_camera_area(), p)) return -1;
  int best = -1;
  double best_distance = std::numeric_limits<double>::infinity();
  for (int cell = 0; cell < stage->cell_count(); ++cell) {
    const ViewRect r = stage->cell_rect(cell);
    if (!rect_contains(r, p)) continue;
    const double d = _distance(p, {r.x + r.width / 2.0, r.y + r.height / 2.0});
    if (d < best_distance) {
      best_distance = d;
      best = cell;
    }
  }
  return best;
}

bool formation_drag::valid_drop(int cell) const {
  const battle_stage* stage = board->input_stage();
  const std::vector<ArmyGroup>& army = board->input_army();
  if (stage == nullptr || cell < 0 || candidate < 0 || static_cast<std::size_t>(candidate) >= army.size()) {
    return false;
  }
  if (!battlefields::placement_clear(*stage->maps, stage->battlefield, stage->format, stage->deployment_owner, cell)) {
    return false;
  }
  const ArmyGroup& moving = army[static_cast<std::size_t>(candidate)];
  for (std::size_t i = 0; i < army.size(); ++i) {
    const ArmyGroup& other = army[i];
    if (static_cast<int>(i) == candidate || other.cell != cell || other.id != moving.id) continue;
    if (!unit_progression::compatible(moving, other, board->input_round())) continue;
    return std::max(1, moving.count) + std::max(1, other.count) <= roster::group_limit(moving.id);
  }
  return true;
}

bool formation_drag::move(Vec2 p) {
  battle_stage* stage = board->input_stage();
  unit_model* a = stage ? stage->actor(candidate) : nullptr;
  if (candidate < 0 || a == nullptr) return candidate >= 0;
  if (!dragging && _distance(p, start) < DRAG_THRESHOLD) return true;
  if (!dragging) {
    dragging = true;
    const vec3 at = a->position();
    saved_position = {static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z)};
    saved_ring_visible = candidate == stage->deployment_selected;
    saved_range_visible = stage->range_shown();
    stage->set_range_visible(false);
  }
  destination = cell_at(p);
  if (destination >= 0) {
    const Vec3 q = stage->placement_point(destination);
    a->set_position({static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)});
  }
  stage->tint_ring(candidate, valid_drop(destination) ? VALID : INVALID);
  return true;
}

void formation_drag::cancel() {
  battle_stage* stage = board->input_stage();
  unit_model* a = stage && !board->input_retired() ? stage->actor(candidate) : nullptr;
  if (dragging && a != nullptr) {
    a->set_position({static_cast<float>(saved_position.x), static_cast<float>(saved_position.y),
                     static_cast<float>(saved_position.z)});
    stage->tint_ring(candidate, std::nullopt);
    stage->set_ring_visible(candidate, saved_ring_visible);
    stage->set_range_visible(saved_range_visible);
  }
  candidate = -1;
  pointer = -2;
  dragging = false;
  destination = -1;
}

bool formation_drag::finish(std::int64_t now_msec) {
  const bool was_dragging = dragging;
  const int index = candidate;
  const int cell = destination;
  const bool valid = valid_drop(cell);
  cancel();
  if (was_dragging) {
    camera_->blocked_until = now_msec + map_camera::BLOCK_MSEC;
    camera_->require_new_press = true;
    camera_->dragging = false;
    if (valid) board->input_drop(index, cell);
  }
  return was_dragging;
}

}  // namespace brevanox
