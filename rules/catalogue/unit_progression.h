#pragma once
// Veterancy and upgrade modules: what a unit gains from experience and
// modules, what a member costs, and when two groups may merge.
//
// Stateless. Questions about unknown ids or keys that name no module answer
// false or 0. Functions that read groups from files or peers take the raw
// JSON and refuse it whole.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "rules/catalogue/army_group.h"
#include "rules/catalogue/unit_spec.h"

namespace brevanox {

// A unit's row as one member of a group fights with it: hp, damage and
// armour scaled by level and modules, plus the member's own values.
struct MemberSpec : UnitSpec {
  int xp = 0;    // the member's experience
  int rank = 0;  // its level, 0 to 3
  ModuleRounds modules{};
};

}  // namespace brevanox

namespace brevanox::unit_progression {

inline constexpr int MAX_XP = 3600;
inline constexpr int MAX_MODULES = 4;

// Module keys in workshop order, with display names and one-line effect
// texts at the same indexes (and at the index of upgrade_module).
inline constexpr std::array<std::string_view, 5> KEYS = {"armor", "training", "sentry", "drone",
                                                         "missiles"};
inline constexpr std::array<std::string_view, 5> NAMES = {
    "تدريع إضافي", "تدريب وتسليح", "رشاش حماية", "درون صيانة", "صواريخ المروحية",
};
inline constexpr std::array<std::string_view, 5> HINTS = {
    "+20% طاقة و+2 درع",
    "+15% ضرر السلاح الأساسي",
    "رشاش مستقل ضد المشاة · مدى 207",
    "يعالج آليته 3 طاقة كل ثانية",
    "صواريخ أرضية مستقلة مع الرشاش · 60 ضرر كل ثانية · +50% ضد الآليات",
};

// Fixed values of the modules' extra weapons; neither level nor "training"
// changes them.
inline constexpr int SENTRY_DAMAGE = 12;
inline constexpr int SENTRY_REACH = 207;
inline constexpr int SENTRY_PERIOD = 18;
inline constexpr int DRONE_REPAIR = 3;
inline constexpr int DRONE_PERIOD = 20;
inline constexpr int MISSILE_DAMAGE = 60;
inline constexpr int MISSILE_VEHICLE_BONUS = 150;
inline constexpr int MISSILE_PERIOD = 20;

// Veterancy level of one member's experience: 0, 1 from 600, 2 from 1800,
// 3 from 3600.
int level(int xp);

// Whether the unit may take the module. "missiles" goes to the two
// rotorcraft only; every other module needs a mobile infantry or vehicle
// unit that its attack does not consume.
bool eligible(std::string_view id, upgrade_module module);
bool eligible(std::string_view id, std::string_view key);

// Price per member of the module for that unit; 0 when it may not take it.
int price(std::string_view id, upgrade_module module);
int price(std::string_view id, std::string_view key);

// Price of one more member: catalogue price plus each installed module's price.
int member_cost(const ArmyGroup& group);

// Gives the group its veterancy data: `count` zeros of experience when it
// has none. Modules stay as they are.
void ensure(ArmyGroup& group);

// `ensure`, then appends `quantity` new members with 0 experience. The caller
// raises `count` and `purchased` itself.
void append_recruits(ArmyGroup& group, int quantity);

// Whether two groups may merge in round `round_id`: the same module keys, each
// bought this round in both groups or in neither.
bool compatible(const ArmyGroup& a, const ArmyGroup& b, int round_id);

// `source` merged into `target`: retained members first (target's, then
// source's), then this round's (target's, then source's); counts and
// purchases add up, the earlier bought round and the target's cell and
// modules stay. Empty when the ids differ, the modules are not compatible in
// `round_id`, or the sum exceeds the unit's group limit.
std::optional<ArmyGroup> merge(const ArmyGroup& target, const ArmyGroup& source, int round_id);

// The row of the id as a member with that experience and those modules
// fights with it. The empty record stays empty apart from the member values.
MemberSpec effective(std::string_view id, int xp, const ModuleRounds& modules);

// Outside values -----------------------------------------------------------

// Every reader here takes whole numbers as whole_number.h does: an integer,
// or a finite float without a fraction (1.0 reads as 1).

// Whether the value is a whole number from `low` to `high`. A boolean or a
// text is never a number.
bool integer(const nlohmann::json& value, std::int64_t low, std::int64_t high);

// Whether a raw group's `xp` and `modules` are acceptable in round
// `round_id`. Reads `id`, `count` and `bought_round` (1 when absent) but does
// not check them; a group that is no object, or whose count is no whole
// number, is refused.
bool valid(const nlohmann::json& group, int round_id);

// Reads a raw group of a saved match or a room state, normalised: whole
// numbers, `purchased` filled in when absent (`count` for a group bought in
// `round_id`, else 0), an empty experience list as no veterancy data, and a
// group carrying `xp` or `modules` given both. Refused whole (empty) unless
// the keys are exactly `id`, `cell`, `count`, `bought_round` and optionally
// `purchased`, `xp`, `modules`; `id` is a catalogue id; `cell` is -1 or more
// (its upper bound depends on the seat's map and is the caller's check);
// `count` is 1 to the group limit; `bought_round` 1 to `round_id`;
// `purchased` equals `count` for a group bought in `round_id` and is 0 to
// `count` - 1 otherwise; and `valid` holds.
std::optional<ArmyGroup> restore(const nlohmann::json& group, int round_id);

// The group as stored: keys `bought_round`, `cell`, `count`, `id`,
// `purchased`, and `modules` with `xp` when it carries veterancy data.
nlohmann::json to_json(const ArmyGroup& group);

}  // namespace brevanox::unit_progression
