#include "battle_view/core/effects/effect_site.h"

#include "battle_view/core/mesh/mesh_kit.h"

namespace brevanox {

mesh_ref effect_site::effect_quad() {
  static const mesh_ref made = mesh_kit::quad(2.0f, 2.0f);
  return made;
}

void effect_site::tint_look(plain_material& look, Rgba color) {
  look.color = {static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                static_cast<float>(color.a)};
  for (shader_param& p : look.params) {
    if (p.name == "tint") p.value = look.color;
  }
}


}  // namespace brevanox
