// The procedural figures: a soldier, a ground vehicle, a helicopter and a
// jet, in the figure's own frame (origin on the ground, y up, facing -z).
#include "battle_view/core/units/unit_figure.h"

#include <array>

namespace brevanox {
namespace {

bool one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
  for (const std::string_view candidate : ids) {
    if (id == candidate) return true;
  }
  return false;
}

constexpr rgba SKIN = from_hex(0xc89d75);
constexpr rgba HAND = from_hex(0xc7a077);
constexpr rgba BOOT = from_hex(0x30352c);
constexpr rgba VISOR = from_hex(0x283a35);
constexpr rgba GLINT = from_hex(0x92b5ab);
constexpr rgba TUBE = from_hex(0x303c32);
constexpr rgba RECEIVER = from_hex(0x28332b);
constexpr rgba SCOPE = from_hex(0x15231d);
constexpr rgba CHARGE = from_hex(0xa64332);

constexpr rgba MEDIC_HULL = from_hex(0xdce3d3);
constexpr rgba TRACK = from_hex(0x30372e);
constexpr rgba TREAD = from_hex(0x626750);
constexpr rgba TYRE = from_hex(0x1d2823);
constexpr rgba HEADLIGHT = from_hex(0xe4d6a1);
constexpr rgba GLASS = from_hex(0x29434a);
constexpr rgba CROSS = from_hex(0xba4540);
constexpr rgba LIGHT_BAR = from_hex(0x75c6ed);
constexpr rgba ANTENNA = from_hex(0x29392c);
constexpr rgba GUN = from_hex(0x3d4936);
constexpr rgba HAZE_TANK = from_hex(0xa6b144);
constexpr rgba EMBER_TANK = from_hex(0xa66c35);

constexpr rgba HELI_CANOPY = from_hex(0x31505b);
constexpr rgba ROTOR_DARK = from_hex(0x30382e);
constexpr rgba TAIL_BLADE = from_hex(0x28302c);

constexpr rgba JET_HULL = from_hex(0xa5b8b6);
constexpr rgba MISSILE = from_hex(0xdce1c9);
constexpr rgba JET_CANOPY = from_hex(0x2d4a54);
constexpr rgba EXHAUST = from_hex(0x6cd8ff);

}  // namespace

void unit_figure::_build_infantry() {
  const bool rocket = one_of(kind, {"aegis_at", "forge_lancer", "dune_spear"});
  const bool marksman = one_of(kind, {"aegis_marksman", "dune_ghost"});
  const bool long_tube = rocket || marksman;
  const rgba cloth = darkened(paint, 0.2f);

  for (const float x : {-0.18f, 0.18f}) {
    const node_id leg = pivot({x, 0.69f, 0.0f}, body, x < 0.0f ? "LegLeft" : "LegRight");
    legs.push_back(leg);
    rounded_box({0.29f, 0.6f, 0.34f}, {0.0f, -0.25f, 0.0f}, cloth, leg);
    rounded_box({0.35f, 0.22f, 0.49f}, {0.0f, -0.53f, -0.07f}, BOOT, leg);
  }
  rounded_box({0.78f, 0.76f, 0.52f}, {0.0f, 1.03f, 0.0f}, cloth, body, 0.14f);
  rounded_box({0.65f, 0.55f, 0.16f}, {0.0f, 1.05f, -0.3f}, darkened(paint, 0.3f), body);
  rounded_box({0.6f, 0.51f, 0.3f}, {0.0f, 1.04f, 0.35f}, paint, body);
  for (const float x : {-0.2f, 0.04f}) rounded_box({0.18f, 0.23f, 0.11f}, {x, 1.0f, -0.41f}, paint, body, 0.035f);
  box({0.78f, 0.11f, 0.56f}, {0.0f, 0.79f, 0.0f}, accent, body);
  sphere(0.35f, {0.0f, 1.63f, -0.11f}, SKIN, body);
  sphere(0.43f, {0.0f, 1.87f, 0.04f}, paint, body, false, 0.72f);
  rounded_box({0.85f, 0.08f, 0.72f}, {0.0f, 1.8f, 0.02f}, darkened(paint, 0.08f), body, 0.04f);
  rounded_box({0.54f, 0.16f, 0.12f}, {0.0f, 1.66f, -0.435f}, VISOR, body, 0.04f);
  box({0.14f, 0.045f, 0.035f}, {-0.15f, 1.7f, -0.51f}, GLINT, body);
  sphere(0.07f, {0.0f, 1.51f, -0.43f}, SKIN, body);
  if (one_of(kind, {"dune_skirmisher", "dune_spear", "dune_ghost", "dune_sapper"})) {
    rounded_box({0.58f, 0.2f, 0.24f}, {0.0f, 1.45f, -0.21f}, darkened(paint, 0.4f), body);
  } else {
    box({0.14f, 0.06f, 0.3f}, {0.0f, 2.15f, 0.0f}, accent, body);
  }
  for (const float x : {-0.44f, 0.44f}) {
    const node_id arm = rounded_box({0.27f, 0.48f, 0.29f}, {x, 1.13f, -0.16f}, cloth, body);
    tree.at(arm).rotation = axis_angle({1.0f, 0.0f, 0.0f}, -0.85f);
  }
  for (const float x : {-0.33f, 0.33f}) sphere(0.14f, {x, 0.99f, -0.38f}, HAND, body);
  cylinder_along_z(rocket ? 0.18f : 0.065f, long_tube ? 1.3f : 0.85f, {0.16f, 1.17f, -0.61f}, TUBE, body);
  if (rocket) cylinder_along_z(0.22f, 0.13f, {0.16f, 1.17f, -1.23f}, paint, body);
  box({0.16f, 0.15f, 0.3f}, {0.16f, 1.09f, -0.33f}, RECEIVER, body);
  if (marksman) cylinder_along_z(0.065f, 0.28f, {0.16f, 1.25f, -0.5f}, SCOPE, body);
  if (kind == "dune_sapper") {
    for (const float x : {-0.16f, 0.0f, 0.16f}) cylinder(0.055f, 0.28f, {x, 0.99f, -0.3f}, CHARGE, body);
  }
  muzzle = pivot({0.16f, 1.17f, long_tube ? -1.31f : -1.08f}, body, "Muzzle");
}

void unit_figure::_build_vehicle() {
  const bool wheeled = one_of(kind, {"aegis_scout", "aegis_medic", "dune_salvo", "dune_haze"});
  const bool heavy = kind == "forge_bulwark";
  const bool medic = kind == "aegis_medic";
  const float w = heavy ? 1.4f : 1.12f;
  const float l = heavy ? 2.1f : 1.7f;
  const rgba hull = medic ? MEDIC_HULL : paint;

  rounded_box({w, 0.52f, l}, {0.0f, 0.57f, 0.0f}, hull, body, 0.15f);
  rounded_box({0.84f * w, 0.16f, 0.8f * l}, {0.0f, 0.86f, 0.05f}, lightened(hull, 0.12f), body);
  const std::array<float, 3> tracked_z{-0.62f, 0.0f, 0.62f};
  const std::array<float, 2> wheeled_z{-0.58f, 0.58f};
  for (const float s : {-1.0f, 1.0f}) {
    if (!wheeled) {
      rounded_box({0.35f, 0.52f, l + 0.1f}, {s * (w / 2.0f + 0.08f), 0.34f, 0.0f}, TRACK, body);
      for (int k = 0; k < 8; ++k) {
        const float z = -l / 2.0f + 0.12f + static_cast<float>(k) * (l - 0.24f) / 7.0f;
        box({0.37f, 0.04f, 0.1f}, {s * (w / 2.0f + 0.08f), 0.61f, z}, TREAD, body);
      }
    }
    const std::vector<float> zs = wheeled ? std::vector<float>(wheeled_z.begin(), wheeled_z.end())
                                          : std::vector<float>(tracked_z.begin(), tracked_z.end());
    for (const float z : zs) {
      const node_id wheel =
          cylinder_across(wheeled ? 0.27f : 0.22f, 0.19f, {s * (w / 2.0f + 0.13f), 0.32f, z}, TYRE, body);
      if (wheeled) {
        tree.at(wheel).name = "Wheel" + std::to_string(wheels.size());
        wheels.push_back(wheel);
      }
    }
    for (const float z : zs) cylinder_across(0.12f, 0.21f, {s * (w / 2.0f + 0.14f), 0.32f, z}, darkened(paint, 0.28f), body);
    box({0.05f, 0.12f, 0.72f}, {s * (w / 2.0f + 0.02f), 0.65f, -0.18f}, accent, body);
    box({0.16f, 0.12f, 0.055f}, {0.32f * s * w, 0.62f, -l / 2.0f - 0.01f}, HEADLIGHT, body);
  }
  if (wheeled) {
    rounded_box({0.95f, 0.49f, 0.75f}, {0.0f, 1.03f, -0.3f}, hull, body);
    box({0.7f, 0.23f, 0.035f}, {0.0f, 1.04f, -0.666f}, GLASS, body);
    for (const float x : {-0.445f, 0.445f}) box({0.03f, 0.23f, 0.43f}, {x, 1.04f, -0.29f}, GLASS, body);
  }

  if (medic) {
    box({1.05f, 0.65f, 0.95f}, {0.0f, 1.02f, 0.38f}, hull, body);
    box({0.48f, 0.02f, 0.14f}, {0.0f, 1.36f, 0.38f}, CROSS, body);
    box({0.14f, 0.02f, 0.48f}, {0.0f, 1.36f, 0.38f}, CROSS, body);
    box({0.5f, 0.12f, 0.15f}, {0.0f, 1.3f, -0.35f}, LIGHT_BAR, body);
    muzzle = pivot({0.0f, 1.4f, 0.0f}, body, "Muzzle");
    return;
  }

  const int guns = heavy ? 2 : one_of(kind, {"dune_flak", "forge_sentinel", "dune_salvo"}) ? 4 : 1;
  const float g = kind == "forge_mortar" ? 1.45f : guns == 4 ? 0.75f : 1.1f;
  turret = pivot({0.0f, wheeled ? 1.25f : 0.91f, 0.08f}, body, "Turret");
  cylinder(heavy ? 0.47f : 0.35f, 0.24f, {}, darkened(paint, 0.08f), turret);
  rounded_box({heavy ? 0.91f : 0.81f, 0.34f, 0.8f}, {0.0f, 0.16f, 0.0f}, paint, turret, 0.12f);
  cylinder(0.17f, 0.045f, {0.19f, 0.35f, 0.16f}, darkened(paint, 0.23f), turret);
  box({0.035f, 0.62f, 0.035f}, {-0.29f, 0.49f, 0.27f}, ANTENNA, turret);
  box({0.16f, 0.035f, 0.38f}, {0.0f, 0.285f, 0.05f}, accent, turret);
  const std::array<vec2, 1> one{{{0.0f, 0.1f}}};
  const std::array<vec2, 2> two{{{-0.16f, 0.1f}, {0.16f, 0.1f}}};
  const std::array<vec2, 4> four{{{-0.11f, 0.1f}, {0.11f, 0.1f}, {-0.11f, 0.29f}, {0.11f, 0.29f}}};
  const vec2* at = guns == 4 ? four.data() : guns == 2 ? two.data() : one.data();
  for (int i = 0; i < guns; ++i) {
    const vec2 p = at[i];
    cylinder_along_z(guns == 4 ? 0.06f : 0.085f, g, {p.x, p.y, -g / 2.0f - 0.25f}, GUN, turret);
  }
  muzzle = pivot({0.0f, 0.1f, -g - 0.25f}, turret, "Muzzle");

  if (kind == "dune_haze") cylinder_along_z(0.35f, 0.85f, {0.0f, 1.13f, 0.46f}, HAZE_TANK, body);
  if (kind == "forge_ember") {
    for (const float x : {-0.34f, 0.34f}) cylinder(0.18f, 0.56f, {x, 0.99f, 0.48f}, EMBER_TANK, body);
  }
}

void unit_figure::_build_helicopter() {
  capsule_z(0.4f, 1.65f, {}, paint, body);
  sphere(0.35f, {0.0f, 0.08f, -0.62f}, HELI_CANOPY, body);
  box({0.18f, 0.18f, 1.15f}, {0.0f, 0.1f, 1.08f}, paint, body);
  box({0.09f, 0.56f, 0.3f}, {0.0f, 0.34f, 1.62f}, paint, body);
  box({0.95f, 0.08f, 0.28f}, {0.0f, 0.15f, 1.35f}, accent, body);
  rotor = pivot({0.0f, 0.61f, 0.0f}, body, "Rotor");
  cylinder(0.08f, 0.27f, {0.0f, -0.12f, 0.0f}, ROTOR_DARK, rotor);
  box({3.25f, 0.035f, 0.12f}, {}, ROTOR_DARK, rotor);
  box({0.12f, 0.035f, 3.25f}, {}, ROTOR_DARK, rotor);
  // The tail blades span y and z: the tail rotor turns about x.
  tail_rotor = pivot({0.12f, 0.36f, 1.62f}, body, "TailRotor");
  box({0.035f, 0.74f, 0.07f}, {}, TAIL_BLADE, tail_rotor);
  box({0.035f, 0.07f, 0.74f}, {}, TAIL_BLADE, tail_rotor);
  for (const float s : {-1.0f, 1.0f}) {
    box({0.07f, 0.07f, 1.48f}, {s * 0.44f, -0.55f, 0.0f}, ROTOR_DARK, body);
    box({0.06f, 0.45f, 0.08f}, {s * 0.36f, -0.34f, 0.12f}, ROTOR_DARK, body);
    cylinder_along_z(0.14f, 0.7f, {s * 0.56f, -0.12f, -0.1f}, darkened(paint, 0.2f), body);
    box({0.1f, 0.15f, 0.35f}, {s * 0.38f, 0.1f, 0.15f}, accent, body);
  }
  muzzle = pivot({0.0f, -0.27f, -0.9f}, body, "Muzzle");
  if (kind == "forge_hauler") tree.at(body).scale = {1.15f, 1.15f, 1.15f};
}

void unit_figure::_build_jet() {
  capsule_z(0.24f, 2.75f, {}, JET_HULL, body);
  for (const float s : {-1.0f, 1.0f}) {
    wing({0.0f, 0.02f, -0.35f}, {1.65f * s, 0.02f, 0.68f}, {0.0f, 0.02f, 0.88f});
    wing({0.0f, 0.12f, 0.65f}, {0.8f * s, 0.12f, 1.18f}, {0.0f, 0.12f, 1.25f});
    cylinder_along_z(0.065f, 0.7f, {0.8f * s, -0.1f, 0.35f}, MISSILE, body);
  }
  box({0.08f, 0.63f, 0.42f}, {0.0f, 0.3f, 0.99f}, accent, body);
  sphere(0.23f, {0.0f, 0.16f, -0.65f}, JET_CANOPY, body);
  sphere(0.13f, {0.0f, 0.0f, 1.34f}, EXHAUST, body, true);
  muzzle = pivot({0.0f, 0.0f, -1.25f}, body, "Muzzle");
}

}  // namespace brevanox
