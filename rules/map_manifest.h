#pragma once
// Strict reading helpers shared by the map manifests' readers.
#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brevanox::map_manifest {

inline constexpr int MAX_DEPTH = 32;

// The document when the bytes are one well-formed JSON value, nested at most
// MAX_DEPTH deep, with no key repeated within an object.
inline std::optional<nlohmann::json> parse(std::string_view bytes) {
  using event = nlohmann::json::parse_event_t;
  std::vector<std::set<std::string>> open_objects;
  bool refused = false;
  auto check = [&](int depth, event kind, nlohmann::json& parsed) {
    if (depth > MAX_DEPTH) refused = true;
    if (kind == event::object_start) open_objects.emplace_back();
    if (kind == event::object_end && !open_objects.empty()) open_objects.pop_back();
    if (kind == event::key && !open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) {
      refused = true;
    }
    return !refused;
  };
  nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), check, false);
  if (refused || doc.is_discarded()) return std::nullopt;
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
