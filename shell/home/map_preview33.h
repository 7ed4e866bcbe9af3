#pragma once
// A battlefield seen at a slant: the map's picture laid on a grid that is
// projected from a fixed camera and fitted into the item, over a soft shadow
// and a board edge. A three-player map lies flat when its own picture exists;
// without it the tilted board shows the older three-player layout's
// landmarks and seat points. Takes no pointer input.
#include <QImage>
#include <QPointF>
#include <QQuickItem>
#include <QRect>
#include <QRectF>

#include <cstdint>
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

  // Set these two before the picture; they count at the next rebuild.
  bool triangular = false;
  // The flat picture of the three-player variant; null when there is none.
  QImage terrain_preview;
  QRectF landmark_patch{0.2, 0.58, 0.18, 0.08};
  // The map picture: a region of `render_texture` (the whole of it unless
  // set_texture is given a region).
  QImage texture;
  QImage render_texture;
  // Projected corners of uv (0, 0), (1, 0), (1, 1), (0, 1).
  std::vector<QPointF> corners;
  QRectF board_bounds;
  double edge_depth = 0.0;
  int grid_columns = 0;
  int grid_rows = 0;
  // The board's triangle mesh: vertices, their texture points and the
  // triangles as vertex indices.
  std::vector<QPointF> mesh_points;
  std::vector<QPointF> mesh_uvs;
  std::vector<std::uint32_t> mesh_indices;

  // Shows `picture`, or the part `region` of it; a null picture empties the
  // board. Rebuilds at once.
  void set_texture(const QImage& picture, const QRect& region = {});
  // The flat case: a three-player preview with its own picture.
  bool flat() const { return triangular && !terrain_preview.isNull(); }
  // Where the board point uv lands, unit-free, before fitting.
  QPointF projected_uv(QPointF uv) const;
  // Where it lands in the item.
  QPointF map_point(QPointF uv) const;
  void rebuild();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;

 private:
  void _clear_board();
  void _build_flat();
  QRectF region_;  // in render_texture pixels
  double scale_ = 1.0;
  QPointF offset_;
};

}  // namespace brevanox
