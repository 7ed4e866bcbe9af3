// The procedural figures of every unit: named parts, numbers, shared merged
// meshes and releasing the visuals.
#include "battle_view/core/mesh/mesh_batch.h"
#include "battle_view/core/units/unit_figure.h"
#include "rules/catalogue/roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace brevanox {
namespace {

bool near(vec3 a, vec3 b) { return length(a - b) < 1e-5f; }

unit_figure built(std::string_view id, int seat = 0) {
  unit_figure figure;
  figure.build(id, seat);
  return figure;
}

// Mesh nodes directly under a node.
std::vector<node_id> mesh_children(const unit_figure& f, node_id parent) {
  std::vector<node_id> out;
  for (const node_id c : f.tree.children(parent)) {
    if (f.tree.at(c).kind == figure_node_kind::mesh) out.push_back(c);
  }
  return out;
}

// Triangles of the merged surface drawn in this colour.
std::size_t triangles_in(const mesh_ref& mesh, rgba color) {
  std::size_t n = 0;
  for (const auto& s : mesh->surfaces) {
    if (s.material && s.material->color == color) n += s.index_count / 3;
  }
  return n;
}

const mesh_ref& batched(const unit_figure& f, node_id group) {
  const auto meshes = mesh_children(f, group);
  const auto it = std::find_if(meshes.begin(), meshes.end(),
                               [&](node_id n) { return f.tree.at(n).name == "BatchedGeometry"; });
  static const mesh_ref none;
  return it == meshes.end() ? none : f.tree.at(*it).mesh;
}

TEST(UnitFigure, EveryCatalogueUnitGetsItsNamedPartsAndAFewMergedMeshes) {
  for (const std::string_view id : roster::IDS) {
    SCOPED_TRACE(std::string(id));
    const unit_figure f = built(id);
    const UnitSpec& spec = roster::get_unit(id);
    ASSERT_TRUE(f.tree.alive(f.body));
    EXPECT_EQ(f.tree.at(f.body).name, "Body");
    EXPECT_EQ(f.tree.at(f.body).parent, figure_tree::ROOT);
    EXPECT_FALSE(f.imported);
    EXPECT_EQ(f.barrel, NO_NODE);
    // The body's static parts are one merged mesh beside the pivots and wheels.
    const auto body_meshes = mesh_children(f, f.body);
    EXPECT_EQ(body_meshes.size(), 1u + f.wheels.size());
    ASSERT_TRUE(batched(f, f.body));
    EXPECT_TRUE(batched(f, f.body)->consistent());
    EXPECT_EQ(batched(f, f.body), mesh_batch::cached(std::string(id) + "0/body"));
    // Muzzle with its hidden flash.
    ASSERT_TRUE(f.tree.alive(f.muzzle));
    EXPECT_EQ(f.tree.at(f.muzzle).name, "Muzzle");
    ASSERT_TRUE(f.tree.alive(f.flash));
    EXPECT_EQ(f.tree.at(f.flash).parent, f.muzzle);
    EXPECT_FALSE(f.tree.at(f.flash).visible);
    EXPECT_EQ(f.tree.at(f.ring).parent, figure_tree::ROOT);
    EXPECT_EQ(f.tree.at(f.health_fill).parent, f.health_root);

    if (spec.category == unit_category::infantry) {
      ASSERT_EQ(f.legs.size(), 2u);
      EXPECT_EQ(f.tree.at(f.legs[0]).name, "LegLeft");
      EXPECT_TRUE(near(f.tree.at(f.legs[0]).position, {-0.18f, 0.69f, 0.0f}));
      EXPECT_TRUE(near(f.tree.at(f.legs[1]).position, {0.18f, 0.69f, 0.0f}));
      for (const node_id leg : f.legs) EXPECT_EQ(mesh_children(f, leg).size(), 1u);
      const bool long_tube = id == "aegis_at" || id == "forge_lancer" || id == "dune_spear" ||
                             id == "aegis_marksman" || id == "dune_ghost";
      EXPECT_TRUE(near(f.tree.at(f.muzzle).position, {0.16f, 1.17f, long_tube ? -1.31f : -1.08f}));
      EXPECT_EQ(f.turret, NO_NODE);
    } else if (spec.category == unit_category::air) {
      EXPECT_FLOAT_EQ(f.tree.at(f.body).position.y, 2.7f);
      const bool jet = id == "aegis_swift" || id == "forge_jet";
      EXPECT_EQ(f.rotor == NO_NODE, jet);
      EXPECT_EQ(f.tail_rotor == NO_NODE, jet);
      if (!jet) {
        EXPECT_EQ(f.tree.at(f.rotor).name, "Rotor");
        EXPECT_TRUE(near(f.tree.at(f.rotor).position, {0.0f, 0.61f, 0.0f}));
        EXPECT_EQ(f.tree.at(f.tail_rotor).name, "TailRotor");
        EXPECT_TRUE(near(f.tree.at(f.tail_rotor).position, {0.12f, 0.36f, 1.62f}));
        // Tail blades span y and z: the rotor's merged mesh is thin in x.
        const mesh_ref tail = batched(f, f.tail_rotor);
        ASSERT_TRUE(tail);
        EXPECT_NEAR(tail->bounds.max.x - tail->bounds.min.x, 0.035f, 1e-5f);
        EXPECT_NEAR(tail->bounds.max.y, 0.37f, 1e-5f);
        EXPECT_NEAR(tail->bounds.max.z, 0.37f, 1e-5f);
        EXPECT_TRUE(batched(f, f.rotor));
      }
      EXPECT_TRUE(near(f.tree.at(f.muzzle).position, jet ? vec3{0.0f, 0.0f, -1.25f} : vec3{0.0f, -0.27f, -0.9f}));
    } else {
      const bool wheeled = id == "aegis_scout" || id == "aegis_medic" || id == "dune_salvo" || id == "dune_haze";
      EXPECT_EQ(f.wheels.size(), wheeled ? 4u : 0u);
      for (const node_id w : f.wheels) {
        EXPECT_EQ(f.tree.at(w).kind, figure_node_kind::mesh);
        EXPECT_EQ(f.tree.at(w).parent, f.body);
      }
      // Tracked road wheels (radius 0.22) are merged into the body; six of
      // them, 48 triangles each, in the tyre colour.
      EXPECT_EQ(triangles_in(batched(f, f.body), from_hex(0x1d2823)), wheeled ? 0u : 6u * 48u);
      if (id == "aegis_medic") {
        EXPECT_EQ(f.turret, NO_NODE);
        EXPECT_TRUE(near(f.tree.at(f.muzzle).position, {0.0f, 1.4f, 0.0f}));
        EXPECT_EQ(f.tree.at(f.muzzle).parent, f.body);
        continue;
      }
      ASSERT_TRUE(f.tree.alive(f.turret));
      EXPECT_EQ(f.tree.at(f.turret).name, "Turret");
      EXPECT_TRUE(near(f.turret_rest, {0.0f, wheeled ? 1.25f : 0.91f, 0.08f}));
      const int guns = id == "forge_bulwark" ? 2 : (id == "dune_flak" || id == "forge_sentinel" || id == "dune_salvo") ? 4 : 1;
      const float g = id == "forge_mortar" ? 1.45f : guns == 4 ? 0.75f : 1.1f;
      EXPECT_EQ(triangles_in(batched(f, f.turret), from_hex(0x3d4936)), static_cast<std::size_t>(guns) * 48u);
      EXPECT_EQ(f.tree.at(f.muzzle).parent, f.turret);
      EXPECT_TRUE(near(f.tree.at(f.muzzle).position, {0.0f, 0.1f, -g - 0.25f}));
    }
  }
}

TEST(UnitFigure, BarsRingsFlashesScalesAndColoursByUnit) {
  struct row {
    std::string_view id;
    float bar;
    float ring;
    float flash;
    float scale;
  };
  const row rows[] = {
      {"aegis_rifle", 2.05f, 0.58f, 0.16f, 1.0f},     {"aegis_kestrel", 4.4f, 0.82f, 0.16f, 1.8f},
      {"aegis_scout", 2.15f, 0.82f, 0.16f, 1.15f},   {"forge_lancer", 2.5f, 0.58f, 0.16f, 1.0f},
      {"forge_bulwark", 2.5f, 0.82f, 0.16f, 1.15f},  {"forge_ember", 2.5f, 0.82f, 0.16f, 1.15f},
      {"aegis_horizon", 3.7f, 0.82f, 0.16f, 1.15f},  {"forge_barrage", 3.7f, 0.82f, 0.16f, 1.15f},
      {"field_wall", 1.9f, 0.82f, 0.16f, 1.0f},      {"aegis_bastion", 2.65f, 0.82f, 0.16f, 1.0f},
      {"aegis_mine", 0.75f, 0.64f, 0.16f, 1.0f},     {"aegis_laser", 2.15f, 0.82f, 0.09f, 1.15f},
      {"forge_hauler", 4.4f, 0.82f, 0.16f, 2.07f},   {"aegis_swift", 4.4f, 0.82f, 0.16f, 1.8f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.id));
    const unit_figure f = built(r.id);
    EXPECT_NEAR(f.tree.at(f.health_root).position.y, r.bar, 1e-5f);
    const mesh_ref ring = f.tree.at(f.ring).mesh;
    EXPECT_EQ(ring, presentation_mesh("ring/" + std::string(r.ring == 0.58f ? "0.58" : r.ring == 0.64f ? "0.64" : "0.82")));
    EXPECT_NEAR(ring->bounds.max.x, r.ring + 0.055f, 1e-5f);
    EXPECT_NEAR(f.tree.at(f.ring).position.y, 0.035f, 1e-6f);
    const mesh_ref cone = f.tree.at(f.flash).mesh;
    EXPECT_NEAR(cone->bounds.max.y - cone->bounds.min.y, 2.8f * r.flash, 1e-5f);
    EXPECT_NEAR(cone->bounds.max.x, 0.55f * r.flash, 1e-5f);
    EXPECT_EQ(f.tree.at(f.flash).material->color, from_hex(r.id == "aegis_laser" ? 0x80efff : 0xfff2a2));
    EXPECT_TRUE(f.tree.at(f.flash).material->glow);
    // The cone's tip points along the muzzle's -z, its base at the muzzle.
    const affine m = f.tree.transform_to(f.flash, f.muzzle);
    EXPECT_TRUE(near(m.apply({0.0f, 1.4f * r.flash, 0.0f}), {0.0f, 0.0f, -2.8f * r.flash}));
    EXPECT_TRUE(near(m.apply({0.0f, -1.4f * r.flash, 0.0f}), {}));
    EXPECT_NEAR(f.tree.at(f.body).scale.x, r.scale, 1e-5f);
    EXPECT_NEAR(f.tree.at(f.body).scale.y, r.scale, 1e-5f);
  }
}

TEST(UnitFigure, PaintsAccentsFacingAndTheHealthBar) {
  EXPECT_EQ(built("aegis_rifle").paint, from_hex(0xc4a674));
  EXPECT_EQ(built("forge_line").paint, from_hex(0x75864b));
  EXPECT_EQ(built("dune_rover").paint, from_hex(0x9e855a));
  EXPECT_EQ(built("field_wall").paint, from_hex(0x9b9787));
  const std::uint32_t accents[] = {0x51dccc, 0xf28762, 0xb497f2, 0xe6bf59, 0xe6bf59};
  for (int seat = 0; seat <= 4; ++seat) EXPECT_EQ(seat_accent(seat), from_hex(accents[seat])) << seat;
  EXPECT_EQ(seat_accent(-3), from_hex(0x51dccc));
  EXPECT_EQ(built("aegis_rifle", 4).accent, from_hex(0xe6bf59));

  const unit_figure zero = built("forge_anvil", 0);
  const unit_figure one = built("forge_anvil", 1);
  EXPECT_FLOAT_EQ(zero.hull_heading, 0.0f);
  EXPECT_FLOAT_EQ(one.hull_heading, PI_F);
  EXPECT_FLOAT_EQ(one.turret_heading, PI_F);
  // Seat 0 looks down the stage's -z, seat 1 down its +z.
  EXPECT_LT(zero.tree.transform_to(zero.muzzle, figure_tree::ROOT).offset.z, -1.0f);
  EXPECT_GT(one.tree.transform_to(one.muzzle, figure_tree::ROOT).offset.z, 1.0f);

  const node_id back = one.tree.children(one.health_root)[0];
  for (const node_id quad : {back, one.health_fill}) {
    const figure_node& n = one.tree.at(quad);
    EXPECT_FALSE(n.casts_shadows);
    EXPECT_TRUE(n.material->glow);
    EXPECT_TRUE(n.material->billboard);
  }
  EXPECT_EQ(one.tree.at(back).material->color, from_hex(0x15232a));
  EXPECT_EQ(one.tree.at(one.health_fill).material->color, from_hex(0xf28762));
  EXPECT_NEAR(one.tree.at(one.health_fill).position.z, 0.012f, 1e-6f);
  EXPECT_NEAR(one.tree.at(back).mesh->bounds.max.x, 0.6f, 1e-6f);
  EXPECT_NEAR(one.tree.at(one.health_fill).mesh->bounds.max.y, 0.0325f, 1e-6f);
  EXPECT_EQ(one.tree.at(one.ring).material, mat(from_hex(0xf28762), true));
  EXPECT_EQ(zero.tree.at(zero.health_fill).mesh, one.tree.at(one.health_fill).mesh);
}

TEST(UnitFigure, FiguresOfOneUnitAndSeatShareTheirMergedMeshes) {
  const unit_figure a = built("dune_rover", 0);
  const unit_figure b = built("dune_rover", 0);
  const unit_figure c = built("dune_rover", 1);
  EXPECT_EQ(batched(a, a.body), batched(b, b.body));
  EXPECT_EQ(batched(a, a.turret), batched(b, b.turret));
  EXPECT_NE(batched(a, a.body), batched(c, c.body));
  EXPECT_GT(triangles_in(batched(c, c.body), seat_accent(1)), 0u);
  EXPECT_EQ(triangles_in(batched(c, c.body), seat_accent(0)), 0u);
  // Identical trees apart from the shared meshes.
  EXPECT_EQ(a.tree.live_count(), b.tree.live_count());

  const unit_figure s1 = built("aegis_rifle", 2);
  const unit_figure s2 = built("aegis_rifle", 2);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(batched(s1, s1.legs[i]), batched(s2, s2.legs[i]));
  EXPECT_EQ(batched(s1, s1.legs[0]), mesh_batch::cached("aegis_rifle2/leg0"));
  EXPECT_NE(batched(s1, s1.legs[0]), batched(s1, s1.legs[1]));

  // Plain materials are shared per colour and flag; a wing is its own copy.
  EXPECT_EQ(mat(from_hex(0x123456)), mat(from_hex(0x123456)));
  EXPECT_NE(mat(from_hex(0x123456)), mat(from_hex(0x123456), true));
  EXPECT_NE(mat(from_hex(0x123456), true), mat(from_hex(0x123456), true, true));
  const unit_figure jet = built("aegis_swift", 3);
  std::size_t two_sided = 0;
  for (const auto& s : batched(jet, jet.body)->surfaces) two_sided += s.material->two_sided ? 1u : 0u;
  EXPECT_EQ(two_sided, 4u);
}

TEST(UnitFigure, AnUnknownIdIsANeutralSoldierAndReleasingHappensOnce) {
  unit_figure f;
  f.build("no_such_unit", 7);
  EXPECT_EQ(f.category, unit_category::infantry);
  EXPECT_EQ(f.paint, from_hex(0x9b9787));
  EXPECT_EQ(f.accent, from_hex(0xe6bf59));
  EXPECT_EQ(f.legs.size(), 2u);

  f.release_visuals();
  EXPECT_TRUE(f.visuals_released);
  EXPECT_FALSE(f.tree.at(figure_tree::ROOT).visible);
  EXPECT_EQ(f.tree.live_count(), 1);
  EXPECT_TRUE(f.tree.children(figure_tree::ROOT).empty());
  for (const node_id n : {f.body, f.turret, f.muzzle, f.rotor, f.tail_rotor, f.flash, f.health_root, f.health_fill, f.ring}) {
    EXPECT_EQ(n, NO_NODE);
  }
  EXPECT_TRUE(f.legs.empty());
  EXPECT_TRUE(f.wheels.empty());
  EXPECT_TRUE(f.infantry_lods.empty());
  f.release_visuals();
  f.build("aegis_rifle", 0);
  EXPECT_EQ(f.tree.live_count(), 1);
  EXPECT_EQ(f.body, NO_NODE);
}

}  // namespace
}  // namespace brevanox
