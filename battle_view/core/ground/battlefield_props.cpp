#include "battle_view/core/ground/battlefield_props.h"

#include <memory>
#include <string>

#include "battle_view/core/ground/ground_site.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/ground/terrain_kit.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {
namespace battlefields {

std::string model_path(std::string_view model) { return "assets/battlefields/" + std::string(model) + ".glb"; }

void build(ground_site& stage, figure_tree& terrain) {
  if (kind(stage.battlefield) != Kind::legacy) return;
  int decorations = 0;
  for (const PropPlacement& prop : placements(*stage.maps, stage.battlefield, stage.format)) {
    if (!prop.solid) {
      ++decorations;
      if (stage.mobile_safe && stage.battlefield == "pine_forest") continue;
      if (stage.mobile_safe && stage.battlefield == "swamp" && decorations % 2 == 0) continue;
    }
    const auto model = stage.models ? stage.models(model_path(prop.model)) : nullptr;
    if (!model) continue;
    const node_id made =
        terrain_kit::graft(terrain, figure_tree::ROOT, *model, (prop.solid ? "Obstacle_" : "Scenery_") + prop.model);
    const Vec3 at = stage.world_point({static_cast<double>(prop.point.x), static_cast<double>(prop.point.y)});
    figure_node& n = terrain.at(made);
    n.position = {static_cast<float>(at.x), 0.0f, static_cast<float>(at.z)};
    n.scale = {prop.scale, prop.scale, prop.scale};
    n.rotation = terrain_kit::yaw(static_cast<double>(prop.angle));
    for (const node_id id : terrain.descendants(made)) {
      figure_node& mesh = terrain.at(id);
      if (mesh.kind != figure_node_kind::mesh) continue;
      mesh.casts_shadows = stage.sun.shadows;
      const material_ref active = mesh.material ? mesh.material
                                  : mesh.mesh && !mesh.mesh->surfaces.empty() ? mesh.mesh->surfaces.front().material
                                                                              : nullptr;
      if (active && active->shader.empty() && (active->transparent || active->color.a < 1.0f)) {
        plain_material cut = *active;
        cut.transparent = false;
        cut.alpha_scissor = 0.42f;
        mesh.material = std::make_shared<const plain_material>(std::move(cut));
      }
    }
  }
}

}  // namespace battlefields

namespace supplied_ground {

void build(ground_site& stage, figure_tree& terrain) {
  const auto x = static_cast<float>(stage.map_bounds.x * 0.011);
  const auto z = static_cast<float>(stage.map_bounds.y * 0.022);
  auto quad = std::make_shared<triangle_mesh>();
  const vec3 up{0.0f, 1.0f, 0.0f};
  quad->add_vertex({-x, 0.0f, -z}, up, {0.0f, 0.0f});
  quad->add_vertex({x, 0.0f, -z}, up, {1.0f, 0.0f});
  quad->add_vertex({x, 0.0f, z}, up, {1.0f, 1.0f});
  quad->add_vertex({-x, 0.0f, z}, up, {0.0f, 1.0f});
  // Counter-clockwise seen from above.
  quad->add_triangle(0, 2, 1);
  quad->add_triangle(0, 3, 2);
  quad->close_surface();
  quad->compute_bounds();
  const std::string image = supplied_maps32::image_path(*stage.maps, stage.battlefield);
  const bool older_three = battlefields::kind(stage.battlefield) == battlefields::Kind::triangular_older;
  auto look = std::make_shared<plain_material>();
  look->name = "SuppliedMapImage";
  look->glow = true;
  look->mipmaps = true;
  look->two_sided = true;
  if (older_three) {
    look->shader = std::string(battlefields::GROUND41_SHADER);
    look->params = {{"source_texture", image}};
  } else {
    look->albedo_texture = image;
  }
  const node_id ground = terrain.add(figure_tree::ROOT, figure_node_kind::mesh, "SuppliedMapImage");
  terrain.at(ground).mesh = quad;
  terrain.at(ground).material = look;
  terrain.at(ground).casts_shadows = false;
  if (!older_three) return;
  // The landmarks show a patch of the base map's picture around its third
  // obstacle; a base layout without one gets none.
  const SuppliedLayout base =
      supplied_maps32::definition(*stage.maps, triangular_maps42::base(stage.battlefield));
  if (base.obstacles.size() < 3) return;
  const FieldRectF r = base.obstacles[2].rect;
  const float grow = 0.012f;
  auto props = std::make_shared<plain_material>();
  props->name = "TriangularLandmark";
  props->shader = std::string(battlefields::PROPS41_SHADER);
  props->glow = true;
  props->two_sided = true;
  props->params = {{"source_texture", image},
                   {"patch", rgba{r.x - grow, r.y - grow, r.width + 2.0f * grow, r.height + 2.0f * grow}}};
  const mesh_ref square = mesh_kit::quad(3.7f, 3.7f);
  for (const FieldObstacle& o : triangular_maps42::obstacles(*stage.maps, stage.battlefield)) {
    const node_id id = terrain.add(figure_tree::ROOT, figure_node_kind::mesh, o.source_id);
    const Vec3 at = stage.world_point({static_cast<double>(o.x), static_cast<double>(o.y)});
    figure_node& n = terrain.at(id);
    n.mesh = square;
    n.material = props;
    n.casts_shadows = false;
    n.position = {static_cast<float>(at.x), 0.015f, static_cast<float>(at.z)};
    n.rotation = axis_angle({1.0f, 0.0f, 0.0f}, -1.5707963267948966f);
  }
}

}  // namespace supplied_ground
}  // namespace brevanox
