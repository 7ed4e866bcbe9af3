#include "battle_view/quick_figure_scene.h"

#include <QMatrix4x4>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QQuaternion>
#include <QVector3D>

namespace brevanox {

quick_figure_scene::quick_figure_scene(viewport_3d& view, QQuick3DObject* root)
    : view_(view), nodes_(new figure_nodes(view)), root_(root) {}

std::size_t quick_figure_scene::geometry_count() const { return nodes_ ? nodes_->geometry_count() : 0; }

QQuick3DObject* quick_figure_scene::object(scene_handle node) const {
  return node != NO_HANDLE && node <= objects_.size() ? objects_[node - 1].data() : nullptr;
}

scene_handle quick_figure_scene::add(scene_handle parent, const figure_node& node) {
  if (!nodes_) return NO_HANDLE;
  QQuick3DObject* holder = parent == NO_HANDLE ? root_.data() : object(parent);
  if (parent != NO_HANDLE && holder == nullptr) return NO_HANDLE;
  QQuick3DObject* made = nodes_->make(node, holder);
  if (made == nullptr) return NO_HANDLE;
  objects_.emplace_back(made);
  return static_cast<scene_handle>(objects_.size());
}

void quick_figure_scene::set_visible(scene_handle node, bool visible) {
  if (QQuick3DObject* o = object(node)) o->setProperty("visible", visible);
}

void quick_figure_scene::set_transform(scene_handle node, vec3 position, quat rotation, vec3 scale) {
  QQuick3DObject* o = object(node);
  if (o == nullptr) return;
  o->setProperty("position", QVector3D(position.x, position.y, position.z));
  o->setProperty("rotation", QQuaternion(rotation.w, rotation.x, rotation.y, rotation.z));
  o->setProperty("scale", QVector3D(scale.x, scale.y, scale.z));
}

void quick_figure_scene::bind_skin(scene_handle mesh, const std::vector<scene_handle>& joints,
                                   const std::vector<affine>& inverse_binds) {
  QQuick3DObject* model = object(mesh);
  if (model == nullptr || joints.size() != inverse_binds.size()) return;
  // The skin lives with its model and names the joints' scene nodes.
  QQuick3DObject* skin = view_.create_node("Skin {}", model);
  if (skin == nullptr) return;
  QQmlListReference list(skin, "joints");
  QList<QMatrix4x4> binds;
  for (std::size_t i = 0; i < joints.size(); ++i) {
    QQuick3DObject* joint = object(joints[i]);
    if (joint == nullptr) {
      delete skin;
      return;
    }
    list.append(joint);
    const affine& m = inverse_binds[i];
    binds.append(QMatrix4x4(m.linear[0], m.linear[1], m.linear[2], m.offset.x, m.linear[3], m.linear[4], m.linear[5],
                            m.offset.y, m.linear[6], m.linear[7], m.linear[8], m.offset.z, 0.0f, 0.0f, 0.0f, 1.0f));
  }
  skin->setProperty("inverseBindPoses", QVariant::fromValue(binds));
  QQmlProperty(model, "skin").write(QVariant::fromValue<QObject*>(skin));
}

void quick_figure_scene::free(scene_handle node) {
  // At once, not deferred: a released wreck must not be drawn again.
  delete object(node);
}

}  // namespace brevanox
