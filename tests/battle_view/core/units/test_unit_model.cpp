// The actor in a recorded scene: only the finished figure reaches the scene,
// and releasing the visuals frees it once.
#include "battle_view/core/units/unit_model.h"
#include "battle_view/core/scene/recording_scene.h"

#include <gtest/gtest.h>

namespace brevanox {
namespace {

struct stage {
  recording_scene scene;
  scene::node units = scene.add_node(0, "Units");
};

TEST(UnitModel, TheSceneGetsTheFinishedFigureUnderTheActor) {
  stage s;
  unit_model actor(s.scene, s.units);
  ASSERT_NE(actor.node(), 0u);
  EXPECT_EQ(s.scene.get(actor.node())->parent, s.units);
  actor.build("aegis_scout", 1);
  const unit_figure& f = actor.figure();
  // Actor, units root and one scene node per live figure node below the
  // actor: the merged-away parts never reach the scene.
  EXPECT_EQ(s.scene.made_count(), 1u + static_cast<std::size_t>(f.tree.live_count()));
  std::size_t meshes = 0;
  for (scene::node h = 1; h <= s.scene.made_count(); ++h) {
    meshes += s.scene.get(h)->part.kind == figure_node_kind::mesh ? 1u : 0u;
  }
  // Body and turret merges, four wheels, the ring, two bar quads and the flash.
  EXPECT_EQ(meshes, 2u + 4u + 1u + 2u + 1u);
  EXPECT_EQ(s.scene.get(actor.handle(f.body))->part.name, "Body");
  EXPECT_EQ(s.scene.get(actor.handle(f.body))->parent, actor.node());
  EXPECT_EQ(s.scene.get(actor.handle(f.turret))->parent, actor.handle(f.body));
  EXPECT_EQ(s.scene.get(actor.handle(f.flash))->parent, actor.handle(f.muzzle));
  EXPECT_FALSE(s.scene.get(actor.handle(f.flash))->part.visible);
  EXPECT_EQ(s.scene.get(actor.handle(f.wheels[0]))->part.mesh, f.tree.at(f.wheels[0]).mesh);

  // A second build of the same actor changes nothing.
  const std::size_t made = s.scene.made_count();
  actor.build("forge_anvil", 0);
  EXPECT_EQ(s.scene.made_count(), made);
  EXPECT_EQ(actor.figure().kind, "aegis_scout");
}

TEST(UnitModel, ReleasingTheVisualsHidesTheActorAndFreesItsFigureOnce) {
  stage s;
  unit_model actor(s.scene, s.units);
  unit_model other(s.scene, s.units);
  actor.build("aegis_kestrel", 0);
  other.build("aegis_kestrel", 0);
  const std::size_t live = s.scene.live_count();
  const std::size_t figure_nodes = static_cast<std::size_t>(actor.figure().tree.live_count() - 1);

  actor.release_visuals();
  EXPECT_TRUE(actor.visuals_released());
  EXPECT_TRUE(s.scene.exists(actor.node()));
  EXPECT_FALSE(s.scene.get(actor.node())->visible);
  EXPECT_TRUE(s.scene.children(actor.node()).empty());
  EXPECT_EQ(s.scene.live_count(), live - figure_nodes);
  EXPECT_EQ(actor.handle(actor.figure().body), 0u);
  EXPECT_EQ(actor.figure().rotor, NO_NODE);
  // The other actor of the same unit keeps its figure.
  EXPECT_FALSE(s.scene.children(other.node()).empty());

  actor.release_visuals();
  actor.build("aegis_rifle", 0);
  EXPECT_EQ(s.scene.live_count(), live - figure_nodes);
  EXPECT_FALSE(s.scene.get(actor.node())->visible);
}

}  // namespace
}  // namespace brevanox
