#include "platform/qt/drawing_item.h"

#include <QPainter>
#include <QPen>

namespace brevanox {

drawing_item::drawing_item(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // Drawings are decoration: the pointer passes to what lies beneath.
  setAcceptedMouseButtons(Qt::NoButton);
}

void drawing_item::clear() {
  shapes_.clear();
  update();
}

void drawing_item::add_polygon(const QPolygonF& points, QColor fill, QColor stroke, double width) {
  if (points.size() < 3) return;
  shape s;
  s.points = points;
  s.fill = fill;
  s.stroke = stroke;
  s.width = width;
  shapes_.push_back(std::move(s));
  update();
}

void drawing_item::add_mesh(const std::vector<QPointF>& vertices, const std::vector<int>& indices, QColor fill) {
  const auto count = static_cast<int>(vertices.size());
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    QPolygonF triangle;
    for (std::size_t k = 0; k < 3; ++k) {
      const int index = indices[i + k];
      if (index < 0 || index >= count) break;  // a bad index drops its triangle
      triangle << vertices[static_cast<std::size_t>(index)];
    }
    if (triangle.size() == 3) add_polygon(triangle, fill);
  }
}

void drawing_item::add_circle(QPointF centre, double radius, QColor fill, QColor stroke, double width) {
  if (!(radius > 0.0)) return;
  shape s;
  s.type = shape::kind::circle;
  s.centre = centre;
  s.radius = radius;
  s.fill = fill;
  s.stroke = stroke;
  s.width = width;
  shapes_.push_back(std::move(s));
  update();
}

void drawing_item::add_line(QPointF from, QPointF to, QColor color, double width) {
  shape s;
  s.type = shape::kind::line;
  s.points << from << to;
  s.stroke = color;
  s.width = width;
  shapes_.push_back(std::move(s));
  update();
}

void drawing_item::paint(QPainter* painter) {
  painter->setRenderHint(QPainter::Antialiasing);
  for (const shape& s : shapes_) {
    painter->setPen(s.width > 0.0 && s.stroke.alpha() > 0 ? QPen(s.stroke, s.width) : QPen(Qt::NoPen));
    painter->setBrush(s.type == shape::kind::line ? QBrush(Qt::NoBrush) : QBrush(s.fill));
    switch (s.type) {
      case shape::kind::polygon: painter->drawPolygon(s.points); break;
      case shape::kind::circle: painter->drawEllipse(s.centre, s.radius, s.radius); break;
      case shape::kind::line: painter->drawLine(s.points[0], s.points[1]); break;
    }
  }
}

}  // namespace brevanox
