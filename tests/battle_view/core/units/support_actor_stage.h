#pragma once
// A recorded scene with the stage's unit root, and actors built on it.
#include "battle_view/core/scene/recording_scene.h"
#include "battle_view/core/units/unit_model.h"

#include <cmath>
#include <memory>
#include <string_view>

namespace brevanox::test {

inline constexpr float FRAME = 1.0f / 60.0f;

struct actor_stage {
  recording_scene scene;
  scene::node units = scene.add_node(0, "Units");

  std::unique_ptr<unit_model> make(std::string_view id, int seat = 0) {
    auto actor = std::make_unique<unit_model>(scene, units);
    actor->build(id, seat);
    return actor;
  }
};

// A point `range` away from the origin in the direction of a heading.
inline vec3 toward_heading(float heading, float range = 10.0f) {
  return {-std::sin(heading) * range, 0.0f, -std::cos(heading) * range};
}

}  // namespace brevanox::test
