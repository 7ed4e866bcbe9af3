// The stage's units: one actor per battle unit or deployment group, drawn
// where the battle puts it every frame, and their screen rectangles.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/units/destruction_presentation.h"
#include "battle_view/core/units/field_equipment.h"
#include "battle_view/core/stage/stage_camera.h"
#include "battle_view/core/effects/supplied_vfx33.h"
#include "rules/battle/battle_sim.h"
#include "rules/catalogue/roster.h"
#include "rules/format/match_format.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/supplied_maps32.h"

namespace brevanox {
namespace {

constexpr double TICK_SECONDS = 0.05;
// In world units on the ground plane per tick. A unit that moved this far or farther between two
// ticks is drawn straight at its new point instead of sliding there.
constexpr double MAX_INTERPOLATED_STEP = 3.0;
constexpr std::size_t MAX_CUES = 32;
// At TICK_SECONDS per tick this is one second of battle time.
constexpr int SHOT_MEMORY_TICKS = 20;

vec3 _f(Vec3 p) { return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}; }
Vec3 _d(vec3 p) { return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)}; }

// Battle code here uses a uid directly as an index into the units vector, so this check must come
// before each such lookup. It also turns away negative uids, which stand for no target.
bool _valid_uid(int uid, std::size_t count) { return uid >= 0 && static_cast<std::size_t>(uid) < count; }

}  // namespace

// The seat's team comes from team_ids only when that list has one entry per seat of the format;
// otherwise the format's default teams apply. A viewer_side outside the list gives -1, which
// visible_to_viewer treats as belonging to no team.
int battle_stage::_viewer_team() const {
  const std::vector<int> defaults = match_format::teams(format);
  const std::vector<int>& teams = team_ids.size() == defaults.size() ? team_ids : defaults;
  if (viewer_side < 0 || static_cast<std::size_t>(viewer_side) >= teams.size()) return -1;
  return teams[static_cast<std::size_t>(viewer_side)];
}

// Dead units other than mines stay visible while active, so their wrecks can be drawn. A mine
// shows only while it is alive and only to its own team; a viewer without a team sees no mines.
bool battle_stage::visible_to_viewer(const BattleUnit& unit) const {
  if (!unit.active) return false;
  if (!unit.mine) return true;
  if (!unit.alive()) return false;
  const int team = _viewer_team();
  return team >= 0 && team == unit.team;
}

// The table keeps ownership. The pointer is null for a key without an actor and dangles after
// clear_units, so callers look it up again instead of storing it.
unit_model* battle_stage::actor(int key) const {
  const std::unique_ptr<unit_model>* found = actors.get(key);
  return found == nullptr ? nullptr : found->get();
}

void battle_stage::_cue(std::string key) {
  // Once the list is full, further cues are dropped and the earliest ones kept.
  if (audio_events.size() < MAX_CUES) audio_events.push_back(std::move(key));
}

void battle_stage::clear_units() {
  if (supplied_vfx) supplied_vfx->clear();
  audio_events.clear();
  previous_positions.clear();
  pending_hits.clear();
  rendered_shots.clear();
  // At tick 0 this value equals tick - 1 and so looks like a fresh capture. Interpolation still
  // stays off, because previous_positions was emptied above and every lookup in it returns null.
  captured_tick = -1;
  mine_blasts.clear();
  // The actors' nodes go with their roots at once; the actors only forget them.
  marker_batches.clear();
  if (scene_) {
    scene_->clear_children(unit_root);
    scene_->clear_children(unit_markers);
    scene_->clear_children(effects_root);
  }
  _clear_effects();
  actors.clear();
  hidden_.clear();
  labels_.clear();
  ring_tints_.clear();
  projectile_meshes = 0;
  movement_dust_count = 0;
  dust_clock = 0.0;
  dust_cursor = 0;
  deployment = false;
  deployment_selected = -1;
  // The preview disc hangs under unit_root, so its node went with the children cleared above. Zero
  // means no preview, and set_range_visible then does nothing.
  range_preview = 0;
  range_visible_ = false;
}

void battle_stage::populate(const std::vector<BattleUnit>& units) {
  clear_units();
  if (supplied_maps32::is_supplied(battlefield)) {
    reset_view();
  } else {
    _fit_camera();
  }
  // Without a scene no actors are made. The other methods cope with that because actor() returns
  // null for every key.
  if (!scene_) return;
  for (const BattleUnit& unit : units) {
    char name[24];
    std::snprintf(name, sizeof name, "Unit%d", unit.uid);
    auto made = std::make_unique<unit_model>(*scene_, unit_root, name);
    unit_model& a = *made;
    a.build(unit.kind, unit.owner, unit.group);
    a.configure_progress(unit.modules, unit.xp);
    a.set_board_format(format);
    // Neighbours idle out of step.
    a.clock = static_cast<float>(unit.uid % 19) * 0.37f;
    // The clock offset repeats every 19 uids and this one every 13, so the pair repeats only after
    // 247. Uids 0 and 19 share clock 0, but seek to 0 and 6 / 13 * 1.8 = 0.83.
    a.seek_animation(static_cast<float>(unit.uid % 13) / 13.0f * 1.8f);
    const Vec3 p = world_point({static_cast<double>(unit.x), static_cast<double>(unit.y)});
    a.set_position(_f(p));
    if (!visible_to_viewer(unit)) {
      a.set_hidden(true);
      hidden_[unit.uid] = true;
    }
    // A unit that is already dead gets its whole death in one update, a hair longer than the death
    // lasts, so it appears in its final pose instead of dying again on screen.
    if (!unit.alive()) {
      a.die();
      a.update_pose(_f(p), _f({p.x, p.y, p.z - 1.0}), 0.0f, a.death_duration() + 0.01f);
    } else {
      a.update_health_bar(unit.max_hp > 0 ? static_cast<float>(unit.hp) / static_cast<float>(unit.max_hp) : 1.0f);
    }
    actors[unit.uid] = std::move(made);
  }
  // The batches are built from the finished actor table, so this has to follow the loop.
  marker_batches = battle_unit_markers(*scene_, unit_markers);
  marker_batches.build(actors);
}

// Call this just before the battle advances one tick. Captured at tick 40, the points serve frames
// drawn at tick 41; at any other tick interpolated() refuses them and units are drawn where they
// stand.
void battle_stage::capture_step(const battle_sim& battle) {
  previous_positions.clear();
  previous_positions.reserve(battle.units().size());
  for (const BattleUnit& unit : battle.units()) {
    previous_positions[unit.uid] = world_point({static_cast<double>(unit.x), static_cast<double>(unit.y)});
  }
  captured_tick = battle.tick();
  for (auto it = rendered_shots.begin(); it != rendered_shots.end();) {
    // With a capture at tick 100, an entry from tick 79 goes and one from tick 80 stays. Erasing
    // returns the next iterator, so the loop must not advance a second time.
    it = it->second < captured_tick - SHOT_MEMORY_TICKS ? rendered_shots.erase(it) : std::next(it);
  }
}

bool battle_stage::interpolated(const BattleUnit& unit, int tick) const {
  if (captured_tick != tick - 1) return false;
  const Vec3* before = previous_positions.get(unit.uid);
  if (before == nullptr) return false;
  const Vec3 now = world_point({static_cast<double>(unit.x), static_cast<double>(unit.y)});
  // Height is left out of the distance, so a steep climb alone does not count as a jump.
  return std::hypot(now.x - before->x, now.z - before->z) < MAX_INTERPOLATED_STEP;
}

Vec3 battle_stage::rendered_position(const BattleUnit& unit, int tick, double alpha) const {
  const Vec3 now = world_point({static_cast<double>(unit.x), static_cast<double>(unit.y)});
  const Vec3* captured = previous_positions.get(unit.uid);
  if (captured == nullptr || !interpolated(unit, tick)) return now;
  const Vec3 before = *captured;
  // A fraction that is not finite becomes 1, the current point. Clamping keeps the unit between
  // its two known points and never ahead of the battle.
  const double t = std::clamp(std::isfinite(alpha) ? alpha : 1.0, 0.0, 1.0);
  return {before.x + (now.x - before.x) * t, before.y + (now.y - before.y) * t, before.z + (now.z - before.z) * t};
}

// The time depends on the kind of the shooter's figure and on the effect, so there is no answer
// when the source has no actor.
std::optional<double> battle_stage::flight_time(const BattleEvent& event) const {
  const unit_model* source = actor(event.source_uid);
  if (source == nullptr) return std::nullopt;
  return destruction_presentation::flight_time(source->figure().kind, effect_name(event.effect));
}

// Each target keeps one timer, the longest flight still under way. Flights of 0.4 and 0.25 seconds
// leave 0.4, and sync holds back the target's death until animate has run that timer out.
void battle_stage::queue_hits(const std::vector<BattleEvent>& events) {
  for (const BattleEvent& event : events) {
    if (event.effect == BattleEffect::heal || event.effect == BattleEffect::repair ||
        event.effect == BattleEffect::arrival) {
      continue;
    }
    if (actor(event.target_uid) == nullptr) continue;
    const std::optional<double> flight = flight_time(event);
    if (!flight) continue;
    // A missing entry is created as 0.0, so the maximum below also works for the first hit.
    double& pending = pending_hits[event.target_uid];
    pending = std::max(pending, *flight);
  }
}

void battle_stage::animate(double delta) {
  if (supplied_vfx) supplied_vfx->update(delta);
  // The grass and the flags follow the wind first.
  _wind();
  // Hit timers count down and never go below zero.
  for (auto it = pending_hits.begin(); it != pending_hits.end();) {
    it->second -= delta;
    it = it->second <= 0.0 ? pending_hits.erase(it) : std::next(it);
  }
  if (deployment) {
    // Reduced motion passes a zero step: the pose is still set each frame, but no animation time
    // goes by.
    const float step = reduced_motion ? 0.0f : static_cast<float>(delta);
    for (auto& [key, a] : actors) {
      const vec3 at = a->position();
      a->update_pose(at, at + vec3{-0.3f, 0.0f, -1.0f}, 1.0f, step);
      if (field_equipment* add_ons = a->equipment()) add_ons->update(step, reduced_motion);
    }
  }
  // Particles first: the impacts of projectiles landing now show next frame.
  _animate_particles(delta);
  _animate_projectiles(delta);
}

// Draws one frame: each actor gets its point between the captured and the current tick, its aim,
// its health and, once due, its death. The fraction is how far the frame lies between those ticks,
// 0 at the captured point and 1 at the current one.
void battle_stage::sync(const battle_sim& battle, double delta, double fraction) {
  dust_clock += delta;
  if (!scene_) return;
  const std::vector<BattleUnit>& units = battle.units();
  const int tick = battle.tick();
  const float dt = static_cast<float>(delta);
  const bool captured = captured_tick == tick - 1;
  const double t = std::clamp(std::isfinite(fraction) ? fraction : 1.0, 0.0, 1.0);
  for (const BattleUnit& unit : units) {
    unit_model* a = actor(unit.uid);
    if (a == nullptr || a->visuals_released()) continue;
    // Released actors stay in the table and are skipped by the check above, so this happens once
    // per wreck.
    if (a->wreck_expired()) {
      a->release_visuals();
      continue;
    }
    if (!visible_to_viewer(unit)) {
      // hidden_ remembers who is already hidden, so the scene is told only when the state changes.
      if (hidden_.count(unit.uid) == 0) {
        hidden_[unit.uid] = true;
        a->set_hidden(true);
      }
      continue;
    }
    // The captured point, when the unit is drawn between two ticks.
    const Vec3 now = world_point({static_cast<double>(unit.x), static_cast<double>(unit.y)});
    const Vec3* before = captured ? previous_positions.get(unit.uid) : nullptr;
    // Written as a negated "less than" so that a distance that is not a number also drops the
    // captured point.
    if (before != nullptr && !(std::hypot(now.x - before->x, now.z - before->z) < MAX_INTERPOLATED_STEP)) before = nullptr;
    const Vec3 point = before == nullptr ? now
                                         : Vec3{before->x + (now.x - before->x) * t, before->y + (now.y - before->y) * t,
                                                before->z + (now.z - before->z) * t};
    vec3 velocity = NO_VELOCITY;
    // NO_VELOCITY stays when there is no usable captured point or the battle is over. A dead unit
    // gets a real zero instead. A living one that moved 0.1 in a tick gets 0.1 / 0.05 = 2 units
    // per second.
    if (!battle.finished() && before != nullptr) {
      velocity = {0.0f, 0.0f, 0.0f};
      if (unit.alive()) {
        velocity = _f({(now.x - before->x) / TICK_SECONDS, 0.0, (now.z - before->z) / TICK_SECONDS});
      }
    }
    // A unit coming back into view is moved before it is shown, since its actor was not updated
    // while hidden.
    if (hidden_.erase(unit.uid) > 0) {
      a->set_position(_f(point));
      a->set_hidden(false);
    }
    // Without a target the unit looks straight ahead: team 0 towards negative z, the others
    // towards positive z.
    Vec3 aim{point.x, point.y, point.z + (unit.team == 0 ? -1.0 : 1.0)};
    a->engaged = false;
    if (unit.alive() && _valid_uid(unit.visual_target, units.size())) {
      const BattleUnit& target = units[static_cast<std::size_t>(unit.visual_target)];
      // The target's drawn position is used, not its tick position, so the aim follows what is on
      // screen.
      aim = rendered_position(target, tick, fraction);
      // A wreck is no target: after the last tick survivors stand down.
      a->engaged = target.alive();
    }
    // The battle may count a unit dead while the shot that killed it is still in flight on screen.
    // The actor dies only when its hit timer has gone; a->dead makes this happen once.
    if (!unit.alive() && !a->dead) {
      const double* pending = pending_hits.get(unit.uid);
      if (pending == nullptr || *pending <= 0.0) {
        a->reduced_death_motion = reduced_motion;
        if (unit.category == unit_category::vehicle && !unit.mine) {
          impact_at(_d(a->position() + vec3{0.0f, 1.9f, 0.0f}), Rgba::hex(0xffb757), 1.1, true);
          _cue("destruction");
        }
        a->die();
      }
    }
  // Read before update_pose, which may set the flag. Comparing both values below catches the
  // single frame in which a falling aircraft reaches the ground, so the crash plays once.
  const bool grounded = a->death_grounded;
    const float hp = unit.max_hp > 0 ? std::max(0.0f, static_cast<float>(unit.hp) / static_cast<float>(unit.max_hp))
                                     : 0.0f;
    a->update_pose(_f(point), _f(aim), hp, dt, velocity);
    if (unit.is_air() && a->dead && !grounded && a->death_grounded) {
      impact_at(_d(a->position() + vec3{0.0f, 0.75f, 0.0f}), Rgba::hex(0xffb757), 1.35, true);
      _cue("crash");
    }
    a->configure_progress(unit.modules, unit.xp);
    if (field_equipment* add_ons = a->equipment()) {
      add_ons->update(dt, reduced_motion);
      if (_valid_uid(unit.sentry_target, units.size())) {
        const BattleUnit& target = units[static_cast<std::size_t>(unit.sentry_target)];
        add_ons->aim_at(_f(world_point({static_cast<double>(target.x), static_cast<double>(target.y)})), dt);
      }
    }
  }
  // Movement dust, paced by visual time; none once the battle is over.
  if (dust_clock >= 0.16 && delta > 0.0) {
    // The clock restarts at zero instead of keeping the remainder, so one long frame gives one
    // round of dust, not several. At 60 frames a second a round comes every tenth frame.
    dust_clock = 0.0;
    if (!reduced_motion && !mobile_safe && terrain_detail > 0 && captured_tick == tick - 1 && !battle.finished()) {
      _ground_contacts(units);
    }
  }
  // Runs last, after every actor has its pose for this frame.
  marker_batches.sync();
}

double battle_stage::pending_death_seconds(const battle_sim& battle) const {
  double longest = 0.0;
  for (const BattleUnit& unit : battle.units()) {
    if (unit.alive() || !visible_to_viewer(unit)) continue;
    const unit_model* a = actor(unit.uid);
    if (a == nullptr) continue;
    const double duration = static_cast<double>(a->death_duration());
    double left = duration - static_cast<double>(a->death_time);
    if (!a->dead) {
      const auto pending = pending_hits.find(unit.uid);
      left = (pending == pending_hits.end() ? 0.0 : pending->second) + duration;
    }
    longest = std::max(longest, left);
  }
  return longest;
}

void battle_stage::show_deployment(const std::vector<ArmyGroup>& army, int side, int selected) {
  // Must come first: it resets the deployment fields set below. The owner must in turn be set
  // before cell_count and placement_point are used, as the cells depend on the side.
  clear_units();
  deployment = true;
  deployment_owner = side;
  viewer_side = side;
  deployment_selected = selected;
  reset_view();
  if (!scene_) return;
  const int cells = cell_count();
  for (std::size_t i = 0; i < army.size(); ++i) {
    const ArmyGroup& group = army[i];
    if (group.cell < 0 || group.cell >= cells) continue;
    // The key is the group's index in the army, even when groups without a valid cell are skipped,
    // so it can be compared with the selected index.
    const int key = static_cast<int>(i);
    auto made = std::make_unique<unit_model>(*scene_, unit_root);
    unit_model& a = *made;
    a.build(group.id, side, key);
    int xp = 0;
    // The group shows the highest experience among its members: {0, 3, 1} gives 3.
    for (const int v : group.xp) xp = std::max(xp, v);
    a.configure_progress(group.modules, xp);
    // A wall is half as wide outside the duel, here as in the battle.
    a.set_board_format(format);
    const Vec3 p = placement_point(group.cell);
    a.set_position(_f(p));
    const float yaw = format == "duel" && side == 1 ? static_cast<float>(M_PI) : 0.0f;
    a.hull_heading = yaw;
    a.turret_heading = yaw;
    const unit_figure& figure = a.figure();
    if (figure.health_root != NO_NODE) scene_->set_visible(a.handle(figure.health_root), false);
    if (figure.ring != NO_NODE) {
      const scene::node ring = a.handle(figure.ring);
      scene_->set_visible(ring, key == selected);
      const figure_node& part = figure.tree.at(figure.ring);
      // Scaled from the figure's own data, not from the scene node, so the factor is applied once.
      const vec3 s = part.scale * 1.25f;
      scene_->set_pose(ring, part.position, part.rotation, s);
    }
    if (group.count > 1) {
      LabelSpec label;
      char text[24];
      std::snprintf(text, sizeof text, "\u00d7%d", group.count);
      label.text = text;
      label.color = Rgba::hex(0xf5e2b7);
      label.font_size = 48;
      label.pixel_size = 0.012;
      label.outline = 10;
      label.position = {0.0f, unit_figure::health_bar_height(group.id, roster::get_unit(group.id)) + 0.75f, 0.0f};
      labels_[key] = scene_->add_label(a.node(), "CountLabel", label);
    }
    actors[key] = std::move(made);
  }
  if (selected >= 0 && static_cast<std::size_t>(selected) < army.size()) {
    const ArmyGroup& group = army[static_cast<std::size_t>(selected)];
    if (group.cell >= 0 && group.cell < cells) _show_range(group.cell, roster::get_unit(group.id));
  }
}

scene::node battle_stage::count_label(int key) const {
  const auto it = labels_.find(key);
  return it == labels_.end() ? 0 : it->second;
}

int battle_stage::cell_count() const {
  return battlefields::placement_cells(*maps, battlefield, format, deployment_owner);
}

Vec2 battle_stage::project(Vec3 point) const { return stage_camera::project(camera, _view_size(), point); }

// Projects the four ground corners of the cell and returns the upright rectangle around them, or
// an empty one for a cell out of range. hx and hz are half sizes in world units.
ViewRect battle_stage::cell_rect(int cell) const {
  if (cell < 0 || cell >= cell_count()) return {};
  const bool duel = format == "duel";
  double hx = duel ? 2.02 : 1.02;
  double hz = 1.62;
  if (supplied_maps32::is_supplied(battlefield)) {
    const FieldPointF e = supplied_maps32::cell_extent(*maps, battlefield, format, deployment_owner);
    hx = static_cast<double>(e.x) * 0.011 * 0.92;
    hz = static_cast<double>(e.y) * 0.022 * 0.92;
  } else if (!battlefield.empty()) {
    hx = duel ? 1.74 : 1.02;
    hz = duel ? 1.3 : 1.62;
  }
  const Vec3 p = placement_point(cell);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const double sx : {-1.0, 1.0}) {
    for (const double sz : {-1.0, 1.0}) {
      const Vec2 q = project({p.x + sx * hx, 0.0, p.z + sz * hz});
      x0 = std::min(x0, q.x);
      y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x);
      y1 = std::max(y1, q.y);
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

ViewRect battle_stage::unit_rect(int key) const {
  const unit_model* a = actor(key);
  // The answer for anything not drawn: a point at the origin with the same 3 pixel margin that
  // real rectangles get.
  const ViewRect none{-3.0, -3.0, 6.0, 6.0};
  if (a == nullptr || a->visuals_released() || actor_hidden(key)) return none;
  const unit_figure& figure = a->figure();
  if (figure.body == NO_NODE || !figure.tree.alive(figure.body)) return none;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  bool any = false;
  const affine actor_space = figure.tree.at(figure_tree::ROOT).local();
  std::vector<node_id> nodes = figure.tree.descendants(figure.body);
  // The descendants do not include the body itself, which may carry a mesh too.
  nodes.push_back(figure.body);
  for (const node_id id : nodes) {
    const figure_node& n = figure.tree.at(id);
    if (n.kind != figure_node_kind::mesh || !n.mesh || !n.visible) continue;
    const affine to_actor = figure.tree.transform_to(id, figure_tree::ROOT);
    const mesh_bounds& b = n.mesh->bounds;
    for (int c = 0; c < 8; ++c) {
      // The three low bits of c pick the corner: c = 5 is binary 101 and takes the maximum x, the
      // minimum y and the maximum z.
      const vec3 corner{(c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z};
      // Each corner goes from mesh space to the actor, then through the root's own transform into
      // the world, then to the screen.
      const Vec2 q = project(_d(actor_space.apply(to_actor.apply(corner))));
      x0 = std::min(x0, q.x);
      y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x);
      y1 = std::max(y1, q.y);
      any = true;
    }
  }
  if (!any) return none;
  return {x0 - 3.0, y0 - 3.0, x1 - x0 + 6.0, y1 - y0 + 6.0};
}

void battle_stage::tint_ring(int key, std::optional<Rgba> color) {
  unit_model* a = actor(key);
  if (a == nullptr || !scene_) return;
  const unit_figure& figure = a->figure();
  if (figure.ring == NO_NODE) return;
  const scene::node ring = a->handle(figure.ring);
  // The old tint is removed first, so tints never stack and passing no colour simply clears it.
  if (const auto it = ring_tints_.find(key); it != ring_tints_.end()) {
    scene_->remove(it->second);
    ring_tints_.erase(it);
  }
  if (!color) return;
  // The tint is the ring's own copy: the shared ring material stays as it is.
  figure_node copy = figure.tree.at(figure.ring);
  copy.name = "RingTint";
  copy.children.clear();
  copy.visible = true;
  // The copy becomes a child of the ring and inherits its pose. Keeping its own position, rotation
  // and scale would apply them twice.
  copy.position = {};
  copy.rotation = {};
  copy.scale = {1.0f, 1.0f, 1.0f};
  auto tinted = std::make_shared<plain_material>();
  tinted->color = {static_cast<float>(color->r), static_cast<float>(color->g), static_cast<float>(color->b),
                   static_cast<float>(color->a)};
  tinted->glow = true;
  copy.material = tinted;
  scene_->set_visible(ring, true);
  ring_tints_[key] = scene_->add_part(ring, copy);
}

void battle_stage::set_range_visible(bool on) {
  if (!scene_ || range_preview == 0) return;
  range_visible_ = on;
  scene_->set_visible(range_preview, on);
}

void battle_stage::set_ring_visible(int key, bool on) {
  const unit_model* a = actor(key);
  if (a == nullptr || !scene_ || a->figure().ring == NO_NODE) return;
  scene_->set_visible(a->handle(a->figure().ring), on);
}

// Builds a flat disc of the unit's reach around the cell: a faint fill and a brighter rim. A reach
// of 200 gives a radius of 4.4, with the rim running from 4.334 to 4.4. Nothing is made for a unit
// without reach.
void battle_stage::_show_range(int cell, const UnitSpec& spec) {
  if (spec.reach <= 0 || !scene_) return;
  const double radius = spec.reach * 0.022;
  const Rgba c = spec.heal > 0 ? Rgba::hex(0x86e89c) : Rgba::hex(0x4de6d0);
  auto mesh = std::make_shared<triangle_mesh>();
  constexpr int POINTS = 96;
  const auto vertex = [&](int i, double r) {
    const double t = 2.0 * M_PI * i / POINTS;
    return mesh->add_vertex({static_cast<float>(std::cos(t) * r), 0.0f, static_cast<float>(std::sin(t) * r)},
                            {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f});
  };
  const auto material_of = [&](double alpha) {
    auto m = std::make_shared<plain_material>();
    m->color = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(alpha)};
    m->glow = true;
    m->two_sided = true;
    return m;
  };
  const std::uint32_t centre = mesh->add_vertex({}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f});
  std::vector<std::uint32_t> rim;
  std::vector<std::uint32_t> inner;
  for (int i = 0; i < POINTS; ++i) rim.push_back(vertex(i, radius));
  for (int i = 0; i < POINTS; ++i) inner.push_back(vertex(i, radius * 0.985));
  // The modulo joins the last point to the first: index 96 reads point 0, which closes the circle.
  const auto at = [](const std::vector<std::uint32_t>& v, int i) { return v[static_cast<std::size_t>(i % POINTS)]; };
  for (int i = 0; i < POINTS; ++i) mesh->add_triangle(centre, at(rim, i + 1), at(rim, i));
  // Ends the fill as a surface of its own, so the triangles added afterwards can take the stronger
  // rim material.
  mesh->close_surface(material_of(0.12));
  for (int i = 0; i < POINTS; ++i) {
    mesh->add_triangle(at(inner, i), at(inner, i + 1), at(rim, i + 1));
    mesh->add_triangle(at(inner, i), at(rim, i + 1), at(rim, i));
  }
  mesh->close_surface(material_of(0.85));
  mesh->generate_tangents();
  mesh->compute_bounds();
  figure_node disc;
  disc.name = "RangePreview";
  disc.kind = figure_node_kind::mesh;
  disc.mesh = mesh;
  disc.casts_shadows = false;
  const Vec3 p = placement_point(cell);
  // Lifted slightly above the ground plane, so the disc does not lie in the same plane as the
  // ground.
  disc.position = {static_cast<float>(p.x), 0.065f, static_cast<float>(p.z)};
  range_preview = scene_->add_part(unit_root, disc);
  range_visible_ = true;
}

}  // namespace brevanox
