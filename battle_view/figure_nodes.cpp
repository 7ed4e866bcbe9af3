#include "battle_view/figure_nodes.h"

#include <QColor>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QQuaternion>
#include <QVariant>

#include "battle_view/core/model_file.h"
#include "platform/core/package.h"

#include <QImage>
#include <QQuick3DTextureData>
#include <QUrl>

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

// A packaged file as a URL the scene can load, fully encoded so that it can
// stand inside a QML string; empty when it is not there.
QByteArray file_url(const std::string& package_path) {
  const auto path = package::resolve(package_path);
  if (!path || !package::exists(package_path)) return {};
  return QUrl::fromLocalFile(QString::fromStdString(path->string())).toString(QUrl::FullyEncoded).toUtf8();
}

QByteArray number(float v) { return QByteArray::number(static_cast<double>(v), 'g', 7); }

QByteArray color_text(rgba c) {
  return "Qt.rgba(" + number(c.r) + ", " + number(c.g) + ", " + number(c.b) + ", " + number(c.a) + ")";
}

QByteArray texture_qml(const QByteArray& url, float uv_scale) {
  return "Texture { source: \"" + url + "\"; generateMipmaps: true; mipFilter: Texture.Linear; "
         "minFilter: Texture.Linear; magFilter: Texture.Linear; scaleU: " + number(uv_scale) +
         "; scaleV: " + number(uv_scale) + " }";
}

// The palette material: the seat accent and the two texture sets, drawn by
// our own shaders.
QByteArray palette_qml(const plain_material& m) {
  QByteArray qml = "CustomMaterial {\n  shadingMode: CustomMaterial.Shaded\n";
  qml += "  vertexShader: \"" + file_url(m.shader + ".vert") + "\"\n";
  qml += "  fragmentShader: \"" + file_url(m.shader + ".frag") + "\"\n";
  for (const shader_parameter& p : m.parameters) {
    const QByteArray name = QByteArray::fromStdString(p.name);
    if (p.image.empty()) {
      qml += "  property color " + name + ": " + color_text(p.color) + "\n";
    } else {
      qml += "  property TextureInput " + name + ": TextureInput {}\n";
    }
  }
  return qml + "}\n";
}

// A re-dressed copy of a model's material; a map that is not packaged is
// left out.
QByteArray copy_qml(const plain_material& m) {
  QByteArray qml = "PrincipledMaterial {\n";
  qml += "  baseColor: " + color_text(m.color) + "\n";
  qml += "  metalness: " + number(m.metallic) + "\n  roughness: " + number(m.roughness) + "\n";
  qml += "  cullMode: " + QByteArray(m.two_sided ? "Material.NoCulling" : "Material.BackFaceCulling") + "\n";
  if (m.color.a < 1.0f) qml += "  alphaMode: PrincipledMaterial.Blend\n";
  if (const QByteArray url = m.normal_map.empty() ? QByteArray() : file_url(m.normal_map); !url.isEmpty()) {
    qml += "  normalMap: " + texture_qml(url, m.uv_scale) + "\n  normalStrength: " + number(m.normal_scale) + "\n";
  }
  if (const QByteArray url = m.roughness_map.empty() ? QByteArray() : file_url(m.roughness_map); !url.isEmpty()) {
    qml += "  roughnessMap: " + texture_qml(url, m.uv_scale) + "\n  roughnessChannel: Material.R\n";
  }
  return qml + "}\n";
}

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
  std::vector<mesh_skin_weights> skin;
  if (mesh->joints.size() == mesh->vertex_count() && mesh->weights.size() == mesh->vertex_count()) {
    for (std::size_t i = 0; i < mesh->joints.size(); ++i) {
      const auto& j = mesh->joints[i];
      const vec4 w = mesh->weights[i];
      skin.push_back({{static_cast<float>(j[0]), static_cast<float>(j[1]), static_cast<float>(j[2]),
                       static_cast<float>(j[3])},
                      {w.x, w.y, w.z, w.w}});
    }
  }
  auto* made = new mesh_geometry(view_.scene());
  made->set_mesh(vertices, mesh->indices, subsets, skin);
  geometries_.emplace(mesh.get(), std::make_pair(mesh, made));
  return made;
}

QQuick3DObject* figure_nodes::material(const material_ref& material) {
  static const material_ref plain = std::make_shared<const plain_material>();
  const material_ref& used = material ? material : plain;
  if (const auto it = materials_.find(used.get()); it != materials_.end()) return it->second.second;
  QQuick3DObject* made = nullptr;
  if (!used->shader.empty()) {
    made = view_.create_node(palette_qml(*used));
    for (const shader_parameter& p : used->parameters) {
      if (made == nullptr || p.image.empty()) continue;
      auto* input = made->property(p.name.c_str()).value<QObject*>();
      if (QQuick3DObject* image = texture(p.image); input != nullptr && image != nullptr) {
        QQmlProperty(input, "texture").write(QVariant::fromValue<QObject*>(image));
      }
    }
  } else if (!used->name.empty() || used->mipmapped) {
    made = view_.create_node(copy_qml(*used));
    // The model's own images, where it carries them and no texture set
    // replaced them; an image that cannot be decoded is left out.
    const std::pair<const char*, const std::shared_ptr<const model_image>*> maps[] = {
        {"baseColorMap", &used->albedo_image}, {"normalMap", &used->normal_image}, {"roughnessMap", &used->roughness_image}};
    for (const auto& [property, image] : maps) {
      if (made == nullptr || !*image) continue;
      if (QQuick3DObject* t = decoded_texture(**image)) QQmlProperty(made, property).write(QVariant::fromValue<QObject*>(t));
    }
  } else if ((made = view_.create_node(MATERIAL_QML))) {
    made->setProperty("baseColor", qt(used->color));
    made->setProperty("roughness", used->roughness);
    made->setProperty("glow", used->glow);
    made->setProperty("two_sided", used->two_sided);
  }
  materials_.emplace(used.get(), std::make_pair(used, made));
  return made;
}

QQuick3DObject* figure_nodes::decoded_texture(const model_image& image) {
  const QImage decoded = QImage::fromData(reinterpret_cast<const uchar*>(image.bytes.data()),
                                          static_cast<int>(image.bytes.size()))
                             .convertToFormat(QImage::Format_RGBA8888);
  if (decoded.isNull() || decoded.width() == 0 || decoded.height() == 0) return nullptr;
  QQuick3DObject* made = view_.create_node(
      "Texture { generateMipmaps: true; mipFilter: Texture.Linear; minFilter: Texture.Linear; magFilter: Texture.Linear }");
  if (made == nullptr) return nullptr;
  auto* data = new QQuick3DTextureData(made);
  data->setSize(decoded.size());
  data->setFormat(QQuick3DTextureData::RGBA8);
  data->setTextureData(QByteArray(reinterpret_cast<const char*>(decoded.constBits()), decoded.sizeInBytes()));
  data->setHasTransparency(decoded.hasAlphaChannel());
  QQmlProperty(made, "textureData").write(QVariant::fromValue<QObject*>(data));
  return made;
}

QQuick3DObject* figure_nodes::texture(const std::string& package_path) {
  if (const auto it = textures_.find(package_path); it != textures_.end()) return it->second;
  const QByteArray url = file_url(package_path);
  QQuick3DObject* made = url.isEmpty() ? nullptr
                                       : view_.create_node("Texture { source: \"" + url +
                                                           "\"; generateMipmaps: true; mipFilter: Texture.Linear; "
                                                           "tilingModeHorizontal: Texture.Repeat; "
                                                           "tilingModeVertical: Texture.Repeat }");
  if (made != nullptr) {
    // A shader input's image must outlive the input: Quick 3D 6.4 calls
    // back into inputs already destroyed when their image dies after them.
    // The images stay in the scene's item tree but are never deleted.
    made->setParent(nullptr);
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
  }
  textures_.emplace(package_path, made);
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
