// Procedural figures drawn by Quick 3D under a real GL context: a row of
// every kind of figure in seats 0 and 1, each showing its paint where it
// stands and its ring in the seat accent.
#include "battle_view/figure_nodes.h"
#include "battle_view/core/units/unit_figure.h"
#include "battle_view/core/units/field_equipment.h"
#include "battle_view/core/units/unit_model.h"
#include "battle_view/quick3d_scene.h"
#include "platform/qt/fonts.h"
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
using test::PITCH;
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
  const auto wrapped = quick3d_scene::wrap(*view_);
  quick3d_scene& scene = *wrapped;
  std::vector<std::unique_ptr<unit_model>> actors;
  for (int seat = 0; seat < 2; ++seat) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      auto& actor = actors.emplace_back(std::make_unique<unit_model>(scene, 0));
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
  auto& wreck = actors.emplace_back(std::make_unique<unit_model>(scene, 0));
  wreck->figure_settings().import_models = false;
  wreck->build("forge_anvil", 0);
  const scene::node wreck_body = wreck->handle(wreck->figure().body);
  scene.object(wreck->node())->setProperty("position", QVector3D(0, 0, 11));
  wreck->release_visuals();
  EXPECT_EQ(scene.object(wreck_body), nullptr);
  EXPECT_FALSE(scene.object(wreck->node())->property("visible").toBool());
  // A second soldier of seat 0 adds no geometry: its merged meshes are shared.
  const std::size_t geometries = scene.geometry_count();
  unit_model again(scene, 0);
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


// Pixels of the frame inside `area` that differ from the pixel `shift` away
// by more than `tolerance` in some channel.
int count_changed(const QImage& image, const QRect& area, QPoint shift, int tolerance) {
  const QRect inside = area.intersected(image.rect()).intersected(image.rect().translated(-shift));
  int n = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor a = image.pixelColor(x, y);
      const QColor b = image.pixelColor(x + shift.x(), y + shift.y());
      if (std::abs(a.red() - b.red()) > tolerance || std::abs(a.green() - b.green()) > tolerance ||
          std::abs(a.blue() - b.blue()) > tolerance) {
        ++n;
      }
    }
  }
  return n;
}

double mean_luminance(const QImage& image, const QRect& area) {
  const QRect inside = area.intersected(image.rect());
  double sum = 0.0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      sum += 0.2126 * static_cast<double>(c.redF()) + 0.7152 * static_cast<double>(c.greenF()) + 0.0722 * static_cast<double>(c.blueF());
    }
  }
  return inside.isEmpty() ? 0.0 : sum / (inside.width() * inside.height());
}

// Poses go straight into Quick 3D's nodes: a child's place in the world
// follows each new pose of its parent, also after the world place was read
// in between, and a rewrite of the same pose changes nothing.
TEST_F(FigureNodes, PosesAndVisibilityReachTheNodesAndChildrenFollow) {
  const auto wrapped = quick3d_scene::wrap(*view_);
  quick3d_scene& scene = *wrapped;
  const scene::node parent = scene.add_node(0, "Parent");
  const scene::node child = scene.add_node(parent, "Child");
  ASSERT_NE(child, 0u);
  scene.set_pose(child, {0.0f, 2.0f, 0.0f}, {}, {1.0f, 1.0f, 1.0f});
  struct step {
    vec3 position;
    quat rotation;
    float scale;
    Vec3 child_at;
  };
  const step steps[] = {
      {{1.0f, 0.0f, 0.0f}, {}, 1.0f, {1.0, 2.0, 0.0}},
      {{5.0f, 0.0f, 0.0f}, axis_angle({0.0f, 0.0f, 1.0f}, PI_F / 2.0f), 1.0f, {3.0, 0.0, 0.0}},
      {{0.0f, 0.0f, 0.0f}, {}, 3.0f, {0.0, 6.0, 0.0}},
      {{0.0f, 0.0f, 0.0f}, {}, 3.0f, {0.0, 6.0, 0.0}},
      {{0.0f, 1.0f, -4.0f}, axis_angle({1.0f, 0.0f, 0.0f}, PI_F), 0.5f, {0.0, 0.0, -4.0}},
  };
  for (const step& s : steps) {
    scene.set_pose(parent, s.position, s.rotation, {s.scale, s.scale, s.scale});
    const Vec3 at = scene.world_position(child);
    EXPECT_NEAR(at.x, s.child_at.x, 1e-4);
    EXPECT_NEAR(at.y, s.child_at.y, 1e-4);
    EXPECT_NEAR(at.z, s.child_at.z, 1e-4);
  }
  for (const bool shown : {false, true}) {
    scene.set_visible(child, shown);
    EXPECT_EQ(scene.object(child)->property("visible").toBool(), shown);
  }
  // Handles of nothing, and a removed node, are ignored.
  scene.remove(child);
  scene.set_pose(child, {}, {}, {1.0f, 1.0f, 1.0f});
  scene.set_visible(child, true);
  scene.set_pose(0, {}, {}, {1.0f, 1.0f, 1.0f});
  EXPECT_FALSE(scene.exists(child));
}

TEST_F(FigureNodes, AddOnsShowOnTheFigureAndAWreckIsCharredDark) {
  const auto wrapped = quick3d_scene::wrap(*view_);
  quick3d_scene& scene = *wrapped;
  const scene::node units = scene.add_node(0, "Units");
  ModuleRounds all;
  for (const upgrade_module m : {upgrade_module::armor, upgrade_module::sentry, upgrade_module::drone}) all.set(m, 1);
  // An equipped tank beside a bare twin, and a wreck beside a living twin.
  const vec3 equipped_at{-3.5f, 0.0f, -2.0f};
  const vec3 bare_at{3.5f, 0.0f, -2.0f};
  const vec3 wreck_at{-3.5f, 0.0f, 6.0f};
  const vec3 alive_at{3.5f, 0.0f, 6.0f};
  unit_model equipped(scene, units), bare(scene, units), wreck(scene, units), alive(scene, units);
  // The procedural tank: the add-ons' places below are measured on it.
  for (unit_model* a : {&equipped, &bare, &wreck, &alive}) {
    a->figure_settings().import_models = false;
    a->build("forge_anvil", 0);
  }
  equipped.set_position(equipped_at);
  bare.set_position(bare_at);
  wreck.set_position(wreck_at);
  alive.set_position(alive_at);
  equipped.configure_progress(all, 3600);
  // The bar and the stars face the slanted camera.
  equipped.set_camera_orientation(axis_angle({1.0f, 0.0f, 0.0f}, -PITCH * PI_F / 180.0f));
  equipped.update_health_bar(1.0f);
  field_equipment& e = *equipped.equipment();
  e.update(0.0f, false);
  wreck.die();
  for (int i = 0; i < 30; ++i) wreck.update_pose(wreck_at, {0.0f, 0.0f, -20.0f}, 0.0f, 1.0f / 60.0f);
  // The actors hang under the stage's unit root.
  EXPECT_EQ(scene.object(equipped.node())->parentItem(), scene.object(units));
  ASSERT_NE(scene.object(e.badge), nullptr);
  EXPECT_EQ(scene.object(e.badge)->objectName(), QStringLiteral("VeteranStars"));
  // Drawn in the packaged symbols font, not a system fallback.
  EXPECT_EQ(scene.object(e.badge)->property("font_family").toString(), fonts::load_signs().value(0));
  EXPECT_TRUE(fonts::load_signs().value(0).startsWith(QStringLiteral("Noto Sans Symbols")));

  ASSERT_TRUE(host_.show(WINDOW));
  QImage frame;
  host_.wait_until([&] {
    frame = host_.grab(QStringLiteral("unit_add_ons"));
    return test::count_unlike(frame, around(alive_at + vec3{0.0f, 0.8f, 0.0f}, 1.0f), GROUND, 30) > 20;
  });
  // Each add-on changes the picture where it hangs, against the bare twin.
  const QPoint twin = (pixel(bare_at) - pixel(equipped_at)).toPoint();
  const auto changed = [&](node_id part, float half) {
    return count_changed(frame, around(equipped.world_point(part), half), twin, 24);
  };
  EXPECT_GT(changed(e.drone, 0.2f), 20) << "drone missing";
  EXPECT_GT(changed(e.sentry, 0.15f), 10) << "sentry missing";
  const vec3 skirt = equipped.world_point(e.armor) + vec3{0.83f * 1.15f, 0.85f * 1.15f, 0.0f};
  EXPECT_GT(count_changed(frame, around(skirt, 0.12f), twin, 12), 4) << "armour missing";
  EXPECT_GT(count_hue(frame, around(equipped_at + vec3{0.0f, 2.42f, 0.0f}, 0.6f), QColor(0xff, 0xcf, 0x5f)), 3)
      << "stars missing";
  // The charred wreck is less than half as bright as its living twin.
  const vec3 hull{0.0f, 0.7f, 0.0f};
  const double dark = mean_luminance(frame, around(wreck_at + hull, 0.45f));
  const double lit = mean_luminance(frame, around(alive_at + hull, 0.45f));
  EXPECT_LT(dark, 0.5 * lit) << dark << " vs " << lit;
}

}  // namespace
}  // namespace brevanox
