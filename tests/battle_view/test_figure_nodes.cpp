// Procedural figures drawn by Quick 3D under a real GL context: a row of
// every kind of figure in seats 0 and 1, each showing its paint where it
// stands and its ring in the seat accent.
#include "battle_view/figure_nodes.h"
#include "battle_view/core/unit_figure.h"
#include "battle_view/core/unit_model.h"
#include "battle_view/quick_figure_scene.h"
#include "support_app.h"
#include "support_figure_view.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <cmath>
#include <functional>
#include <string>

namespace brevanox {
namespace {

using test::count_hue;
using test::GROUND;
using test::qt;
using test::SPACING;
using test::WINDOW;

struct shown {
  std::string id;
  int seat;
  QColor paint;  // the colour its rectangle must show
};

using FigureNodes = test::figure_view;

TEST_F(FigureNodes, EveryKindOfFigureShowsItsPaintAndItsSeatsRing) {
  const rgba aegis = faction_paint("Aegis");
  const std::vector<shown> kinds = {
      {"aegis_rifle", 0, qt(aegis)},  {"forge_anvil", 0, qt(faction_paint("Forge"))},
      {"aegis_scout", 0, qt(aegis)},  {"aegis_medic", 0, qt(from_hex(0xdce3d3))},
      {"aegis_kestrel", 0, qt(aegis)}, {"aegis_swift", 0, qt(aegis)},
      {"field_wall", 0, qt(faction_paint("Shared"))},
  };
  struct placed {
    shown what;
    vec3 at;
    float height;
  };
  std::vector<placed> all;
  // The actors go through their scene interface, as the stage makes them.
  quick_figure_scene scene(*view_);
  std::vector<std::unique_ptr<unit_model>> actors;
  for (int seat = 0; seat < 2; ++seat) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      auto& actor = actors.emplace_back(std::make_unique<unit_model>(scene, NO_HANDLE));
      actor->figure_settings().import_models = false;
      actor->build(kinds[i].id, seat);
      const unit_figure& figure = actor->figure();
      const vec3 at{(static_cast<float>(i) - 3.0f) * SPACING, 0.0f, seat == 0 ? 3.5f : -3.5f};
      ASSERT_NE(scene.object(actor->node()), nullptr);
      scene.object(actor->node())->setProperty("position", QVector3D(at.x, at.y, at.z));
      EXPECT_EQ(scene.object(actor->handle(figure.body))->objectName(), QStringLiteral("Body"));
      EXPECT_FALSE(scene.object(actor->handle(figure.flash))->property("visible").toBool());
      all.push_back({{kinds[i].id, seat, kinds[i].paint}, at, figure.air_height});
    }
  }
  // A released wreck leaves nothing drawn where it stood.
  auto& wreck = actors.emplace_back(std::make_unique<unit_model>(scene, NO_HANDLE));
  wreck->figure_settings().import_models = false;
  wreck->build("forge_anvil", 0);
  const scene_handle wreck_body = wreck->handle(wreck->figure().body);
  scene.object(wreck->node())->setProperty("position", QVector3D(0, 0, 11));
  wreck->release_visuals();
  EXPECT_EQ(scene.object(wreck_body), nullptr);
  EXPECT_FALSE(scene.object(wreck->node())->property("visible").toBool());
  // A second soldier of seat 0 adds no geometry: its merged meshes are shared.
  const std::size_t geometries = scene.geometry_count();
  unit_model again(scene, NO_HANDLE);
  again.figure_settings().import_models = false;
  again.build("aegis_rifle", 0);
  scene.object(again.node())->setProperty("position", QVector3D(0, 0, 40));
  EXPECT_EQ(scene.geometry_count(), geometries);

  // The same figure straight from its tree, as a preview would show it.
  unit_figure preview;
  preview.import_models = false;
  preview.build("aegis_rifle", 0);
  std::vector<QQuick3DObject*> made;
  QQuick3DObject* shown_tree = nodes_->realize(preview.tree, nullptr, &made);
  ASSERT_NE(shown_tree, nullptr);
  shown_tree->setProperty("position", QVector3D(0, 0, 44));
  EXPECT_EQ(made[static_cast<std::size_t>(preview.body)]->objectName(), QStringLiteral("Body"));
  EXPECT_GT(nodes_->geometry_count(), 0u);

  ASSERT_TRUE(host_.show(WINDOW));
  QImage frame;
  const QColor background(0x02, 0x0f, 0x18);
  host_.wait_until([&] {
    frame = host_.grab(QStringLiteral("unit_figures"));
    return test::count_unlike(frame, around(all.front().at, 1.0f), GROUND, 30) > 20;
  });
  EXPECT_GT(test::count_unlike(frame, frame.rect(), background, 8), frame.width() * frame.height() / 2);
  // Bare ground (and the released wreck) shows no paint.
  for (const shown& k : kinds) EXPECT_EQ(count_hue(frame, around({0.0f, 0.0f, 11.0f}, 1.2f), k.paint), 0) << k.id;
  for (const placed& p : all) {
    SCOPED_TRACE(p.what.id + " seat " + std::to_string(p.what.seat));
    const vec3 middle = p.at + vec3{0.0f, p.height + 0.8f, 0.0f};
    EXPECT_GT(count_hue(frame, around(middle, 1.2f), p.what.paint), 12) << "paint missing";
    // The ring is unlit: its accent shows exactly, where an aircraft above
    // leaves it uncovered.
    EXPECT_GT(test::count_near(frame, around(p.at, 1.1f), qt(seat_accent(p.what.seat)), 14), 4) << "ring missing";
  }
}

}  // namespace
}  // namespace brevanox
