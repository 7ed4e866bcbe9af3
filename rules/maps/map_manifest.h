#pragma once
// Strict reading helpers shared by the map manifests' readers.
#include <cmath>
#include <cstddef>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/strict_json.h"
#include "platform/core/whole_number.h"

namespace brevanox::map_manifest {

// Deep enough for a polygon's point inside an obstacle of a map's entry.
inline constexpr std::size_t MAX_DEPTH = 8;

// The document when the bytes are one strictly well-formed JSON value.
inline std::optional<nlohmann::json> parse(std::string_view bytes, std::size_t max_bytes, std::string* why) {
  std::string reason;
  auto doc = strict_json::parse(bytes, max_bytes, MAX_DEPTH, &reason);
  if (!doc && why) *why = "not well-formed JSON (" + reason + ")";
  return doc;
}

// Sets the reason and gives no table.
template <class Table>
std::optional<Table> refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return std::nullopt;
}

// Reads an object keyed by exactly the given map ids, each entry through
// read_entry(json, Layout&), which gives "" or the entry's fault.
template <class Layout, class Ids, class ReadEntry>
std::optional<std::map<std::string, Layout, std::less<>>> read_entries(const nlohmann::json& object, const Ids& ids,
                                                                      ReadEntry read_entry, std::string* why) {
  using Table = std::map<std::string, Layout, std::less<>>;
  if (!object.is_object()) return refuse<Table>(why, "the maps are not a JSON object");
  Table table;
  for (const auto& item : object.items()) {
    if (std::find(ids.begin(), ids.end(), item.key()) == ids.end()) {
      return refuse<Table>(why, "\"" + item.key() + "\" is not a map of this manifest");
    }
    Layout layout;
    if (auto fault = read_entry(item.value(), layout); !fault.empty()) {
      return refuse<Table>(why, item.key() + ": " + fault);
    }
    table.emplace(item.key(), std::move(layout));
  }
  for (const auto id : ids) {
    if (table.find(id) == table.end()) return refuse<Table>(why, std::string{id} + ": no entry");
  }
  return table;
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

// A whole number within [low, high].
inline std::optional<int> whole(const nlohmann::json& value, int low, int high) {
  const auto v = whole_number(value, low, high);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

}  // namespace brevanox::map_manifest
