#pragma once
// The scene interface on Quick 3D: one off-screen view under the board whose
// item ("BattleSurface") shows the picture and whose scene root
// ("BattleViewport") holds the world. Handles index a table of guarded
// pointers, so a node freed with the board is simply gone.
#include <QPointer>
#include <QQuick3DObject>
#include <QQuickItem>
#include <QUrl>

#include <vector>

#include "battle_view/core/scene/scene.h"
#include "battle_view/figure_nodes.h"
#include "platform/qt/viewport_3d.h"

class QQmlEngine;
class QQuick3DNode;

namespace brevanox {

class quick3d_scene : public scene {
 public:
  // Null when the view cannot be built.
  static std::unique_ptr<quick3d_scene> create(QQmlEngine& engine, QQuickItem* board);
  // The scene of a view made elsewhere (tools, previews), keeping its
  // built-in ground, sun and camera.
  static std::unique_ptr<quick3d_scene> wrap(viewport_3d& view);

  node add_node(node parent, std::string_view name, const Transform& transform = {}) override;
  node add_mesh(node parent, std::string_view name, const MeshSpec& mesh, const Transform& transform = {}) override;
  node add_light(node parent, std::string_view name, const LightSpec& light,
                 const Transform& transform = {}) override;
  material add_material(const MaterialSpec& spec) override;
  node add_part(node parent, const figure_node& part) override;
  node add_label(node parent, std::string_view name, const LabelSpec& label) override;
  void bind_skin(node mesh, const std::vector<node>& joints, const std::vector<affine>& inverse_binds) override;
  node add_figure(node parent, const figure_tree& tree, node_id root = figure_tree::ROOT) override;
  void refresh_material(const material_ref& look) override;
  node add_batch(node parent, std::string_view name, node source) override;
  void set_instances(node batch, const std::vector<affine>& transforms) override;
  void set_drawn(node mesh, bool drawn) override;

  void set_transform(node id, const Transform& transform) override;
  void set_visible(node id, bool visible) override;
  void set_pose(node id, vec3 position, quat rotation, vec3 scale) override;
  void set_label_text(node id, std::string_view text) override;
  void set_light(node id, const LightSpec& light) override;
  void remove(node id) override;
  void clear_children(node id) override;

  node find(std::string_view name) const override;
  bool exists(node id) const override;
  Vec3 world_position(node id) const override;

  void set_camera(const CameraSpec& camera) override;
  void set_environment(const std::optional<EnvironmentSpec>& environment) override;
  void set_view(const ViewSpec& view) override;

  node add_effect(node parent, std::string_view name, const EffectLook& look,
                  const Transform& transform = {}) override;
  void set_effect_look(node quad, const EffectLook& look) override;

  // Whether the sky's panorama may light and back the view (on by default).
  // Prefiltering it is slow under software GL; tests that are not about the
  // sky turn it off.
  void show_sky(bool on);

  viewport_3d* viewport() const { return viewport_; }
  QQuickItem* surface() const;
  QQuick3DObject* object(node id) const;
  // Geometries made so far for the actors' parts: one per shared mesh.
  std::size_t geometry_count() const;

 private:
  struct entry {
    QPointer<QQuick3DObject> object;
    QQuick3DNode* as_node = nullptr;  // `object` as a node, while it lives
    node parent = 0;
    bool mesh = false;
    Vec3 box;
    // A mesh drawn by a batch keeps its shape here, off the model.
    bool undrawn = false;
    QPointer<QQuick3DGeometry> geometry;
    QUrl source;
    QPointer<instance_table> instances;  // batches only
  };
  explicit quick3d_scene(viewport_3d* viewport);
  node _keep(QQuick3DObject* object, node parent, std::string_view name, bool mesh = false, Vec3 box = {});
  QQuick3DObject* _parent(node parent) const;
  QQuick3DNode* _node(node id) const;
  // The panorama texture of the sky, made once per view; null when missing.
  QObject* _sky(const std::string& path);

  // The view's quad of the effect shaders, made once and shared.
  mesh_geometry* _effect_quad();
  QPointer<mesh_geometry> effect_quad_;

  QPointer<viewport_3d> viewport_;
  QPointer<figure_nodes> parts_;
  QPointer<QQuick3DObject> sky_;
  bool sky_allowed_ = true;
  std::optional<EnvironmentSpec> environment_;
  std::vector<entry> nodes_;  // handle - 1
  std::vector<MaterialSpec> materials_;
  CameraSpec camera_;
  ViewSpec view_;
};

}  // namespace brevanox
