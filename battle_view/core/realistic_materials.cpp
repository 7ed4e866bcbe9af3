#include "battle_view/core/realistic_materials.h"

namespace brevanox::realistic_materials {

EnvironmentSpec environment(bool /*compatibility*/) {
  EnvironmentSpec plain;
  plain.sky_background = false;
  plain.background = PLAIN_BACKGROUND;
  plain.ambient = Rgba::hex(0xdce6ec);
  plain.ambient_sky_contribution = 0.0;
  plain.ambient_energy = 0.56;
  plain.reflected_light = false;
  return plain;
}

}  // namespace brevanox::realistic_materials
