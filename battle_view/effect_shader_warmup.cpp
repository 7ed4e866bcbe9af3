#include "battle_view/effect_shader_warmup.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <utility>

#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/mesh/mesh_kit.h"
#include "battle_view/core/effects/supplied_vfx33.h"
#include "battle_view/core/units/unit_model.h"
#include "battle_view/quick3d_scene.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/viewport_3d.h"

namespace brevanox {
namespace {

constexpr double VIEW_SIDE = 64.0;

// A dust puff and a destructive impact (fireball, flash, sparks and smoke),
// drawn as made: what the first battle would otherwise prepare in its first
// frames.
void _draw_effects(battle_stage& stage) {
  stage.dust_at({-0.5, 0.0, 0.0}, 0.5);
  stage.impact_at({0.5, 0.0, 0.0}, Rgba::hex(0xffce73), 1.1, true);
}

// A box under the wreck overlay, as a charred wreck draws it: its own mesh
// with the overlay's twin on top.
void _draw_wreck(scene& host) {
  figure_tree box;
  {
    figure_node& root = box.at(figure_tree::ROOT);
    root.name = "WreckWarmup";
    root.kind = figure_node_kind::mesh;
    root.mesh = mesh_kit::box({0.6f, 0.6f, 0.6f});
    root.position = {0.0f, 0.0f, -0.5f};
  }
  // Adding a node may move the tree's nodes, so the root is looked up again.
  const node_id overlay = box.add(figure_tree::ROOT, figure_node_kind::mesh, "WreckOverlay");
  box.at(overlay).mesh = box.at(figure_tree::ROOT).mesh;
  box.at(overlay).material = unit_model::wreck_material();
  box.at(overlay).casts_shadows = false;
  host.add_figure(0, box);
}

}  // namespace

bool effect_shader_warmup::headless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void effect_shader_warmup::prepare(QQuickItem* host, frame_loop& loop, QQmlEngine& engine,
                                   std::function<void()> done) {
  if (headless() || host == nullptr) {
    if (done) done();
    return;
  }
  // Outside the window, so that nobody sees the frame, yet drawn with the
  // window's own graphics context.
  const QPointF corner = host->mapFromScene(QPointF(-8.0 * VIEW_SIDE, -8.0 * VIEW_SIDE));
  viewport_3d* view = viewport_3d::create(engine, host, QRectF(corner, QSizeF(VIEW_SIDE, VIEW_SIDE)),
                                          QString::fromLatin1(VIEW_NAME));
  if (view == nullptr) {
    if (done) done();
    return;
  }
  if (QQuick3DObject* ground = view->ground()) ground->setProperty("visible", false);
  QQuickItem* item = view->view();

  std::unique_ptr<quick3d_scene> world = quick3d_scene::wrap(*view);
  CameraSpec camera;
  camera.view_height = 4.0;
  camera.position = {0.0, 2.0, 6.0};
  camera.look_at = {};
  camera.far_plane = 100.0;
  world->set_camera(camera);
  // A stage that is never set up: only its effects root, with the default
  // switches, so that the full-profile variants are drawn.
  const std::shared_ptr<battle_stage> stage = battle_stage::create();
  stage->setup_effects_only(std::move(world));
  _draw_effects(*stage);
  _draw_wreck(*stage->host());

  // Every step is owned by the view (or the host), so a host freed on the
  // way ends the chain without touching what went with it. Listening starts
  // with the next frame, so that a frame drawn before the view existed does
  // not count.
  const QPointer<QQuickItem> owner(host);
  loop.call_deferred(item, [&loop, view, item, stage, owner, done = std::move(done)] {
    auto drawn = std::make_shared<QMetaObject::Connection>();
    *drawn = QObject::connect(&loop, &frame_loop::frame_drawn, item, [&loop, view, item, stage, owner, done, drawn] {
      QObject::disconnect(*drawn);
      stage->dispose();
      loop.call_end_of_frame(item, [&loop, view, owner, done] {
        view->release();
        if (QQuickItem* still = owner.data()) {
          loop.call_deferred(still, [done] {
            if (done) done();
          });
        }
      });
    });
  });
}

}  // namespace brevanox
