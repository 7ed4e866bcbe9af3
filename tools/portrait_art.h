#pragma once
// Unit portraits drawn from the unit's own packaged model: the model the
// battle shows is rasterised in a three-quarter view, shaded and outlined on
// a transparent square, so a portrait can never show another kind of unit.
// Plain float arithmetic in a fixed order: the same build draws the same
// pixels on every run.
#include "battle_view/core/models/model_file.h"
#include "rules/catalogue/unit_spec.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevanox::portrait_art {

// What a portrait shows, as read from the model drawn.
enum class figure_kind { soldier, vehicle, helicopter, jet, tower, building, wall, mine };

// "soldier", "vehicle", "helicopter", "jet", "tower", "building", "wall", "mine".
std::string_view kind_name(figure_kind kind);

// A skinned figure is a soldier, a rotor makes a helicopter, a turret or
// wheels a vehicle, any other moving model a jet; a stationary row is a
// wall, a mine, a gun tower (it has a turret) or a building.
figure_kind kind_of(const UnitSpec& spec, const model_file& model);

// Straight (not premultiplied) 0xAARRGGBB pixels, row 0 at the top.
struct picture {
  int size = 0;
  std::vector<std::uint32_t> pixels;
};

struct portrait {
  picture image;
  figure_kind kind = figure_kind::soldier;
  // The model's named nodes in depth-first order (parts, pivots, bones).
  std::vector<std::string> parts;
  int triangles = 0;  // triangles drawn
};

// The portrait of a catalogue id from its model, `size` pixels square: the
// figure fills the middle, on a soft glow that leaves the corners clear.
portrait draw(std::string_view id, const model_file& model, int size);

}  // namespace brevanox::portrait_art
