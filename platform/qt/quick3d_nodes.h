#pragma once
// Pose and visibility writes straight into Quick 3D's node class. A battle
// frame writes thousands of poses; a write by property name looks the
// property up and boxes its value each time. The node class is not public
// API, so this is the one place that includes it.
#include <QQuaternion>
#include <QVector3D>

class QQuick3DNode;
class QQuick3DObject;

namespace brevanox::quick3d_nodes {

// The node behind `object`, or null when it is none (a material, a texture).
QQuick3DNode* as_node(QQuick3DObject* object);

void set_pose(QQuick3DNode& node, const QVector3D& position, const QQuaternion& rotation, const QVector3D& scale);
void set_visible(QQuick3DNode& node, bool visible);

}  // namespace brevanox::quick3d_nodes
