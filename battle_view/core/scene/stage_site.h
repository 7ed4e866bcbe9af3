#pragma once
// What a stage's builders (the ground, the effects) see of it: the scene
// they draw into, the roots they hang their nodes under, the map and format
// on the board, the profile's flags and the field-to-world mapping. The
// stage implements it, so the builders sit below the stage.
#include <memory>
#include <string>

#include "battle_view/core/scene/scene.h"
#include "rules/maps/field_obstacle.h"
#include "rules/maps/map_data.h"

namespace brevanox {

class stage_site {
 public:
  static constexpr double FIELD_X = 0.022;  // world units per field unit across
  static constexpr double FIELD_Z = 0.044;  // and in depth

  virtual ~stage_site() = default;

  bool reduced_motion = false;
  scene::node world = 0;
  scene::node effects_root = 0;
  scene::node terrain_root = 0;
  std::string format = "duel";
  std::string battlefield;
  // The package's map data, as handed to the battle; empty until the owner sets it.
  std::shared_ptr<const MapData> maps = std::make_shared<const MapData>();
  bool mobile_safe = false;
  FieldPoint map_bounds{1000, 900};
  int terrain_detail = 1;

  virtual scene* host() const = 0;
  virtual std::shared_ptr<scene> shared_host() const = 0;

  Vec3 world_point(Vec2 field) const {
    return {(field.x - map_bounds.x / 2.0) * FIELD_X, 0.0, (field.y - map_bounds.y / 2.0) * FIELD_Z};
  }
};

}  // namespace brevanox
