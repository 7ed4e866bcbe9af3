// The 3D viewport under a real GL context: the lit ground, shadows, built
// meshes and instanced copies.
#include "platform/qt/viewport_3d.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QQuaternion>

#include <array>
#include <cmath>
#include <vector>

namespace brevanox {
namespace {

const QColor GROUND(0x7a, 0x8a, 0x5a);

QColor lit_color(const QColor& base, double cosine) {
  const auto lit = [cosine](int channel) {
    const double linear = std::pow(channel / 255.0, 2.2) * cosine;
    return static_cast<int>(std::lround(255.0 * std::pow(linear, 1.0 / 2.2)));
  };
  return {lit(base.red()), lit(base.green()), lit(base.blue())};
}

QRectF ui_host_rect(const QQuickItem* item) { return test::ui_host::window_rect(item); }

double luma(const QColor& c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); }

// A square lying on the ground, facing up, 2 * half units across.
std::array<mesh_vertex, 4> square_corners(float half) {
  return {{
      {{-half, 1, -half}, {0, 1, 0}, {0, 0}},
      {{half, 1, -half}, {0, 1, 0}, {1, 0}},
      {{half, 1, half}, {0, 1, 0}, {1, 1}},
      {{-half, 1, half}, {0, 1, 0}, {0, 1}},
  }};
}
constexpr std::array<std::uint32_t, 6> SQUARE_FACES{0, 2, 1, 0, 3, 2};

class Viewport3D : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::has_gl_display()) GTEST_SKIP() << "Quick 3D needs a GL display (run under xvfb-run, platform xcb)";
    view_ = viewport_3d::create(host_.engine, host_.root.item(), {0, 0, 720, 1280});
    ASSERT_NE(view_, nullptr);
    // Sharp at the window's scale: the texture has the window's pixels, and
    // the world keeps one unit per design unit.
    host_.window.resize(360, 640);
    view_->set_pixel_scale(host_.root.scale());
    view_->set_ground_size(3000, 3000);
    view_->set_ground_color(GROUND);
  }

  // Window pixel of a ground point: the camera looks straight down, world x
  // to the right, world z downwards on screen, one unit per design unit.
  QPoint pixel(double x, double z) const {
    const double f = host_.root.scale();
    return QPointF((360.0 + x) * f, (640.0 + z) * f).toPoint();
  }

  QImage render(const QString& name) {
    EXPECT_TRUE(host_.show({360, 640}));
    // The first frames compile shaders; wait until the view shows something.
    QImage frame;
    host_.wait_until([&] {
      frame = host_.grab(name);
      return frame.pixelColor(pixel(0, 0)) != QColor(0x02, 0x0f, 0x18);
    });
    return frame;
  }

  test::ui_host host_;
  viewport_3d* view_ = nullptr;
};

TEST_F(Viewport3D, GroundIsLitAndABoxShadowsTheGroundBesideIt) {
  ASSERT_TRUE(view_->camera() && view_->sun() && view_->ground() && view_->environment());
  EXPECT_EQ(view_->view()->objectName(), QStringLiteral("Viewport3D"));
  EXPECT_EQ(view_->view()->parentItem(), host_.root.item());
  model_options box;
  box.color = QColor(200, 60, 40);
  box.position = {-200, 50, -350};
  box.name = QStringLiteral("Box");
  ASSERT_NE(view_->add_model(box), nullptr);

  const QImage frame = render(QStringLiteral("viewport_ground"));
  EXPECT_EQ(view_->view()->width(), 360);
  EXPECT_EQ(ui_host_rect(view_->view()), QRectF(0, 0, 360, 640));
  const QColor centre = frame.pixelColor(pixel(0, 0));
  const QColor far = frame.pixelColor(pixel(250, 450));
  // Diffuse light: the ground's colour, in linear light, times the cosine
  // between the sun's direction and the ground's normal.
  const double cosine = -static_cast<double>(view_->sun()->property("forward").value<QVector3D>().y());
  ASSERT_GT(cosine, 0.3);
  const QColor lit = lit_color(GROUND, cosine);
  EXPECT_NEAR(centre.red(), lit.red(), 6);
  EXPECT_NEAR(centre.green(), lit.green(), 6);
  EXPECT_NEAR(centre.blue(), lit.blue(), 6);
  EXPECT_NEAR(luma(far), luma(centre), 6) << "the ground is evenly lit";

  // The darkest ground point on a ring around the box lies in its shadow.
  double darkest = 1e9;
  for (int step = 0; step < 16; ++step) {
    const double a = step * 3.14159265 / 8.0;
    const QColor c = frame.pixelColor(pixel(-200 + 110 * std::cos(a),
                                            -350 + 110 * std::sin(a)));
    darkest = std::min(darkest, luma(c));
  }
  EXPECT_LT(darkest, 0.6 * luma(far)) << "no shadow beside the box";
  // The box itself shows its own colour, lit from above.
  const QColor top = frame.pixelColor(pixel(-200, -350));
  EXPECT_GT(top.red(), top.green() + 60);
}

TEST_F(Viewport3D, BuiltMeshesAndInstancedCopiesRender) {
  const std::array<mesh_vertex, 4> corners = square_corners(100);
  auto* square = new mesh_geometry;
  ASSERT_TRUE(square->set_mesh(corners, SQUARE_FACES));
  model_options flat;
  flat.geometry = square;
  flat.color = QColor(40, 60, 230);
  flat.position = {-200, 0, 0};
  ASSERT_NE(view_->add_model(flat), nullptr);

  // Broken and empty meshes and tables are kept drawable as nothing.
  auto* broken = new mesh_geometry;
  EXPECT_FALSE(broken->set_mesh(corners, std::array<std::uint32_t, 3>{0, 1, 9}));
  EXPECT_TRUE(broken->empty());
  model_options nothing;
  nothing.geometry = broken;
  ASSERT_NE(view_->add_model(nothing), nullptr);
  model_options no_copies;
  no_copies.instancing = new instance_table;
  ASSERT_NE(view_->add_model(no_copies), nullptr);

  // Two white cubes copied with their own colours, far apart on the field.
  auto* copies = new instance_table;
  copies->set_instances({{{150, 20, -300}, {0.4f, 0.4f, 0.4f}, {}, QColor(250, 250, 40)},
                         {{150, 20, 300}, {0.4f, 0.4f, 0.4f}, QQuaternion::fromEulerAngles(0, 45, 0),
                          QColor(40, 250, 250)}});
  model_options cubes;
  cubes.instancing = copies;
  ASSERT_NE(view_->add_model(cubes), nullptr);
  view_->span_shadow_casters({-700, 0, -700}, {700, 0, 700});

  const QImage frame = render(QStringLiteral("viewport_meshes"));
  const QColor blue = frame.pixelColor(pixel(-200, 0));
  EXPECT_GT(blue.blue(), blue.red() + 60);
  const QColor yellow = frame.pixelColor(pixel(150, -300));
  EXPECT_GT(yellow.green(), yellow.blue() + 60);
  EXPECT_GT(yellow.red(), yellow.blue() + 60);
  const QColor cyan = frame.pixelColor(pixel(150, 300));
  EXPECT_GT(cyan.blue(), cyan.red() + 60);
  EXPECT_GT(cyan.green(), cyan.red() + 60);
}

// A square skinned wholly to the second of two joints is drawn where that
// joint stands, not at the first joint or the model's own place.
TEST_F(Viewport3D, ASkinnedMeshFollowsTheJointOfItsIndex) {
  std::array<mesh_skin_weights, 4> skin;
  for (auto& w : skin) w.joints = {1, 0, 0, 0};
  auto* square = new mesh_geometry;
  ASSERT_TRUE(square->set_mesh(square_corners(60), SQUARE_FACES, {}, skin));
  model_options flat;
  flat.geometry = square;
  flat.color = QColor(40, 60, 230);
  QQuick3DObject* model = view_->add_model(flat);
  ASSERT_NE(model, nullptr);
  QQuick3DObject* first = view_->add_node(nullptr, {-200, 0, 0});
  QQuick3DObject* second = view_->add_node(nullptr, {200, 0, 300});
  QQuick3DObject* bones = view_->create_node("Skin {}", model);
  ASSERT_TRUE(first && second && bones);
  QQmlListReference joints(bones, "joints");
  joints.append(first);
  joints.append(second);
  bones->setProperty("inverseBindPoses", QVariant::fromValue(QList<QMatrix4x4>{QMatrix4x4(), QMatrix4x4()}));
  QQmlProperty(model, "skin").write(QVariant::fromValue<QObject*>(bones));

  const QImage frame = render(QStringLiteral("viewport_skin"));
  const QColor at_joint = frame.pixelColor(pixel(200, 300));
  EXPECT_GT(at_joint.blue(), at_joint.red() + 60);
  for (const QPoint p : {pixel(-200, 0), pixel(0, 0)}) {
    const QColor c = frame.pixelColor(p);
    EXPECT_LT(c.blue(), c.green()) << "the square is drawn away from its joint";
  }
}

TEST(MeshGeometry, SubsetsMustBeWholeTrianglesInsideTheIndices) {
  const std::array<mesh_vertex, 4> corners{{
      {{0, 0, 0}, {0, 1, 0}, {0, 0}},
      {{1, 0, 0}, {0, 1, 0}, {1, 0}},
      {{1, 0, 1}, {0, 1, 0}, {1, 1}},
      {{5, 0, 1}, {0, 1, 0}, {0, 1}},
  }};
  const std::array<std::uint32_t, 6> faces{0, 2, 1, 0, 3, 2};
  mesh_geometry geometry;
  const std::array<mesh_subset, 2> halves{{{0, 3}, {3, 3}}};
  ASSERT_TRUE(geometry.set_mesh(corners, faces, halves));
  ASSERT_EQ(geometry.subsetCount(), 2);
  EXPECT_EQ(geometry.subsetOffset(1), 3);
  EXPECT_EQ(geometry.subsetCount(1), 3);
  EXPECT_EQ(geometry.subsetBoundsMax(0), QVector3D(1, 0, 1));
  EXPECT_EQ(geometry.subsetBoundsMax(1), QVector3D(5, 0, 1));
  EXPECT_EQ(geometry.stride(), static_cast<int>(sizeof(mesh_vertex)));

  const std::array<mesh_subset, 1> past{{{3, 6}}};
  const std::array<mesh_subset, 1> ragged{{{0, 4}}};
  const std::array<mesh_subset, 1> none{{{0, 0}}};
  for (const auto subsets : {std::span<const mesh_subset>(past), std::span<const mesh_subset>(ragged),
                             std::span<const mesh_subset>(none)}) {
    EXPECT_FALSE(geometry.set_mesh(corners, faces, subsets));
    EXPECT_TRUE(geometry.empty());
    EXPECT_EQ(geometry.subsetCount(), 0);
    EXPECT_EQ(geometry.vertexData().size(), static_cast<qsizetype>(3 * sizeof(mesh_vertex)));
  }
}

}  // namespace
}  // namespace brevanox
