#pragma once
// One read-only row of the unit catalogue.
//
// Rows live in constant tables for the whole run; every text is a view into
// constant storage, so a UnitSpec is a flat value that copies without
// allocating (the battle copies one into each of its units).
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace brevanox {

// What a unit counts as for the targets and bonuses of others, and its
// movement and spacing class.
enum class unit_category : std::uint8_t { infantry, vehicle, air };

inline constexpr std::array<unit_category, 3> UNIT_CATEGORIES = {
    unit_category::infantry, unit_category::vehicle, unit_category::air};

// "infantry", "vehicle" or "air".
constexpr std::string_view category_name(unit_category category) {
  switch (category) {
    case unit_category::infantry: return "infantry";
    case unit_category::vehicle: return "vehicle";
    case unit_category::air: return "air";
  }
  return {};
}

constexpr std::optional<unit_category> category_from_name(std::string_view name) {
  for (unit_category category : UNIT_CATEGORIES) {
    if (category_name(category) == name) return category;
  }
  return std::nullopt;
}

// The categories a unit may attack. Held as a bit set, so it always reads
// in the order infantry, vehicle, air.
class TargetSet {
 public:
  constexpr TargetSet() = default;
  constexpr TargetSet(std::initializer_list<unit_category> categories) {
    for (unit_category category : categories) bits_ |= _bit(category);
  }

  constexpr bool contains(unit_category category) const { return (bits_ & _bit(category)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr int size() const {
    int n = 0;
    for (unit_category category : UNIT_CATEGORIES) n += contains(category) ? 1 : 0;
    return n;
  }
  // The categories in the order infantry, vehicle, air.
  std::vector<unit_category> list() const {
    std::vector<unit_category> out;
    for (unit_category category : UNIT_CATEGORIES) {
      if (contains(category)) out.push_back(category);
    }
    return out;
  }
  constexpr std::uint8_t bits() const { return bits_; }

  friend constexpr bool operator==(const TargetSet&, const TargetSet&) = default;

 private:
  static constexpr std::uint8_t _bit(unit_category category) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(category));
  }
  std::uint8_t bits_ = 0;
};

// Damage percent against each target category, indexed by unit_category.
// A category without an entry in the catalogue counts 100.
using CategoryBonus = std::array<int, 3>;
inline constexpr CategoryBonus NO_BONUS = {100, 100, 100};

// The bonus array of a catalogue row from its entries.
constexpr CategoryBonus category_bonus(
    std::initializer_list<std::pair<unit_category, int>> entries) {
  CategoryBonus bonus = NO_BONUS;
  for (const auto& [category, percent] : entries) {
    bonus[static_cast<std::size_t>(category)] = percent;
  }
  return bonus;
}

struct UnitSpec {
  // The unit id of the row (not a catalogue key: the row's own name in the
  // tables). Empty exactly for the neutral empty record.
  std::string_view id{};

  std::string_view name{};     // Arabic display name
  std::string_view faction{};  // "Aegis", "Forge", "Dune", or "Shared" for the wall
  std::string_view role{};     // Arabic role line
  std::string_view hint{};     // Arabic description
  int hp = 0;
  int damage = 0;
  // Reload in ticks. Whole except where period_denominator is set; then it
  // is period_numerator / period_denominator as a 64-bit real.
  double period = 0.0;
  int reach = 0;
  int speed = 0;
  int armor = 0;
  unit_category category = unit_category::infantry;
  TargetSet targets{};
  CategoryBonus bonus = NO_BONUS;
  int splash = 0;
  int heal = 0;
  bool suicide = false;
  std::string_view portrait{};

  // Optional keys; absent means false, 0 or no effect.
  bool stationary = false;
  bool wall = false;
  bool mine = false;
  int income = 0;  // money per income interval of an income building
  bool support_only = false;
  bool artillery = false;
  bool artillery_priority = false;
  bool anti_air_priority = false;
  bool ambush = false;
  bool area_heal_ground = false;
  bool repair_mobile_vehicles = false;
  std::string_view weapon_effect{};  // empty: the shot effect is "shot"
  int period_numerator = 0;        // 0 when the reload is whole
  int period_denominator = 0;

  constexpr bool empty() const { return id.empty(); }
  constexpr int bonus_percent(unit_category target) const {
    return bonus[static_cast<std::size_t>(target)];
  }
  // The effect name of a shot without splash.
  constexpr std::string_view shot_effect() const {
    return weapon_effect.empty() ? std::string_view("shot") : weapon_effect;
  }
  constexpr bool fractional_period() const { return period_denominator > 0; }
};

// One entry of a catalogue table's price map.
struct UnitPrice {
  std::string_view id{};
  int price = 0;
};

}  // namespace brevanox
