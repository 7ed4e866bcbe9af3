#include "battle_view/figure_nodes.h"

#include <QColor>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QQuaternion>
#include <QVariant>
#include <QVector4D>
#include <QImage>
#include <QQuick3DTextureData>
#include <QUrl>

#include "battle_view/core/models/model_file.h"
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
      skin.push_back({{static_cast<qint32>(j[0]), static_cast<qint32>(j[1]), static_cast<qint32>(j[2]),
                       static_cast<qint32>(j[3])},
                      {w.x, w.y, w.z, w.w}});
    }
  }
  auto* made = new mesh_geometry(view_.scene());
  made->set_mesh(vertices, mesh->indices, subsets, skin);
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
  // Image row 0 is texture coordinate v = 0, the top of the picture.
  return QStringLiteral("Texture { source: \"%1\"; flipV: true; generateMipmaps: true; mipFilter: Texture.Linear; "
                        "tilingModeHorizontal: Texture.Repeat; tilingModeVertical: Texture.Repeat; "
                        "scaleU: %2; scaleV: %2 }")
      .arg(url)
      .arg(static_cast<double>(scale));
}

// "patch" is a GLSL keyword, so that parameter's uniform takes another name.
QString _uniform(const std::string& name) {
  return name == "patch" ? QStringLiteral("patch_rect") : QString::fromStdString(name);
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
  if (look.additive) {
    qml += QStringLiteral(" sourceBlend: CustomMaterial.SrcAlpha\n destinationBlend: CustomMaterial.One\n");
  } else if (look.transparent) {
    qml += QStringLiteral(" sourceBlend: CustomMaterial.SrcAlpha\n destinationBlend: CustomMaterial.OneMinusSrcAlpha\n");
  }
  for (const shader_param& p : look.params) {
    const QString name = _uniform(p.name);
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
      if (_file(*t).isEmpty()) return {};
      qml += QStringLiteral(" property TextureInput %1: TextureInput {}\n").arg(name);
    } else {
      qml += QStringLiteral(" property TextureInput %1: TextureInput {}\n").arg(name);
    }
  }
  return qml + QStringLiteral("}\n");
}

// The standard material: the figures' plain one, plus alpha scissor and
// metalness; texture maps are set on it after creation.
QString _standard_qml(const plain_material& look) {
  QString qml = QString::fromUtf8(MATERIAL_QML).trimmed();
  qml.chop(1);  // the closing brace
  if (look.alpha_scissor > 0.0f) {
    qml.replace(QStringLiteral("alphaMode: baseColor.a < 1 ? PrincipledMaterial.Blend : PrincipledMaterial.Opaque"),
                QStringLiteral("alphaMode: PrincipledMaterial.Mask\n    alphaCutoff: %1").arg(_number(look.alpha_scissor)));
  } else if (look.transparent) {
    qml.replace(QStringLiteral("alphaMode: baseColor.a < 1 ? PrincipledMaterial.Blend : PrincipledMaterial.Opaque"),
                QStringLiteral("alphaMode: PrincipledMaterial.Blend"));
  }
  if (!look.normal_texture.empty()) qml += QStringLiteral("    normalStrength: %1\n").arg(_number(look.normal_scale));
  if (look.metallic > 0.0f) qml += QStringLiteral("    metalness: %1\n").arg(_number(look.metallic));
  return qml + QStringLiteral("}\n");
}

}  // namespace

QObject* figure_nodes::_texture_object(const std::string& path, float scale) {
  const QString url = _file(path);
  if (url.isEmpty()) return nullptr;
  const auto key = std::make_pair(path, scale);
  if (const auto it = textures_.find(key); it != textures_.end()) return it->second;
  // Textures stand beside the materials, never inside one.
  QQuick3DObject* made = view_.create_node(_texture(url, scale).toUtf8());
  textures_.emplace(key, made);
  return made;
}

std::vector<QObject*> figure_nodes::_textures_of(const plain_material& look) {
  std::vector<QObject*> out;
  for (const shader_param& p : look.params) {
    QObject* texture = nullptr;
    if (const auto* path = std::get_if<std::string>(&p.value)) {
      texture = _texture_object(*path, 1.0f);
    } else if (const auto* data = std::get_if<std::shared_ptr<const texture_data>>(&p.value); data && *data) {
      if (const auto it = data_textures_.find(data->get()); it != data_textures_.end()) {
        texture = it->second.second;
      } else if (QQuick3DObject* made = view_.create_node("Texture {}")) {
        auto* pixels = new QQuick3DTextureData(view_.scene());
        pixels->setParent(made);
        pixels->setSize(QSize((*data)->width, (*data)->height));
        pixels->setFormat(QQuick3DTextureData::R8);
        pixels->setTextureData(QByteArray(reinterpret_cast<const char*>((*data)->pixels.data()),
                                          static_cast<qsizetype>((*data)->pixels.size())));
        QQmlProperty::write(made, QStringLiteral("textureData"), QVariant::fromValue<QObject*>(pixels));
        data_textures_.emplace(data->get(), std::make_pair(*data, made));
        texture = made;
      }
    }
    out.push_back(texture);
  }
  return out;
}

QQuick3DObject* figure_nodes::material(const material_ref& material) {
  static const material_ref plain = std::make_shared<const plain_material>();
  const material_ref& used = material ? material : plain;
  if (const auto it = materials_.find(used.get()); it != materials_.end()) return it->second.second;
  QQuick3DObject* made = nullptr;
  if (!used->shader.empty()) {
    if (!used->parameters.empty()) {
      // A packaged model's palette material.
      made = view_.create_node(palette_qml(*used));
      for (const shader_parameter& p : used->parameters) {
        if (made == nullptr || p.image.empty()) continue;
        auto* input = made->property(p.name.c_str()).value<QObject*>();
        if (QQuick3DObject* image = texture(p.image); input != nullptr && image != nullptr) {
          QQmlProperty(input, "texture").write(QVariant::fromValue<QObject*>(image));
        }
      }
    } else {
      const QString qml = _shader_qml(*used);
      // Textures are made before the material that shows them, so that the
      // scene frees them first: a texture freed after its material reaches
      // back into the freed material.
      const std::vector<QObject*> textures = qml.isEmpty() ? std::vector<QObject*>{} : _textures_of(*used);
      if (!qml.isEmpty()) made = view_.create_node(qml.toUtf8());
      for (std::size_t i = 0; made && i < textures.size(); ++i) {
        if (textures[i] == nullptr) continue;
        QObject* input = made->property(_uniform(used->params[i].name).toUtf8().constData()).value<QObject*>();
        if (input) QQmlProperty::write(input, QStringLiteral("texture"), QVariant::fromValue(textures[i]));
      }
    }
  } else if (used->mipmapped) {
    made = view_.create_node(copy_qml(*used));
    // The model's own images, where it carries them and no texture set
    // replaced them; an image that cannot be decoded is left out.
    const std::pair<const char*, const std::shared_ptr<const model_image>*> maps[] = {
        {"baseColorMap", &used->albedo_image}, {"normalMap", &used->normal_image}, {"roughnessMap", &used->roughness_image}};
    for (const auto& [property, image] : maps) {
      if (made == nullptr || !*image) continue;
      if (QQuick3DObject* t = decoded_texture(**image)) QQmlProperty(made, property).write(QVariant::fromValue<QObject*>(t));
    }
  }
  if (made == nullptr) {
    QObject* albedo = used->albedo_texture.empty() ? nullptr : _texture_object(used->albedo_texture, used->uv_scale);
    QObject* rough = used->roughness_texture.empty() ? nullptr : _texture_object(used->roughness_texture, used->uv_scale);
    QObject* normal = used->normal_texture.empty() ? nullptr : _texture_object(used->normal_texture, used->uv_scale);
    made = view_.create_node(_standard_qml(*used).toUtf8());
    if (made) {
      made->setProperty("baseColor", qt(used->color));
      made->setProperty("roughness", used->roughness);
      made->setProperty("glow", used->glow);
      made->setProperty("two_sided", used->two_sided);
      const auto map = [&](const char* property, QObject* texture) {
        if (texture) QQmlProperty::write(made, QString::fromUtf8(property), QVariant::fromValue(texture));
      };
      map("baseColorMap", albedo);
      map("roughnessMap", rough);
      map("normalMap", normal);
    }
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
  if (const auto it = images_.find(package_path); it != images_.end()) return it->second;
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
  images_.emplace(package_path, made);
  return made;
}

void figure_nodes::refresh(const material_ref& material) {
  if (!material) return;
  const auto it = materials_.find(material.get());
  if (it == materials_.end() || it->second.second == nullptr) return;
  QQuick3DObject* made = it->second.second;
  // A standard material shows its colour (the particles fade it each frame);
  // a shader material its numbers, switches and colours.
  if (material->shader.empty()) {
    made->setProperty("baseColor", qt(material->color));
    return;
  }
  if (!material->parameters.empty()) return;
  for (const shader_param& p : material->params) {
    const QByteArray name = _uniform(p.name).toUtf8();
    if (const auto* f = std::get_if<float>(&p.value)) {
      made->setProperty(name.constData(), static_cast<double>(*f));
    } else if (const auto* b = std::get_if<bool>(&p.value)) {
      made->setProperty(name.constData(), *b);
    } else if (const auto* c = std::get_if<rgba>(&p.value)) {
      made->setProperty(name.constData(), QVector4D(c->r, c->g, c->b, c->a));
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
