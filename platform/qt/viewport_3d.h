#pragma once
// The 3D viewport: a Quick 3D view rendered off screen and shown as a
// picture among the 2D controls, with an orthographic camera, a directional
// light that casts shadows, and a ground plane. Nodes are made from small
// inline QML components (Quick 3D's node classes are not public C++), built
// meshes are mesh_geometry, many copies of one mesh are instance_table.
//
// World axes: x to the right, y up, z towards the viewer; the ground is the
// plane y = 0. The camera starts straight above the origin looking down.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuaternion>
#include <QQuick3DGeometry>
#include <QQuick3DInstancing>
#include <QRectF>
#include <QString>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include <QQuickItem>

class QQmlComponent;
class QQmlEngine;

namespace brevanox {

struct mesh_vertex {
  QVector3D position;
  QVector3D normal{0.0f, 1.0f, 0.0f};
  QVector2D uv;
  QVector4D color{1.0f, 1.0f, 1.0f, 1.0f};
  QVector3D tangent{1.0f, 0.0f, 0.0f};
  QVector3D binormal{0.0f, 0.0f, 1.0f};
};

// The joints (indices into the model's skin) and weights of a skinned vertex.
// Quick 3D reads the joints as whole numbers: floats there would name joints
// far outside the skin, and the parts bound to them would vanish.
struct mesh_skin_weights {
  std::array<qint32, 4> joints{};
  QVector4D weights{1.0f, 0.0f, 0.0f, 0.0f};
};

// A run of whole triangles of a mesh, drawn with the model's material of the
// same position in its list.
struct mesh_subset {
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
};

// A built triangle mesh. Never empty: the renderer crashes on a geometry
// without vertices, so an empty or broken mesh is kept as one degenerate
// triangle that draws nothing.
class mesh_geometry : public QQuick3DGeometry {
 public:
  explicit mesh_geometry(QQuick3DObject* parent = nullptr);

  // Replaces the mesh: triangles as index triples, in subsets (none: the
  // whole mesh is one). False (and the mesh drawn as nothing) when the mesh
  // is empty, an index is out of range, the index count is not a multiple
  // of 3, or a subset is empty, not whole triangles or past the indices.
  // With `skin` (one entry per vertex) the mesh carries joints and weights
  // for a model's Skin.
  bool set_mesh(std::span<const mesh_vertex> vertices, std::span<const std::uint32_t> indices,
                std::span<const mesh_subset> subsets = {}, std::span<const mesh_skin_weights> skin = {});
  bool empty() const { return empty_; }

 private:
  void _set_nothing();
  void _set_attributes(bool skinned);
  bool empty_ = true;
};

struct mesh_instance {
  QVector3D position;
  QVector3D scale{1.0f, 1.0f, 1.0f};
  QQuaternion rotation;
  QColor color{Qt::white};  // multiplies the material's colour
};

// The copies of an instanced model. Quick 3D takes the shadow map's extent
// from the model's own bounds, not its copies': pair it with
// viewport_3d::span_shadow_casters over the field.
class instance_table : public QQuick3DInstancing {
 public:
  explicit instance_table(QQuick3DObject* parent = nullptr);

  void set_instances(std::vector<mesh_instance> instances);
  const std::vector<mesh_instance>& instances() const { return instances_; }

 protected:
  QByteArray getInstanceBuffer(int* instance_count) override;

 private:
  std::vector<mesh_instance> instances_;
  QByteArray buffer_;
  bool dirty_ = true;
};

struct model_options {
  QString source = QStringLiteral("#Cube");  // a built-in shape or a mesh file; ignored with a geometry
  mesh_geometry* geometry = nullptr;         // adopted by the model when it has no parent yet
  instance_table* instancing = nullptr;      // adopted likewise
  QColor color{Qt::white};
  float roughness = 1.0f;
  float metalness = 0.0f;
  bool unshaded = false;     // drawn in its own colour, without light
  bool alpha_blend = false;  // blended by the colour's alpha
  QVector3D position;
  QVector3D euler;  // degrees
  QVector3D scale{1.0f, 1.0f, 1.0f};
  bool casts_shadows = true;
  bool receives_shadows = true;
  QString name;
};

class viewport_3d : public QObject {
  Q_OBJECT

 public:
  // Builds the view at a design rectangle inside `parent` (usually the UI
  // root). The viewport object belongs to its view item and dies with it.
  // Null when the parent is null or the view fails to build.
  static viewport_3d* create(QQmlEngine& engine, QQuickItem* parent, const QRectF& design_rect,
                             const QString& name = QStringLiteral("Viewport3D"));

  // Frees the view and this object once the window's render thread cannot be
  // drawing it. Qt 6.4 frees a view's render nodes with the view, on this
  // thread, while that thread may be in the middle of a frame of it (a first
  // frame that prefilters the sky takes seconds): the view is hidden now,
  // moves to the window's root item and goes after the window's next
  // synchronisation, from which on no frame draws it. Off a window that
  // draws, it goes at once. Owners free their view through here.
  void release();

  // The 2D item that shows the rendered picture.
  QQuickItem* view() const { return view_; }
  // The root of the 3D scene: default parent of every node made here.
  QQuick3DObject* scene() const { return scene_; }
  // OrthographicCamera (horizontalMagnification, verticalMagnification,
  // position, eulerRotation, clipNear, clipFar).
  QQuick3DObject* camera() const { return camera_; }
  // DirectionalLight (eulerRotation, brightness, color, castsShadow,
  // shadowFactor, shadowMapQuality, shadowBias, shadowMapFar).
  QQuick3DObject* sun() const { return sun_; }
  // The ground plane, a Model of `ground_color`; sized with set_ground_size.
  QQuick3DObject* ground() const { return ground_; }
  // SceneEnvironment (clearColor, backgroundMode, antialiasingMode...).
  QQuick3DObject* environment() const;

  // The view's rectangle in design units inside its parent (the layout pass
  // moves and grows it through here, not through the item).
  void set_rect(const QRectF& design_rect);
  QRectF rect() const { return rect_; }
  // Texture pixels per design unit, before the window's device pixel ratio.
  // The view item is sized in pixels and scaled back, so its picture is sharp
  // at the UI root's scale and costs no more than it shows; a factor below
  // the root's scale renders faster and coarser. Default 1; at most 4.
  void set_pixel_scale(double pixels_per_unit);
  double pixel_scale() const { return pixel_scale_; }
  // Design units per world unit, whatever the pixel scale. Default 1.
  void set_zoom(double units_per_world_unit);
  double zoom() const { return zoom_; }

  // Hides the built-in ground and sun, for scenes that bring their own.
  void drop_defaults();
  // Orthographic camera at `position` looking at `target` (y up), showing
  // `view_height` world units over the view's height, whatever the pixel scale.
  void look_at(const QVector3D& position, const QVector3D& target, double view_height, double far_plane);
  // Multisampling: 0 off, 2 or 4 samples.
  void set_msaa(int samples);

  void set_ground_size(float width, float depth);
  void set_ground_color(const QColor& color);

  // Makes a node from QML source (QtQuick and QtQuick3D are imported
  // already) under `parent`, or the scene root when null. Components are
  // compiled once per source text. Null when the source does not build or
  // is not a 3D object.
  QQuick3DObject* create_node(const QByteArray& qml, QQuick3DObject* parent = nullptr);
  // An empty Node: a transform for grouping.
  QQuick3DObject* add_node(QQuick3DObject* parent = nullptr, const QVector3D& position = {});
  // A Model with a PrincipledMaterial (properties base_color, roughness,
  // metalness on the model).
  QQuick3DObject* add_model(const model_options& options, QQuick3DObject* parent = nullptr);

  // Tiny shadow casters at the four ground corners of the box [min, max],
  // so that the shadow map covers the whole field (instanced copies outside
  // the nodes' own bounds would otherwise lose their shadows).
  void span_shadow_casters(const QVector3D& min, const QVector3D& max);

 private:
  viewport_3d(QQmlEngine& engine, QQuickItem* view);
  QQmlComponent* _component(const QByteArray& qml);
  void _apply_scale();

  QQmlEngine& engine_;
  QPointer<QQuickItem> view_;
  QPointer<QQuick3DObject> scene_;
  QPointer<QQuick3DObject> camera_;
  QPointer<QQuick3DObject> sun_;
  QPointer<QQuick3DObject> ground_;
  std::map<QByteArray, QQmlComponent*> components_;
  QRectF rect_;
  double pixel_scale_ = 1.0;
  double zoom_ = 1.0;
};

}  // namespace brevanox
