#pragma once
// What the public directory reads of an online-service lobby: its attributes
// by key and a few of its facts. The services binding implements it over its
// lobby handles; LobbyRecord is a plain copy, for the in-memory service and
// for tests.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brevanox {

class lobby_view {
 public:
  virtual ~lobby_view() = default;
  // The attribute under exactly this key, as the service holds it (a JSON
  // text, number or truth value); nothing when there is none.
  virtual std::optional<nlohmann::json> attribute(std::string_view key) const = 0;
  virtual std::string bucket_id() const = 0;
  virtual std::int64_t max_members() const = 0;
  virtual std::int64_t available_slots() const = 0;
  virtual std::string lobby_id() const = 0;
  // The owner's product user id.
  virtual std::string owner_id() const = 0;
};

struct LobbyRecord final : lobby_view {
  std::map<std::string, nlohmann::json, std::less<>> attributes;
  std::string bucket;
  std::int64_t members = 0;
  std::int64_t slots = 0;
  std::string id;
  std::string owner;

  std::optional<nlohmann::json> attribute(std::string_view key) const override {
    const auto found = attributes.find(key);
    if (found == attributes.end()) return std::nullopt;
    return found->second;
  }
  std::string bucket_id() const override { return bucket; }
  std::int64_t max_members() const override { return members; }
  std::int64_t available_slots() const override { return slots; }
  std::string lobby_id() const override { return id; }
  std::string owner_id() const override { return owner; }
};

}  // namespace brevanox
