#include "battle_view/core/stage/battle_unit_markers.h"

#include <algorithm>
#include <cstdio>

#include "rules/catalogue/roster.h"

namespace brevanox {
namespace {

bool same(const std::vector<affine>& a, const std::vector<affine>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const affine& x, const affine& y) {
    return x.linear == y.linear && x.offset == y.offset;
  });
}

std::string batch_name(std::string key) {
  std::replace(key.begin(), key.end(), '/', '_');
  return key;
}

}  // namespace

void battle_unit_markers::_add(const std::string& key, int actor_key, const unit_model& actor, node_id part) {
  const scene::node handle = actor.handle(part);
  if (handle == 0) return;
  auto [it, made] = groups.try_emplace(key);
  Group& group = it->second;
  if (made) group.node = scene_->add_batch(root_, batch_name(key), handle);
  if (group.node == 0) {
    groups.erase(it);
    return;
  }
  group.sources.push_back({actor_key, part, handle});
  order_.push_back({&group, group.sources.back()});
  scene_->set_drawn(handle, false);
}

void battle_unit_markers::build(const actor_map& actors) {
  clear();
  if (scene_ == nullptr) return;
  actors_ = &actors;
  for (const auto& [key, actor] : actors) {
    if (!actor || actor->visuals_released()) continue;
    const unit_figure& figure = actor->figure();
    if (figure.ring != NO_NODE) {
      char ring[48];
      std::snprintf(ring, sizeof ring, "ring/%d/%g", figure.team,
                    static_cast<double>(unit_figure::ring_radius(roster::get_unit(figure.kind))));
      _add(ring, key, *actor, figure.ring);
    }
    if (figure.health_root == NO_NODE) continue;
    for (const node_id part : figure.tree.children(figure.health_root)) {
      const figure_node& n = figure.tree.at(part);
      if (n.kind != figure_node_kind::mesh || !n.mesh) continue;
      _add(part == figure.health_fill ? "health_fill/" + std::to_string(figure.team) : "health_background", key,
           *actor, part);
    }
  }
  sync();
}

void battle_unit_markers::sync() {
  if (scene_ == nullptr) return;
  for (auto& [key, group] : groups) {
    group.next.clear();
    group.sources.clear();
  }
  std::size_t kept = 0;
  for (const Entry& entry : order_) {
    const Source& source = entry.source;
    const std::unique_ptr<unit_model>* found = actors_ != nullptr ? actors_->get(source.key) : nullptr;
    const unit_model* actor = found != nullptr ? found->get() : nullptr;
    // Gone with a released wreck or a cleared stage.
    if (actor == nullptr || actor->visuals_released() || actor->handle(source.part) != source.handle) continue;
    order_[kept++] = entry;
    entry.group->sources.push_back(source);
    if (!actor->shown(source.part)) continue;
    // The unit root and the marker node are siblings that never move, so
    // a node's place in its actor's frame, moved by the actor, is its
    // place under the batches.
    const figure_tree& tree = actor->figure().tree;
    entry.group->next.push_back(tree.at(figure_tree::ROOT).local() * tree.transform_to(source.part, figure_tree::ROOT));
  }
  order_.resize(kept);
  for (auto& [key, group] : groups) {
    if (!group.stale && same(group.next, group.written)) continue;
    scene_->set_instances(group.node, group.next);
    group.written.swap(group.next);
    group.stale = false;
  }
}

void battle_unit_markers::clear() {
  if (scene_ != nullptr) {
    for (const auto& [key, group] : groups) scene_->remove(group.node);
  }
  groups.clear();
  order_.clear();
  actors_ = nullptr;
}

void battle_unit_markers::release() {
  if (scene_ != nullptr) {
    for (const auto& [key, group] : groups)
      if (scene_->exists(group.node)) scene_->set_instances(group.node, {});
  }
  groups.clear();
  order_.clear();
  actors_ = nullptr;
}

}  // namespace brevanox
