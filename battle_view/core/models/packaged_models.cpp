#include "battle_view/core/models/packaged_models.h"

#include <map>
#include <string>
#include <utility>

#include "battle_view/core/models/model_file.h"
#include "platform/core/package.h"

namespace brevanox::packaged_models {
namespace {

// The props wear plain materials: colour, roughness, blending and sides.
material_ref _material(const model_file& model, int index) {
  plain_material look;
  if (index >= 0 && static_cast<std::size_t>(index) < model.materials.size()) {
    const model_material& m = model.materials[static_cast<std::size_t>(index)];
    look.name = m.name;
    look.color = m.base_color;
    look.roughness = m.roughness;
    look.transparent = m.alpha_mode == "BLEND";
    look.two_sided = m.double_sided;
  }
  return std::make_shared<const plain_material>(std::move(look));
}

}  // namespace

std::shared_ptr<const figure_tree> parse(std::string_view bytes) {
  const std::optional<model_file> model = glb::read(bytes);
  if (!model) return nullptr;
  auto tree = std::make_shared<figure_tree>();
  for (const model_node& n : model->nodes) {
    if (n.mesh < 0) continue;
    const model_mesh& source = model->meshes[static_cast<std::size_t>(n.mesh)];
    if (!source.mesh) return nullptr;
    auto mesh = std::make_shared<triangle_mesh>(*source.mesh);
    for (std::size_t s = 0; s < mesh->surfaces.size(); ++s) {
      mesh->surfaces[s].material = _material(*model, s < source.surface_materials.size() ? source.surface_materials[s] : -1);
    }
    mesh->compute_bounds();
    const node_id made = tree->add(figure_tree::ROOT, figure_node_kind::mesh, n.name);
    tree->at(made).mesh = std::move(mesh);
  }
  return tree;
}

std::shared_ptr<const figure_tree> load(std::string_view path) {
  static std::map<std::string, std::shared_ptr<const figure_tree>, std::less<>> cache;
  if (const auto it = cache.find(path); it != cache.end()) return it->second;
  const auto bytes = package::read(path, glb::MAX_BYTES);
  auto made = bytes ? parse(*bytes) : nullptr;
  cache.emplace(std::string(path), made);
  return made;
}

}  // namespace brevanox::packaged_models
