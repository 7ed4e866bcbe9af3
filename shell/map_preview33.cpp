#include "shell/map_preview33.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace brevanox {

map_preview33::map_preview33(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  setAcceptedMouseButtons(Qt::NoButton);
}

void map_preview33::set_texture(const QImage& picture, bool three_player) {
  triangular = three_player;
  terrain_preview = picture.isNull();
  texture = terrain_preview ? _fallback() : picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  rebuild();
}

QImage map_preview33::_fallback() const {
  QImage ground(256, 384, QImage::Format_RGBA8888_Premultiplied);
  ground.fill(QColor(0x4f, 0x5e, 0x3c));
  QPainter p(&ground);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient shade(0, 0, 0, 384);
  shade.setColorAt(0, QColor(0x6b, 0x72, 0x48));
  shade.setColorAt(1, QColor(0x3d, 0x52, 0x3a));
  p.fillRect(ground.rect(), shade);
  // Three landmarks: the patch and its mirror, and the centre.
  const QRectF patch(landmark_patch.x() * 256, landmark_patch.y() * 384, landmark_patch.width() * 256,
                     landmark_patch.height() * 384);
  p.setBrush(QColor(0x8a, 0x7a, 0x5a));
  p.setPen(Qt::NoPen);
  p.drawRect(patch);
  p.drawRect(QRectF(256 - patch.right(), 384 - patch.bottom(), patch.width(), patch.height()));
  p.drawEllipse(QPointF(128, 192), 22, 22);
  // Seat markers.
  const QColor seats[] = {QColor(0x61, 0xdb, 0xef), QColor(0xf0, 0x8d, 0x72), QColor(0xd3, 0xc4, 0x7a)};
  const QPointF at[] = {{128, 340}, {128, 44}, {210, 192}};
  for (int s = 0; s < 3; ++s) {
    p.setBrush(seats[s]);
    for (int k = -1; k <= 1; ++k) p.drawEllipse(at[s] + QPointF(k * 18, 0), 6, 6);
  }
  return ground;
}

QPointF map_preview33::projected_uv(double u, double v, double aspect) {
  // The board in the ground plane, seen from the fixed camera.
  const double x = (u - 0.5) * aspect;
  const double z = v - 0.5;
  const double cy = std::cos(YAW), sy = std::sin(YAW);
  const double ce = std::cos(ELEVATION), se = std::sin(ELEVATION);
  // Turn by the yaw, then tilt by the elevation; the camera looks down -z.
  const double rx = x * cy - z * sy;
  const double rz = x * sy + z * cy;
  const double depth = DISTANCE - rz * ce;
  const double ry = rz * se;
  return {rx / depth, ry / depth};
}

QPointF map_preview33::map_point(double u, double v) const {
  if (triangular) return {offset_.x() + u * scale_ * aspect_, offset_.y() + v * scale_};
  const QPointF p = projected_uv(u, v, aspect_);
  return {offset_.x() + p.x() * scale_, offset_.y() + p.y() * scale_};
}

void map_preview33::rebuild() {
  corners.clear();
  mesh_points.clear();
  mesh_uv.clear();
  board_bounds = {};
  const double w = width(), h = height();
  if (w < 2 || h < 2 || texture.isNull()) {
    update();
    return;
  }
  aspect_ = static_cast<double>(texture.width()) / std::max(1, texture.height());
  const double margin = std::min(w, h) * 0.045;
  edge_depth = std::clamp(h * 0.025, 1.0, 9.0);
  const QRectF room(margin, margin, w - 2 * margin, h - 2 * margin - edge_depth);
  // Fit the board's projected outline into the room.
  double left = std::numeric_limits<double>::max(), right = -left, top = left, bottom = -left;
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
    const QPointF p = triangular ? QPointF(u * aspect_, v) : projected_uv(u, v, aspect_);
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  scale_ = std::min(room.width() / (right - left), room.height() / (bottom - top));
  offset_ = QPointF(room.center().x() - (left + right) / 2 * scale_, room.center().y() - (top + bottom) / 2 * scale_);
  if (triangular) {
    grid_columns = 40;
    grid_rows = 40;
  } else if (w > 200) {
    grid_columns = 16;
    grid_rows = 24;
  } else {
    grid_columns = 8;
    grid_rows = 12;
  }
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) corners.push_back(map_point(u, v));
  for (const QPointF& c : corners) board_bounds |= QRectF(c, QSizeF(0.001, 0.001));
  for (int r = 0; r < grid_rows; ++r)
    for (int c = 0; c < grid_columns; ++c) {
      const double u0 = static_cast<double>(c) / grid_columns, u1 = static_cast<double>(c + 1) / grid_columns;
      const double v0 = static_cast<double>(r) / grid_rows, v1 = static_cast<double>(r + 1) / grid_rows;
      for (const auto& [u, v] : {std::pair{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}}) {
        mesh_points.push_back(map_point(u, v));
        mesh_uv.emplace_back(u, v);
      }
    }
  update();
}

void map_preview33::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (now.size() != before.size()) rebuild();
}

namespace {

// The mesh node owns its texture, so both go on the render thread together.
struct textured_mesh final : QSGGeometryNode {
  std::unique_ptr<QSGTexture> texture;
};

QSGGeometryNode* flat_polygon(const std::vector<QPointF>& points, const QColor& colour, QSGGeometry::DrawingMode mode) {
  auto* node = new QSGGeometryNode;
  auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), static_cast<int>(points.size()));
  geometry->setDrawingMode(mode);
  geometry->setLineWidth(2);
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

std::vector<QPointF> fan(const std::vector<QPointF>& quad, QPointF shift) {
  // Two triangles of a quad, moved by `shift`.
  std::vector<QPointF> out;
  for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(quad[static_cast<std::size_t>(i)] + shift);
  return out;
}

}  // namespace

QSGNode* map_preview33::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  delete old;
  if (mesh_points.empty() || !window()) return nullptr;
  auto* root = new QSGNode;
  // Shadow layers, spreading down and out.
  for (int layer = 4; layer >= 1; --layer)
    root->appendChildNode(
        flat_polygon(fan(corners, QPointF(0, edge_depth + layer * 2.0)), QColor::fromRgbF(0.005f, 0.015f, 0.025f, 0.07f),
                     QSGGeometry::DrawTriangles));
  // The board's edge: the front face lighter, the side darker.
  const QPointF down(0, edge_depth);
  root->appendChildNode(flat_polygon({corners[3], corners[2], corners[2] + down, corners[3], corners[2] + down, corners[3] + down},
                                     QColor(0x26, 0x3d, 0x48), QSGGeometry::DrawTriangles));
  root->appendChildNode(flat_polygon({corners[1], corners[2], corners[2] + down, corners[1], corners[2] + down, corners[1] + down},
                                     QColor(0x18, 0x2c, 0x37), QSGGeometry::DrawTriangles));
  // The textured mesh: one per preview.
  auto* mesh = new textured_mesh;
  auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), static_cast<int>(mesh_points.size()));
  geometry->setDrawingMode(QSGGeometry::DrawTriangles);
  auto* v = geometry->vertexDataAsTexturedPoint2D();
  for (std::size_t i = 0; i < mesh_points.size(); ++i)
    v[i].set(static_cast<float>(mesh_points[i].x()), static_cast<float>(mesh_points[i].y()),
             static_cast<float>(mesh_uv[i].x()), static_cast<float>(mesh_uv[i].y()));
  mesh->setGeometry(geometry);
  mesh->setFlag(QSGNode::OwnsGeometry);
  auto* material = new QSGOpaqueTextureMaterial;
  mesh->texture.reset(window()->createTextureFromImage(texture));
  mesh->texture->setFiltering(QSGTexture::Linear);
  material->setTexture(mesh->texture.get());
  mesh->setMaterial(material);
  mesh->setFlag(QSGNode::OwnsMaterial);
  root->appendChildNode(mesh);
  // The outline.
  std::vector<QPointF> outline = corners;
  outline.push_back(corners.front());
  root->appendChildNode(flat_polygon(outline, QColor::fromRgbF(0.46f, 0.79f, 0.84f, 0.42f), QSGGeometry::DrawLineStrip));
  return root;
}

}  // namespace brevanox
