// Packaged unit models drawn by Quick 3D: soldiers and vehicles of the three
// factions in seats 0 and 1 show their seat's accent, and a soldier's walk
// moves the picture only when it is advanced by hand.
#include "battle_view/core/models/model_file.h"
#include "battle_view/core/units/unit_model.h"
#include "battle_view/quick3d_scene.h"
#include "support_figure_view.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <memory>
#include <string>

namespace brevanox {
namespace {

using ImportedModels = test::figure_view;

// Pixels that differ between two frames inside an area.
int changed(const QImage& a, const QImage& b, const QRect& area) {
  const QRect inside = area.intersected(a.rect()).intersected(b.rect());
  int n = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  }
  return n;
}

TEST_F(ImportedModels, SeatAccentsShowAndTheWalkMovesOnlyWhenAdvanced) {
  const std::vector<std::string> ids = {"aegis_rifle", "forge_line", "dune_skirmisher",
                                        "aegis_guardian", "forge_anvil", "dune_rover"};
  const auto wrapped = quick3d_scene::wrap(*view_);
  quick3d_scene& scene = *wrapped;
  std::vector<std::unique_ptr<unit_model>> actors;
  struct placed {
    std::string id;
    int seat;
    vec3 at;
  };
  std::vector<placed> all;
  for (int seat = 0; seat < 2; ++seat) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      auto& actor = actors.emplace_back(std::make_unique<unit_model>(scene, 0));
      actor->build(ids[i], seat);
      ASSERT_TRUE(actor->figure().imported) << ids[i];
      const vec3 at{(static_cast<float>(i) - 2.5f) * test::SPACING, 0.0f, seat == 0 ? 3.5f : -3.5f};
      scene.object(actor->node())->setProperty("position", QVector3D(at.x, at.y, at.z));
      all.push_back({ids[i], seat, at});
    }
  }
  // A walking soldier on its own, its clip set but not yet advanced.
  auto& walker = actors.emplace_back(std::make_unique<unit_model>(scene, 0));
  walker->build("forge_line", 0);
  ASSERT_TRUE(walker->figure().animator);
  const vec3 walk_at{0.0f, 0.0f, 10.0f};
  scene.object(walker->node())->setProperty("position", QVector3D(walk_at.x, walk_at.y, walk_at.z));
  walker->figure().animator->play("Walk");

  ASSERT_TRUE(host_.show(test::WINDOW));
  QImage frame;
  host_.wait_until([&] {
    frame = host_.grab(QStringLiteral("imported_units"));
    return test::count_unlike(frame, around(all.front().at, 1.0f), test::GROUND, 30) > 20;
  });
  for (const placed& p : all) {
    SCOPED_TRACE(p.id + " seat " + std::to_string(p.seat));
    // Above the ring: the accent on the figure itself.
    const vec3 middle = p.at + vec3{0.0f, 1.2f, 0.0f};
    EXPECT_GT(test::count_hue(frame, around(middle, 0.9f), test::qt(seat_accent(p.seat))), 8) << "accent missing";
  }

  // Unadvanced, the soldier stands still; advanced, its legs move.
  const QRect walker_area = around(walk_at + vec3{0.0f, 0.9f, 0.0f}, 1.3f);
  const QImage still_a = host_.grab(QStringLiteral("imported_walk_a"));
  const QImage still_b = host_.grab(QStringLiteral("imported_walk_b"));
  EXPECT_EQ(changed(still_a, still_b, walker_area), 0);
  walker->advance(0.23f);
  const QImage moved = host_.grab(QStringLiteral("imported_walk_c"));
  EXPECT_GT(changed(still_a, moved, walker_area), 30);

  // A close view of the rows, for people to look at: not blank.
  view_->set_zoom(test::ZOOM * 2.2);
  const QImage close = host_.grab(QStringLiteral("imported_units_close"));
  EXPECT_GT(test::count_unlike(close, close.rect(), test::GROUND, 30), close.width() * close.height() / 20);
}

// A model's own image shows when it decodes and is left out when it does not.
TEST_F(ImportedModels, UndecodableImagesLeaveTheMaterialWithoutThem) {
  QImage red(4, 4, QImage::Format_RGBA8888);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  auto good = std::make_shared<model_image>();
  good->mime_type = "image/png";
  good->bytes = png.toStdString();
  auto bad = std::make_shared<model_image>();
  bad->mime_type = "image/png";
  bad->bytes = "\x89PNG broken";
  for (const auto& [image, decodes] : {std::pair{good, true}, std::pair{bad, false}}) {
    plain_material m;
    m.name = "glass_window";
    m.mipmapped = true;
    m.albedo_image = image;
    m.normal_image = image;
    const material_ref ref = std::make_shared<const plain_material>(m);
    QQuick3DObject* made = nodes_->material(ref);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->property("baseColorMap").value<QObject*>() != nullptr, decodes);
    EXPECT_EQ(made->property("normalMap").value<QObject*>() != nullptr, decodes);
    EXPECT_EQ(made->property("roughnessMap").value<QObject*>(), nullptr);
  }
}

}  // namespace
}  // namespace brevanox
