#include "battle_view/core/models/model_file.h"

#include "platform/core/strict_json.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

namespace brevanox {

int model_file::find(std::string_view name) const {
  std::vector<int> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    const int id = stack.back();
    stack.pop_back();
    if (nodes[static_cast<std::size_t>(id)].name == name) return id;
    const auto& kids = nodes[static_cast<std::size_t>(id)].children;
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  return -1;
}

const model_animation* model_file::animation(std::string_view name) const {
  for (const auto& clip : animations) {
    if (clip.name == name) return &clip;
  }
  return nullptr;
}

namespace glb {
namespace {

using nlohmann::json;

constexpr std::uint32_t MAGIC = 0x46546C67u;  // "glTF"
constexpr std::uint32_t CHUNK_JSON = 0x4E4F534Au;
constexpr std::uint32_t CHUNK_BIN = 0x004E4942u;
constexpr std::size_t MAX_NODES = 4096;
constexpr std::size_t MAX_DEPTH = 64;

constexpr int FLOAT = 5126;
constexpr int UINT = 5125;
constexpr int USHORT = 5123;
constexpr int UBYTE = 5121;

std::uint32_t le32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
}

// Thrown inside the reader only; read() turns it into "nothing".
struct refused {
  std::string why;
};

[[noreturn]] void refuse(std::string why) { throw refused{std::move(why)}; }

const json& member(const json& object, const char* key) {
  static const json none;
  if (!object.is_object()) refuse("not an object");
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

std::size_t index_of(const json& value, std::size_t count, const char* what) {
  if (!value.is_number_integer() && !value.is_number_unsigned()) refuse(std::string(what) + " is not an index");
  const auto i = value.get<long long>();
  if (i < 0 || static_cast<unsigned long long>(i) >= count) refuse(std::string(what) + " out of range");
  return static_cast<std::size_t>(i);
}

int optional_index(const json& object, const char* key, std::size_t count) {
  const json& value = member(object, key);
  return value.is_null() ? -1 : static_cast<int>(index_of(value, count, key));
}

float finite_number(const json& value, const char* what) {
  if (!value.is_number()) refuse(std::string(what) + " is not a number");
  const double d = value.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > 3.0e38) refuse(std::string(what) + " is not finite");
  return static_cast<float>(d);
}

float number_or(const json& object, const char* key, float fallback) {
  const json& value = member(object, key);
  return value.is_null() ? fallback : finite_number(value, key);
}

std::string text_or_empty(const json& object, const char* key) {
  const json& value = member(object, key);
  if (value.is_null()) return {};
  if (!value.is_string()) refuse(std::string(key) + " is not text");
  return value.get<std::string>();
}

std::vector<float> numbers(const json& value, std::size_t count, const char* what) {
  if (!value.is_array() || value.size() != count) refuse(std::string(what) + " has the wrong size");
  std::vector<float> out;
  for (const auto& v : value) out.push_back(finite_number(v, what));
  return out;
}

const json& array_or_empty(const json& object, const char* key) {
  static const json empty = json::array();
  const json& value = member(object, key);
  if (value.is_null()) return empty;
  if (!value.is_array()) refuse(std::string(key) + " is not a list");
  return value;
}

class reader {
 public:
  reader(const json& doc, std::string_view bin) : doc_(doc), bin_(bin) {}

  model_file run() {
    const json& asset = member(doc_, "asset");
    if (text_or_empty(asset, "version") != "2.0") refuse("not glTF 2.0");
    if (!array_or_empty(doc_, "extensionsRequired").empty()) refuse("needs extensions");
    const json& buffers = array_or_empty(doc_, "buffers");
    if (buffers.size() > 1) refuse("more than one buffer");
    for (const auto& buffer : buffers) {
      if (!member(buffer, "uri").is_null()) refuse("external buffer");
      const json& length = member(buffer, "byteLength");
      if (!length.is_number_unsigned() && !length.is_number_integer()) refuse("buffer without a length");
      if (length.get<long long>() < 0 || static_cast<unsigned long long>(length.get<long long>()) > bin_.size()) {
        refuse("buffer longer than the binary chunk");
      }
    }
    buffer_count_ = buffers.size();
    views_ = &array_or_empty(doc_, "bufferViews");
    accessors_ = &array_or_empty(doc_, "accessors");

    read_images();
    read_materials();
    read_meshes();
    read_nodes();
    read_skins();
    read_animations();
    return std::move(model_);
  }

 private:
  // The bytes of a buffer view.
  std::string_view view_bytes(std::size_t view_index, std::size_t* stride) {
    const json& view = (*views_)[view_index];
    if (index_of(member(view, "buffer"), buffer_count_, "buffer") != 0) refuse("buffer");
    const json& offset_json = member(view, "byteOffset");
    const long long offset = offset_json.is_null() ? 0 : static_cast<long long>(index_of(offset_json, bin_.size() + 1, "byteOffset"));
    const long long length = static_cast<long long>(index_of(member(view, "byteLength"), bin_.size() + 1, "byteLength"));
    if (static_cast<unsigned long long>(offset + length) > bin_.size()) refuse("buffer view past the buffer");
    if (stride != nullptr) {
      const json& s = member(view, "byteStride");
      *stride = s.is_null() ? 0 : index_of(s, 253, "byteStride");
      if (*stride != 0 && (*stride < 4 || *stride % 4 != 0)) refuse("byteStride");
    }
    return bin_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

  // Every element of an accessor as floats (normalised integers scaled to
  // 0..1, other integers as they are), `width` components each.
  std::vector<float> accessor(const json& index, std::size_t width, std::initializer_list<int> types,
                              bool integer_result = false) {
    const json& acc = (*accessors_)[index_of(index, accessors_->size(), "accessor")];
    static const std::map<std::string, std::size_t> WIDTHS = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3},
                                                               {"VEC4", 4}, {"MAT4", 16}};
    const auto w = WIDTHS.find(text_or_empty(acc, "type"));
    if (w == WIDTHS.end() || w->second != width) refuse("accessor type");
    const json& type_json = member(acc, "componentType");
    if (!type_json.is_number_integer() && !type_json.is_number_unsigned()) refuse("componentType");
    const int type = type_json.get<int>();
    if (std::find(types.begin(), types.end(), type) == types.end()) refuse("componentType");
    if (!member(acc, "sparse").is_null()) refuse("sparse accessor");
    const json& norm = member(acc, "normalized");
    const bool normalized = norm.is_boolean() && norm.get<bool>();
    const std::size_t count = index_of(member(acc, "count"), MAX_BYTES + 1, "count");
    const std::size_t size = type == FLOAT || type == UINT ? 4 : type == USHORT ? 2 : 1;
    if (member(acc, "bufferView").is_null()) refuse("accessor without data");
    std::size_t stride = 0;
    const std::string_view bytes = view_bytes(index_of(member(acc, "bufferView"), views_->size(), "bufferView"), &stride);
    const json& off = member(acc, "byteOffset");
    const std::size_t offset = off.is_null() ? 0 : index_of(off, bytes.size() + 1, "byteOffset");
    const std::size_t element = size * width;
    if (offset % size != 0) refuse("misaligned accessor");
    if (stride == 0) stride = element;
    if (stride < element) refuse("byteStride smaller than an element");
    if (count > 0 && offset + (count - 1) * stride + element > bytes.size()) refuse("accessor past its view");
    std::vector<float> out;
    out.reserve(count * width);
    for (std::size_t i = 0; i < count; ++i) {
      const char* p = bytes.data() + offset + i * stride;
      for (std::size_t c = 0; c < width; ++c) {
        const char* q = p + c * size;
        float v = 0.0f;
        if (type == FLOAT) {
          const std::uint32_t bits = le32(q);
          std::memcpy(&v, &bits, 4);
          if (!std::isfinite(v)) refuse("non-finite value");
        } else if (type == UINT) {
          const std::uint32_t u = le32(q);
          if (u > (1u << 24)) refuse("integer too large");
          v = static_cast<float>(u);
        } else if (type == USHORT) {
          const auto u = static_cast<std::uint16_t>(static_cast<unsigned char>(q[0]) | (static_cast<unsigned char>(q[1]) << 8));
          v = normalized && !integer_result ? static_cast<float>(u) / 65535.0f : static_cast<float>(u);
        } else {
          const auto u = static_cast<unsigned char>(q[0]);
          v = normalized && !integer_result ? static_cast<float>(u) / 255.0f : static_cast<float>(u);
        }
        out.push_back(v);
      }
    }
    return out;
  }

  void read_images() {
    for (const auto& image : array_or_empty(doc_, "images")) {
      if (!member(image, "uri").is_null()) refuse("external image");
      model_image made;
      made.mime_type = text_or_empty(image, "mimeType");
      made.bytes = std::string(view_bytes(index_of(member(image, "bufferView"), views_->size(), "bufferView"), nullptr));
      model_.images.push_back(std::move(made));
    }
    const json& textures = array_or_empty(doc_, "textures");
    for (const auto& texture : textures) {
      const json& source = member(texture, "source");
      texture_images_.push_back(source.is_null() ? -1 : static_cast<int>(index_of(source, model_.images.size(), "source")));
    }
  }

  int texture_image(const json& info) {
    if (info.is_null()) return -1;
    const std::size_t t = index_of(member(info, "index"), texture_images_.size(), "texture");
    const json& set = member(info, "texCoord");
    if (!set.is_null() && index_of(set, 1, "texCoord") != 0) refuse("texCoord");
    return texture_images_[t];
  }

  void read_materials() {
    for (const auto& m : array_or_empty(doc_, "materials")) {
      model_material made;
      made.name = text_or_empty(m, "name");
      const json& pbr = member(m, "pbrMetallicRoughness");
      if (!pbr.is_null()) {
        const json& factor = member(pbr, "baseColorFactor");
        if (!factor.is_null()) {
          const auto c = numbers(factor, 4, "baseColorFactor");
          made.base_color = {c[0], c[1], c[2], c[3]};
        }
        made.metallic = number_or(pbr, "metallicFactor", 1.0f);
        made.roughness = number_or(pbr, "roughnessFactor", 1.0f);
        made.base_color_image = texture_image(member(pbr, "baseColorTexture"));
        made.roughness_image = texture_image(member(pbr, "metallicRoughnessTexture"));
      }
      const json& normal = member(m, "normalTexture");
      made.normal_image = texture_image(normal);
      if (!normal.is_null()) made.normal_scale = number_or(normal, "scale", 1.0f);
      const std::string mode = text_or_empty(m, "alphaMode");
      if (!mode.empty()) {
        if (mode != "OPAQUE" && mode != "MASK" && mode != "BLEND") refuse("alphaMode");
        made.alpha_mode = mode;
      }
      const json& two = member(m, "doubleSided");
      made.double_sided = two.is_boolean() && two.get<bool>();
      model_.materials.push_back(std::move(made));
    }
  }

  void read_meshes() {
    for (const auto& m : array_or_empty(doc_, "meshes")) {
      model_mesh made;
      made.name = text_or_empty(m, "name");
      auto mesh = std::make_shared<triangle_mesh>();
      const json& primitives = array_or_empty(m, "primitives");
      if (primitives.empty()) refuse("mesh without primitives");
      bool skinned = false;
      // Primitives that share their attributes share their vertices.
      std::map<std::string, std::pair<std::uint32_t, std::size_t>> bases;
      for (const auto& p : primitives) {
        const json& mode = member(p, "mode");
        if (!mode.is_null() && index_of(mode, 5, "mode") != 4) refuse("not triangles");
        if (!member(p, "targets").is_null()) refuse("morph targets");
        const json& attributes = member(p, "attributes");
        if (!attributes.is_object()) refuse("primitive without attributes");
        const std::string key = attributes.dump();
        auto found = bases.find(key);
        if (found == bases.end()) {
          const auto start = static_cast<std::uint32_t>(mesh->positions.size());
          found = bases.emplace(key, std::pair{start, append_vertices(*mesh, attributes, skinned)}).first;
          if (mesh->positions.size() > (1u << 24)) refuse("too many vertices");
        }
        const std::uint32_t base = found->second.first;
        const std::size_t vertex_count = found->second.second;
        const std::uint32_t first = static_cast<std::uint32_t>(mesh->indices.size());
        const json& indices = member(p, "indices");
        if (indices.is_null()) {
          if (vertex_count % 3 != 0) refuse("vertices not whole triangles");
          for (std::size_t i = 0; i < vertex_count; ++i) mesh->indices.push_back(base + static_cast<std::uint32_t>(i));
        } else {
          const auto values = accessor(indices, 1, {UINT, USHORT, UBYTE}, true);
          if (values.size() % 3 != 0) refuse("indices not whole triangles");
          for (const float v : values) {
            const auto i = static_cast<std::size_t>(v);
            if (i >= vertex_count) refuse("index past the vertices");
            mesh->indices.push_back(base + static_cast<std::uint32_t>(i));
          }
        }
        mesh->surfaces.push_back({first, static_cast<std::uint32_t>(mesh->indices.size()) - first, nullptr});
        made.surface_materials.push_back(optional_index(p, "material", model_.materials.size()));
      }
      if (!skinned) {
        mesh->joints.clear();
        mesh->weights.clear();
      }
      mesh->compute_bounds();
      if (!mesh->consistent()) refuse("inconsistent mesh");
      made.mesh = std::move(mesh);
      max_joint_.push_back(max_joint_in_mesh_);
      max_joint_in_mesh_ = -1;
      model_.meshes.push_back(std::move(made));
    }
  }

  std::size_t append_vertices(triangle_mesh& mesh, const json& attributes, bool& skinned) {
    const json& position = member(attributes, "POSITION");
    if (position.is_null()) refuse("no positions");
    const auto p = accessor(position, 3, {FLOAT});
    const std::size_t n = p.size() / 3;
    if (n == 0) refuse("no vertices");
    auto optional = [&](const char* key, std::size_t width, std::initializer_list<int> types, bool integer = false) {
      const json& a = member(attributes, key);
      if (a.is_null()) return std::vector<float>{};
      auto values = accessor(a, width, types, integer);
      if (values.size() != n * width) refuse(std::string(key) + " count differs from positions");
      return values;
    };
    const auto normals = optional("NORMAL", 3, {FLOAT});
    const auto uvs = optional("TEXCOORD_0", 2, {FLOAT, USHORT, UBYTE});
    auto colors = optional("COLOR_0", 4, {FLOAT, USHORT, UBYTE});
    const auto tangents = optional("TANGENT", 4, {FLOAT});
    const auto joints = optional("JOINTS_0", 4, {USHORT, UBYTE}, true);
    const auto weights = optional("WEIGHTS_0", 4, {FLOAT, USHORT, UBYTE});
    if (joints.empty() != weights.empty()) refuse("joints without weights");
    if (!joints.empty()) skinned = true;
    for (std::size_t i = 0; i < n; ++i) {
      const vec3 pos{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
      const vec3 nor = normals.empty() ? vec3{0, 1, 0} : vec3{normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]};
      const vec2 uv = uvs.empty() ? vec2{} : vec2{uvs[i * 2], uvs[i * 2 + 1]};
      mesh.add_vertex(pos, nor, uv);
      if (!colors.empty()) mesh.colors.back() = {colors[i * 4], colors[i * 4 + 1], colors[i * 4 + 2], colors[i * 4 + 3]};
      if (!tangents.empty()) {
        mesh.tangents.back() = {tangents[i * 4], tangents[i * 4 + 1], tangents[i * 4 + 2], tangents[i * 4 + 3]};
      }
      std::array<std::uint16_t, 4> j{};
      vec4 w;
      if (!joints.empty()) {
        for (std::size_t c = 0; c < 4; ++c) {
          j[c] = static_cast<std::uint16_t>(joints[i * 4 + c]);
          max_joint_in_mesh_ = std::max(max_joint_in_mesh_, static_cast<int>(j[c]));
        }
        w = {weights[i * 4], weights[i * 4 + 1], weights[i * 4 + 2], weights[i * 4 + 3]};
      }
      mesh.joints.resize(mesh.positions.size() - 1);
      mesh.weights.resize(mesh.positions.size() - 1);
      mesh.joints.push_back(j);
      mesh.weights.push_back(w);
    }
    return n;
  }

  void read_nodes() {
    const json& nodes = array_or_empty(doc_, "nodes");
    if (nodes.size() > MAX_NODES) refuse("too many nodes");
    std::vector<int> parent(nodes.size(), -1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const json& n = nodes[i];
      model_node made;
      made.name = text_or_empty(n, "name");
      made.mesh = optional_index(n, "mesh", model_.meshes.size());
      skin_of_node_.push_back(member(n, "skin"));
      if (!member(n, "matrix").is_null()) {
        const auto m = numbers(member(n, "matrix"), 16, "matrix");
        std::array<float, 16> cols{};
        std::copy(m.begin(), m.end(), cols.begin());
        decompose(affine_from_columns(cols), made);
      } else {
        const json& t = member(n, "translation");
        if (!t.is_null()) {
          const auto v = numbers(t, 3, "translation");
          made.translation = {v[0], v[1], v[2]};
        }
        const json& r = member(n, "rotation");
        if (!r.is_null()) {
          const auto v = numbers(r, 4, "rotation");
          made.rotation = unit_quat(quat{v[0], v[1], v[2], v[3]});
        }
        const json& s = member(n, "scale");
        if (!s.is_null()) {
          const auto v = numbers(s, 3, "scale");
          made.scale = {v[0], v[1], v[2]};
        }
      }
      for (const auto& c : array_or_empty(n, "children")) {
        const std::size_t child = index_of(c, nodes.size(), "child");
        if (parent[child] != -1 || child == i) refuse("node with two parents");
        parent[child] = static_cast<int>(i);
        made.children.push_back(static_cast<int>(child));
      }
      model_.nodes.push_back(std::move(made));
    }
    // No cycles: every node reaches a parentless node within the node count.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      int at = static_cast<int>(i);
      for (std::size_t steps = 0; at != -1; ++steps) {
        if (steps > nodes.size() || steps > MAX_DEPTH) refuse("node cycle or too deep");
        at = parent[static_cast<std::size_t>(at)];
      }
    }
    const json& scenes = array_or_empty(doc_, "scenes");
    if (!scenes.empty()) {
      const json& chosen = member(doc_, "scene");
      const std::size_t s = chosen.is_null() ? 0 : index_of(chosen, scenes.size(), "scene");
      for (const auto& r : array_or_empty(scenes[s], "nodes")) {
        const std::size_t root = index_of(r, nodes.size(), "scene node");
        if (parent[root] != -1) refuse("scene node with a parent");
        if (std::find(model_.roots.begin(), model_.roots.end(), static_cast<int>(root)) != model_.roots.end()) {
          refuse("scene node twice");
        }
        model_.roots.push_back(static_cast<int>(root));
      }
    } else {
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (parent[i] == -1) model_.roots.push_back(static_cast<int>(i));
      }
    }
  }

  static void decompose(const affine& m, model_node& node) {
    brevanox::decompose(m, node.translation, node.rotation, node.scale);
  }

  void read_skins() {
    for (const auto& s : array_or_empty(doc_, "skins")) {
      model_skin made;
      made.name = text_or_empty(s, "name");
      for (const auto& j : array_or_empty(s, "joints")) {
        made.joints.push_back(static_cast<int>(index_of(j, model_.nodes.size(), "joint")));
      }
      if (made.joints.empty()) refuse("skin without joints");
      made.skeleton = optional_index(s, "skeleton", model_.nodes.size());
      const json& binds = member(s, "inverseBindMatrices");
      if (binds.is_null()) {
        made.inverse_binds.assign(made.joints.size(), affine{});
      } else {
        const auto m = accessor(binds, 16, {FLOAT});
        if (m.size() != made.joints.size() * 16) refuse("inverse binds count differs from joints");
        for (std::size_t i = 0; i < made.joints.size(); ++i) {
          std::array<float, 16> cols{};
          std::copy(m.begin() + static_cast<std::ptrdiff_t>(i * 16), m.begin() + static_cast<std::ptrdiff_t>(i * 16 + 16),
                    cols.begin());
          if (std::fabs(cols[3]) > 1e-4f || std::fabs(cols[7]) > 1e-4f || std::fabs(cols[11]) > 1e-4f ||
              std::fabs(cols[15] - 1.0f) > 1e-4f) {
            refuse("projective inverse bind");
          }
          made.inverse_binds.push_back(affine_from_columns(cols));
        }
      }
      model_.skins.push_back(std::move(made));
    }
    for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
      const json& s = skin_of_node_[i];
      if (s.is_null()) continue;
      auto& node = model_.nodes[i];
      node.skin = static_cast<int>(index_of(s, model_.skins.size(), "skin"));
      if (node.mesh < 0) refuse("skin on a node without a mesh");
      const int top = max_joint_[static_cast<std::size_t>(node.mesh)];
      if (top >= static_cast<int>(model_.skins[static_cast<std::size_t>(node.skin)].joints.size())) {
        refuse("joint outside its skin");
      }
    }
    // A skinned mesh shown without a skin would index nothing.
    for (const auto& node : model_.nodes) {
      if (node.mesh >= 0 && node.skin < 0 && max_joint_[static_cast<std::size_t>(node.mesh)] >= 0) {
        refuse("skinned mesh without a skin");
      }
    }
  }

  void read_animations() {
    for (const auto& a : array_or_empty(doc_, "animations")) {
      model_animation made;
      made.name = text_or_empty(a, "name");
      const json& samplers = array_or_empty(a, "samplers");
      for (const auto& c : array_or_empty(a, "channels")) {
        const json& target = member(c, "target");
        model_channel channel;
        const json& node = member(target, "node");
        if (node.is_null()) continue;  // a channel aimed at nothing animates nothing
        channel.node = static_cast<int>(index_of(node, model_.nodes.size(), "target node"));
        const std::string path = text_or_empty(target, "path");
        std::size_t width = 3;
        if (path == "translation") {
          channel.path = channel_path::translation;
        } else if (path == "rotation") {
          channel.path = channel_path::rotation;
          width = 4;
        } else if (path == "scale") {
          channel.path = channel_path::scale;
        } else {
          refuse("animated path");
        }
        const json& sampler = samplers[index_of(member(c, "sampler"), samplers.size(), "sampler")];
        const std::string interpolation = text_or_empty(sampler, "interpolation");
        if (interpolation.empty() || interpolation == "LINEAR") {
          channel.interpolation = key_interpolation::linear;
        } else if (interpolation == "STEP") {
          channel.interpolation = key_interpolation::step;
        } else {
          refuse("interpolation");
        }
        channel.times = accessor(member(sampler, "input"), 1, {FLOAT});
        if (channel.times.empty()) refuse("channel without keys");
        for (std::size_t i = 0; i < channel.times.size(); ++i) {
          if (channel.times[i] < 0.0f || (i > 0 && channel.times[i] < channel.times[i - 1])) refuse("key times");
        }
        const auto values = accessor(member(sampler, "output"), width, {FLOAT});
        if (values.size() != channel.times.size() * width) refuse("key values count differs from times");
        for (std::size_t i = 0; i < channel.times.size(); ++i) {
          vec4 v{values[i * width], values[i * width + 1], values[i * width + 2], width == 4 ? values[i * width + 3] : 0.0f};
          if (width == 4) {
            const quat q = unit_quat(quat{v.x, v.y, v.z, v.w});
            v = {q.x, q.y, q.z, q.w};
          }
          channel.values.push_back(v);
        }
        made.length = std::max(made.length, channel.times.back());
        made.channels.push_back(std::move(channel));
      }
      model_.animations.push_back(std::move(made));
    }
  }

  const json& doc_;
  std::string_view bin_;
  std::size_t buffer_count_ = 0;
  const json* views_ = nullptr;
  const json* accessors_ = nullptr;
  std::vector<int> texture_images_;
  std::vector<int> max_joint_;
  int max_joint_in_mesh_ = -1;
  std::vector<json> skin_of_node_;
  model_file model_;
};

// ---- writer ----

class writer {
 public:
  json doc = json::object();
  std::string bin;

  int add_view(const void* data, std::size_t bytes) {
    while (bin.size() % 4 != 0) bin.push_back('\0');
    json view = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes}};
    bin.append(static_cast<const char*>(data), bytes);
    views.push_back(view);
    return static_cast<int>(views.size() - 1);
  }

  int add_accessor(const std::vector<float>& values, const char* type, std::size_t width, bool bounds) {
    const int view = add_view(values.data(), values.size() * sizeof(float));
    json acc = {{"bufferView", view}, {"componentType", FLOAT}, {"count", values.size() / width}, {"type", type}};
    if (bounds && !values.empty()) {
      std::vector<float> lo(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(width));
      std::vector<float> hi = lo;
      for (std::size_t i = 0; i < values.size(); ++i) {
        lo[i % width] = std::min(lo[i % width], values[i]);
        hi[i % width] = std::max(hi[i % width], values[i]);
      }
      acc["min"] = lo;
      acc["max"] = hi;
    }
    accessors.push_back(acc);
    return static_cast<int>(accessors.size() - 1);
  }

  int add_integers(const std::vector<std::uint32_t>& values) {
    const int view = add_view(values.data(), values.size() * 4);
    accessors.push_back({{"bufferView", view}, {"componentType", UINT}, {"count", values.size()}, {"type", "SCALAR"}});
    return static_cast<int>(accessors.size() - 1);
  }

  int add_joints(const std::vector<std::array<std::uint16_t, 4>>& values) {
    std::vector<std::uint16_t> flat;
    for (const auto& j : values) flat.insert(flat.end(), j.begin(), j.end());
    const int view = add_view(flat.data(), flat.size() * 2);
    accessors.push_back({{"bufferView", view}, {"componentType", USHORT}, {"count", values.size()}, {"type", "VEC4"}});
    return static_cast<int>(accessors.size() - 1);
  }

  json views = json::array();
  json accessors = json::array();
};

template <typename T, typename F>
std::vector<float> flatten(const std::vector<T>& values, F&& parts) {
  std::vector<float> out;
  for (const auto& v : values) parts(out, v);
  return out;
}

}  // namespace

std::optional<model_file> read(std::string_view bytes, std::string* why) {
  auto fail = [&](std::string reason) -> std::optional<model_file> {
    if (why != nullptr) *why = std::move(reason);
    return std::nullopt;
  };
  if (bytes.size() > MAX_BYTES) return fail("file too large");
  if (bytes.size() < 20) return fail("file too short");
  if (le32(bytes.data()) != MAGIC) return fail("not a binary glTF");
  if (le32(bytes.data() + 4) != 2) return fail("not version 2");
  if (le32(bytes.data() + 8) != bytes.size()) return fail("length differs from the file");
  const std::size_t json_length = le32(bytes.data() + 12);
  if (le32(bytes.data() + 16) != CHUNK_JSON) return fail("first chunk is not JSON");
  if (json_length > bytes.size() - 20) return fail("JSON chunk past the end");
  const std::string_view text = bytes.substr(20, json_length);
  std::string_view bin;
  std::size_t at = 20 + json_length;
  if (at % 4 != 0) return fail("chunk not aligned");
  if (at < bytes.size()) {
    if (bytes.size() - at < 8) return fail("chunk header past the end");
    const std::size_t bin_length = le32(bytes.data() + at);
    if (le32(bytes.data() + at + 4) != CHUNK_BIN) return fail("second chunk is not binary");
    if (bin_length > bytes.size() - at - 8) return fail("binary chunk past the end");
    bin = bytes.substr(at + 8, bin_length);
  }
  // Trailing spaces pad the JSON chunk.
  std::string_view trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\0')) trimmed.remove_suffix(1);
  std::string json_why;
  const auto doc = strict_json::parse(trimmed, MAX_BYTES, 64, &json_why);
  if (!doc || !doc->is_object()) return fail("malformed JSON: " + json_why);
  try {
    return reader(*doc, bin).run();
  } catch (const refused& r) {
    return fail(r.why);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

std::string write(const model_file& model) {
  writer w;
  json& doc = w.doc;
  doc["asset"] = {{"version", "2.0"}, {"generator", "brevanox make_models"}};

  json images = json::array();
  json textures = json::array();
  for (const auto& image : model.images) {
    const int view = w.add_view(image.bytes.data(), image.bytes.size());
    images.push_back({{"bufferView", view}, {"mimeType", image.mime_type}});
    textures.push_back({{"source", textures.size()}});
  }

  json materials = json::array();
  for (const auto& m : model.materials) {
    json pbr = {{"baseColorFactor", {m.base_color.r, m.base_color.g, m.base_color.b, m.base_color.a}},
                {"metallicFactor", m.metallic},
                {"roughnessFactor", m.roughness}};
    if (m.base_color_image >= 0) pbr["baseColorTexture"] = {{"index", m.base_color_image}};
    if (m.roughness_image >= 0) pbr["metallicRoughnessTexture"] = {{"index", m.roughness_image}};
    json made = {{"name", m.name}, {"pbrMetallicRoughness", pbr}};
    if (m.normal_image >= 0) made["normalTexture"] = {{"index", m.normal_image}, {"scale", m.normal_scale}};
    if (m.alpha_mode != "OPAQUE") made["alphaMode"] = m.alpha_mode;
    if (m.double_sided) made["doubleSided"] = true;
    materials.push_back(made);
  }

  json meshes = json::array();
  for (const auto& mesh_entry : model.meshes) {
    const triangle_mesh& mesh = *mesh_entry.mesh;
    json attributes;
    attributes["POSITION"] = w.add_accessor(
        flatten(mesh.positions, [](std::vector<float>& o, vec3 v) { o.insert(o.end(), {v.x, v.y, v.z}); }), "VEC3", 3, true);
    attributes["NORMAL"] = w.add_accessor(
        flatten(mesh.normals, [](std::vector<float>& o, vec3 v) { o.insert(o.end(), {v.x, v.y, v.z}); }), "VEC3", 3, false);
    attributes["TEXCOORD_0"] = w.add_accessor(
        flatten(mesh.uvs, [](std::vector<float>& o, vec2 v) { o.insert(o.end(), {v.x, v.y}); }), "VEC2", 2, false);
    attributes["COLOR_0"] = w.add_accessor(
        flatten(mesh.colors, [](std::vector<float>& o, rgba v) { o.insert(o.end(), {v.r, v.g, v.b, v.a}); }), "VEC4", 4,
        false);
    attributes["TANGENT"] = w.add_accessor(
        flatten(mesh.tangents, [](std::vector<float>& o, vec4 v) { o.insert(o.end(), {v.x, v.y, v.z, v.w}); }), "VEC4", 4,
        false);
    if (!mesh.joints.empty()) {
      attributes["JOINTS_0"] = w.add_joints(mesh.joints);
      attributes["WEIGHTS_0"] = w.add_accessor(
          flatten(mesh.weights, [](std::vector<float>& o, vec4 v) { o.insert(o.end(), {v.x, v.y, v.z, v.w}); }), "VEC4",
          4, false);
    }
    json primitives = json::array();
    for (std::size_t s = 0; s < mesh.surfaces.size(); ++s) {
      const auto& surface = mesh.surfaces[s];
      std::vector<std::uint32_t> indices(mesh.indices.begin() + surface.first_index,
                                         mesh.indices.begin() + surface.first_index + surface.index_count);
      json primitive = {{"attributes", attributes}, {"indices", w.add_integers(indices)}, {"mode", 4}};
      if (s < mesh_entry.surface_materials.size() && mesh_entry.surface_materials[s] >= 0) {
        primitive["material"] = mesh_entry.surface_materials[s];
      }
      primitives.push_back(primitive);
    }
    meshes.push_back({{"name", mesh_entry.name}, {"primitives", primitives}});
  }

  json nodes = json::array();
  for (const auto& n : model.nodes) {
    json made = {{"name", n.name}};
    if (!(n.translation == vec3{})) made["translation"] = {n.translation.x, n.translation.y, n.translation.z};
    if (!(n.rotation == quat{})) made["rotation"] = {n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w};
    if (!(n.scale == vec3{1.0f, 1.0f, 1.0f})) made["scale"] = {n.scale.x, n.scale.y, n.scale.z};
    if (!n.children.empty()) made["children"] = n.children;
    if (n.mesh >= 0) made["mesh"] = n.mesh;
    if (n.skin >= 0) made["skin"] = n.skin;
    nodes.push_back(made);
  }

  json skins = json::array();
  for (const auto& s : model.skins) {
    std::vector<float> binds;
    for (const auto& m : s.inverse_binds) {
      const auto cols = columns_of(m);
      binds.insert(binds.end(), cols.begin(), cols.end());
    }
    json made = {{"name", s.name}, {"joints", s.joints}, {"inverseBindMatrices", w.add_accessor(binds, "MAT4", 16, false)}};
    if (s.skeleton >= 0) made["skeleton"] = s.skeleton;
    skins.push_back(made);
  }

  json animations = json::array();
  for (const auto& a : model.animations) {
    json samplers = json::array();
    json channels = json::array();
    for (const auto& c : a.channels) {
      const bool rotation = c.path == channel_path::rotation;
      const std::size_t width = rotation ? 4 : 3;
      std::vector<float> values;
      for (const auto& v : c.values) {
        values.insert(values.end(), {v.x, v.y, v.z});
        if (rotation) values.push_back(v.w);
      }
      const int input = w.add_accessor(c.times, "SCALAR", 1, true);
      const int output = w.add_accessor(values, rotation ? "VEC4" : "VEC3", width, false);
      samplers.push_back({{"input", input},
                          {"output", output},
                          {"interpolation", c.interpolation == key_interpolation::step ? "STEP" : "LINEAR"}});
      const char* path = rotation ? "rotation" : c.path == channel_path::scale ? "scale" : "translation";
      channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", c.node}, {"path", path}}}});
    }
    animations.push_back({{"name", a.name}, {"samplers", samplers}, {"channels", channels}});
  }

  doc["scene"] = 0;
  doc["scenes"] = json::array({json{{"nodes", model.roots}}});
  doc["nodes"] = nodes;
  if (!meshes.empty()) doc["meshes"] = meshes;
  if (!materials.empty()) doc["materials"] = materials;
  if (!images.empty()) {
    doc["images"] = images;
    doc["textures"] = textures;
  }
  if (!skins.empty()) doc["skins"] = skins;
  if (!animations.empty()) doc["animations"] = animations;
  while (w.bin.size() % 4 != 0) w.bin.push_back('\0');
  if (!w.bin.empty()) {
    doc["buffers"] = json::array({json{{"byteLength", w.bin.size()}}});
    doc["bufferViews"] = w.views;
    doc["accessors"] = w.accessors;
  }

  std::string text = doc.dump();
  while (text.size() % 4 != 0) text.push_back(' ');
  std::string out;
  put32(out, MAGIC);
  put32(out, 2);
  const std::size_t total = 12 + 8 + text.size() + (w.bin.empty() ? 0 : 8 + w.bin.size());
  put32(out, static_cast<std::uint32_t>(total));
  put32(out, static_cast<std::uint32_t>(text.size()));
  put32(out, CHUNK_JSON);
  out += text;
  if (!w.bin.empty()) {
    put32(out, static_cast<std::uint32_t>(w.bin.size()));
    put32(out, CHUNK_BIN);
    out += w.bin;
  }
  return out;
}

}  // namespace glb
}  // namespace brevanox
