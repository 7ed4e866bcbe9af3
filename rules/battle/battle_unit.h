#pragma once
// Records of one battle: its units, its visible events, the per-seat report
// rows and the experience that the battle hands back to the match.
//
// A battle holds up to 14,016 units and walks all of them several times per
// tick, so a BattleUnit keeps only numbers: the catalogue's texts (name, hint,
// portrait, the bonus map as text) stay in the shared constant row that `spec`
// points at, while every value the battle reads or scales is copied in.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/catalogue/army_group.h"
#include "rules/maps/field_obstacle.h"
#include "rules/catalogue/unit_spec.h"

namespace brevanox {

inline constexpr int CATEGORY_COUNT = 3;

constexpr std::uint8_t category_bit(unit_category c) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(c));
}
constexpr std::uint8_t module_bit(upgrade_module m) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(m));
}

// What an event shows; `effect_name` gives its text.
enum class BattleEffect : std::uint8_t {
  shot,
  machine_gun,
  blast,
  missile,
  sentry,
  heal,
  repair,
  arrival,
};
constexpr std::string_view effect_name(BattleEffect e) {
  switch (e) {
    case BattleEffect::shot: return "shot";
    case BattleEffect::machine_gun: return "machine_gun";
    case BattleEffect::blast: return "blast";
    case BattleEffect::missile: return "missile";
    case BattleEffect::sentry: return "sentry";
    case BattleEffect::heal: return "heal";
    case BattleEffect::repair: return "repair";
    case BattleEffect::arrival: return "arrival";
  }
  return "shot";
}

// One unit of the battle. Its index in the battle's `units` is its `uid`.
struct BattleUnit {
  // --- first cache line: what the whole-list passes of every tick read
  // (index, resolution, end check, spacing, movement checks) ---
  int x = 0;
  int y = 0;
  int hp = 0;  // current hit points, scaled by level and modules
  int max_hp = 0;
  std::int32_t uid = 0;
  std::int16_t team = 0;
  std::int16_t owner = 0;
  std::int16_t obstacle_x = 0;  // half extents of a structure's body
  std::int16_t obstacle_y = 0;
  int damage = 0;  // scaled
  unit_category category = unit_category::infantry;
  TargetSet targets{};
  bool active = true;  // false while an ambusher waits in reserve
  bool stationary = false;
  bool mine = false;
  bool suicide = false;
  bool support_only = false;
  bool wall = false;
  std::string_view kind;  // the unit id; points into the catalogue's constant ids
  int income = 0;
  bool artillery = false;
  bool artillery_priority = false;
  bool anti_air_priority = false;
  bool ambush = false;

  // --- a unit's own turn ---
  bool area_heal_ground = false;
  bool repair_mobile_vehicles = false;
  std::uint8_t modules = 0;  // module_bit mask of the group's upgrade modules
  BattleEffect weapon_effect = BattleEffect::shot;  // "machine_gun" rows differ
  bool gains_experience = false;  // its kind may take the "armor" module
  int cooldown = 0;  // ticks until the main weapon or heal is ready
  int sentry_cooldown = 0;
  int missile_cooldown = 0;
  int reload_remainder = 0;  // carry of a fractional reload period
  int visual_target = -1;    // uid aimed at or healed, -1 for none
  int sentry_target = -1;

  // --- the catalogue's numbers; hp, damage and armor are scaled ---
  int armor = 0;
  int reach = 0;
  int speed = 0;
  int splash = 0;
  int heal = 0;
  int period = 1;  // whole reload; fractional rows use numerator/denominator
  int period_numerator = 0;
  int period_denominator = 0;  // 0 when the row has a whole period
  int price = 0;               // catalogue price, for bounties and experience
  CategoryBonus bonus = NO_BONUS;  // damage percent per target category

  // --- identity within its army ---
  int xp = 0;
  int rank = 0;  // level when the battle began
  int group = 0;
  int member = 0;
  int deployment_cell = -1;
  const UnitSpec* spec = nullptr;  // the shared catalogue row (texts, portrait)

  // Retaliation memory: (attacker uid, tick of its last hit), sorted by uid.
  std::vector<std::pair<int, int>> recent_attackers;

  bool alive() const { return hp > 0; }
  bool is_air() const { return category == unit_category::air; }
  bool has_module(upgrade_module m) const { return (modules & module_bit(m)) != 0; }
  bool targets_category(unit_category c) const { return targets.contains(c); }
  // A standing wall, tower, building or healing station: blocks ground movement.
  bool structure() const { return stationary && !mine; }
};

// One visible happening of a tick, for the view and the audio.
struct BattleEvent {
  FieldPointF from;
  FieldPointF to;
  int team = 0;
  BattleEffect effect = BattleEffect::shot;
  int source_uid = -1;
  int target_uid = -1;
  bool area_heal = false;  // "heal" and "repair" only
  int heal_radius = 0;     // "heal" and "repair" only: the healer's reach
  friend bool operator==(const BattleEvent&, const BattleEvent&) = default;
};

// One seat's line of the round report.
struct RoundStatsRow {
  std::int64_t alive = 0;
  std::int64_t total = 0;
  std::int64_t hp = 0;
  std::int64_t max_hp = 0;
  std::int64_t damage = 0;
  std::int64_t healing = 0;
  std::int64_t kills = 0;
  std::int64_t kill_reward = 0;
  std::int64_t building_income = 0;
  friend bool operator==(const RoundStatsRow&, const RoundStatsRow&) = default;
};

}  // namespace brevanox
