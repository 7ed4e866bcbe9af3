#include "battle_view/figure_nodes.h"

#include <QColor>
#include <QQmlListReference>
#include <QQuaternion>
#include <QVariant>
#include <QUrl>
#include <QtQuick3D/QQuick3DTextureData>

#include "platform/core/package.h"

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

namespace {

// A packaged file as a file URL; empty when it is missing.
QString _file(const std::string& path) {
  const auto full = package::resolve(path);
  if (!full || !package::exists(path)) return {};
  return QUrl::fromLocalFile(QString::fromStdString(full->string())).toString();
}

QString _texture(const QString& url, float scale) {
  return QStringLiteral("Texture { source: \"%1\"; generateMipmaps: true; mipFilter: Texture.Linear; "
                        "tilingModeHorizontal: Texture.Repeat; tilingModeVertical: Texture.Repeat; "
                        "scaleU: %2; scaleV: %2 }")
      .arg(url)
      .arg(static_cast<double>(scale));
}

QString _number(float v) { return QString::number(static_cast<double>(v), 'g', 9); }

// A custom material's QML, or empty when one of its shader files or
// textures is missing (the caller then draws a plain colour).
QString _shader_qml(const plain_material& look) {
  const QString vert = _file(look.shader + ".vert");
  const QString frag = _file(look.shader + ".frag");
  if (vert.isEmpty() || frag.isEmpty()) return {};
  QString qml = QStringLiteral("CustomMaterial {\n shadingMode: %1\n cullMode: %2\n vertexShader: \"%3\"\n "
                               "fragmentShader: \"%4\"\n")
                    .arg(look.glow ? QStringLiteral("CustomMaterial.Unshaded") : QStringLiteral("CustomMaterial.Shaded"))
                    .arg(look.two_sided ? QStringLiteral("Material.NoCulling") : QStringLiteral("Material.BackFaceCulling"))
                    .arg(vert, frag);
  for (const shader_param& p : look.params) {
    const QString name = QString::fromStdString(p.name);
    if (const auto* f = std::get_if<float>(&p.value)) {
      qml += QStringLiteral(" property real %1: %2\n").arg(name, _number(*f));
    } else if (const auto* b = std::get_if<bool>(&p.value)) {
      qml += QStringLiteral(" property bool %1: %2\n").arg(name, *b ? QStringLiteral("true") : QStringLiteral("false"));
    } else if (const auto* v = std::get_if<vec2>(&p.value)) {
      qml += QStringLiteral(" property vector2d %1: Qt.vector2d(%2, %3)\n").arg(name, _number(v->x), _number(v->y));
    } else if (const auto* c = std::get_if<rgba>(&p.value)) {
      qml += QStringLiteral(" property vector4d %1: Qt.vector4d(%2, %3, %4, %5)\n")
                 .arg(name, _number(c->r), _number(c->g), _number(c->b), _number(c->a));
    } else if (const auto* t = std::get_if<std::string>(&p.value)) {
      const QString url = _file(*t);
      if (url.isEmpty()) return {};
      qml += QStringLiteral(" property TextureInput %1: TextureInput { texture: %2 }\n").arg(name, _texture(url, 1.0f));
    } else {
      qml += QStringLiteral(" property TextureInput %1: TextureInput { texture: Texture { objectName: \"%1\" } }\n")
                 .arg(name);
    }
  }
  return qml + QStringLiteral("}\n");
}

QString _standard_qml(const plain_material& look) {
  QString qml = QString::fromUtf8(MATERIAL_QML).trimmed();
  qml.chop(1);  // the closing brace
  const auto map = [&](const char* property, const std::string& path, float scale) {
    if (path.empty()) return;
    const QString url = _file(path);
    if (!url.isEmpty()) qml += QStringLiteral("    %1: %2\n").arg(QString::fromUtf8(property), _texture(url, scale));
  };
  map("baseColorMap", look.albedo_texture, look.uv_scale);
  map("roughnessMap", look.roughness_texture, look.uv_scale);
  map("normalMap", look.normal_texture, look.uv_scale);
  if (!look.normal_texture.empty()) qml += QStringLiteral("    normalStrength: %1\n").arg(_number(look.normal_scale));
  if (look.alpha_scissor > 0.0f) {
    qml += QStringLiteral("    alphaMode: PrincipledMaterial.Mask\n    alphaCutoff: %1\n").arg(_number(look.alpha_scissor));
  } else if (look.transparent) {
    qml += QStringLiteral("    alphaMode: PrincipledMaterial.Blend\n");
  }
  if (look.metallic > 0.0f) qml += QStringLiteral("    metalness: %1\n").arg(_number(look.metallic));
  return qml + QStringLiteral("}\n");
}

void _set_params(QQuick3DObject* made, const plain_material& look, std::vector<QObject*>& keep) {
  for (const shader_param& p : look.params) {
    const QByteArray name = QByteArray::fromStdString(p.name);
    if (const auto* f = std::get_if<float>(&p.value)) {
      made->setProperty(name.constData(), static_cast<double>(*f));
    } else if (const auto* b = std::get_if<bool>(&p.value)) {
      made->setProperty(name.constData(), *b);
    } else if (const auto* data = std::get_if<std::shared_ptr<const texture_data>>(&p.value)) {
      QObject* input = made->property(name.constData()).value<QObject*>();
      QObject* texture = input ? input->property("texture").value<QObject*>() : nullptr;
      if (texture == nullptr || !*data) continue;
      auto* pixels = new QQuick3DTextureData(made);
      pixels->setSize(QSize((*data)->width, (*data)->height));
      pixels->setFormat(QQuick3DTextureData::R8);
      pixels->setTextureData(QByteArray(reinterpret_cast<const char*>((*data)->pixels.data()),
                                        static_cast<qsizetype>((*data)->pixels.size())));
      texture->setProperty("textureData", QVariant::fromValue(pixels));
      keep.push_back(pixels);
    }
  }
}

}  // namespace

QQuick3DObject* figure_nodes::material(const material_ref& material) {
  static const material_ref plain = std::make_shared<const plain_material>();
  const material_ref& used = material ? material : plain;
  if (const auto it = materials_.find(used.get()); it != materials_.end()) return it->second.second;
  QQuick3DObject* made = nullptr;
  if (!used->shader.empty()) {
    const QString qml = _shader_qml(*used);
    if (!qml.isEmpty()) made = view_.create_node(qml.toUtf8());
    if (made) _set_params(made, *used, data_textures_);
  }
  if (made == nullptr) {
    made = view_.create_node(_standard_qml(*used).toUtf8());
    if (made) {
      made->setProperty("baseColor", qt(used->color));
      made->setProperty("roughness", used->roughness);
      made->setProperty("glow", used->glow);
      made->setProperty("two_sided", used->two_sided);
    }
  }
  materials_.emplace(used.get(), std::make_pair(used, made));
  return made;
}

void figure_nodes::refresh(const material_ref& material) {
  if (!material) return;
  const auto it = materials_.find(material.get());
  if (it == materials_.end() || it->second.second == nullptr || material->shader.empty()) return;
  for (const shader_param& p : material->params) {
    const QByteArray name = QByteArray::fromStdString(p.name);
    if (const auto* f = std::get_if<float>(&p.value)) {
      it->second.second->setProperty(name.constData(), static_cast<double>(*f));
    } else if (const auto* b = std::get_if<bool>(&p.value)) {
      it->second.second->setProperty(name.constData(), *b);
    }
  }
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
