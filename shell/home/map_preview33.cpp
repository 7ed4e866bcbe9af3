#include "shell/home/map_preview33.h"

#include "rules/maps/triangular_maps41.h"

#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace brevanox {

map_preview33::map_preview33(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  setAcceptedMouseButtons(Qt::NoButton);
  setClip(true);
}

void map_preview33::set_texture(const QImage& picture, const QRect& region) {
  render_texture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const QRect whole = render_texture.rect();
  const QRect part = region.isEmpty() ? whole : region.intersected(whole);
  region_ = part.isEmpty() ? QRectF(whole) : QRectF(part);
  texture = part == whole || part.isEmpty() ? render_texture : render_texture.copy(part);
  if (texture.isNull()) _clear_board();
  rebuild();
}

QPointF map_preview33::projected_uv(QPointF uv) const {
  const double aspect = triangular || texture.height() == 0
                            ? 1.0
                            : static_cast<double>(texture.width()) / texture.height();
  const double x = (uv.x() - 0.5) * aspect;
  const double y = uv.y() - 0.5;
  const double cy = std::cos(YAW), sy = std::sin(YAW);
  const double turned_x = x * cy - y * sy;
  const double turned_y = x * sy + y * cy;
  // The far side (negative y) shrinks and rises, the near side grows.
  const double perspective = DISTANCE / (DISTANCE - turned_y * std::cos(ELEVATION));
  return {turned_x * perspective, turned_y * std::sin(ELEVATION) * perspective};
}

QPointF map_preview33::map_point(QPointF uv) const { return projected_uv(uv) * scale_ + offset_; }

void map_preview33::_clear_board() {
  corners.clear();
  mesh_points.clear();
  mesh_uvs.clear();
  mesh_indices.clear();
  board_bounds = {};
  grid_columns = grid_rows = 0;
  update();
}

void map_preview33::_build_flat() {
  const double w = width(), h = height();
  const double fit = std::min(w / terrain_preview.width(), h / terrain_preview.height());
  const QSizeF size(terrain_preview.width() * fit, terrain_preview.height() * fit);
  board_bounds = QRectF(QPointF((w - size.width()) / 2, (h - size.height()) / 2), size);
  corners = {board_bounds.topLeft(), board_bounds.topRight(), board_bounds.bottomRight(), board_bounds.bottomLeft()};
  mesh_points = corners;
  mesh_uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh_indices = {0, 1, 2, 0, 2, 3};
  grid_columns = grid_rows = 1;
  edge_depth = 0;
  update();
}

void map_preview33::rebuild() {
  const double w = width(), h = height();
  // Too small or nothing to show: a board built earlier stays.
  if (texture.isNull() || w < 2 || h < 2) return;
  _clear_board();
  if (flat()) {
    _build_flat();
    return;
  }
  const QPointF unit_corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  double left = std::numeric_limits<double>::max(), right = -left, top = left, bottom = -left;
  for (const QPointF& uv : unit_corners) {
    const QPointF p = projected_uv(uv);
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  const double margin = std::min(w, h) * 0.045;
  edge_depth = std::clamp(h * 0.025, 1.0, 9.0);
  const double available_w = w - 2 * margin, available_h = h - 2 * margin - 2 * edge_depth;
  scale_ = std::max(0.0, std::min(available_w / (right - left), available_h / (bottom - top)));
  // The board sits a little above the middle to leave room for its edge.
  offset_ = QPointF(w / 2, (h - 1.7 * edge_depth) / 2) - QPointF((left + right) / 2, (top + bottom) / 2) * scale_;
  for (const QPointF& uv : unit_corners) corners.push_back(map_point(uv));
  board_bounds = QRectF(QPointF(left, top) * scale_ + offset_, QPointF(right, bottom) * scale_ + offset_);

  if (triangular) {
    grid_columns = grid_rows = 40;
  } else if (w > 200) {
    grid_columns = 16;
    grid_rows = 24;
  } else {
    grid_columns = 8;
    grid_rows = 12;
  }
  const double iw = std::max(1, render_texture.width()), ih = std::max(1, render_texture.height());
  const QPointF origin(region_.x() / iw, region_.y() / ih);
  const QPointF extent(region_.width() / iw, region_.height() / ih);
  for (int row = 0; row <= grid_rows; ++row)
    for (int column = 0; column <= grid_columns; ++column) {
      const QPointF uv(static_cast<double>(column) / grid_columns, static_cast<double>(row) / grid_rows);
      mesh_points.push_back(map_point(uv));
      if (triangular) {
        // One patch of the picture, repeated mirrored five times each way.
        const auto wave = [](double t) { return std::abs(2 * (5 * t - std::floor(5 * t)) - 1); };
        const QPointF r(wave(uv.x()), wave(uv.y()));
        const QPointF patch = QPointF(0.42, 0.77) + QPointF(r.x() * 0.16, r.y() * 0.15);
        mesh_uvs.emplace_back(origin.x() + patch.x() * extent.x(), origin.y() + patch.y() * extent.y());
      } else {
        mesh_uvs.emplace_back(origin.x() + uv.x() * extent.x(), origin.y() + uv.y() * extent.y());
      }
    }
  for (int row = 0; row < grid_rows; ++row)
    for (int column = 0; column < grid_columns; ++column) {
      const auto a = static_cast<std::uint32_t>(row * (grid_columns + 1) + column);
      const auto next_row = static_cast<std::uint32_t>(grid_columns + 1);
      mesh_indices.insert(mesh_indices.end(), {a, a + 1, a + next_row + 1, a, a + next_row + 1, a + next_row});
    }
  update();
}

void map_preview33::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (now.size() != before.size()) rebuild();
}

namespace {

// The root owns the picture's texture, so every node sampling it goes with it.
struct board_node final : QSGNode {
  std::unique_ptr<QSGTexture> texture;
};

QSGGeometryNode* flat_triangles(const std::vector<QPointF>& points, const QColor& colour) {
  auto* node = new QSGGeometryNode;
  auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), static_cast<int>(points.size()));
  geometry->setDrawingMode(QSGGeometry::DrawTriangles);
  auto* v = geometry->vertexDataAsPoint2D();
  for (std::size_t i = 0; i < points.size(); ++i)
    v[i].set(static_cast<float>(points[i].x()), static_cast<float>(points[i].y()));
  node->setGeometry(geometry);
  node->setFlag(QSGNode::OwnsGeometry);
  auto* material = new QSGFlatColorMaterial;
  material->setColor(colour);
  node->setMaterial(material);
  node->setFlag(QSGNode::OwnsMaterial);
  return node;
}

QSGGeometryNode* textured(const std::vector<QPointF>& points, const std::vector<QPointF>& uvs,
                          const std::vector<std::uint32_t>& indices, QSGTexture* texture) {
  auto* node = new QSGGeometryNode;
  auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), static_cast<int>(points.size()),
                                   static_cast<int>(indices.size()), QSGGeometry::UnsignedIntType);
  geometry->setDrawingMode(QSGGeometry::DrawTriangles);
  auto* v = geometry->vertexDataAsTexturedPoint2D();
  for (std::size_t i = 0; i < points.size(); ++i)
    v[i].set(static_cast<float>(points[i].x()), static_cast<float>(points[i].y()), static_cast<float>(uvs[i].x()),
             static_cast<float>(uvs[i].y()));
  std::copy(indices.begin(), indices.end(), geometry->indexDataAsUInt());
  node->setGeometry(geometry);
  node->setFlag(QSGNode::OwnsGeometry);
  auto* material = new QSGTextureMaterial;
  material->setTexture(texture);
  material->setFiltering(QSGTexture::Linear);
  node->setMaterial(material);
  node->setFlag(QSGNode::OwnsMaterial);
  return node;
}

// The triangles of a convex polygon, as a fan from its first point.
std::vector<QPointF> fan(const std::vector<QPointF>& polygon) {
  std::vector<QPointF> out;
  for (std::size_t i = 1; i + 1 < polygon.size(); ++i) out.insert(out.end(), {polygon[0], polygon[i], polygon[i + 1]});
  return out;
}

// Round dots in one node, each vertex carrying its premultiplied colour.
struct dot_batch {
  std::vector<QPointF> points;
  std::vector<QColor> colours;
  void add(QPointF centre, double radius, QColor colour) {
    constexpr int SIDES = 12;
    for (int i = 0; i < SIDES; ++i) {
      const double a0 = 2 * std::numbers::pi * i / SIDES, a1 = 2 * std::numbers::pi * (i + 1) / SIDES;
      points.insert(points.end(), {centre, centre + QPointF(std::cos(a0), std::sin(a0)) * radius,
                                   centre + QPointF(std::cos(a1), std::sin(a1)) * radius});
      colours.insert(colours.end(), 3, colour);
    }
  }
  QSGGeometryNode* node() const {
    auto* node = new QSGGeometryNode;
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), static_cast<int>(points.size()));
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    auto* v = geometry->vertexDataAsColoredPoint2D();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const QColor& c = colours[i];
      const auto premultiplied = [&c](int channel) { return static_cast<uchar>(channel * c.alpha() / 255); };
      v[i].set(static_cast<float>(points[i].x()), static_cast<float>(points[i].y()), premultiplied(c.red()),
               premultiplied(c.green()), premultiplied(c.blue()), static_cast<uchar>(c.alpha()));
    }
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
  }
};

}  // namespace

QSGNode* map_preview33::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  delete old;
  if (mesh_indices.empty() || !window()) return nullptr;
  auto* root = new board_node;
  const QImage& sampled = flat() ? terrain_preview : render_texture;
  root->texture.reset(window()->createTextureFromImage(sampled));
  if (flat()) {
    root->appendChildNode(textured(mesh_points, mesh_uvs, mesh_indices, root->texture.get()));
    return root;
  }
  // The shadow: four layers spreading down and out.
  const QPointF middle = board_bounds.center();
  for (int layer = 4; layer >= 1; --layer) {
    std::vector<QPointF> layer_corners;
    for (const QPointF& c : corners)
      layer_corners.push_back(middle + (c - middle) * (1 + layer * 0.006) + QPointF(0, edge_depth * (1 + layer * 0.16)));
    root->appendChildNode(flat_triangles(fan(layer_corners), QColor::fromRgbF(0.005f, 0.015f, 0.025f, 0.07f)));
  }
  // The thickness edge under every side that faces the viewer.
  const QPointF down(0, edge_depth);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const QPointF start = corners[i], end = corners[(i + 1) % corners.size()];
    if (end.x() >= start.x()) continue;
    root->appendChildNode(flat_triangles(fan({start, end, end + down, start + down}),
                                         end.y() > start.y() ? QColor(0x26, 0x3d, 0x48) : QColor(0x18, 0x2c, 0x37)));
  }
  root->appendChildNode(textured(mesh_points, mesh_uvs, mesh_indices, root->texture.get()));
  if (triangular) {
    // The older three-player layout: its landmarks wear one patch of the picture.
    const auto field_uv = [](double x, double y) {
      return QPointF(x / triangular_maps41::BOUNDS.x, y / triangular_maps41::BOUNDS.y);
    };
    const double iw = std::max(1, render_texture.width()), ih = std::max(1, render_texture.height());
    const QRectF patch(region_.x() / iw + landmark_patch.x() * region_.width() / iw,
                       region_.y() / ih + landmark_patch.y() * region_.height() / ih,
                       landmark_patch.width() * region_.width() / iw, landmark_patch.height() * region_.height() / ih);
    std::vector<QPointF> points, uvs;
    std::vector<std::uint32_t> indices;
    for (const FieldObstacle& landmark : triangular_maps41::obstacles()) {
      const QPointF c = field_uv(landmark.x, landmark.y);
      const auto base = static_cast<std::uint32_t>(points.size());
      for (const QPointF& step : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)})
        points.push_back(map_point(c + step * 0.028));
      uvs.insert(uvs.end(), {patch.topLeft(), patch.topRight(), patch.bottomRight(), patch.bottomLeft()});
      indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    root->appendChildNode(textured(points, uvs, indices, root->texture.get()));
    const QColor tints[] = {QColor(0x61, 0xdb, 0xef), QColor(0xf0, 0x8d, 0x72), QColor(0xd3, 0xc4, 0x7a)};
    dot_batch dots;
    for (int seat = 0; seat < 3; ++seat) {
      QColor faint = tints[seat];
      faint.setAlphaF(0.45f);
      for (const DeploymentAnchor& a : triangular_maps41::anchors(seat))
        dots.add(map_point(field_uv(a.x, a.y)), std::max(0.6, height() * 0.004), faint);
      const FieldPointF centre = triangular_maps41::centre(seat);
      dots.add(map_point(field_uv(static_cast<double>(centre.x), static_cast<double>(centre.y))),
               std::max(2.0, height() * 0.013), tints[seat]);
    }
    root->appendChildNode(dots.node());
  }
  // The outline, as thin quads along the four sides.
  const double half = std::max(0.8, height() * 0.003) / 2;
  std::vector<QPointF> outline;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const QPointF a = corners[i], b = corners[(i + 1) % corners.size()];
    const QPointF along = b - a;
    const double length = std::hypot(along.x(), along.y());
    if (length <= 0) continue;
    const QPointF normal(-along.y() / length * half, along.x() / length * half);
    const std::vector<QPointF> side = fan({a + normal, b + normal, b - normal, a - normal});
    outline.insert(outline.end(), side.begin(), side.end());
  }
  root->appendChildNode(flat_triangles(outline, QColor::fromRgbF(0.46f, 0.79f, 0.84f, 0.42f)));
  return root;
}

}  // namespace brevanox
