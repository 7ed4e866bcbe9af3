#include "battle_view/quick3d_scene.h"

#include <QColor>
#include <QGenericMatrix>
#include <QMatrix4x4>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QQmlEngine>
#include <QQuaternion>
#include <QVector3D>
#include <QQmlProperty>
#include <QUrl>

#include "battle_view/core/ground/realistic_materials.h"
#include "platform/core/package.h"

#include <algorithm>
#include <cmath>

#include "platform/qt/fonts.h"
#include "platform/qt/quick3d_nodes.h"
#include "platform/qt/viewport_3d.h"

namespace brevanox {
namespace {

// Text in a 3D scene draws one world unit per pixel; the node's scale sets
// the pixel size. The text is centred on the node.
constexpr const char* LABEL_QML = R"(
Node {
    property alias text: label.text
    property alias color: label.color
    property alias font_size: label.font.pixelSize
    property alias outline_color: label.styleColor
    property alias font_family: label.font.family
    Text {
        id: label
        x: -width / 2
        y: -height / 2
        style: Text.Outline
        styleColor: "#1a1208"
    }
}
)";
constexpr const char* LIGHT_QML = "DirectionalLight { shadowMapQuality: Light.ShadowMapQualityHigh; shadowFactor: 70 }";
// Built-in shapes measure 100 units across.
constexpr double BUILTIN_SIZE = 100.0;

QVector3D _vec(Vec3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

QColor _color(Rgba c) { return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a)); }

QQuick3DGeometry* _geometry(const QQuick3DObject* model) {
  return qobject_cast<QQuick3DGeometry*>(model->property("geometry").value<QObject*>());
}

void _place(QQuick3DObject* object, const Transform& t, Vec3 size) {
  object->setProperty("position", _vec(t.position));
  object->setProperty("eulerRotation", _vec(t.euler));
  object->setProperty("scale", _vec({t.scale.x * size.x, t.scale.y * size.y, t.scale.z * size.z}));
}

}  // namespace

std::unique_ptr<quick3d_scene> quick3d_scene::create(QQmlEngine& engine, QQuickItem* board) {
  if (board == nullptr) return nullptr;
  viewport_3d* view = viewport_3d::create(engine, board, QRectF(0, 0, std::max(2.0, board->width()),
                                                               std::max(2.0, board->height())),
                                          QStringLiteral("BattleSurface"));
  if (view == nullptr) return nullptr;
  view->drop_defaults();
  view->scene()->setObjectName(QStringLiteral("BattleViewport"));
  view->view()->setAcceptedMouseButtons(Qt::NoButton);
  view->view()->setAcceptHoverEvents(false);
  return std::unique_ptr<quick3d_scene>(new quick3d_scene(view));
}

std::unique_ptr<quick3d_scene> quick3d_scene::wrap(viewport_3d& view) {
  return std::unique_ptr<quick3d_scene>(new quick3d_scene(&view));
}

quick3d_scene::quick3d_scene(viewport_3d* viewport) : viewport_(viewport) {
  if (viewport != nullptr) parts_ = new figure_nodes(*viewport);
}

scene::node quick3d_scene::add_figure(node parent, const figure_tree& tree, node_id root) {
  if (!viewport_ || !parts_ || !tree.alive(root)) return 0;
  const figure_node& f = tree.at(root);
  const node id = _keep(parts_->make(f, _parent(parent)), parent, f.name);
  if (id == 0) return 0;
  for (const node_id child : f.children) {
    if (tree.alive(child)) add_figure(id, tree, child);
  }
  return id;
}

void quick3d_scene::refresh_material(const material_ref& look) {
  if (parts_) parts_->refresh(look);
}

scene::node quick3d_scene::add_batch(node parent, std::string_view name, node source) {
  QQuick3DObject* from = object(source);
  if (!viewport_ || from == nullptr || from->metaObject()->indexOfProperty("geometry") < 0) return 0;
  const entry& was = nodes_[source - 1];
  QQuick3DGeometry* geometry = was.undrawn ? was.geometry.data() : _geometry(from);
  const QUrl shape = was.undrawn ? was.source : from->property("source").toUrl();
  if (geometry == nullptr && shape.isEmpty()) return 0;
  QQuick3DObject* made = viewport_->create_node("Model {}", _parent(parent));
  if (made == nullptr) return 0;
  if (geometry != nullptr) {
    made->setProperty("geometry", QVariant::fromValue(geometry));
  } else {
    made->setProperty("source", shape);
  }
  for (const char* flag : {"castsShadows", "receivesShadows", "depthBias"}) made->setProperty(flag, from->property(flag));
  QQmlListReference to(made, "materials");
  const QQmlListReference looks(from, "materials");
  for (qsizetype i = 0; i < looks.count(); ++i) to.append(looks.at(i));
  auto* table = new instance_table(made);
  table->setParentItem(made);
  made->setProperty("instancing", QVariant::fromValue<QQuick3DInstancing*>(table));
  const node id = _keep(made, parent, name);
  if (id != 0) nodes_[id - 1].instances = table;
  return id;
}

void quick3d_scene::set_instances(node batch, const std::vector<affine>& transforms) {
  if (batch == 0 || batch > nodes_.size() || !nodes_[batch - 1].instances) return;
  std::vector<mesh_instance> rows;
  rows.reserve(transforms.size());
  for (const affine& m : transforms) {
    // Node transforms are translation * rotation * scale: each column of the
    // linear part is a rotated axis times its scale.
    mesh_instance row;
    row.position = QVector3D(m.offset.x, m.offset.y, m.offset.z);
    QVector3D axes[3];
    float scales[3];
    for (int c = 0; c < 3; ++c) {
      axes[c] = QVector3D(m.linear[static_cast<std::size_t>(c)], m.linear[static_cast<std::size_t>(3 + c)],
                          m.linear[static_cast<std::size_t>(6 + c)]);
      scales[c] = axes[c].length();
    }
    if (m.determinant() < 0.0f) scales[0] = -scales[0];
    for (int c = 0; c < 3; ++c) {
      const QVector3D unit(c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f);
      axes[c] = std::abs(scales[c]) > 1e-6f ? axes[c] / scales[c] : unit;
    }
    // A degenerate axis (a bar at no health) takes the cross of the others.
    if (std::abs(scales[0]) <= 1e-6f) axes[0] = QVector3D::crossProduct(axes[1], axes[2]);
    if (std::abs(scales[1]) <= 1e-6f) axes[1] = QVector3D::crossProduct(axes[2], axes[0]);
    if (std::abs(scales[2]) <= 1e-6f) axes[2] = QVector3D::crossProduct(axes[0], axes[1]);
    const float r[9] = {axes[0].x(), axes[1].x(), axes[2].x(), axes[0].y(), axes[1].y(),
                        axes[2].y(), axes[0].z(), axes[1].z(), axes[2].z()};
    row.rotation = QQuaternion::fromRotationMatrix(QMatrix3x3(r));
    row.scale = QVector3D(scales[0], scales[1], scales[2]);
    rows.push_back(row);
  }
  nodes_[batch - 1].instances->set_instances(std::move(rows));
}

void quick3d_scene::set_drawn(node mesh, bool drawn) {
  QQuick3DObject* o = object(mesh);
  if (o == nullptr || o->metaObject()->indexOfProperty("geometry") < 0) return;
  entry& e = nodes_[mesh - 1];
  if (e.undrawn == !drawn) return;
  // Quick 3D 6.4 has no render layers: a model without a shape draws
  // nothing and keeps its transform and visibility.
  if (!drawn) {
    e.geometry = _geometry(o);
    e.source = o->property("source").toUrl();
    o->setProperty("geometry", QVariant::fromValue<QQuick3DGeometry*>(nullptr));
    o->setProperty("source", QUrl());
  } else {
    if (e.geometry) o->setProperty("geometry", QVariant::fromValue<QQuick3DGeometry*>(e.geometry.data()));
    if (!e.source.isEmpty()) o->setProperty("source", e.source);
    e.geometry = nullptr;
    e.source = QUrl();
  }
  e.undrawn = !drawn;
}

QQuickItem* quick3d_scene::surface() const {
  const viewport_3d* view = viewport_.data();
  return view != nullptr ? view->view() : nullptr;
}

QQuick3DObject* quick3d_scene::object(node id) const {
  return id == 0 || id > nodes_.size() ? nullptr : nodes_[id - 1].object.data();
}

QQuick3DObject* quick3d_scene::_parent(node parent) const {
  if (QQuick3DObject* found = object(parent)) return found;
  const viewport_3d* view = viewport_.data();
  return view != nullptr ? view->scene() : nullptr;
}

scene::node quick3d_scene::_keep(QQuick3DObject* object, node parent, std::string_view name, bool mesh, Vec3 box) {
  if (object == nullptr) return 0;
  object->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  entry kept;
  kept.object = object;
  kept.as_node = quick3d_nodes::as_node(object);
  kept.parent = exists(parent) ? parent : 0;
  kept.mesh = mesh;
  kept.box = box;
  nodes_.push_back(std::move(kept));
  return static_cast<node>(nodes_.size());
}

scene::node quick3d_scene::add_node(node parent, std::string_view name, const Transform& transform) {
  if (!viewport_) return 0;
  QQuick3DObject* made = viewport_->add_node(_parent(parent));
  if (made) _place(made, transform, {1.0, 1.0, 1.0});
  return _keep(made, parent, name);
}

scene::node quick3d_scene::add_mesh(node parent, std::string_view name, const MeshSpec& mesh,
                                    const Transform& transform) {
  if (!viewport_) return 0;
  const MaterialSpec look = mesh.material > 0 && mesh.material <= materials_.size() ? materials_[mesh.material - 1]
                                                                                    : MaterialSpec{};
  model_options options;
  options.source = QStringLiteral("#Cube");
  options.color = _color(look.albedo);
  options.roughness = static_cast<float>(look.roughness);
  options.unshaded = look.unshaded;
  options.alpha_blend = look.alpha_blend;
  options.casts_shadows = mesh.casts_shadows;
  options.receives_shadows = mesh.receives_shadows;
  QQuick3DObject* made = viewport_->add_model(options, _parent(parent));
  const Vec3 box{mesh.box.x / BUILTIN_SIZE, mesh.box.y / BUILTIN_SIZE, mesh.box.z / BUILTIN_SIZE};
  if (made) _place(made, transform, box);
  return _keep(made, parent, name, true, box);
}

scene::node quick3d_scene::add_light(node parent, std::string_view name, const LightSpec& light,
                                     const Transform& transform) {
  if (!viewport_) return 0;
  QQuick3DObject* made = viewport_->create_node(LIGHT_QML, _parent(parent));
  if (made == nullptr) return 0;
  _place(made, transform, {1.0, 1.0, 1.0});
  const node id = _keep(made, parent, name);
  set_light(id, light);
  return id;
}

scene::material quick3d_scene::add_material(const MaterialSpec& spec) {
  materials_.push_back(spec);
  return static_cast<material>(materials_.size());
}

scene::node quick3d_scene::add_part(node parent, const figure_node& part) {
  if (!viewport_ || !parts_) return 0;
  return _keep(parts_->make(part, _parent(parent)), parent, part.name);
}

scene::node quick3d_scene::add_label(node parent, std::string_view name, const LabelSpec& label) {
  if (!viewport_) return 0;
  QQuick3DObject* made = viewport_->create_node(LABEL_QML, _parent(parent));
  if (made == nullptr) return 0;
  made->setProperty("text", QString::fromStdString(label.text));
  made->setProperty("color", _color(label.color));
  made->setProperty("font_size", label.font_size);
  // The packaged sign fonts: the stars must not depend on the system's fonts.
  if (const QStringList signs = fonts::load_signs(); !signs.isEmpty()) made->setProperty("font_family", signs.front());
  made->setProperty("position", QVector3D(label.position.x, label.position.y, label.position.z));
  const auto size = static_cast<float>(label.pixel_size);
  made->setProperty("scale", QVector3D(size, size, size));
  made->setProperty("visible", label.visible);
  return _keep(made, parent, name);
}

void quick3d_scene::bind_skin(node mesh, const std::vector<node>& joints, const std::vector<affine>& inverse_binds) {
  QQuick3DObject* model = object(mesh);
  if (model == nullptr || !viewport_ || joints.size() != inverse_binds.size()) return;
  // The skin lives with its model and names the joints' scene nodes.
  QQuick3DObject* skin = viewport_->create_node("Skin {}", model);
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

void quick3d_scene::set_pose(node id, vec3 position, quat rotation, vec3 scale) {
  QQuick3DNode* n = _node(id);
  if (n == nullptr) return;
  quick3d_nodes::set_pose(*n, QVector3D(position.x, position.y, position.z),
                          QQuaternion(rotation.w, rotation.x, rotation.y, rotation.z), QVector3D(scale.x, scale.y, scale.z));
}

QQuick3DNode* quick3d_scene::_node(node id) const {
  return object(id) != nullptr ? nodes_[id - 1].as_node : nullptr;
}

void quick3d_scene::set_label_text(node id, std::string_view text) {
  if (QQuick3DObject* o = object(id)) o->setProperty("text", QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::size_t quick3d_scene::geometry_count() const { return parts_ ? parts_->geometry_count() : 0; }

void quick3d_scene::set_transform(node id, const Transform& transform) {
  if (QQuick3DObject* o = object(id)) _place(o, transform, nodes_[id - 1].mesh ? nodes_[id - 1].box : Vec3{1, 1, 1});
}

void quick3d_scene::set_visible(node id, bool visible) {
  if (QQuick3DNode* n = _node(id)) quick3d_nodes::set_visible(*n, visible);
}

void quick3d_scene::set_light(node id, const LightSpec& light) {
  QQuick3DObject* o = object(id);
  if (o == nullptr) return;
  o->setProperty("color", _color(light.color));
  o->setProperty("brightness", static_cast<float>(light.energy));
  o->setProperty("castsShadow", light.shadows);
  // Of the light's shadow values Quick 3D 6.4 takes only the distance
  // (shadowMapFar). Its shadowBias is not the stage's depth bias: the stage's
  // 0.1 there wipes every shadow of a unit-sized caster, so it stays 0.
  // Splits, normal bias and angular size have no counterpart.
  o->setProperty("shadowBias", 0.0f);
  if (light.shadow_max_distance > 0.0) o->setProperty("shadowMapFar", static_cast<float>(light.shadow_max_distance));
}

void quick3d_scene::remove(node id) {
  // At once, not deferred: a released wreck must not be drawn again. Nodes
  // own their children as objects, so the whole subtree goes with it and its
  // guarded handles read as gone.
  delete object(id);
}

void quick3d_scene::clear_children(node id) {
  if (id == 0) return;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].parent == id && nodes_[i].object) delete nodes_[i].object.data();
  }
}

scene::node quick3d_scene::find(std::string_view name) const {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].object && nodes_[i].object->objectName() == wanted) return static_cast<node>(i + 1);
  }
  return 0;
}

bool quick3d_scene::exists(node id) const { return object(id) != nullptr; }

Vec3 quick3d_scene::world_position(node id) const {
  const QQuick3DObject* o = object(id);
  if (o == nullptr) return {};
  const QVector3D p = o->property("scenePosition").value<QVector3D>();
  return {static_cast<double>(p.x()), static_cast<double>(p.y()), static_cast<double>(p.z())};
}

void quick3d_scene::set_camera(const CameraSpec& camera) {
  camera_ = camera;
  if (viewport_) viewport_->look_at(_vec(camera.position), _vec(camera.look_at), camera.view_height, camera.far_plane);
}

void quick3d_scene::set_environment(const std::optional<EnvironmentSpec>& environment) {
  environment_ = environment;
  QQuick3DObject* env = viewport_ ? viewport_->environment() : nullptr;
  if (env == nullptr || !environment) return;
  // SceneEnvironment 6.4: backgroundMode Transparent 0 / Color 2; tonemapMode
  // Linear 1 / Filmic 4. Ambient light, exposure, glow and fog have no
  // counterpart there.
  const bool clear = environment->background.a <= 0.0;
  QObject* sky = sky_allowed_ && (environment->sky_background || environment->sky_lighting)
                    ? _sky(environment->sky_image)
                    : nullptr;
  // backgroundMode SkyBox 3 shows the panorama; lightProbe lights from it.
  env->setProperty("backgroundMode", clear ? 0 : (sky && environment->sky_background ? 3 : 2));
  env->setProperty("clearColor", _color(environment->background));
  env->setProperty("tonemapMode", environment->tone_mapping == ToneMapping::filmic ? 4 : 1);
  QQmlProperty::write(env, QStringLiteral("lightProbe"),
                      QVariant::fromValue<QObject*>(sky && environment->sky_lighting ? sky : nullptr));
  if (sky) env->setProperty("probeExposure", static_cast<float>(environment->exposure));
}

void quick3d_scene::show_sky(bool on) {
  sky_allowed_ = on;
  set_environment(environment_);
}

QObject* quick3d_scene::_sky(const std::string& path) {
  if (sky_ || !viewport_ || path.empty()) return sky_;
  // A package without the prefiltered probe still has its panorama, which
  // Quick 3D then filters itself.
  std::string source = path;
  if (!package::exists(source) && source == realistic_materials::SKY_PROBE) source = realistic_materials::SKY_IMAGE;
  const auto full = package::resolve(source);
  if (!full || !package::exists(source)) return nullptr;
  // One texture per view: Quick 3D objects belong to one scene. The
  // decoded image itself is cached by Quick 3D per source.
  const QString url = QUrl::fromLocalFile(QString::fromStdString(full->string())).toString();
  sky_ = viewport_->create_node(QStringLiteral("Texture { source: \"%1\"; mappingMode: Texture.LightProbe }").arg(url).toUtf8());
  return sky_;
}

void quick3d_scene::set_view(const ViewSpec& view) {
  view_ = view;
  if (!viewport_) return;
  viewport_->set_pixel_scale(view.scale_3d);
  viewport_->set_rect(QRectF(0, 0, std::max(2, view.width), std::max(2, view.height)));
  viewport_->set_msaa(view.msaa_samples);
  set_camera(camera_);
}

// ---- shader effect quads ----

namespace {

// One Model per effect with its own material; Quick 3D prepares each
// shader once for the run (and keeps it in its disk cache), whatever the
// number of materials showing it. Unshaded, both faces, no depth writes,
// premultiplied blending: the view's picture keeps an opaque alpha.
QByteArray _effect_qml(effect_shader shader) {
  QByteArray vertex = "billboard.vert";
  QByteArray fragment = "fireball.frag";
  QByteArray params = "    property real side: 1\n    property real phase: 0\n    property real opacity: 0.88\n"
                      "    property bool reduced: false\n    property bool detailed: true\n"
                      "    property real variation: 0\n";
  if (shader == effect_shader::cross) {
    fragment = "cross.frag";
    params = "    property real side: 1\n    property real opacity: 0.9\n";
  } else if (shader == effect_shader::heal_ring) {
    vertex = "flat.vert";
    fragment = "heal_ring.frag";
    params = "    property real side: 1\n    property real phase: 0\n    property real opacity: 0.85\n";
  }
  return "Model {\n  castsShadows: false\n  receivesShadows: false\n  property QtObject look: effect_material\n"
         "  materials: CustomMaterial {\n    id: effect_material\n    shadingMode: CustomMaterial.Unshaded\n"
         "    cullMode: Material.NoCulling\n    depthDrawMode: Material.NeverDepthDraw\n"
         "    sourceBlend: CustomMaterial.One\n    destinationBlend: CustomMaterial.OneMinusSrcAlpha\n"
         "    vertexShader: \"qrc:/brevanox/effects/" + vertex + "\"\n"
         "    fragmentShader: \"qrc:/brevanox/effects/" + fragment + "\"\n" + params + "  }\n}\n";
}

void _show_look(QObject* material, const EffectLook& look) {
  if (material == nullptr) return;
  material->setProperty("side", look.side);
  material->setProperty("opacity", look.opacity);
  if (look.shader == effect_shader::cross) return;
  material->setProperty("phase", look.phase);
  if (look.shader != effect_shader::fireball) return;
  material->setProperty("reduced", look.reduced);
  material->setProperty("detailed", look.detailed);
  material->setProperty("variation", look.variation);
}

}  // namespace

mesh_geometry* quick3d_scene::_effect_quad() {
  if (mesh_geometry* made = effect_quad_.data()) return made;
  viewport_3d* view = viewport_.data();
  if (view == nullptr) return nullptr;
  const mesh_vertex corners[] = {
      {{-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f}},
      {{1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f}},
      {{1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f}},
      {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f}},
  };
  const std::uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
  auto* made = new mesh_geometry(view->scene());
  made->set_mesh(corners, triangles);
  effect_quad_ = made;
  return made;
}

scene::node quick3d_scene::add_effect(node parent, std::string_view name, const EffectLook& look,
                                      const Transform& transform) {
  if (!viewport_) return 0;
  mesh_geometry* quad = _effect_quad();
  QQuick3DObject* made = quad ? viewport_->create_node(_effect_qml(look.shader), _parent(parent)) : nullptr;
  if (made == nullptr) return 0;
  made->setProperty("geometry", QVariant::fromValue<QQuick3DGeometry*>(quad));
  _place(made, transform, {1.0, 1.0, 1.0});
  _show_look(made->property("look").value<QObject*>(), look);
  return _keep(made, parent, name);
}

void quick3d_scene::set_effect_look(node quad, const EffectLook& look) {
  QQuick3DObject* o = object(quad);
  if (o == nullptr) return;
  _show_look(o->property("look").value<QObject*>(), look);
}

}  // namespace brevanox
