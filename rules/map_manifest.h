#pragma once
// Strict reading helpers shared by the map manifests' readers.
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brevanox::map_manifest {

// The document when the bytes are one well-formed JSON value.
inline std::optional<nlohmann::json> parse(std::string_view bytes) {
  nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

// "" when the object has exactly these keys; else the first missing or
// unexpected key, described.
inline std::string key_fault(const nlohmann::json& object, std::initializer_list<std::string_view> keys) {
  if (!object.is_object()) return "is not an object";
  for (const auto key : keys) {
    if (!object.contains(key)) return "lacks the key \"" + std::string{key} + "\"";
  }
  for (const auto& item : object.items()) {
    bool known = false;
    for (const auto key : keys) known = known || item.key() == key;
    if (!known) return "has the unexpected key \"" + item.key() + "\"";
  }
  return {};
}

// A finite JSON number (not a truth value) within [low, high].
inline std::optional<double> number(const nlohmann::json& value, double low, double high) {
  if (!value.is_number()) return std::nullopt;
  const double v = value.get<double>();
  if (!std::isfinite(v) || v < low || v > high) return std::nullopt;
  return v;
}

}  // namespace brevanox::map_manifest

namespace brevanox::map_manifest {

// A JSON number without fraction within [low, high] (an integer, or a real
// that is whole).
inline std::optional<int> whole(const nlohmann::json& value, int low, int high) {
  const auto v = number(value, low, high);
  if (!v || std::trunc(*v) != *v) return std::nullopt;
  return static_cast<int>(*v);
}

}  // namespace brevanox::map_manifest
