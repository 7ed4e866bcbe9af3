/*
 * Builds a 3D view from inline QML and drives it from C++ by setting properties by name. create
 * makes the view item first, then the viewport object as its child, which looks up the scene,
 * camera, sun and ground and holds them in guarded pointers. Rectangle, pixel scale and zoom are
 * stored separately and meet in _apply_scale, which sizes the item and sets the camera's
 * magnification. Nodes and models go through create_node, which compiles a QML source once and
 * puts the result under a parent. Mesh and instance buffers are filled here for the renderer, and
 * release times the view's end by the window's frames.
 */
#include "platform/qt/viewport_3d.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace brevanox {
namespace {

constexpr const char* IMPORTS = "import QtQuick\nimport QtQuick3D\n";

// The view. The camera looks straight down from above the origin; the sun
// comes in at a slant so that shadows fall beside what casts them.
constexpr const char* VIEW_QML = R"(
View3D {
    id: view
    property QtObject sun: sun_light
    property QtObject ground: ground_model
    property alias ground_color: ground_material.baseColor

    renderMode: View3D.Offscreen
    camera: eye
    environment: SceneEnvironment {
        backgroundMode: SceneEnvironment.Color
        clearColor: "#020f18"
        antialiasingMode: SceneEnvironment.NoAA
    }

    OrthographicCamera {
        id: eye
        objectName: "Camera"
        position: Qt.vector3d(0, 500, 0)
        eulerRotation.x: -90
        clipNear: 1
        clipFar: 2000
    }
    DirectionalLight {
        id: sun_light
        objectName: "Sun"
        eulerRotation: Qt.vector3d(-55, -30, 0)
        castsShadow: true
        shadowFactor: 70
        shadowMapQuality: Light.ShadowMapQualityHigh
        shadowMapFar: 3000
    }
    Model {
        id: ground_model
        objectName: "Ground"
        source: "#Rectangle"
        eulerRotation.x: -90
        scale: Qt.vector3d(10, 10, 1)
        castsShadows: false
        receivesShadows: true
        materials: PrincipledMaterial {
            id: ground_material
            baseColor: "#7a8a5a"
            roughness: 1
            metalness: 0
        }
    }
}
)";

constexpr const char* NODE_QML = "Node {}";

// The material is nested, so its settings are repeated as properties of the model and bound; a
// later change on the model reaches the material too. add_model sets them by name: after a rename
// here only, setProperty would make a new dynamic property and the material would keep its
// default.
constexpr const char* MODEL_QML = R"(
Model {
    id: model
    property color base_color: "white"
    property real roughness: 1
    property real metalness: 0
    property bool unshaded: false
    property bool blend: false
    materials: PrincipledMaterial {
        baseColor: model.base_color
        roughness: model.roughness
        metalness: model.metalness
        lighting: model.unshaded ? PrincipledMaterial.NoLighting : PrincipledMaterial.FragmentLighting
        alphaMode: model.blend ? PrincipledMaterial.Blend : PrincipledMaterial.Opaque
    }
}
)";

// Built-in shapes measure 100 units across.
constexpr float BUILTIN_SIZE = 100.0f;

// Null when the property is missing, empty or not a 3D object; create relies on this to notice an
// incomplete view.
QQuick3DObject* _object_property(QObject* object, const char* name) {
  return qobject_cast<QQuick3DObject*>(qvariant_cast<QObject*>(object->property(name)));
}

// The QObject parent decides who deletes the child, the parent item puts it in the 3D scene, so
// both are needed. Each is set only where none is yet: a geometry given to two models stays with
// the first and is deleted with it.
void _adopt(QQuick3DObject* child, QQuick3DObject* parent) {
  if (child->parent() == nullptr) child->setParent(parent);
  if (child->parentItem() == nullptr) child->setParentItem(parent);
}

}  // namespace

// ---- mesh_geometry ----

mesh_geometry::mesh_geometry(QQuick3DObject* parent) : QQuick3DGeometry(parent) { _set_nothing(); }

// Three vertices at the origin and the indices 0, 0, 0 make one triangle without area. set_mesh
// uses this both for refused input and as the reset before it fills in a new mesh.
void mesh_geometry::_set_nothing() {
  const std::array<mesh_vertex, 3> corner{};
  const std::array<std::uint32_t, 3> indices{0, 0, 0};
  _set_attributes(false);
  setVertexData(QByteArray(reinterpret_cast<const char*>(corner.data()), sizeof(corner)));
  setIndexData(QByteArray(reinterpret_cast<const char*>(indices.data()), sizeof(indices)));
  setBounds({}, {});
  empty_ = true;
  update();
}

// clear() also drops the subsets and the buffers, so callers must add subsets and set data after
// this call, not before.
void mesh_geometry::_set_attributes(bool skinned) {
  clear();
  const auto skin_at = static_cast<int>(sizeof(mesh_vertex));
  // The offsets must match the structs byte for byte. A mesh_vertex is 18 floats, 72 bytes; with
  // the skin's 16 bytes of joints and 16 of weights the stride is 104, the joints at 72 and the
  // weights at 88.
  setStride(static_cast<int>(sizeof(mesh_vertex) + (skinned ? sizeof(mesh_skin_weights) : 0)));
  setPrimitiveType(PrimitiveType::Triangles);
  addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
  addAttribute(Attribute::NormalSemantic, static_cast<int>(offsetof(mesh_vertex, normal)), Attribute::F32Type);
  addAttribute(Attribute::TexCoord0Semantic, static_cast<int>(offsetof(mesh_vertex, uv)), Attribute::F32Type);
  addAttribute(Attribute::ColorSemantic, static_cast<int>(offsetof(mesh_vertex, color)), Attribute::F32Type);
  addAttribute(Attribute::TangentSemantic, static_cast<int>(offsetof(mesh_vertex, tangent)), Attribute::F32Type);
  addAttribute(Attribute::BinormalSemantic, static_cast<int>(offsetof(mesh_vertex, binormal)), Attribute::F32Type);
  if (skinned) {
    addAttribute(Attribute::JointSemantic, skin_at + static_cast<int>(offsetof(mesh_skin_weights, joints)),
                 Attribute::I32Type);
    addAttribute(Attribute::WeightSemantic, skin_at + static_cast<int>(offsetof(mesh_skin_weights, weights)),
                 Attribute::F32Type);
  }
  addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
}

namespace {

// Starts inside out, low at the largest float and high at the smallest, so that the first point
// added sets both corners. With no point added it stays inside out, so it is used only on runs
// checked to be non-empty.
struct box_3d {
  QVector3D low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max()};
  QVector3D high{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                 -std::numeric_limits<float>::max()};
  void add(const QVector3D& p) {
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], p[axis]);
      high[axis] = std::max(high[axis], p[axis]);
    }
  }
};

}  // namespace

// Everything is checked before the old mesh is touched, then the geometry is reset and filled
// again. A refused mesh does not leave the previous one in place: it is replaced by the degenerate
// triangle.
bool mesh_geometry::set_mesh(std::span<const mesh_vertex> vertices, std::span<const std::uint32_t> indices,
                             std::span<const mesh_subset> subsets, std::span<const mesh_skin_weights> skin) {
  const auto subset_valid = [&](const mesh_subset& s) {
    // The sum is taken in 64 bits so that a huge first_index cannot wrap round to a small number
    // and pass. With 6 indices, a subset from 3 of length 3 ends at 6 and passes; one from 3 of
    // length 6 ends at 9 and fails.
    return s.index_count > 0 && s.index_count % 3 == 0 && s.first_index % 3 == 0 &&
           std::uint64_t{s.first_index} + s.index_count <= indices.size();
  };
  const bool valid = !vertices.empty() && !indices.empty() && indices.size() % 3 == 0 &&
                     std::all_of(indices.begin(), indices.end(),
                                 [&](std::uint32_t i) { return i < vertices.size(); }) &&
                     std::all_of(subsets.begin(), subsets.end(), subset_valid) &&
                     (skin.empty() || skin.size() == vertices.size());
  if (!valid) {
    _set_nothing();
    return false;
  }
  box_3d whole;
  // The bounds cover all vertices, also those that no index names, and are those of the positions
  // as given, before a joint moves them.
  for (const auto& v : vertices) whole.add(v.position);
  const QVector3D low = whole.low;
  const QVector3D high = whole.high;
  // Drops the attributes and subsets of the mesh before; without it the new subsets would be added
  // to the old ones. It also sets empty_, which is put back only at the end.
  _set_nothing();
  for (const mesh_subset& s : subsets) {
    box_3d part;
    for (std::uint32_t k = s.first_index; k < s.first_index + s.index_count; ++k) part.add(vertices[indices[k]].position);
    addSubset(static_cast<int>(s.first_index), static_cast<int>(s.index_count), part.low, part.high);
  }
  if (skin.empty()) {
    setVertexData(QByteArray(reinterpret_cast<const char*>(vertices.data()),
                             static_cast<qsizetype>(vertices.size_bytes())));
  } else {
    // Interleaved: each vertex followed by its joints and weights.
    _set_attributes(true);
    // Switching to the skinned layout has just cleared the subsets added above, so they are added
    // once more.
    for (const mesh_subset& s : subsets) {
      box_3d part;
      for (std::uint32_t k = s.first_index; k < s.first_index + s.index_count; ++k) part.add(vertices[indices[k]].position);
      addSubset(static_cast<int>(s.first_index), static_cast<int>(s.index_count), part.low, part.high);
    }
    QByteArray data;
    data.reserve(static_cast<qsizetype>(vertices.size() * (sizeof(mesh_vertex) + sizeof(mesh_skin_weights))));
    // skin[i] belongs to vertices[i]; the check above made both the same length. At 104 bytes a
    // pair, vertex 2 starts at byte 208.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      data.append(reinterpret_cast<const char*>(&vertices[i]), sizeof(mesh_vertex));
      data.append(reinterpret_cast<const char*>(&skin[i]), sizeof(mesh_skin_weights));
    }
    setVertexData(data);
  }
  setIndexData(QByteArray(reinterpret_cast<const char*>(indices.data()),
                          static_cast<qsizetype>(indices.size_bytes())));
  setBounds(low, high);
  empty_ = false;
  update();
  return true;
}

// ---- instance_table ----

instance_table::instance_table(QQuick3DObject* parent) : QQuick3DInstancing(parent) {}

// Both marks are needed: markDirty makes Quick 3D ask for the buffer again, and dirty_ makes
// getInstanceBuffer rebuild it instead of handing back the old bytes.
void instance_table::set_instances(std::vector<mesh_instance> instances) {
  instances_ = std::move(instances);
  dirty_ = true;
  markDirty();
}

// Rebuilds the table only after a change and otherwise returns the kept buffer. The count comes
// from the buffer, not from instances_, so an empty list reports 1, the copy of size zero.
QByteArray instance_table::getInstanceBuffer(int* instance_count) {
  if (dirty_) {
    // No copies at all is kept as one copy of size zero: an empty table is
    // as fragile in the renderer as an empty mesh.
    static const std::vector<mesh_instance> nothing{{{}, {0.0f, 0.0f, 0.0f}, {}, Qt::white}};
    const auto& rows = instances_.empty() ? nothing : instances_;
    buffer_.resize(static_cast<qsizetype>(rows.size() * sizeof(InstanceTableEntry)));
    auto* out = reinterpret_cast<InstanceTableEntry*>(buffer_.data());
    for (const auto& row : rows) {
      *out++ = calculateTableEntryFromQuaternion(row.position, row.scale, row.rotation, row.color);
    }
    dirty_ = false;
  }
  if (instance_count) *instance_count = static_cast<int>(buffer_.size() / static_cast<qsizetype>(sizeof(InstanceTableEntry)));
  return buffer_;
}

// ---- viewport_3d ----

namespace {

// Whether the window's render thread is drawing a frame: from a
// synchronisation to that frame's swap. Set on the render thread; read on
// this one, where no synchronisation can start meanwhile.
class frame_watch : public QObject {
 public:
  static constexpr const char* NAME = "FrameWatch";
  // The direct connections run the lambdas at once on the thread that emits the signal; queued
  // ones would reach this object's thread late and the flag would lag behind the frame. As a child
  // of the window the watch lives as long as the window does.
  explicit frame_watch(QQuickWindow& window) : QObject(&window) {
    setObjectName(QString::fromLatin1(NAME));
    connect(&window, &QQuickWindow::afterSynchronizing, this, [this] { drawing = true; }, Qt::DirectConnection);
    connect(&window, &QQuickWindow::frameSwapped, this, [this] { drawing = false; }, Qt::DirectConnection);
  }
  std::atomic<bool> drawing{false};
};

// The class has no Q_OBJECT, so qobject_cast cannot be used; the watch is found by its object name
// and then checked with dynamic_cast.
const frame_watch* _watch_of(const QQuickWindow* window) {
  if (window == nullptr) return nullptr;
  return dynamic_cast<const frame_watch*>(
      window->findChild<QObject*>(QString::fromLatin1(frame_watch::NAME), Qt::FindDirectChildrenOnly));
}

// Several views in one window share a single watch, as one is made only where none is found.
void _watch_frames(QQuickWindow* window) {
  if (window != nullptr && _watch_of(window) == nullptr) new frame_watch(*window);
}

}  // namespace

viewport_3d::viewport_3d(QQmlEngine& engine, QQuickItem* view) : QObject(view), engine_(engine), view_(view) {
  scene_ = _object_property(view, "scene");
  camera_ = _object_property(view, "camera");
  sun_ = _object_property(view, "sun");
  ground_ = _object_property(view, "ground");
  _watch_frames(view->window());
  // A view may be built before its parent is in a window, or be moved to another one later; the
  // window it enters then gets its watch.
  connect(view, &QQuickItem::windowChanged, this, [](QQuickWindow* window) { _watch_frames(window); });
}

void viewport_3d::release() {
  QQuickItem* view = view_.data();
  if (view == nullptr) return;
  QQuickWindow* window = view->window();
  // Off a window, or on one that draws nothing now, it goes at once.
  const frame_watch* watch = _watch_of(window);
  if (window == nullptr || !window->isExposed() || !window->isSceneGraphInitialized() ||
      (watch != nullptr && !watch->drawing)) {
    // This object is a child of the view and is deleted with it, so no member may be touched after
    // this line.
    delete view;
    return;
  }
  // Hidden, it is skipped from the next synchronisation on; till then it
  // stays an item of the window, so that it also goes the window's way.
  view->setVisible(false);
  // Moved away from its old parent, in the item tree and in ownership, so that the caller may
  // delete that parent at once without taking the view along.
  view->setParentItem(window->contentItem());
  view->setParent(window->contentItem());
  // The signal comes from the render thread; queued, the deletion runs on the view's own thread.
  // With the view as receiver, the connection ends by itself if the window deletes the view first.
  connect(window, &QQuickWindow::afterSynchronizing, view, [view] { view->deleteLater(); }, Qt::QueuedConnection);
  // Asks for a frame, since the deletion waits for a synchronisation that an idle window might not
  // make.
  window->update();
}

viewport_3d* viewport_3d::create(QQmlEngine& engine, QQuickItem* parent, const QRectF& design_rect,
                                 const QString& name) {
  if (parent == nullptr) return nullptr;
  QQmlComponent component(&engine);
  component.setData(QByteArray(IMPORTS) + VIEW_QML, QUrl(QStringLiteral("brevanox_viewport_3d.qml")));
  // Creation is split in two so that the parent, name and transform origin are in place before
  // completeCreate finishes the view.
  QObject* object = component.beginCreate(engine.rootContext());
  auto* view = qobject_cast<QQuickItem*>(object);
  if (view == nullptr) {
    if (component.isError()) qWarning("viewport_3d: %s", qPrintable(component.errorString()));
    delete object;
    return nullptr;
  }
  view->setParent(parent);
  view->setParentItem(parent);
  view->setObjectName(name);
  // _apply_scale shrinks or enlarges the item about this point. About the default centre, a 100
  // unit square at pixel scale 2, sized 200 and scaled by 0.5, would appear 50 units too far right
  // and down.
  view->setTransformOrigin(QQuickItem::TopLeft);
  component.completeCreate();
  auto* viewport = new viewport_3d(engine, view);
  // Later calls rely on these four, so a view lacking one is given up; deleting the view deletes
  // the viewport too.
  if (!viewport->scene_ || !viewport->camera_ || !viewport->sun_ || !viewport->ground_) {
    delete view;
    return nullptr;
  }
  viewport->set_rect(design_rect);
  return viewport;
}

QQuick3DObject* viewport_3d::environment() const {
  return view_ ? _object_property(view_, "environment") : nullptr;
}

void viewport_3d::set_rect(const QRectF& design_rect) {
  rect_ = design_rect;
  _apply_scale();
}

void viewport_3d::set_pixel_scale(double pixels_per_unit) {
  // The lower bound keeps the division in _apply_scale away from zero; NaN and infinity fall back
  // to 1.
  pixel_scale_ = std::isfinite(pixels_per_unit) ? std::clamp(pixels_per_unit, 0.01, 4.0) : 1.0;
  _apply_scale();
}

void viewport_3d::set_zoom(double units_per_world_unit) {
  zoom_ = std::isfinite(units_per_world_unit) && units_per_world_unit > 0.0 ? units_per_world_unit : 1.0;
  _apply_scale();
}

// For a 360 × 200 rectangle at pixel scale 2 the item is 720 × 400, scaled by 0.5 back to 360 ×
// 200. At zoom 10 the magnification is 20, so the width shows 720 / 20 = 36 world units, the same
// 360 / 10 as at pixel scale 1.
void viewport_3d::_apply_scale() {
  if (!view_ || !camera_) return;
  // The off-screen texture follows the item's own size, whatever the scale
  // of the items around it: size the item in pixels and scale it back.
  view_->setPosition(rect_.topLeft());
  view_->setSize(rect_.size() * pixel_scale_);
  view_->setScale(1.0 / pixel_scale_);
  // The orthographic camera counts texture pixels per world unit.
  const auto magnification = static_cast<float>(zoom_ * pixel_scale_);
  camera_->setProperty("horizontalMagnification", magnification);
  camera_->setProperty("verticalMagnification", magnification);
}

// Hidden, not deleted, so sun() and ground() still return their objects and can be shown again.
void viewport_3d::drop_defaults() {
  if (ground_) ground_->setProperty("visible", false);
  if (sun_) sun_->setProperty("visible", false);
}

void viewport_3d::look_at(const QVector3D& position, const QVector3D& target, double view_height,
                          double far_plane) {
  if (!camera_) return;
  const QVector3D direction = target - position;
  const double horizontal = std::hypot(static_cast<double>(direction.x()), static_cast<double>(direction.z()));
  constexpr double deg = 180.0 / 3.14159265358979323846;
  // An unrotated camera looks along -z, hence the minus signs in the turn about y; the tilt is the
  // angle above the horizontal. From (0, 10, 10) to the origin the direction is (0, -10, -10),
  // which gives a tilt of -45 degrees and no turn.
  const QVector3D euler(static_cast<float>(std::atan2(static_cast<double>(direction.y()), horizontal) * deg),
                        static_cast<float>(std::atan2(-static_cast<double>(direction.x()), -static_cast<double>(direction.z())) * deg), 0.0f);
  camera_->setProperty("position", position);
  camera_->setProperty("eulerRotation", euler);
  camera_->setProperty("clipNear", 0.01f);
  camera_->setProperty("clipFar", static_cast<float>(std::isfinite(far_plane) && far_plane > 0.1 ? far_plane : 160.0));
  const double height = std::isfinite(view_height) && view_height > 1e-6 ? view_height : 1.0;
  // A rectangle 1280 high showing 20 world units gives zoom 64. The zoom is worked out once: a
  // later set_rect keeps it and shows more or less of the world, so call look_at again after a
  // resize to keep the height.
  set_zoom(rect_.height() / height);
}

// Other counts are rounded down: 3 gives 2 samples, 8 gives 4, and 1 or less turns multisampling
// off.
void viewport_3d::set_msaa(int samples) {
  QQuick3DObject* env = environment();
  if (env == nullptr) return;
  // SceneEnvironment: antialiasingMode NoAA 0 / MSAA 2, antialiasingQuality Medium 2 / High 4.
  env->setProperty("antialiasingMode", samples >= 2 ? 2 : 0);
  env->setProperty("antialiasingQuality", samples >= 4 ? 4 : 2);
}

// Turns a size in world units into a scale of the built-in shape: a width of 2000 gives 20. The
// plane is tilted to lie flat, so its local y carries the depth.
void viewport_3d::set_ground_size(float width, float depth) {
  if (ground_) ground_->setProperty("scale", QVector3D(width / BUILTIN_SIZE, depth / BUILTIN_SIZE, 1.0f));
}

void viewport_3d::set_ground_color(const QColor& color) {
  if (view_) view_->setProperty("ground_color", color);
}

// The key is the exact source text, so callers should reuse the same text and not write changing
// values into it. A source that fails is kept as well: its error is printed once and later calls
// just return null.
QQmlComponent* viewport_3d::_component(const QByteArray& qml) {
  auto it = components_.find(qml);
  if (it == components_.end()) {
    auto* component = new QQmlComponent(&engine_, this);
    component->setData(QByteArray(IMPORTS) + qml, QUrl(QStringLiteral("brevanox_node.qml")));
    if (component->isError()) qWarning("viewport_3d: %s", qPrintable(component->errorString()));
    it = components_.emplace(qml, component).first;
  }
  return it->second->isReady() ? it->second : nullptr;
}

QQuick3DObject* viewport_3d::create_node(const QByteArray& qml, QQuick3DObject* parent) {
  if (!scene_) return nullptr;
  auto* component = _component(qml);
  if (component == nullptr) return nullptr;
  QObject* object = component->create(engine_.rootContext());
  auto* node = qobject_cast<QQuick3DObject*>(object);
  if (node == nullptr) {
    delete object;
    return nullptr;
  }
  // The new object has no owner until here. The first parent deletes it in time, the second makes
  // it part of the scene.
  QQuick3DObject* holder = parent ? parent : scene_.data();
  node->setParent(holder);
  node->setParentItem(holder);
  return node;
}

QQuick3DObject* viewport_3d::add_node(QQuick3DObject* parent, const QVector3D& position) {
  auto* node = create_node(NODE_QML, parent);
  if (node) node->setProperty("position", position);
  return node;
}

QQuick3DObject* viewport_3d::add_model(const model_options& options, QQuick3DObject* parent) {
  auto* model = create_node(MODEL_QML, parent);
  if (model == nullptr) return nullptr;
  if (!options.name.isEmpty()) model->setObjectName(options.name);
  // A geometry wins over options.source, which is then not set at all. The variant holds the base
  // class pointer, the type that the model's property has.
  if (options.geometry) {
    _adopt(options.geometry, model);
    model->setProperty("geometry", QVariant::fromValue<QQuick3DGeometry*>(options.geometry));
  } else {
    model->setProperty("source", QUrl(options.source));
  }
  if (options.instancing) {
    _adopt(options.instancing, model);
    model->setProperty("instancing", QVariant::fromValue<QQuick3DInstancing*>(options.instancing));
  }
  model->setProperty("base_color", options.color);
  model->setProperty("roughness", options.roughness);
  model->setProperty("metalness", options.metalness);
  model->setProperty("unshaded", options.unshaded);
  model->setProperty("blend", options.alpha_blend);
  model->setProperty("position", options.position);
  model->setProperty("eulerRotation", options.euler);
  model->setProperty("scale", options.scale);
  model->setProperty("castsShadows", options.casts_shadows);
  model->setProperty("receivesShadows", options.receives_shadows);
  return model;
}

// Only min.y() counts for the height: a box from (-50, 0, -30) to (50, 8, 30) gets casters at x
// ±50, y 0, z ±30. They stay under the scene root, and another call adds four more without
// removing the earlier ones.
void viewport_3d::span_shadow_casters(const QVector3D& min, const QVector3D& max) {
  // Far below a pixel, but real casters for the shadow map's bounds.
  constexpr float tiny = 0.0001f;
  for (const float x : {min.x(), max.x()}) {
    for (const float z : {min.z(), max.z()}) {
      model_options corner;
      corner.position = {x, min.y(), z};
      corner.scale = {tiny, tiny, tiny};
      corner.receives_shadows = false;
      corner.name = QStringLiteral("ShadowSpan");
      add_model(corner);
    }
  }
}

}  // namespace brevanox
