// Paints the battlefield art into the package: the texture sets of the
// ground, the camp and the units, the meadow's grass and cobblestone sets,
// the cloudy panorama sky (Radiance RGBE, values above 1 around the sun),
// the six image maps' pictures, the six three-player artworks and the dust
// sprite of the particles. The pictures follow the package's map manifests,
// so every obstacle the battle knows is painted where the battle puts it.
// Noise comes from a fixed-seed generator on periodic lattices (the texture
// sets tile), and no system font or file outside the package is read, so
// every run writes the same bytes.
//
// usage: make_ground_art <package root> [stamp file]
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/package.h"
#include "rules/maps/map_data.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"
#include "rules/maps/map_package.h"
#include "platform/core/text_hash.h"
#include "tools/image_files.h"
#include "tools/xorshift_rng.h"

namespace {

namespace fs = std::filesystem;
using brevanox::text_hash32;
using brevanox::tools::rng;
using brevanox::tools::write_bytes;
using brevanox::tools::write_image;

constexpr int TEXTURE_SIZE = 256;
constexpr int ARTWORK_SIZE = 1024;
constexpr int SKY_WIDTH = 512;
constexpr int SKY_HEIGHT = 256;

// Smooth value noise on a lattice of `cells` per side that wraps around.
class tiled_noise {
 public:
  tiled_noise(std::uint32_t seed, int cells) : cells_(cells), values_(static_cast<std::size_t>(cells * cells)) {
    rng r(seed);
    for (double& v : values_) v = r.unit();
  }
  // x, y in [0, 1).
  double at(double x, double y) const {
    const double fx = x * cells_;
    const double fy = y * cells_;
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const double tx = smooth(fx - x0);
    const double ty = smooth(fy - y0);
    const double a = lattice(x0, y0) + (lattice(x0 + 1, y0) - lattice(x0, y0)) * tx;
    const double b = lattice(x0, y0 + 1) + (lattice(x0 + 1, y0 + 1) - lattice(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
  }

 private:
  static double smooth(double t) { return t * t * (3.0 - 2.0 * t); }
  double lattice(int x, int y) const {
    const int wx = ((x % cells_) + cells_) % cells_;
    const int wy = ((y % cells_) + cells_) % cells_;
    return values_[static_cast<std::size_t>(wy * cells_ + wx)];
  }
  int cells_;
  std::vector<double> values_;
};

// Octaves of tiled noise, 0 to 1.
double fbm(const std::vector<tiled_noise>& octaves, double x, double y) {
  double sum = 0.0;
  double weight = 0.5;
  double total = 0.0;
  for (const tiled_noise& n : octaves) {
    sum += n.at(x, y) * weight;
    total += weight;
    weight *= 0.5;
  }
  return sum / total;
}

std::vector<tiled_noise> octaves(std::uint32_t seed, int base_cells, int count) {
  std::vector<tiled_noise> out;
  for (int i = 0; i < count; ++i) out.emplace_back(seed + static_cast<std::uint32_t>(i) * 7919u, base_cells << i);
  return out;
}

int channel(double v) { return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255); }

QColor mix(QColor a, QColor b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  const auto lerp = [t](float x, float y) { return static_cast<double>(x) + (static_cast<double>(y) - static_cast<double>(x)) * t; };
  return QColor(channel(lerp(a.redF(), b.redF())), channel(lerp(a.greenF(), b.greenF())), channel(lerp(a.blueF(), b.blueF())));
}

// One texture set: a height field gives the normal map; colour and
// roughness come from the height and the set's own look.
struct texture_look {
  std::string folder;
  std::string normal_name;
  std::function<double(double, double)> height;
  std::function<QColor(double, double, double)> colour;  // x, y, height
  std::function<double(double)> roughness;                // from height
};

bool write_texture_set(const fs::path& root, const texture_look& look) {
  const int n = TEXTURE_SIZE;
  std::vector<double> h(static_cast<std::size_t>(n * n));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) h[static_cast<std::size_t>(y * n + x)] = look.height(x / double(n), y / double(n));
  }
  const auto at = [&](int x, int y) { return h[static_cast<std::size_t>(((y + n) % n) * n + (x + n) % n)]; };
  QImage albedo(n, n, QImage::Format_RGB32);
  QImage rough(n, n, QImage::Format_RGB32);
  QImage normal(n, n, QImage::Format_RGB32);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double v = at(x, y);
      albedo.setPixelColor(x, y, look.colour(x / double(n), y / double(n), v));
      const int r = channel(look.roughness(v));
      rough.setPixelColor(x, y, QColor(r, r, r));
      // OpenGL convention: green points up the texture's v.
      const double dx = (at(x + 1, y) - at(x - 1, y)) * 4.0;
      const double dy = (at(x, y - 1) - at(x, y + 1)) * 4.0;
      const double len = std::sqrt(dx * dx + dy * dy + 1.0);
      normal.setPixelColor(x, y, QColor(channel((-dx / len + 1.0) * 0.5), channel((-dy / len + 1.0) * 0.5),
                                        channel((1.0 / len + 1.0) * 0.5)));
    }
  }
  const fs::path folder = root / look.folder;
  return write_image(folder / "albedo.jpg", albedo) && write_image(folder / "roughness.jpg", rough) &&
         write_image(folder / look.normal_name, normal);
}

// Rounded cells of a tiled Voronoi pattern: distance to the nearest of a
// few jittered points per cell, 0 at a stone's centre.
class tiled_cells {
 public:
  tiled_cells(std::uint32_t seed, int cells) : cells_(cells) {
    rng r(seed);
    for (int i = 0; i < cells * cells; ++i) {
      const double jx = r.unit();
      const double jy = r.unit();
      points_.push_back({jx, jy});
    }
  }
  // 0 at a centre to about 1 at the seams, and the edge distance.
  std::pair<double, double> at(double x, double y) const {
    const double fx = x * cells_;
    const double fy = y * cells_;
    const int cx = static_cast<int>(std::floor(fx));
    const int cy = static_cast<int>(std::floor(fy));
    double best = 9.0;
    double second = 9.0;
    for (int oy = -1; oy <= 1; ++oy) {
      for (int ox = -1; ox <= 1; ++ox) {
        const int wx = (((cx + ox) % cells_) + cells_) % cells_;
        const int wy = (((cy + oy) % cells_) + cells_) % cells_;
        const auto& p = points_[static_cast<std::size_t>(wy * cells_ + wx)];
        const double px = cx + ox + p[0];
        const double py = cy + oy + p[1];
        const double d = std::hypot(fx - px, fy - py);
        if (d < best) {
          second = best;
          best = d;
        } else if (d < second) {
          second = d;
        }
      }
    }
    return {best, second - best};
  }

 private:
  int cells_;
  std::vector<std::array<double, 2>> points_;
};

bool write_texture_sets(const fs::path& root) {
  const auto gravel_noise = octaves(text_hash32("rocky_gravel"), 4, 5);
  const tiled_cells pebbles(text_hash32("rocky_gravel:pebbles"), 24);
  const texture_look gravel{
      "assets/realism/rocky_gravel", "normal.png",
      [&](double x, double y) {
        const auto [d, edge] = pebbles.at(x, y);
        return std::clamp(0.35 * fbm(gravel_noise, x, y) + 0.65 * (1.0 - std::min(1.0, d * 1.2)) *
                                                                std::min(1.0, edge * 6.0),
                          0.0, 1.0);
      },
      [&](double x, double y, double v) {
        const double tone = fbm(gravel_noise, y, x);
        return mix(mix(QColor(0x6e, 0x63, 0x55), QColor(0xb4, 0xa8, 0x94), v), QColor(0x8a, 0x7a, 0x62), tone * 0.4);
      },
      [](double v) { return 0.95 - 0.25 * v; }};
  // denim_fabric_05 and rusty_metal_03 are make_textures' sets.
  const auto leaf_noise = octaves(text_hash32("leafy_grass"), 8, 5);
  const texture_look grass{"assets/terrain/leafy_grass", "normal_gl.png",
                           [&](double x, double y) { return fbm(leaf_noise, x, y); },
                           [&](double x, double y, double v) {
                             const double tone = fbm(leaf_noise, y + 0.5, x + 0.25);
                             return mix(mix(QColor(0x3c, 0x5a, 0x22), QColor(0x7d, 0x9a, 0x3c), v),
                                        QColor(0x8c, 0x86, 0x40), std::max(0.0, tone - 0.55) * 1.5);
                           },
                           [](double v) { return 0.9 - 0.15 * v; }};
  const tiled_cells cobbles(text_hash32("grassy_cobblestone"), 8);
  const auto cobble_noise = octaves(text_hash32("grassy_cobblestone:noise"), 8, 4);
  const texture_look stone{
      "assets/terrain/grassy_cobblestone", "normal_gl.png",
      [&](double x, double y) {
        const auto [d, edge] = cobbles.at(x, y);
        return std::clamp(std::min(1.0, edge * 5.0) * (1.0 - 0.3 * d) + 0.1 * fbm(cobble_noise, x, y), 0.0, 1.0);
      },
      [&](double x, double y, double v) {
        const QColor rock = mix(QColor(0x6a, 0x68, 0x60), QColor(0xa8, 0xa2, 0x94), fbm(cobble_noise, y, x));
        return mix(QColor(0x4a, 0x62, 0x2a), rock, std::clamp((v - 0.2) * 3.0, 0.0, 1.0));
      },
      [](double v) { return 0.95 - 0.3 * v; }};
  bool ok = true;
  for (const texture_look* look : {&gravel, &grass, &stone}) ok = write_texture_set(root, *look) && ok;
  return ok;
}

// Radiance RGBE, flat (not run-length encoded) scanlines.
QByteArray rgbe(double r, double g, double b) {
  const double v = std::max({r, g, b});
  QByteArray out(4, '\0');
  if (v < 1e-32) return out;
  int e = 0;
  const double m = std::frexp(v, &e) * 256.0 / v;
  out[0] = static_cast<char>(static_cast<unsigned char>(std::clamp(static_cast<int>(r * m), 0, 255)));
  out[1] = static_cast<char>(static_cast<unsigned char>(std::clamp(static_cast<int>(g * m), 0, 255)));
  out[2] = static_cast<char>(static_cast<unsigned char>(std::clamp(static_cast<int>(b * m), 0, 255)));
  out[3] = static_cast<char>(static_cast<unsigned char>(e + 128));
  return out;
}

bool write_sky(const fs::path& root) {
  const auto clouds = octaves(text_hash32("quarry_cloudy"), 4, 6);
  QByteArray bytes = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + QByteArray::number(SKY_HEIGHT) + " +X " +
                     QByteArray::number(SKY_WIDTH) + "\n";
  const double sun_azimuth = 0.62;  // fraction of the turn
  const double sun_elevation = 0.62;  // radians
  for (int y = 0; y < SKY_HEIGHT; ++y) {
    const double elevation = (0.5 - (y + 0.5) / SKY_HEIGHT) * M_PI;
    for (int x = 0; x < SKY_WIDTH; ++x) {
      const double azimuth = (x + 0.5) / SKY_WIDTH;
      double r = 0.0;
      double g = 0.0;
      double b = 0.0;
      if (elevation >= 0.0) {
        const double up = std::sin(elevation);
        r = 0.55 + (0.25 - 0.55) * up;
        g = 0.65 + (0.42 - 0.65) * up;
        b = 0.78 + (0.75 - 0.78) * up;
        const double cover = std::clamp((fbm(clouds, azimuth, std::min(0.999, up)) - 0.42) * 3.0, 0.0, 1.0);
        const double grey = 0.82 + 0.1 * up;
        r += (grey - r) * cover;
        g += (grey - g) * cover;
        b += (grey * 1.02 - b) * cover;
        const double da = std::min(std::abs(azimuth - sun_azimuth), 1.0 - std::abs(azimuth - sun_azimuth)) * 2.0 * M_PI;
        const double angle = std::acos(std::clamp(std::sin(elevation) * std::sin(sun_elevation) +
                                                      std::cos(elevation) * std::cos(sun_elevation) * std::cos(da),
                                                  -1.0, 1.0));
        const double glow = 18.0 * std::exp(-angle * angle / 0.004) + 1.6 * std::exp(-angle * angle / 0.09);
        const double veil = 1.0 - 0.7 * cover;
        r += glow * veil;
        g += glow * 0.96 * veil;
        b += glow * 0.86 * veil;
      } else {
        const double down = -std::sin(elevation);
        r = 0.34 - 0.12 * down;
        g = 0.31 - 0.11 * down;
        b = 0.27 - 0.10 * down;
      }
      bytes += rgbe(r, g, b);
    }
  }
  return write_bytes(root / "assets/realism/quarry_cloudy.hdr", bytes);
}

// The look of a battlefield, from the words of its id.
struct map_look {
  QColor ground;
  QColor ground_alt;
  QColor border;
  QColor obstacle;
  QColor obstacle_edge;
  bool trees = false;
};

map_look look_of(std::string_view id) {
  if (id.find("military") != std::string_view::npos)
    return {QColor(0x7d, 0x7f, 0x6a), QColor(0x96, 0x97, 0x86), QColor(0x4b, 0x50, 0x3e), QColor(0x55, 0x5c, 0x52),
            QColor(0x2e, 0x33, 0x2c), false};
  if (id.find("swamp") != std::string_view::npos)
    return {QColor(0x4c, 0x5a, 0x36), QColor(0x3a, 0x4d, 0x44), QColor(0x2b, 0x36, 0x2a), QColor(0x5e, 0x46, 0x2c),
            QColor(0x33, 0x25, 0x18), true};
  if (id.find("village") != std::string_view::npos)
    return {QColor(0xc9, 0xab, 0x7c), QColor(0xb5, 0x94, 0x66), QColor(0x8c, 0x6e, 0x4a), QColor(0xa8, 0x6a, 0x44),
            QColor(0x5c, 0x38, 0x22), false};
  if (id.find("forest") != std::string_view::npos) {
    const bool colourful = id.find("colorful") != std::string_view::npos;
    return {colourful ? QColor(0x6e, 0x9a, 0x44) : QColor(0x5a, 0x7c, 0x3a),
            colourful ? QColor(0x9c, 0xa8, 0x4c) : QColor(0x48, 0x68, 0x30), QColor(0x2f, 0x47, 0x24),
            colourful ? QColor(0xb0, 0x5a, 0x3c) : QColor(0x2c, 0x4a, 0x22), QColor(0x1c, 0x2c, 0x16), true};
  }
  return {QColor(0xd4, 0xb4, 0x82), QColor(0xc2, 0x9e, 0x6a), QColor(0x9a, 0x7a, 0x50), QColor(0x8a, 0x74, 0x5c),
          QColor(0x4c, 0x3c, 0x2c), false};
}

// The ground's texture: two tones by noise, with a few worn tracks.
void paint_ground(QImage& image, const map_look& look, std::uint32_t seed, const QPainterPath& clip) {
  const auto noise = octaves(seed, 6, 5);
  const int w = image.width();
  const int h = image.height();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double v = fbm(noise, x / double(w), y / double(h));
      const QColor c = mix(look.ground, look.ground_alt, std::clamp((v - 0.35) * 2.2, 0.0, 1.0));
      if (clip.isEmpty() || clip.contains(QPointF(x + 0.5, y + 0.5))) image.setPixelColor(x, y, c);
    }
  }
}

// One obstacle's outline, painted as a rock, a building or a grove.
void paint_obstacle(QPainter& p, const QPolygonF& outline, const map_look& look, std::uint32_t seed) {
  p.setPen(QPen(look.obstacle_edge, std::max(2.0, outline.boundingRect().width() * 0.04)));
  p.setBrush(look.obstacle);
  p.drawPolygon(outline);
  const QRectF box = outline.boundingRect();
  rng r(seed);
  if (look.trees) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
      const double cx = box.left() + box.width() * r.range(0.15, 0.85);
      const double cy = box.top() + box.height() * r.range(0.15, 0.85);
      const double rad = std::min(box.width(), box.height()) * r.range(0.12, 0.22);
      p.setBrush(mix(look.obstacle, QColor(0x9c, 0xc0, 0x5a), r.unit() * 0.5));
      p.drawEllipse(QPointF(cx, cy), rad, rad);
    }
  } else {
    p.setPen(QPen(look.obstacle.lighter(135), std::max(1.0, box.width() * 0.02)));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF(QRectF(box.center() - QPointF(box.width() * 0.3, box.height() * 0.3),
                                   box.center() + QPointF(box.width() * 0.3, box.height() * 0.3))));
  }
}

bool write_image_maps(const fs::path& root, const brevanox::MapData& maps) {
  bool ok = true;
  for (const auto& [id, layout] : maps.image_layouts()) {
    if (layout.empty() || layout.image.empty() || layout.pixels.x <= 0 || layout.pixels.y <= 0) continue;
    const map_look look = look_of(id);
    QImage image(layout.pixels.x, layout.pixels.y, QImage::Format_RGB32);
    image.fill(look.border);
    const double w = layout.pixels.x;
    const double h = layout.pixels.y;
    const auto& pb = layout.playable_bounds;
    QPainterPath play;
    const auto d = [](float f) { return static_cast<double>(f); };
    play.addRect(QRectF(d(pb.x) * w, d(pb.y) * h, d(pb.width) * w, d(pb.height) * h));
    paint_ground(image, look, text_hash32(id), play);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& o : layout.obstacles) {
      const QRectF rect(d(o.rect.x) * w, d(o.rect.y) * h, d(o.rect.width) * w, d(o.rect.height) * h);
      paint_obstacle(p, QPolygonF(rect), look, text_hash32(id + ":" + o.id));
    }
    p.end();
    ok = write_image(root / layout.image, image) && ok;
  }
  return ok;
}

// The inverse of the stage's image_point: where a field point lies on the
// artwork, in pixels.
QPointF artwork_point(const brevanox::TriangularLayout& layout, double fx, double fy) {
  const auto d = [](float f) { return static_cast<double>(f); };
  const auto& top = layout.uv_vertices[0];
  const auto& right = layout.uv_vertices[1];
  const auto& left = layout.uv_vertices[2];
  const double horizontal = (fx - 1500.0) / 2944.0;
  const double vertical = (fy - 100.0) / 1275.0;
  const double u = d(top.x) + horizontal * (d(right.x) - d(left.x));
  const double v = d(top.y) + vertical * (d(right.y) - d(top.y));
  return {u * ARTWORK_SIZE, v * ARTWORK_SIZE};
}

bool write_artworks(const fs::path& root, const brevanox::MapData& maps) {
  bool ok = true;
  for (const auto& [id, layout] : maps.three_player_layouts()) {
    if (layout.image.empty() || layout.uv_vertices.size() < 3) continue;
    const map_look look = look_of(id);
    QImage image(ARTWORK_SIZE, ARTWORK_SIZE, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPolygonF triangle;
    for (const auto& uv : layout.uv_vertices) {
      triangle << QPointF(static_cast<double>(uv.x) * ARTWORK_SIZE, static_cast<double>(uv.y) * ARTWORK_SIZE);
    }
    QPainterPath board;
    board.addPolygon(triangle);
    board.closeSubpath();
    paint_ground(image, look, text_hash32(id), board);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(look.border, 6.0));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(triangle);
    for (const auto& o : layout.obstacles) {
      QPolygonF outline;
      for (const auto& q : o.polygon) outline << artwork_point(layout, static_cast<double>(q.x), static_cast<double>(q.y));
      paint_obstacle(p, outline, look, text_hash32(id + ":" + o.id));
    }
    p.end();
    ok = write_image(root / layout.image, image) && ok;
  }
  return ok;
}

// The dust and smoke sprite: a soft, ragged puff of light grey that the
// particle's material tints; transparent at the rim.
bool write_movement_dust(const fs::path& root) {
  constexpr int size = 64;
  const tiled_noise coarse(0x6d0f5u, 4);
  const tiled_noise fine(0x6d0f6u, 9);
  QImage image(size, size, QImage::Format_ARGB32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5) / size;
      const double v = (y + 0.5) / size;
      const double r = std::hypot(u - 0.5, v - 0.5) * 2.0;
      const double ragged = 0.72 + 0.2 * coarse.at(u, v) + 0.08 * fine.at(u, v);
      const double edge = std::clamp((ragged - r) / 0.45, 0.0, 1.0);
      const double alpha = edge * edge * (3.0 - 2.0 * edge) * (0.8 + 0.2 * fine.at(v, u));
      const int shade = static_cast<int>(std::lround(226.0 + 29.0 * coarse.at(v, u)));
      image.setPixelColor(x, y, QColor(shade, shade, std::max(0, shade - 8), static_cast<int>(std::lround(alpha * 255.0))));
    }
  }
  return write_image(root / "assets/terrain/movement_dust.png", image);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_ground_art <package root> [stamp file]\n");
    return 2;
  }
  const fs::path root = argv[1];
  brevanox::package::set_root(root);
  const auto maps = brevanox::map_package::load(brevanox::package::read);
  if (!maps->image_layouts_error().empty() || !maps->three_player_layouts_error().empty()) {
    std::fprintf(stderr, "make_ground_art: %s%s\n", maps->image_layouts_error().c_str(),
                 maps->three_player_layouts_error().c_str());
    return 1;
  }
  bool ok = write_texture_sets(root);
  ok = write_sky(root) && ok;
  ok = write_image_maps(root, *maps) && ok;
  ok = write_artworks(root, *maps) && ok;
  ok = write_movement_dust(root) && ok;
  if (!ok) {
    std::fprintf(stderr, "make_ground_art: could not write the art under %s\n", root.string().c_str());
    return 1;
  }
  if (argc > 2) write_bytes(argv[2], "ground art\n");
  return 0;
}
