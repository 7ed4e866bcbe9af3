#include "tools/portrait_art.h"

#include "rules/catalogue/roster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace brevanox::portrait_art {
namespace {

// Samples per pixel along each axis.
constexpr int SUPERSAMPLE = 3;
// The figure's larger side on screen, as a share of the portrait.
constexpr float FILL = 0.76f;
// A depth step inside the figure wider than this (model units) is drawn as
// a contour line, so parts in front read against the parts behind.
constexpr float CONTOUR_STEP = 0.12f;

struct vertex {
  vec3 at;  // x, y on screen in samples, z the depth in model units
  vec3 normal;
  rgba color;
};

struct triangle {
  vertex v[3];
};

// A three-quarter view from in front, to one side and above (the figures
// face -z), lit from above the camera's left.
struct view {
  vec3 forward = normalized({0.62f, -0.52f, 0.78f});
  vec3 right = normalized(cross(forward, {0.0f, 1.0f, 0.0f}));
  vec3 up = cross(right, forward);
  vec3 light = normalized(vec3{-0.45f, 0.85f, -0.35f});

  vec3 project(vec3 p) const { return {dot(p, right), -dot(p, up), dot(p, forward)}; }
};

rgba times(rgba a, rgba b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void collect(const model_file& model, int index, const affine& parent, const view& eye, bool& skin_drawn,
             std::vector<triangle>& out, std::vector<std::string>& parts) {
  const model_node& node = model.nodes[static_cast<std::size_t>(index)];
  if (!node.name.empty() && std::find(parts.begin(), parts.end(), node.name) == parts.end())
    parts.push_back(node.name);
  const affine world = parent * affine::from_trs(node.translation, node.rotation, node.scale);
  // A skinned mesh stands in its bind pose in the model's own frame; only
  // the most detailed of the soldier's levels is drawn.
  const bool skinned = node.skin >= 0;
  const bool draw = node.mesh >= 0 && (!skinned || !skin_drawn);
  if (draw) {
    if (skinned) skin_drawn = true;
    const affine m = skinned ? affine{} : world;
    const affine n = m.normal_matrix();
    const model_mesh& mesh = model.meshes[static_cast<std::size_t>(node.mesh)];
    const triangle_mesh& data = *mesh.mesh;
    for (std::size_t s = 0; s < data.surfaces.size(); ++s) {
      const int material = s < mesh.surface_materials.size() ? mesh.surface_materials[s] : -1;
      const rgba base = material >= 0 ? model.materials[static_cast<std::size_t>(material)].base_color : rgba{};
      const mesh_surface& surface = data.surfaces[s];
      for (std::uint32_t i = surface.first_index; i + 2 < surface.first_index + surface.index_count; i += 3) {
        triangle t;
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t v = data.indices[i + static_cast<std::uint32_t>(k)];
          t.v[k].at = eye.project(m.apply(data.positions[v]));
          t.v[k].normal = normalized(n.apply_linear(data.normals[v]));
          t.v[k].color = v < data.colors.size() ? times(base, data.colors[v]) : base;
        }
        out.push_back(t);
      }
    }
  }
  for (const int child : node.children) collect(model, child, world, eye, skin_drawn, out, parts);
}

// The nearest triangle of every sample and where on it the sample lies;
// shaded once all triangles are in.
struct canvas {
  int size = 0;
  std::vector<float> depth;
  std::vector<std::int32_t> surface;  // -1: nothing
  std::vector<vec2> weights;          // of the first two corners

  explicit canvas(int s)
      : size(s), depth(static_cast<std::size_t>(s) * static_cast<std::size_t>(s), std::numeric_limits<float>::infinity()),
        surface(depth.size(), -1), weights(depth.size()) {}
  bool covered(int x, int y) const { return std::isfinite(depth[at(x, y)]); }
  std::size_t at(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x);
  }
};

float edge(vec3 a, vec3 b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

rgba shade(const view& eye, vec3 normal, rgba albedo) {
  vec3 n = normalized(normal);
  // Both faces of the wings are lit as the face towards the camera.
  if (dot(n, eye.forward) > 0.0f) n = -1.0f * n;
  const float diffuse = std::max(0.0f, dot(n, eye.light));
  const float sky = 0.36f + 0.14f * n.y;
  const vec3 half = normalized(eye.light - eye.forward);
  // A small highlight, the cosine to the 24th power by squaring.
  const float c1 = std::max(0.0f, dot(n, half));
  const float c3 = c1 * c1 * c1;
  const float c6 = c3 * c3;
  const float c12 = c6 * c6;
  const float gloss = c12 * c12 * 0.16f;
  const float k = sky + 0.7f * diffuse;
  return {std::min(1.0f, albedo.r * k + gloss), std::min(1.0f, albedo.g * k + gloss),
          std::min(1.0f, albedo.b * k + gloss), 1.0f};
}

void rasterise(canvas& c, const std::vector<triangle>& triangles, std::size_t index) {
  const triangle& t = triangles[index];
  const vec3 a = t.v[0].at, b = t.v[1].at, d = t.v[2].at;
  const float area = edge(a, b, d.x, d.y);
  if (std::fabs(area) < 1e-6f) return;
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, d.y}))));
  const int y1 = std::min(c.size - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, d.y}))));
  const float left = std::min({a.x, b.x, d.x}), right = std::max({a.x, b.x, d.x});
  // Each edge function, over the area, is linear along a row: its slope in x.
  const float slope[3] = {-(d.y - b.y) / area, -(a.y - d.y) / area, -(b.y - a.y) / area};
  for (int y = y0; y <= y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    // The row's span inside all three edges, widened by a sample so that the
    // exact test below alone decides the border.
    float lo = left, hi = right;
    const float at_left[3] = {edge(b, d, left, py) / area, edge(d, a, left, py) / area,
                              1.0f - edge(b, d, left, py) / area - edge(d, a, left, py) / area};
    for (int k = 0; k < 3; ++k) {
      if (slope[k] > 0.0f) {
        lo = std::max(lo, left - at_left[k] / slope[k]);
      } else if (slope[k] < 0.0f) {
        hi = std::min(hi, left - at_left[k] / slope[k]);
      } else if (at_left[k] < 0.0f) {
        hi = lo - 1.0f;
      }
    }
    if (hi < lo) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(lo)) - 1);
    const int x1 = std::min(c.size - 1, static_cast<int>(std::ceil(hi)) + 1);
    for (int x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float w0 = edge(b, d, px, py) / area;
      const float w1 = edge(d, a, px, py) / area;
      const float w2 = 1.0f - w0 - w1;
      if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
      const float z = w0 * a.z + w1 * b.z + w2 * d.z;
      const std::size_t i = c.at(x, y);
      if (z >= c.depth[i]) continue;
      c.depth[i] = z;
      c.surface[i] = static_cast<std::int32_t>(index);
      c.weights[i] = {w0, w1};
    }
  }
}

rgba sample_color(const canvas& c, const std::vector<triangle>& triangles, const view& eye, std::size_t i) {
  const triangle& t = triangles[static_cast<std::size_t>(c.surface[i])];
  const vec3 w{c.weights[i].x, c.weights[i].y, 1.0f - c.weights[i].x - c.weights[i].y};
  const vec3 n = w.x * t.v[0].normal + w.y * t.v[1].normal + w.z * t.v[2].normal;
  const rgba albedo{w.x * t.v[0].color.r + w.y * t.v[1].color.r + w.z * t.v[2].color.r,
                    w.x * t.v[0].color.g + w.y * t.v[1].color.g + w.z * t.v[2].color.g,
                    w.x * t.v[0].color.b + w.y * t.v[1].color.b + w.z * t.v[2].color.b, 1.0f};
  return shade(eye, n, albedo);
}

// The samples on the nearer side of a depth step inside the figure.
std::vector<std::uint8_t> contour(const canvas& c, float step) {
  std::vector<std::uint8_t> line(c.depth.size(), 0);
  for (int y = 0; y < c.size; ++y) {
    for (int x = 0; x < c.size; ++x) {
      if (!c.covered(x, y)) continue;
      const float z = c.depth[c.at(x, y)];
      for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= c.size || ny >= c.size || !c.covered(nx, ny)) continue;
        if (c.depth[c.at(nx, ny)] - z > step) line[c.at(x, y)] = 1;
      }
    }
  }
  return line;
}

std::uint32_t pack(rgba c) {
  const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// `top` over `under`, both straight.
rgba over(rgba top, rgba under) {
  const float a = top.a + under.a * (1.0f - top.a);
  if (a <= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  const auto mixc = [&](float t, float u) { return (t * top.a + u * under.a * (1.0f - top.a)) / a; };
  return {mixc(top.r, under.r), mixc(top.g, under.g), mixc(top.b, under.b), a};
}

}  // namespace

std::string_view kind_name(figure_kind kind) {
  switch (kind) {
    case figure_kind::soldier: return "soldier";
    case figure_kind::vehicle: return "vehicle";
    case figure_kind::helicopter: return "helicopter";
    case figure_kind::jet: return "jet";
    case figure_kind::tower: return "tower";
    case figure_kind::building: return "building";
    case figure_kind::wall: return "wall";
    case figure_kind::mine: return "mine";
  }
  return {};
}

figure_kind kind_of(const UnitSpec& spec, const model_file& model) {
  const bool turret = model.find("Turret") >= 0;
  if (spec.stationary) {
    if (spec.wall) return figure_kind::wall;
    if (spec.mine) return figure_kind::mine;
    return turret ? figure_kind::tower : figure_kind::building;
  }
  if (!model.skins.empty()) return figure_kind::soldier;
  if (model.find("Rotor") >= 0) return figure_kind::helicopter;
  if (turret || model.find("Wheel0") >= 0) return figure_kind::vehicle;
  return figure_kind::jet;
}

portrait draw(std::string_view id, const model_file& model, int size) {
  portrait out;
  out.kind = kind_of(roster::get_unit(id), model);
  const view eye;
  std::vector<triangle> triangles;
  bool skin_drawn = false;
  for (const int root : model.roots) collect(model, root, affine{}, eye, skin_drawn, triangles, out.parts);
  out.triangles = static_cast<int>(triangles.size());

  // Fit the figure's projection into the middle of the square.
  const int samples = size * SUPERSAMPLE;
  float lo_x = std::numeric_limits<float>::max(), lo_y = lo_x;
  float hi_x = -lo_x, hi_y = -lo_x;
  for (const triangle& t : triangles) {
    for (const vertex& v : t.v) {
      lo_x = std::min(lo_x, v.at.x);
      hi_x = std::max(hi_x, v.at.x);
      lo_y = std::min(lo_y, v.at.y);
      hi_y = std::max(hi_y, v.at.y);
    }
  }
  const float extent = std::max(hi_x - lo_x, hi_y - lo_y);
  const float scale = extent > 0.0f ? FILL * static_cast<float>(samples) / extent : 1.0f;
  const float mid = static_cast<float>(samples) * 0.5f;
  const float cx = (lo_x + hi_x) * 0.5f, cy = (lo_y + hi_y) * 0.5f;
  for (triangle& t : triangles) {
    for (vertex& v : t.v) v.at = {(v.at.x - cx) * scale + mid, (v.at.y - cy) * scale + mid, v.at.z};
  }

  canvas c(samples);
  for (std::size_t t = 0; t < triangles.size(); ++t) rasterise(c, triangles, t);
  const std::vector<std::uint8_t> line = contour(c, CONTOUR_STEP);

  // Down to the portrait: the figure's colour and coverage per pixel.
  const std::size_t count = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  std::vector<rgba> figure(count, rgba{0.0f, 0.0f, 0.0f, 0.0f});
  constexpr float per_sample = 1.0f / static_cast<float>(SUPERSAMPLE * SUPERSAMPLE);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      rgba sum{0.0f, 0.0f, 0.0f, 0.0f};
      for (int sy = 0; sy < SUPERSAMPLE; ++sy) {
        for (int sx = 0; sx < SUPERSAMPLE; ++sx) {
          const int px = x * SUPERSAMPLE + sx, py = y * SUPERSAMPLE + sy;
          if (!c.covered(px, py)) continue;
          const std::size_t i = c.at(px, py);
          const rgba lit = sample_color(c, triangles, eye, i);
          const rgba s = line[i] ? darkened(lit, 0.55f) : lit;
          sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + 1.0f};
        }
      }
      if (sum.a > 0.0f) {
        figure[static_cast<std::size_t>(y * size + x)] = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a,
                                                           sum.a * per_sample};
      }
    }
  }

  // A glow behind, a dark outline around the figure, then the figure.
  constexpr rgba GLOW = from_hex(0x00e4ef);
  constexpr rgba INK = from_hex(0x020f18);
  const float radius = static_cast<float>(size) * 0.47f;
  out.image.size = size;
  out.image.pixels.resize(count);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(size) * 0.5f;
      const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(size) * 0.5f;
      const float r = std::sqrt(dx * dx + dy * dy) / radius;
      rgba pixel{GLOW.r, GLOW.g, GLOW.b, r < 1.0f ? 0.24f * (1.0f - r) * (1.0f - r) : 0.0f};
      float ring = 0.0f;
      for (int oy = -2; oy <= 2; ++oy) {
        for (int ox = -2; ox <= 2; ++ox) {
          if (ox * ox + oy * oy > 5) continue;
          const int nx = x + ox, ny = y + oy;
          if (nx < 0 || ny < 0 || nx >= size || ny >= size) continue;
          ring = std::max(ring, figure[static_cast<std::size_t>(ny * size + nx)].a);
        }
      }
      pixel = over({INK.r, INK.g, INK.b, 0.85f * ring}, pixel);
      pixel = over(figure[static_cast<std::size_t>(y * size + x)], pixel);
      out.image.pixels[static_cast<std::size_t>(y * size + x)] = pack(pixel);
    }
  }
  return out;
}

}  // namespace brevanox::portrait_art
