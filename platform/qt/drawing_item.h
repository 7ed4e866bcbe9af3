#pragma once
// A control drawn from C++ shapes: filled polygons and triangle meshes,
// circles and lines, in the item's own units. The map preview, the result
// seals and the sparkles draw on it.
#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QQuickPaintedItem>

#include <vector>

namespace brevanox {

class drawing_item : public QQuickPaintedItem {
  Q_OBJECT

 public:
  explicit drawing_item(QQuickItem* parent = nullptr);

  void clear();
  void add_polygon(const QPolygonF& points, QColor fill, QColor stroke = Qt::transparent, double width = 0.0);
  // Triangles: every three indices into `vertices` make one.
  void add_mesh(const std::vector<QPointF>& vertices, const std::vector<int>& indices, QColor fill);
  void add_circle(QPointF centre, double radius, QColor fill, QColor stroke = Qt::transparent, double width = 0.0);
  void add_line(QPointF from, QPointF to, QColor color, double width);

  std::size_t shape_count() const { return shapes_.size(); }

  void paint(QPainter* painter) override;

 private:
  struct shape {
    enum class kind { polygon, circle, line } type = kind::polygon;
    QPolygonF points;
    QPointF centre;
    double radius = 0.0;
    QColor fill;
    QColor stroke;
    double width = 0.0;
  };
  std::vector<shape> shapes_;
};

}  // namespace brevanox
