#pragma once
// A battlefield seen at a slant: the map's picture laid on a grid that is
// projected from a fixed camera and fitted into the item, over a soft shadow
// and a board edge. Three-player maps lie flat. Without the map's own
// picture a drawn ground with landmarks and seat markers stands in. Takes
// no pointer input.
#include <QImage>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>

#include <numbers>
#include <vector>

namespace brevanox {

class map_preview33 : public QQuickItem {
  Q_OBJECT

 public:
  static constexpr double YAW = -13.0 * std::numbers::pi / 36.0;
  static constexpr double ELEVATION = 7.0 * std::numbers::pi / 36.0;
  static constexpr double DISTANCE = 2.6;

  explicit map_preview33(QQuickItem* parent = nullptr);

  bool triangular = false;
  // The drawn ground stands in for a missing picture.
  bool terrain_preview = false;
  QRectF landmark_patch{0.2, 0.58, 0.18, 0.08};
  QImage texture;
  // Projected corners (top-left, top-right, bottom-right, bottom-left).
  std::vector<QPointF> corners;
  QRectF board_bounds;
  double edge_depth = 0.0;
  int grid_columns = 0;
  int grid_rows = 0;
  // Vertex positions and texture points of the mesh, three per triangle.
  std::vector<QPointF> mesh_points;
  std::vector<QPointF> mesh_uv;

  // Shows `picture` (a null picture gives the drawn ground).
  void set_texture(const QImage& picture, bool three_player);
  // Where the board point (u, v) in 0..1 lands, before fitting.
  static QPointF projected_uv(double u, double v, double aspect);
  // Where the board point lands in the item.
  QPointF map_point(double u, double v) const;
  void rebuild();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;

 private:
  QImage _fallback() const;
  double scale_ = 1.0;
  QPointF offset_;
  double aspect_ = 1.0;
};

}  // namespace brevanox
