// The packaged model of a unit: read once per path, instanced into the
// figure's tree, its named parts found, its clips set up for manual advance
// and its surfaces re-dressed in the seat's colours.
#include "battle_view/core/units/unit_figure.h"

#include "platform/core/package.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace brevanox {
namespace {

std::map<std::string, std::shared_ptr<const model_file>>& imported_scenes() {
  static std::map<std::string, std::shared_ptr<const model_file>> cache;
  return cache;
}

// A model's mesh with its surfaces dressed for a seat, shared by every actor
// of that model and seat, so the scene makes one geometry for all of them.
std::map<std::string, mesh_ref>& dressed_meshes() {
  static std::map<std::string, mesh_ref> cache;
  return cache;
}

std::map<std::string, material_ref>& imported_materials() {
  static std::map<std::string, material_ref> cache;
  return cache;
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

std::string set_image(std::string_view set, const char* file) {
  return "assets/realism/" + std::string(set) + "/" + file;
}

constexpr std::string_view DENIM = "denim_fabric_05";
constexpr std::string_view RUST = "rusty_metal_03";

std::shared_ptr<const model_image> image_of(const model_file& model, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.images.size()) return nullptr;
  return std::make_shared<const model_image>(model.images[static_cast<std::size_t>(index)]);
}

}  // namespace

std::shared_ptr<const model_file> imported_scene(const std::string& path) {
  auto& cache = imported_scenes();
  if (const auto it = cache.find(path); it != cache.end()) return it->second;
  std::shared_ptr<const model_file> loaded;
  if (const auto bytes = package::read(path, glb::MAX_BYTES)) {
    if (auto model = glb::read(*bytes)) loaded = std::make_shared<const model_file>(std::move(*model));
  }
  cache.emplace(path, loaded);
  return loaded;
}

material_ref imported_material(const model_material& authored, const model_file& model, const std::string& path,
                               int seat) {
  const int s = std::clamp(seat, 0, 3);
  auto& cache = imported_materials();
  const bool hero = starts_with(authored.name, "UnitSurfaceHero");
  const bool palette = starts_with(authored.name, "UnitSurface");
  const std::string key = palette ? std::string(hero ? "hero_" : "palette_") + std::to_string(s)
                                  : path + "|" + authored.name + "|" + std::to_string(s);
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  plain_material m;
  m.name = authored.name;
  if (palette) {
    m.shader = hero ? "assets/hero_pbr" : "assets/unit_pbr";
    m.roughness = 1.0f;
    m.parameters = {{"team_color", seat_accent(s), {}},
                    {"fabric_normal", {}, set_image(DENIM, "normal.png")},
                    {"fabric_roughness", {}, set_image(DENIM, "roughness.jpg")},
                    {"metal_normal", {}, set_image(RUST, "normal.png")},
                    {"metal_roughness", {}, set_image(RUST, "roughness.jpg")}};
  } else {
    m.color = authored.base_color;
    m.roughness = authored.roughness;
    m.metallic = authored.metallic;
    m.normal_scale = authored.normal_scale;
    m.two_sided = authored.double_sided;
    m.mipmapped = true;
    m.albedo_image = image_of(model, authored.base_color_image);
    m.normal_image = image_of(model, authored.normal_image);
    m.roughness_image = image_of(model, authored.roughness_image);
    const std::string& n = authored.name;
    auto texture_set = [&m](std::string_view set, float normal_scale, float roughness, float metallic, float uv) {
      m.normal_map = set_image(set, "normal.png");
      m.normal_image = nullptr;
      m.normal_scale = normal_scale;
      m.roughness_map = set_image(set, "roughness.jpg");
      m.roughness_image = nullptr;
      m.roughness = roughness;
      m.metallic = metallic;
      m.uv_scale = uv;
    };
    if (starts_with(n, "team_accent")) {
      m.color = seat_accent(s);
    } else if (starts_with(n, "cloth")) {
      texture_set(DENIM, 0.22f, 1.0f, 0.0f, 3.0f);
    } else if (starts_with(n, "metal") || starts_with(n, "steel")) {
      texture_set(RUST, 0.18f, 0.86f, 0.65f, 1.0f);
    } else if (starts_with(n, "paint") || starts_with(n, "highlight")) {
      texture_set(RUST, 0.18f, 0.86f, 0.0f, 1.0f);
    }
  }
  auto made = std::make_shared<const plain_material>(std::move(m));
  cache.emplace(key, made);
  return made;
}

std::size_t imported_material_count() { return imported_materials().size(); }

void unit_figure::_instance(int index, node_id parent) {
  const model_node& source = model->nodes[static_cast<std::size_t>(index)];
  const bool has_mesh = source.mesh >= 0;
  const node_id id = tree.add(parent, has_mesh ? figure_node_kind::mesh : figure_node_kind::pivot, source.name);
  model_nodes[static_cast<std::size_t>(index)] = id;
  figure_node& node = tree.at(id);
  node.position = source.translation;
  node.rotation = source.rotation;
  node.scale = source.scale;
  if (has_mesh) {
    // Every surface takes its material by the authored name; one without
    // a material keeps the scene's default.
    const std::string key =
        model_file_path + "|" + std::to_string(source.mesh) + "|" + std::to_string(std::clamp(team, 0, 3));
    auto& cache = dressed_meshes();
    auto found = cache.find(key);
    if (found == cache.end()) {
      const model_mesh& m = model->meshes[static_cast<std::size_t>(source.mesh)];
      bool any = false;
      auto dressed = std::make_shared<triangle_mesh>(*m.mesh);
      for (std::size_t s = 0; s < dressed->surfaces.size(); ++s) {
        const int material = s < m.surface_materials.size() ? m.surface_materials[s] : -1;
        if (material < 0) continue;
        dressed->surfaces[s].material =
            imported_material(model->materials[static_cast<std::size_t>(material)], *model, model_file_path, team);
        any = true;
      }
      found = cache.emplace(key, any ? mesh_ref(std::move(dressed)) : m.mesh).first;
    }
    node.mesh = found->second;
  }
  for (const int child : source.children) _instance(child, id);
}

bool unit_figure::_import_model() {
  model_file_path = model_path(kind);
  if (!package::exists(model_file_path)) return false;
  model = imported_scene(model_file_path);
  if (!model) return false;

  // One root is the instance's root; several hang under one holder.
  model_nodes.assign(model->nodes.size(), NO_NODE);
  node_id root = NO_NODE;
  if (model->roots.size() == 1) {
    _instance(model->roots.front(), figure_tree::ROOT);
    root = model_nodes[static_cast<std::size_t>(model->roots.front())];
  } else {
    root = pivot({}, figure_tree::ROOT, "Model");
    for (const int r : model->roots) _instance(r, root);
  }
  body = tree.at(root).name == "Body" ? root : tree.find("Body", root);
  if (body == NO_NODE) {
    tree.free(root);
    model.reset();
    model_nodes.clear();
    return false;
  }

  turret = tree.find("Turret", root);
  barrel = tree.find("Barrel", root);
  muzzle = tree.find("Muzzle", root);
  rotor = tree.find("Rotor", root);
  tail_rotor = tree.find("TailRotor", root);
  for (const node_id n : tree.descendants(root)) {
    const figure_node& node = tree.at(n);
    if (node.kind != figure_node_kind::mesh && starts_with(node.name, "Wheel")) wheels.push_back(n);
  }

  // Skins name their joints by figure node.
  for (std::size_t i = 0; i < model->nodes.size(); ++i) {
    const model_node& source = model->nodes[i];
    if (source.skin < 0 || model_nodes[i] == NO_NODE) continue;
    const model_skin& s = model->skins[static_cast<std::size_t>(source.skin)];
    auto skin = std::make_shared<node_skin>();
    for (const int j : s.joints) skin->joints.push_back(model_nodes[static_cast<std::size_t>(j)]);
    skin->inverse_binds = s.inverse_binds;
    tree.at(model_nodes[i]).skin = std::move(skin);
  }

  if (!model->animations.empty()) {
    animator = std::make_shared<animation_player>(model);
    for (const int n : animator->animated()) animated_nodes_.push_back(model_nodes[static_cast<std::size_t>(n)]);
    if (!model->skins.empty()) {
      const model_skin& skeleton = model->skins.front();
      int chest = -1;
      for (std::size_t j = 0; j < skeleton.joints.size(); ++j) {
        if (model->nodes[static_cast<std::size_t>(skeleton.joints[j])].name == "Chest") {
          chest = static_cast<int>(j);
          break;
        }
      }
      if (chest >= 0) {
        infantry_aim39 aim;
        aim.chest = chest;
        const node_id chest_node = model_nodes[static_cast<std::size_t>(skeleton.joints[static_cast<std::size_t>(chest)])];
        const node_id chest_parent = tree.at(chest_node).parent;
        for (std::size_t j = 0; j < skeleton.joints.size(); ++j) {
          if (model_nodes[static_cast<std::size_t>(skeleton.joints[j])] == chest_parent) aim.parent = static_cast<int>(j);
        }
        infantry_aim = std::make_shared<const infantry_aim39>(aim);
        // The muzzle rides on the chest, keeping its place at rest.
        if (muzzle != NO_NODE && tree.at(muzzle).parent == body) {
          const affine muzzle_in_body = tree.transform_to(muzzle, body);
          const affine chest_in_body = tree.transform_to(chest_node, body);
          muzzle_attachment = tree.add(chest_node, figure_node_kind::pivot, "ChestMuzzleAttachment");
          tree.reparent(muzzle, muzzle_attachment);
          figure_node& m = tree.at(muzzle);
          decompose(inverse(chest_in_body) * muzzle_in_body, m.position, m.rotation, m.scale);
        }
      }
    }
    if (animator->has("Idle")) {
      animator->play("Idle");
      animator->sample();
      _write_poses();
      gait = "Idle";
    }
  }

  legs.clear();
  for (const char* name : {"LegLeft", "LegRight"}) {
    if (const node_id leg = tree.find(name, root); leg != NO_NODE) legs.push_back(leg);
  }

  for (const node_id n : tree.descendants(root)) {
    const figure_node& node = tree.at(n);
    if (node.kind != figure_node_kind::mesh || !starts_with(node.name, "SoldierLOD")) continue;
    const std::string digits = node.name.substr(10);
    if (digits.size() != 1 || digits[0] < '0' || digits[0] > '2') continue;
    infantry_lods.resize(3, NO_NODE);
    const auto level = static_cast<std::size_t>(digits[0] - '0');
    if (infantry_lods[level] == NO_NODE) infantry_lods[level] = n;
  }
  if (!infantry_lods.empty()) {
    visual_lod = 0;
    for (std::size_t level = 0; level < 3; ++level) {
      if (infantry_lods[level] != NO_NODE) tree.at(infantry_lods[level]).visible = false;
    }
    // Level 0, or the nearest present one, so the soldier never vanishes.
    for (const node_id n : infantry_lods) {
      if (n != NO_NODE) {
        tree.at(n).visible = true;
        break;
      }
    }
  }
  return true;
}

void unit_figure::_write_poses() {
  if (!animator) return;
  const auto& poses = animator->poses();
  for (const int n : animator->animated()) {
    const node_id id = model_nodes[static_cast<std::size_t>(n)];
    if (!tree.alive(id)) continue;
    figure_node& node = tree.at(id);
    const node_pose& pose = poses[static_cast<std::size_t>(n)];
    node.position = pose.translation;
    node.rotation = pose.rotation;
    node.scale = pose.scale;
  }
}

const std::vector<node_id>& unit_figure::advance_animation(float delta) {
  static const std::vector<node_id> none;
  if (visuals_released || !animator) return none;
  animator->advance(delta);
  _write_poses();
  return animated_nodes_;
}

int unit_figure::lod_for_pixels(float pixels) {
  if (pixels >= 72.0f) return 0;
  return pixels >= 26.0f ? 1 : 2;
}

bool unit_figure::update_visual_lod(const lod_camera* camera) {
  if (camera == nullptr || visuals_released || infantry_lods.empty()) return false;
  const figure_node& actor = tree.at(figure_tree::ROOT);
  const float height = 1.8f * std::fabs(actor.scale.y);
  float span = camera->size;
  if (!camera->orthographic) {
    const float distance = length(camera->position - actor.position);
    span = 2.0f * std::max(0.1f, distance) * std::tan(camera->fov * 0.5f);
  }
  const float pixels = height * camera->pixel_height / std::max(0.01f, span);
  int wanted = lod_for_pixels(pixels);
  // A missing level gives way to the nearest present one.
  int shown = -1;
  for (int d = 0; d < 3 && shown < 0; ++d) {
    for (const int level : {wanted - d, wanted + d}) {
      if (level >= 0 && level < 3 && infantry_lods[static_cast<std::size_t>(level)] != NO_NODE) {
        shown = level;
        break;
      }
    }
  }
  if (shown < 0) return false;
  const bool changed = shown != visual_lod;
  visual_lod = shown;
  for (int level = 0; level < 3; ++level) {
    const node_id n = infantry_lods[static_cast<std::size_t>(level)];
    if (n != NO_NODE) tree.at(n).visible = level == shown;
  }
  return changed;
}

}  // namespace brevanox
