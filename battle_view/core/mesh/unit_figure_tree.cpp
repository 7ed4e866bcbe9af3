#include "battle_view/core/mesh/unit_figure_tree.h"

#include <algorithm>

namespace brevanox {

figure_tree::figure_tree() { nodes_.emplace_back(); }

node_id figure_tree::add(node_id parent, figure_node_kind kind, std::string name) {
  const auto id = static_cast<node_id>(nodes_.size());
  figure_node node;
  node.name = std::move(name);
  node.kind = kind;
  node.parent = alive(parent) ? parent : ROOT;
  nodes_.push_back(std::move(node));
  at(nodes_.back().parent).children.push_back(id);
  return id;
}

void figure_tree::free(node_id id) {
  if (!alive(id)) return;
  for (const node_id child : descendants(id)) {
    at(child).freed = true;
    at(child).children.clear();
  }
  if (id == ROOT) {
    at(ROOT).children.clear();
    return;
  }
  auto& siblings = at(at(id).parent).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  at(id).freed = true;
  at(id).children.clear();
}

bool figure_tree::reparent(node_id id, node_id new_parent) {
  if (id == ROOT || !alive(id) || !alive(new_parent)) return false;
  for (node_id n = new_parent; n != NO_NODE; n = at(n).parent) {
    if (n == id) return false;
  }
  auto& siblings = at(at(id).parent).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  at(id).parent = new_parent;
  at(new_parent).children.push_back(id);
  return true;
}

affine figure_tree::transform_to(node_id id, node_id ancestor) const {
  affine m;
  for (node_id n = id; alive(n) && n != ancestor; n = at(n).parent) m = at(n).local() * m;
  return m;
}

node_id figure_tree::find(const std::string& name, node_id from) const {
  if (!alive(from)) return NO_NODE;
  if (at(from).name == name) return from;
  for (const node_id child : at(from).children) {
    if (const node_id found = find(name, child); found != NO_NODE) return found;
  }
  return NO_NODE;
}

std::vector<node_id> figure_tree::descendants(node_id from) const {
  std::vector<node_id> out;
  if (!alive(from)) return out;
  std::vector<node_id> stack(at(from).children.rbegin(), at(from).children.rend());
  while (!stack.empty()) {
    const node_id n = stack.back();
    stack.pop_back();
    out.push_back(n);
    stack.insert(stack.end(), at(n).children.rbegin(), at(n).children.rend());
  }
  return out;
}

int figure_tree::live_count() const {
  return static_cast<int>(std::count_if(nodes_.begin(), nodes_.end(), [](const figure_node& n) { return !n.freed; }));
}

}  // namespace brevanox
