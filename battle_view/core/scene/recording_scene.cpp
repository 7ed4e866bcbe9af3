#include "battle_view/core/scene/recording_scene.h"

#include "battle_view/core/scene/scene_math.h"

#include <algorithm>
#include <cmath>

namespace brevanox {
namespace {

Vec3 widen(vec3 v) { return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)}; }

}  // namespace

recording_scene::node recording_scene::_add(node parent, std::string_view name, kind type,
                                            const Transform& transform) {
  Node n;
  n.name = std::string(name);
  n.parent = exists(parent) ? parent : 0;
  n.type = type;
  n.transform = transform;
  const node parent_id = n.parent;
  nodes_.push_back(std::move(n));
  const auto id = static_cast<node>(nodes_.size());
  kids_.emplace_back();
  kids_[parent_id].push_back(id);
  return id;
}

recording_scene::node recording_scene::add_node(node parent, std::string_view name, const Transform& transform) {
  return _add(parent, name, kind::group, transform);
}

recording_scene::node recording_scene::add_mesh(node parent, std::string_view name, const MeshSpec& mesh,
                                                const Transform& transform) {
  const node id = _add(parent, name, kind::mesh, transform);
  nodes_.back().mesh = mesh;
  return id;
}

recording_scene::node recording_scene::add_light(node parent, std::string_view name, const LightSpec& light,
                                                 const Transform& transform) {
  const node id = _add(parent, name, kind::light, transform);
  nodes_.back().light = light;
  return id;
}

recording_scene::node recording_scene::add_part(node parent, const figure_node& part) {
  Transform placed;
  placed.position = widen(part.position);
  placed.scale = widen(part.scale);
  const node id = _add(parent, part.name, kind::part, placed);
  Node& made = nodes_.back();
  made.part = part;
  made.part.children.clear();
  made.visible = part.visible;
  return id;
}

recording_scene::node recording_scene::add_label(node parent, std::string_view name, const LabelSpec& label) {
  Transform placed;
  placed.position = widen(label.position);
  const node id = _add(parent, name, kind::label, placed);
  nodes_.back().label = label;
  nodes_.back().visible = label.visible;
  return id;
}

recording_scene::node recording_scene::add_batch(node parent, std::string_view name, node source) {
  const Node* from = get(source);
  if (from == nullptr || from->type != kind::part || from->part.kind != figure_node_kind::mesh || !from->part.mesh) {
    return 0;
  }
  figure_node copy = from->part;
  const node id = _add(parent, name, kind::batch, {});
  Node& made = nodes_.back();
  made.part = std::move(copy);
  made.part.name = std::string(name);
  made.part.position = {};
  made.part.rotation = {};
  made.part.scale = {1.0f, 1.0f, 1.0f};
  made.part.visible = true;
  made.source = source;
  return id;
}

void recording_scene::set_instances(node batch, const std::vector<affine>& transforms) {
  Node* n = _get(batch);
  if (n == nullptr || n->type != kind::batch) return;
  n->instances = transforms;
  ++n->instance_writes;
}

void recording_scene::set_drawn(node mesh, bool drawn) {
  if (Node* n = _get(mesh)) n->drawn = drawn;
}

void recording_scene::bind_skin(node mesh, const std::vector<node>& joints, const std::vector<affine>& inverse_binds) {
  Node* n = _get(mesh);
  if (n == nullptr || joints.size() != inverse_binds.size()) return;
  for (const node joint : joints) {
    if (!exists(joint)) return;
  }
  n->skin = joints;
}

const std::vector<recording_scene::node>& recording_scene::skin_of(node mesh) const {
  static const std::vector<node> none;
  const Node* n = get(mesh);
  return n == nullptr ? none : n->skin;
}

void recording_scene::set_pose(node id, vec3 position, quat rotation, vec3 scale) {
  Node* n = _get(id);
  if (n == nullptr) return;
  ++poses_;
  n->part.position = position;
  n->part.rotation = rotation;
  n->part.scale = scale;
  n->transform.position = widen(position);
  n->transform.scale = widen(scale);
}

void recording_scene::set_label_text(node id, std::string_view text) {
  if (Node* n = _get(id)) n->label.text = std::string(text);
}

std::size_t recording_scene::live_count() const {
  std::size_t n = 0;
  for (const Node& each : nodes_) n += each.live ? 1u : 0u;
  return n;
}

recording_scene::material recording_scene::add_material(const MaterialSpec& spec) {
  materials_.push_back(spec);
  return static_cast<material>(materials_.size());
}

namespace {

// Figure nodes turn only about y in the ground and scenery; other turns
// keep their quaternion in the recorded figure node.
Transform _transform_of(const figure_node& f) {
  Transform t;
  const auto d = [](float v) { return static_cast<double>(v); };
  t.position = {d(f.position.x), d(f.position.y), d(f.position.z)};
  t.scale = {d(f.scale.x), d(f.scale.y), d(f.scale.z)};
  t.euler.y = 2.0 * std::atan2(static_cast<double>(f.rotation.y), static_cast<double>(f.rotation.w)) * 180.0 / 3.14159265358979323846;
  return t;
}

}  // namespace

recording_scene::node recording_scene::add_figure(node parent, const figure_tree& tree, node_id root) {
  if (!tree.alive(root)) return 0;
  const figure_node& f = tree.at(root);
  const node id = _add(parent, f.name, f.kind == figure_node_kind::mesh ? kind::mesh : kind::group, _transform_of(f));
  nodes_.back().visible = f.visible;
  figure_node copy = f;
  copy.children.clear();
  nodes_.back().figure = std::move(copy);
  for (const node_id child : f.children) {
    if (tree.alive(child)) add_figure(id, tree, child);
  }
  return id;
}

void recording_scene::refresh_material(const material_ref& look) {
  if (!look) return;
  for (auto& [key, count] : refreshes_) {
    if (key == look.get()) {
      ++count;
      return;
    }
  }
  refreshes_.emplace_back(look.get(), 1);
}

int recording_scene::refreshes(const plain_material* look) const {
  for (const auto& [key, count] : refreshes_) {
    if (key == look) return count;
  }
  return 0;
}

std::vector<recording_scene::node> recording_scene::descendants(node parent) const {
  std::vector<node> out;
  for (const node child : children(parent)) {
    out.push_back(child);
    const std::vector<node> below = descendants(child);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

recording_scene::Node* recording_scene::_get(node id) {
  if (id == 0 || id > nodes_.size() || !nodes_[id - 1].live) return nullptr;
  return &nodes_[id - 1];
}

const recording_scene::Node* recording_scene::get(node id) const {
  return const_cast<recording_scene*>(this)->_get(id);
}

const MaterialSpec* recording_scene::material_spec(material id) const {
  return id == 0 || id > materials_.size() ? nullptr : &materials_[id - 1];
}

void recording_scene::set_transform(node id, const Transform& transform) {
  if (Node* n = _get(id)) n->transform = transform;
}

void recording_scene::set_visible(node id, bool visible) {
  if (Node* n = _get(id)) n->visible = visible;
}

void recording_scene::set_light(node id, const LightSpec& light) {
  if (Node* n = _get(id)) n->light = light;
}

void recording_scene::_drop(node id) {
  nodes_[id - 1].live = false;
  for (const node child : kids_[id]) _drop(child);
  kids_[id].clear();
}

void recording_scene::remove(node id) {
  if (_get(id) == nullptr) return;
  _drop(id);
  std::vector<node>& siblings = kids_[nodes_[id - 1].parent];
  siblings.erase(std::find(siblings.begin(), siblings.end(), id));
}

void recording_scene::clear_children(node id) {
  if (id != 0 && _get(id) == nullptr) return;
  for (const node child : kids_[id]) _drop(child);
  kids_[id].clear();
}

std::vector<recording_scene::node> recording_scene::children(node parent) const {
  if (parent != 0 && get(parent) == nullptr) return {};
  return kids_[parent];
}

recording_scene::node recording_scene::find(std::string_view name) const {
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].live && nodes_[i].name == name) return static_cast<node>(i + 1);
  }
  return 0;
}

bool recording_scene::exists(node id) const { return get(id) != nullptr; }

Vec3 recording_scene::world_position(node id) const {
  using namespace scene_math;
  const Node* n = get(id);
  if (n == nullptr) return {};
  Vec3 p{};
  for (const Node* at = n; at != nullptr; at = get(at->parent)) {
    if (at->type == kind::part) {
      const vec3 moved = at->part.local().apply({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
      p = widen(moved);
    } else {
      const Vec3 scaled{p.x * at->transform.scale.x, p.y * at->transform.scale.y, p.z * at->transform.scale.z};
      p = rotate(scaled, at->transform.euler) + at->transform.position;
    }
  }
  return p;
}

recording_scene::node recording_scene::add_effect(node parent, std::string_view name, const EffectLook& look,
                                                  const Transform& transform) {
  const node id = _add(parent, name, kind::effect, transform);
  nodes_.back().look = look;
  return id;
}

void recording_scene::set_effect_look(node quad, const EffectLook& look) {
  Node* n = _get(quad);
  if (n != nullptr && n->type == kind::effect) n->look = look;
}

}  // namespace brevanox
