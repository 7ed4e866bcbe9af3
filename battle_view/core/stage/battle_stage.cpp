#include "battle_view/core/stage/battle_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle_view/core/ground/battlefield_props.h"
#include "battle_view/core/ground/camp_scenery.h"
#include "battle_view/core/ground/meadow_terrain.h"
#include "battle_view/core/mesh/mesh_batch.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/ground/realistic_materials.h"
#include "battle_view/core/ground/triangular_scenery42.h"
#include "battle_view/core/scene/scene_math.h"
#include "battle_view/core/stage/stage_camera.h"
#include "battle_view/core/effects/supplied_vfx33.h"
#include "rules/battle/battle_sim.h"
#include "rules/format/match_format.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/supplied_maps32.h"

namespace brevanox {
namespace {

using namespace scene_math;

bool _meadow(std::string_view id) { return meadow_terrain::green(id); }

bool _three_player(std::string_view id) {
  const auto kind = battlefields::kind(id);
  return kind == battlefields::Kind::triangular_older || kind == battlefields::Kind::triangular_current;
}

int _channel(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

LightSpec _sun_light() {
  LightSpec sun;
  sun.color = battle_stage::SUN_COLOR;
  sun.energy = battle_stage::SUN_ENERGY;
  sun.shadows = false;  // until the display profile
  sun.shadow_splits = 2;
  sun.shadow_bias = 0.1;
  sun.shadow_normal_bias = 2.0;
  sun.shadow_angular_size = 0.65;
  sun.shadow_max_distance = 110.0;
  return sun;
}

}  // namespace

void battle_stage::setup(std::unique_ptr<scene> host, const display_settings* profile, Vec2 board_size) {
  const display_settings defaults;
  const display_settings& chosen = profile ? *profile : defaults;
  mobile_safe = chosen.compatibility;
  terrain_detail = chosen.compatibility ? 0 : chosen.quality;
  scene_ = std::move(host);
  if (!scene_) return;

  viewport.msaa_samples = 0;
  viewport.width = std::max(2, static_cast<int>(std::floor(std::max(0.0, board_size.x))));
  viewport.height = std::max(2, static_cast<int>(std::floor(std::max(0.0, board_size.y))));
  _push_view();

  world = scene_->add_node(0, "World");
  environment_holder = scene_->add_node(world, "Environment");
  sun = _sun_light();
  sun_node = scene_->add_light(world, "Sun", sun, {{}, SUN_EULER, {1.0, 1.0, 1.0}});
  LightSpec fill;
  fill.color = Rgba::hex(0xdce9ff);
  fill.energy = 0.32;
  fill_light = scene_->add_light(world, "SkyFill", fill, {{}, FILL_EULER, {1.0, 1.0, 1.0}});
  camera = CameraSpec{};
  scene_->set_camera(camera);
  _fit_camera();

  terrain_root = scene_->add_node(world, "Terrain");
  _ground();
  unit_root = scene_->add_node(world, "Units");
  unit_markers = scene_->add_node(world, "BattleUnitMarkers");
  effects_root = scene_->add_node(world, "ProjectilesAndImpacts");

  chosen.apply(*this);
}

void battle_stage::configure(std::string_view value, std::string_view map_id,
                             std::shared_ptr<const MapData> map_data) {
  if (map_data) maps = std::move(map_data);
  battlefield = battlefields::valid(map_id) ? std::string(map_id) : std::string();
  format = std::string(value);
  team_ids = match_format::teams(format);
  map_bounds = match_format::bounds(*maps, format, battlefield);
  if (scene_) {
    for (const scene::node flag : flags) scene_->remove(flag);
    scene_->clear_children(terrain_root);
  }
  flags.clear();
  flag_materials.clear();
  foliage_material.reset();
  terrain_material.reset();
  _ground();
  apply_field_lighting();
  _fit_camera();
}

void battle_stage::dispose() {
  if (disposals_++ > 0) return;
  if (supplied_vfx) {
    supplied_vfx->clear();
    supplied_vfx.reset();
  }
  marker_batches.release();
  if (scene_ && scene_->exists(world) && scene_->exists(environment_holder)) {
    scene_->set_environment(std::nullopt);
  }
  environment.reset();
  _clear_effects();
  actors.clear();
  projectile_meshes = 0;
  movement_dust_count = 0;
  dust_clock = 0.0;
  dust_cursor = 0;
  mine_blasts.clear();
  audio_events.clear();
  pending_hits.clear();
  previous_positions.clear();
  rendered_shots.clear();
}

Vec3 battle_stage::placement_point(int cell) const {
  const FieldPoint p = match_format::spawn(*maps, format, cell, deployment_owner, battlefield);
  return world_point({static_cast<double>(p.x), static_cast<double>(p.y)});
}

double battle_stage::view_direction() const { return format == "duel" && viewer_side == 1 ? -1.0 : 1.0; }

void battle_stage::set_viewer_side(int side) {
  viewer_side = side;
  _fit_camera();
}

void battle_stage::set_zoom(double value) {
  if (!std::isfinite(value)) return;
  zoom = std::clamp(value, 0.8, desktop_wide ? 6.0 : 3.0);
  using_default_view = false;
  _fit_camera();
}

Vec3 battle_stage::screen_to_world(Vec2 pixel) const {
  return stage_camera::ground_point(camera, _view_size(), pixel).value_or(Vec3{pan.x, 0.0, pan.y});
}

void battle_stage::zoom_at(double value, Vec2 pixel) {
  if (!std::isfinite(value)) return;
  const Vec3 before = screen_to_world(pixel);
  set_zoom(value);
  const Vec3 after = screen_to_world(pixel);
  pan.x += before.x - after.x;
  pan.y += before.z - after.z;
  _fit_camera();
}

void battle_stage::pan_pixels(Vec2 delta) {
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
  using_default_view = false;
  const Vec2 v = _view_size();
  const Vec2 centre{v.x / 2.0, v.y / 2.0};
  const Vec3 a = screen_to_world(centre);
  const Vec3 b = screen_to_world({centre.x + delta.x, centre.y + delta.y});
  pan.x += a.x - b.x;
  pan.y += a.z - b.z;
  if (!tilted()) {
    const double lx = map_bounds.x * 0.011;
    const double lz = map_bounds.y * 0.022;
    pan.x = std::clamp(pan.x, -lx, lx);
    pan.y = std::clamp(pan.y, -lz, lz);
  }
  _fit_camera();
}

Vec2 battle_stage::_zone_centre() const {
  const FieldRect zone = supplied_maps32::zone(*maps, battlefield, format, deployment_owner);
  const Vec3 c = world_point({static_cast<double>(zone.position.x + zone.size.x / 2),
                              static_cast<double>(zone.position.y + zone.size.y / 2)});
  return {c.x, c.z};
}

void battle_stage::reset_view() {
  using_default_view = true;
  zoom = 1.0;
  pan = {};
  const double d = view_direction();
  const bool duel = format == "duel";
  if (_three_player(battlefield)) {
    if (deployment) {
      zoom = 2.1;
      pan = _zone_centre();
    }
  } else if (supplied_maps32::is_supplied(battlefield)) {
    const double least = deployment ? 1.7 : 1.5;
    if (desktop_wide) {
      const SuppliedLayout layout = supplied_maps32::definition(*maps, battlefield);
      const double fit = stage_camera::width_fit(
          _view_size(), {static_cast<double>(layout.pixels.x), static_cast<double>(layout.pixels.y)});
      zoom = std::max(fit, least);
    } else {
      zoom = least;
    }
    if (deployment) pan = _zone_centre();
  } else if (!battlefield.empty()) {
    if (deployment) {
      const Vec3 a = placement_point(19);
      const Vec3 b = placement_point(28);
      pan = {(a.x + b.x) / 2.0, (a.z + b.z) / 2.0 - 10.0 * d};
      zoom = duel ? 1.35 : 1.5;
    }
  } else if (!duel && deployment) {
    const Vec3 c = placement_point(12);
    pan = {c.x, c.z - 10.0 * d};
    zoom = 1.5;
  }
  _fit_camera();
}

void battle_stage::fit_all_view() {
  if (!tilted()) {
    reset_view();
    return;
  }
  zoom = 1.0;
  pan = {};
  using_default_view = false;
  _fit_camera();
}

void battle_stage::set_desktop_wide(bool value) {
  if (value == desktop_wide) return;
  desktop_wide = value;
  reset_view();
}

void battle_stage::resize(Vec2 board_size) {
  // At least 2 × 2, at most a million a side; anything else (a negative or
  // non-finite size) must not reach the integer conversion.
  const auto side = [](double v) { return std::isfinite(v) ? static_cast<int>(std::floor(std::clamp(v, 2.0, 1e6))) : 2; };
  viewport.width = side(board_size.x);
  viewport.height = side(board_size.y);
  _push_view();
  if (desktop_wide && using_default_view) {
    reset_view();
  } else {
    _fit_camera();
  }
}

scene::material battle_stage::material(Rgba color, bool unshaded) {
  char key[16];
  std::snprintf(key, sizeof key, "%02x%02x%02x%02x", _channel(color.r), _channel(color.g), _channel(color.b),
                _channel(color.a));
  const std::string name = std::string(key) + (unshaded ? "true" : "false");
  if (const auto it = mats.find(name); it != mats.end()) return it->second;
  if (!scene_) return 0;
  MaterialSpec spec;
  spec.albedo = color;
  spec.roughness = 0.94;
  spec.unshaded = unshaded;
  spec.alpha_blend = color.a < 1.0;
  const scene::material made = scene_->add_material(spec);
  mats.emplace(name, made);
  return made;
}

scene::node battle_stage::block(Vec3 dim, Vec3 pos, Rgba color) {
  if (!scene_) return 0;
  MeshSpec mesh;
  mesh.box = dim;
  mesh.material = material(color);
  return scene_->add_mesh(terrain_root, "Block", mesh, {pos, {}, {1.0, 1.0, 1.0}});
}

supplied_vfx33& battle_stage::vfx() {
  if (!supplied_vfx) supplied_vfx = std::make_shared<supplied_vfx33>(shared_from_this());
  return *supplied_vfx;
}

void battle_stage::setup_effects_only(std::unique_ptr<scene> host) {
  scene_ = std::move(host);
  if (scene_) effects_root = scene_->add_node(0, "ProjectilesAndImpacts");
}

std::vector<std::string> battle_stage::take_audio_events() {
  std::vector<std::string> out;
  out.swap(audio_events);
  return out;
}

void battle_stage::set_msaa_samples(int samples) {
  viewport.msaa_samples = samples;
  _push_view();
}

void battle_stage::set_scale_3d(double scale) {
  viewport.scale_3d = scale;
  _push_view();
}

void battle_stage::set_lod_threshold(double threshold) {
  viewport.lod_threshold = threshold;
  _push_view();
}

void battle_stage::set_sun_shadows(bool on) {
  sun.shadows = on;
  if (scene_) scene_->set_light(sun_node, sun);
}

void battle_stage::apply_terrain_quality(int value, bool safe) {
  const int detail = safe ? 0 : value;
  const bool changed = detail != terrain_detail || safe != mobile_safe;
  terrain_detail = detail;
  mobile_safe = safe;
  if (terrain_material) {
    terrain_kit::set_param(*terrain_material, "detail", detail > 0 && !safe);
    if (scene_) scene_->refresh_material(terrain_material);
    if (changed) meadow_terrain::build_grass(*this);
  }
  if (foliage_material) {
    terrain_kit::set_param(*foliage_material, "wind", static_cast<float>(meadow_terrain::wind_strength(*this)));
    if (scene_) scene_->refresh_material(foliage_material);
  }
}

void battle_stage::_wind() {
  const auto update = [this](const std::shared_ptr<plain_material>& look, float wind) {
    if (!look) return;
    const shader_param* now = look->param("wind");
    if (now != nullptr && std::holds_alternative<float>(now->value) && std::get<float>(now->value) == wind) return;
    terrain_kit::set_param(*look, "wind", wind);
    if (scene_) scene_->refresh_material(look);
  };
  update(foliage_material, static_cast<float>(meadow_terrain::wind_strength(*this)));
  for (const auto& cloth : flag_materials) update(cloth, reduced_motion ? 0.0f : 1.0f);
}

void battle_stage::put_environment(bool compatibility, bool clear_background) {
  EnvironmentSpec made = realistic_materials::environment(compatibility);
  if (clear_background) {
    made.sky_background = false;
    made.background = {0.0, 0.0, 0.0, 0.0};
  }
  environment = made;
  if (scene_) scene_->set_environment(environment);
}

void battle_stage::apply_field_lighting() {
  if (!scene_ || !scene_->exists(environment_holder) || !environment) return;
  EnvironmentSpec lit = realistic_materials::environment(mobile_safe);
  if (supplied_maps32::is_supplied(battlefield) || triangular_maps42::modern(battlefield)) {
    lit.tone_mapping = ToneMapping::linear;
    lit.exposure = 1.0;
    lit.color_adjustment = false;
    lit.glow = false;
    lit.fog = false;
    lit.sky_background = false;
    lit.background = realistic_materials::PLAIN_BACKGROUND;
  }
  const bool meadow = _meadow(battlefield);
  if (meadow) {
    lit.ambient = Rgba::hex(0xdce6ec);
    lit.ambient_sky_contribution = 0.0;
    lit.ambient_energy = 0.36;
    lit.reflected_light = false;
  }
  environment = lit;
  scene_->set_environment(environment);
  sun.color = meadow ? MEADOW_SUN_COLOR : SUN_COLOR;
  sun.energy = meadow ? MEADOW_SUN_ENERGY : SUN_ENERGY;
  scene_->set_light(sun_node, sun);
}

bool battle_stage::tilted() const { return supplied_maps32::is_supplied(battlefield); }

Vec2 battle_stage::_view_size() const {
  return {std::max(1.0, static_cast<double>(viewport.width)), std::max(1.0, static_cast<double>(viewport.height))};
}

void battle_stage::_fit_camera() {
  const Vec2 v = _view_size();
  const double w = map_bounds.x * FIELD_X;
  const double h = map_bounds.y * FIELD_Z;
  const double d = view_direction();
  const double z = std::max(zoom, 1e-3);
  if (tilted()) {
    const double e = stage_camera::safe_elevation(supplied_maps32::camera_elevation(*maps, battlefield));
    const double se = std::sin(e);
    camera.view_height = std::max(h * se, w * v.y / v.x) * 1.04 / z;
    const double travel = std::max(0.0, 1.0 - 1.0 / z);
    Vec2 limit{w * 0.5 * travel, h * 0.5 * travel};
    Vec2 offset;
    if (deployment && !desktop_wide) {
      const double x0 = std::max(0.0, camera_area.x);
      const double y0 = std::max(0.0, camera_area.y);
      const double x1 = std::min(v.x, camera_area.x + camera_area.width);
      const double y1 = std::min(v.y, camera_area.y + camera_area.height);
      const double uw = x1 - x0;
      const double uh = y1 - y0;
      const bool full = uw >= v.x - 0.5 && uh >= v.y - 0.5;
      if (uw > 0.0 && uh > 0.0 && !full) {
        const Vec2 scale{camera.view_height / v.y, camera.view_height / v.y / se};
        limit = {std::max(w - uw * scale.x, 0.0) * 0.5, std::max(h - uh * scale.y, 0.0) * 0.5};
        offset = {((x0 + x1) / 2.0 - v.x / 2.0) * scale.x * d, ((y0 + y1) / 2.0 - v.y / 2.0) * scale.y * d};
      }
    }
    pan.x = std::clamp(pan.x, -limit.x - offset.x, limit.x - offset.x);
    pan.y = std::clamp(pan.y, -limit.y - offset.y, limit.y - offset.y);
    camera.position = {pan.x, 96.0 * se, pan.y + 96.0 * std::cos(e) * d};
    camera.far_plane = 256.0;
  } else {
    const double k = battlefield.empty() ? 25.6 : 30.0;
    camera.view_height = std::max(39.0 * map_bounds.y / 900.0, k * map_bounds.x / 1000.0 * v.y / v.x) / z;
    camera.position = {pan.x, 48.0, pan.y + 48.0 * d};
    camera.far_plane = 160.0;
  }
  // A map without a usable layout has no size; show the plain field's height
  // rather than a camera that divides by zero.
  if (!(camera.view_height > 1e-6) || !std::isfinite(camera.view_height)) camera.view_height = 39.0 / z;
  camera.look_at = {pan.x, 0.0, pan.y};
  if (scene_) scene_->set_camera(camera);
}

void battle_stage::_ground() {
  if (!scene_) return;
  error.clear();
  figure_tree terrain;
  const battlefields::Kind family = battlefields::kind(battlefield);
  bool block_ground = true;
  if (family == battlefields::Kind::triangular_current) {
    block_ground = !triangular_scenery42::build(*this, terrain);
    if (block_ground) error = std::string(triangular_scenery42::MISSING);
  } else if (supplied_maps32::is_supplied(battlefield)) {
    supplied_ground::build(*this, terrain);
    block_ground = false;
  }
  bool meadow = false;
  if (block_ground) {
    const double sx = map_bounds.x / 1000.0;
    const double sz = map_bounds.y / 900.0;
    const node_id ground = terrain.add(figure_tree::ROOT, figure_node_kind::mesh, "Ground");
    figure_node& g = terrain.at(ground);
    g.mesh = mesh_kit::box({static_cast<float>(180.0 * sx), 0.25f, static_cast<float>(240.0 * sz)});
    g.position = {0.0f, -0.18f, 0.0f};
    g.casts_shadows = false;
    auto soil = std::make_shared<plain_material>();
    soil->name = "Gravel";
    soil->shader = std::string(TERRAIN_SHADER);
    soil->color = GROUND_COLOR_F;
    const std::string folder = realistic_materials::texture_folder("rocky_gravel");
    soil->params = {{"play_size", vec2{static_cast<float>(22.0 * sx), static_cast<float>(39.6 * sz)}},
                    {"soil_color", folder + "albedo.jpg"},
                    {"soil_normal", folder + "normal.png"},
                    {"soil_roughness", folder + "roughness.jpg"}};
    g.material = soil;
    if (battlefield.empty() && error.empty()) {
      camp_scenery::build(*this, terrain, sx, sz);
      mesh_batch::combine(terrain, figure_tree::ROOT, "natural-camp-" + format, true);
    } else if (error.empty()) {
      battlefields::build(*this, terrain);
      if (meadow_terrain::green(battlefield)) {
        meadow_terrain::apply(*this, terrain.at(ground));
        meadow = true;
      }
    }
  }
  for (const node_id child : terrain.children(figure_tree::ROOT)) scene_->add_figure(terrain_root, terrain, child);
  if (meadow) meadow_terrain::build_grass(*this);
}


void battle_stage::_push_view() {
  if (scene_) scene_->set_view(viewport);
}

}  // namespace brevanox
