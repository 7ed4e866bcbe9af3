#pragma once
// A triangle mesh kept in CPU memory: what the mesh kit builds, what the
// batcher merges and what a scene turns into GPU geometry. Every vertex
// array is as long as `positions`, except joints and weights, which only a
// skinned mesh fills.
#include "battle_view/core/mesh/mesh_math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brevanox {

// One named value of a shader material: a number, a switch, a vector or
// colour, a packaged texture, or a texture made from data.
struct texture_data {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // one 8-bit channel, row 0 first
};

struct shader_param {
  using value_type = std::variant<float, bool, vec2, rgba, std::string, std::shared_ptr<const texture_data>>;
  std::string name;
  value_type value;
};

struct model_image;

// A value a shader material is given: a colour or a packaged image.
struct shader_parameter {
  std::string name{};
  rgba color;
  std::string image;  // package path; empty for a colour
};

// The shared plain material of the figures: one per colour, glow and
// billboard flag (see `mat`). A two-sided copy draws both faces.
struct plain_material {
  rgba color;
  float roughness = 0.85f;
  bool glow = false;       // unshaded, emitting its own colour
  bool billboard = false;  // turned to face the camera, keeping its scale
  bool two_sided = false;  // back faces drawn too
  // Texture-set and ground materials; all empty or neutral on the figures'.
  std::string name;
  float metallic = 0.0f;
  float normal_scale = 1.0f;
  float uv_scale = 1.0f;
  std::string albedo_texture;     // packaged path, multiplied by `color`
  std::string roughness_texture;  // red channel
  std::string normal_texture;
  float alpha_scissor = 0.0f;  // 0: off; else the cut-off of the alpha
  bool transparent = false;    // blends by its alpha
  bool additive = false;       // adds its colour, times its alpha, to what is behind
  bool mipmaps = false;  // the ground's; `mipmapped` is the packaged models'
  // A shader material (named by its package path) with its parameters;
  // empty for a standard material. A palette material of a packaged model
  // lists `parameters` instead (colours and images only).
  std::string shader;
  std::vector<shader_param> params;

  const shader_param* param(std::string_view key) const;
  // Materials of a packaged model, re-dressed for a seat: the model's
  // own images, or texture-set images (`normal_map`, `roughness_map`).
  bool mipmapped = false;      // linear filtering with mipmaps
  std::string normal_map{};      // package path of a texture set's image
  std::string roughness_map{};   // its red channel scales the roughness
  // The model's own images, when it carries them.
  std::shared_ptr<const model_image> albedo_image{};
  std::shared_ptr<const model_image> normal_image{};
  std::shared_ptr<const model_image> roughness_image{};
  std::vector<shader_parameter> parameters{};
};

using material_ref = std::shared_ptr<const plain_material>;

struct mesh_bounds {
  vec3 min;
  vec3 max;
  bool empty = true;

  void add(vec3 p);
  friend bool operator==(const mesh_bounds&, const mesh_bounds&) = default;
};

// A run of whole triangles drawn with one material (none: the scene's own
// default).
struct mesh_surface {
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  material_ref material;
};

struct triangle_mesh {
  std::vector<vec3> positions;
  std::vector<vec3> normals;
  std::vector<vec2> uvs;
  std::vector<rgba> colors;
  std::vector<vec4> tangents;  // xyz along +u, w the handedness of the bitangent
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<vec4> weights;
  std::vector<std::uint32_t> indices;
  std::vector<mesh_surface> surfaces;
  mesh_bounds bounds;

  std::size_t vertex_count() const { return positions.size(); }
  std::size_t triangle_count() const { return indices.size() / 3; }
  bool empty() const { return triangle_count() == 0; }

  // Adds one vertex with a white colour and a placeholder tangent.
  std::uint32_t add_vertex(vec3 position, vec3 normal, vec2 uv);
  void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  // Closes the indices added since the last surface into a new one.
  void close_surface(material_ref material = {});
  // Tangents from the UV layout; where the UVs give none, any direction
  // across the normal.
  void generate_tangents();
  void compute_bounds();
  // Every array as long as it must be, every index inside, every surface a
  // whole number of triangles within the indices.
  bool consistent() const;
};

using mesh_ref = std::shared_ptr<const triangle_mesh>;

}  // namespace brevanox
