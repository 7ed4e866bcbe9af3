#include "battle_view/figure_nodes.h"

#include <QColor>
#include <QQmlListReference>
#include <QQuaternion>
#include <QVariant>

#include <memory>

namespace brevanox {
namespace {

constexpr const char* PIVOT_QML = "Node {}";
constexpr const char* MODEL_QML = "Model {}";
// Glow is drawn unlit, which shows the colour itself; an emissive term on
// top would only wash it out.
constexpr const char* MATERIAL_QML = R"(
PrincipledMaterial {
    property bool glow: false
    property bool two_sided: false
    metalness: 0
    lighting: glow ? PrincipledMaterial.NoLighting : PrincipledMaterial.FragmentLighting
    cullMode: two_sided ? Material.NoCulling : Material.BackFaceCulling
    alphaMode: baseColor.a < 1 ? PrincipledMaterial.Blend : PrincipledMaterial.Opaque
}
)";

QVector3D qt(vec3 v) { return {v.x, v.y, v.z}; }

QColor qt(rgba c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }

}  // namespace

figure_nodes::figure_nodes(viewport_3d& view) : QObject(&view), view_(view) {}

std::size_t figure_nodes::geometry_count() const { return geometries_.size(); }
std::size_t figure_nodes::material_count() const { return materials_.size(); }

mesh_geometry* figure_nodes::geometry(const mesh_ref& mesh) {
  if (!mesh) return nullptr;
  if (const auto it = geometries_.find(mesh.get()); it != geometries_.end()) return it->second.second;
  std::vector<mesh_vertex> vertices(mesh->vertex_count());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    mesh_vertex& v = vertices[i];
    v.position = qt(mesh->positions[i]);
    if (i < mesh->normals.size()) v.normal = qt(mesh->normals[i]);
    if (i < mesh->uvs.size()) v.uv = {mesh->uvs[i].x, mesh->uvs[i].y};
    if (i < mesh->colors.size()) v.color = {mesh->colors[i].r, mesh->colors[i].g, mesh->colors[i].b, mesh->colors[i].a};
    if (i < mesh->tangents.size()) {
      const vec4 t = mesh->tangents[i];
      v.tangent = {t.x, t.y, t.z};
      v.binormal = QVector3D::crossProduct(v.normal, v.tangent) * t.w;
    }
  }
  std::vector<mesh_subset> subsets;
  for (const mesh_surface& s : mesh->surfaces) subsets.push_back({s.first_index, s.index_count});
  auto* made = new mesh_geometry(view_.scene());
  made->set_mesh(vertices, mesh->indices, subsets);
  geometries_.emplace(mesh.get(), std::make_pair(mesh, made));
  return made;
}

QQuick3DObject* figure_nodes::material(const material_ref& material) {
  static const material_ref plain = std::make_shared<const plain_material>();
  const material_ref& used = material ? material : plain;
  if (const auto it = materials_.find(used.get()); it != materials_.end()) return it->second.second;
  QQuick3DObject* made = view_.create_node(MATERIAL_QML);
  if (made) {
    made->setProperty("baseColor", qt(used->color));
    made->setProperty("roughness", used->roughness);
    made->setProperty("glow", used->glow);
    made->setProperty("two_sided", used->two_sided);
  }
  materials_.emplace(used.get(), std::make_pair(used, made));
  return made;
}

QQuick3DObject* figure_nodes::realize(const figure_tree& tree, QQuick3DObject* parent,
                                      std::vector<QQuick3DObject*>* made) {
  if (made) made->clear();
  return _node(tree, figure_tree::ROOT, parent, made);
}

QQuick3DObject* figure_nodes::make(const figure_node& node, QQuick3DObject* parent) {
  const bool is_mesh = node.kind == figure_node_kind::mesh && node.mesh && !node.mesh->empty();
  QQuick3DObject* object = view_.create_node(is_mesh ? MODEL_QML : PIVOT_QML, parent);
  if (object == nullptr) return nullptr;
  object->setObjectName(QString::fromStdString(node.name));
  object->setProperty("position", qt(node.position));
  object->setProperty("rotation", QQuaternion(node.rotation.w, node.rotation.x, node.rotation.y, node.rotation.z));
  object->setProperty("scale", qt(node.scale));
  object->setProperty("visible", node.visible);
  if (is_mesh) {
    object->setProperty("geometry", QVariant::fromValue<QQuick3DGeometry*>(geometry(node.mesh)));
    object->setProperty("castsShadows", node.casts_shadows);
    if (node.depth_bias != 0.0f) object->setProperty("depthBias", node.depth_bias);
    QQmlListReference list(object, "materials");
    // One material per subset: the node's override on every one, else each
    // surface's own.
    for (const mesh_surface& s : node.mesh->surfaces) {
      if (QQuick3DObject* m = material(node.material ? node.material : s.material)) list.append(m);
    }
  }
  return object;
}

QQuick3DObject* figure_nodes::_node(const figure_tree& tree, node_id id, QQuick3DObject* parent,
                                    std::vector<QQuick3DObject*>* made) {
  QQuick3DObject* object = make(tree.at(id), parent);
  if (object == nullptr) return nullptr;
  if (made) {
    if (made->size() <= static_cast<std::size_t>(id)) made->resize(static_cast<std::size_t>(id) + 1, nullptr);
    (*made)[static_cast<std::size_t>(id)] = object;
  }
  for (const node_id child : tree.at(id).children) _node(tree, child, object, made);
  return object;
}

}  // namespace brevanox
