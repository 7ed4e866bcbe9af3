#include "battle_view/core/packaged_models.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/package.h"

namespace brevanox::packaged_models {
namespace {

constexpr std::size_t MAX_BYTES = 16u << 20;

std::uint32_t _word(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
  return v;
}

// The bytes of an accessor of `components` values of `size` bytes each,
// checked against its view and the buffer.
std::optional<std::string_view> _accessor(const nlohmann::json& doc, std::string_view bin, std::size_t index,
                                          int component_type, int components, std::size_t* count) {
  const auto& accessors = doc.value("accessors", nlohmann::json::array());
  if (index >= accessors.size()) return std::nullopt;
  const auto& a = accessors[index];
  if (a.value("componentType", 0) != component_type || !a.contains("bufferView")) return std::nullopt;
  const auto& views = doc.value("bufferViews", nlohmann::json::array());
  const std::size_t v = a.value("bufferView", std::size_t{0});
  if (v >= views.size()) return std::nullopt;
  const std::size_t offset = views[v].value("byteOffset", std::size_t{0}) + a.value("byteOffset", std::size_t{0});
  const std::size_t n = a.value("count", std::size_t{0});
  const std::size_t bytes = n * static_cast<std::size_t>(components) * 4u;
  if (views[v].value("byteStride", std::size_t{0}) != 0 || offset > bin.size() || bytes > bin.size() - offset) {
    return std::nullopt;
  }
  *count = n;
  return bin.substr(offset, bytes);
}

std::vector<float> _floats(std::string_view bytes) {
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

material_ref _material(const nlohmann::json& doc, std::size_t index) {
  const auto& materials = doc.value("materials", nlohmann::json::array());
  plain_material look;
  if (index < materials.size() && materials[index].is_object()) {
    const auto& m = materials[index];
    look.name = m.value("name", std::string());
    const auto pbr = m.value("pbrMetallicRoughness", nlohmann::json::object());
    const auto c = pbr.value("baseColorFactor", nlohmann::json::array());
    if (c.is_array() && c.size() == 4 && std::all_of(c.begin(), c.end(), [](const auto& x) { return x.is_number(); })) {
      look.color = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
    }
    look.roughness = pbr.value("roughnessFactor", 0.85f);
    look.transparent = m.value("alphaMode", std::string()) == "BLEND";
    look.two_sided = m.value("doubleSided", false);
  }
  return std::make_shared<const plain_material>(std::move(look));
}

}  // namespace

std::shared_ptr<const figure_tree> parse(std::string_view bytes) {
  if (bytes.size() < 20 || _word(bytes, 0) != 0x46546c67u || _word(bytes, 4) != 2) return nullptr;
  const std::size_t json_size = _word(bytes, 12);
  if (_word(bytes, 16) != 0x4e4f534au || json_size > bytes.size() - 20) return nullptr;
  const std::size_t bin_at = 20 + json_size;
  std::string_view bin;
  if (bin_at + 8 <= bytes.size() && _word(bytes, bin_at + 4) == 0x004e4942u) {
    const std::size_t bin_size = _word(bytes, bin_at);
    if (bin_size > bytes.size() - bin_at - 8) return nullptr;
    bin = bytes.substr(bin_at + 8, bin_size);
  }
  const nlohmann::json doc = nlohmann::json::parse(bytes.substr(20, json_size), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return nullptr;
  auto tree = std::make_shared<figure_tree>();
  const auto& nodes = doc.value("nodes", nlohmann::json::array());
  const auto& meshes = doc.value("meshes", nlohmann::json::array());
  for (const auto& n : nodes) {
    if (!n.is_object() || !n.contains("mesh")) continue;
    const std::size_t mi = n.value("mesh", std::size_t{0});
    if (mi >= meshes.size()) return nullptr;
    for (const auto& prim : meshes[mi].value("primitives", nlohmann::json::array())) {
      const auto attributes = prim.value("attributes", nlohmann::json::object());
      std::size_t count = 0;
      std::size_t normal_count = 0;
      std::size_t index_count = 0;
      const auto p = _accessor(doc, bin, attributes.value("POSITION", std::size_t{1u << 30}), 5126, 3, &count);
      const auto nn = _accessor(doc, bin, attributes.value("NORMAL", std::size_t{1u << 30}), 5126, 3, &normal_count);
      const auto ix = _accessor(doc, bin, prim.value("indices", std::size_t{1u << 30}), 5125, 1, &index_count);
      if (!p || !nn || !ix || normal_count != count || index_count % 3 != 0) return nullptr;
      auto mesh = std::make_shared<triangle_mesh>();
      const std::vector<float> pos = _floats(*p);
      const std::vector<float> nor = _floats(*nn);
      for (std::size_t i = 0; i < count; ++i) {
        mesh->add_vertex({pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]}, {nor[3 * i], nor[3 * i + 1], nor[3 * i + 2]}, {});
      }
      std::vector<std::uint32_t> indices(index_count);
      std::memcpy(indices.data(), ix->data(), index_count * 4);
      for (std::size_t i = 0; i < index_count; i += 3) {
        if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count) return nullptr;
        mesh->add_triangle(indices[i], indices[i + 1], indices[i + 2]);
      }
      const material_ref look = _material(doc, prim.value("material", std::size_t{1u << 30}));
      mesh->close_surface(look);
      mesh->compute_bounds();
      const node_id made = tree->add(figure_tree::ROOT, figure_node_kind::mesh, n.value("name", std::string()));
      tree->at(made).mesh = mesh;
    }
  }
  return tree;
}

std::shared_ptr<const figure_tree> load(std::string_view path) {
  static std::map<std::string, std::shared_ptr<const figure_tree>, std::less<>> cache;
  if (const auto it = cache.find(path); it != cache.end()) return it->second;
  const auto bytes = package::read(path, MAX_BYTES);
  auto made = bytes ? parse(*bytes) : nullptr;
  cache.emplace(std::string(path), made);
  return made;
}

}  // namespace brevanox::packaged_models
