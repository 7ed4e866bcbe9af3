#include "platform/qt/quick3d_nodes.h"

#include <QtQuick3D/private/qquick3dnode_p.h>
#include <QtQuick3D/private/qquick3dnode_p_p.h>

namespace brevanox::quick3d_nodes {

QQuick3DNode* as_node(QQuick3DObject* object) { return qobject_cast<QQuick3DNode*>(object); }

// The three parts go in together with one dirty mark, where the node's
// setters mark and signal once per part. Their local change signals are
// not sent: nothing of ours binds to a node's position, and what Quick 3D
// follows itself (skins, scene positions) hangs on the scene transform,
// which marking it dirty keeps.
void set_pose(QQuick3DNode& node, const QVector3D& position, const QQuaternion& rotation, const QVector3D& scale) {
  QQuick3DNodePrivate* d = QQuick3DNodePrivate::get(&node);
  const QQuaternion turned = rotation.normalized();
  if (d->m_position == position && d->m_scale == scale && d->m_rotation == RotationData(turned)) return;
  d->m_position = position;
  d->m_rotation = turned;
  d->m_scale = scale;
  d->markSceneTransformDirty();
  node.update();
}

void set_visible(QQuick3DNode& node, bool visible) { node.setVisible(visible); }

}  // namespace brevanox::quick3d_nodes
