#pragma once
// A unit model as read from (or written to) a single-file binary glTF: a
// node tree with names and TRS transforms, meshes kept as our own triangle
// meshes, materials, skins and animation clips. The reader is strict: a file
// with anything out of range, non-finite or pointing outside itself is
// refused whole.
#include "battle_view/core/mesh/mesh_data.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanox {

struct model_image {
  std::string mime_type;
  std::string bytes;  // still encoded; the scene decodes it
};

struct model_material {
  std::string name;
  rgba base_color;
  int base_color_image = -1;
  float metallic = 1.0f;
  float roughness = 1.0f;
  int roughness_image = -1;  // the metallic-roughness image
  int normal_image = -1;
  float normal_scale = 1.0f;
  std::string alpha_mode = "OPAQUE";
  bool double_sided = false;
};

// Every primitive of a glTF mesh becomes one surface of `mesh`; the surface's
// material index into model_file::materials, or -1.
struct model_mesh {
  std::string name;
  mesh_ref mesh;
  std::vector<int> surface_materials;
};

struct model_node {
  std::string name;
  vec3 translation;
  quat rotation;
  vec3 scale{1.0f, 1.0f, 1.0f};
  std::vector<int> children;
  int mesh = -1;
  int skin = -1;
};

struct model_skin {
  std::string name;
  std::vector<int> joints;  // node indices
  std::vector<affine> inverse_binds;
  int skeleton = -1;
};

enum class channel_path { translation, rotation, scale };
enum class key_interpolation { linear, step };

struct model_channel {
  int node = 0;
  channel_path path = channel_path::translation;
  key_interpolation interpolation = key_interpolation::linear;
  std::vector<float> times;  // non-decreasing
  std::vector<vec4> values;  // xyz for translation and scale, a quaternion for rotation
};

struct model_animation {
  std::string name;
  std::vector<model_channel> channels;
  float length = 0.0f;  // the last key time of any channel
};

struct model_file {
  std::vector<model_node> nodes;
  std::vector<int> roots;  // the scene's root nodes
  std::vector<model_mesh> meshes;
  std::vector<model_material> materials;
  std::vector<model_image> images;
  std::vector<model_skin> skins;
  std::vector<model_animation> animations;

  // Node index of the first node of that name in depth-first order from the
  // roots, or -1.
  int find(std::string_view name) const;
  const model_animation* animation(std::string_view name) const;
};

namespace glb {

// Same limit as the package reader's.
inline constexpr std::size_t MAX_BYTES = 16u << 20;

// The model, or nothing (with a short reason in *why) for a file that is not
// a well-formed, self-contained binary glTF 2.0 within our limits.
std::optional<model_file> read(std::string_view bytes, std::string* why = nullptr);

// A binary glTF of the model: byte-identical for the same model on every
// compiler. Meshes are written with every attribute they carry.
std::string write(const model_file& model);

}  // namespace glb
}  // namespace brevanox
