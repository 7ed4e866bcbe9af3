#include "rules/catalogue/unit_progression.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/whole_number.h"
#include "rules/catalogue/roster.h"

namespace brevanox::unit_progression {

namespace {

using json = nlohmann::json;

constexpr std::string_view KESTREL = "aegis_kestrel";
constexpr std::string_view HAULER = "forge_hauler";

constexpr std::int64_t INT_MAX64 = std::numeric_limits<int>::max();

std::optional<int> _whole_int(const json& value, std::int64_t lo, std::int64_t hi) {
  const auto whole = whole_number(value, lo, hi);
  if (!whole) return std::nullopt;
  return static_cast<int>(*whole);
}

// The group's count and bought round as `valid` reads them.
std::optional<int> _count_of(const json& group) {
  const auto it = group.find("count");
  if (it == group.end()) return std::nullopt;
  return _whole_int(*it, 0, INT_MAX64);
}

std::optional<int> _bought_round_of(const json& group) {
  const auto it = group.find("bought_round");
  if (it == group.end()) return 1;
  return _whole_int(*it, std::numeric_limits<int>::min(), INT_MAX64);
}

std::string_view _id_of(const json& group) {
  const auto it = group.find("id");
  if (it == group.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

bool _allowed_key(std::string_view key) {
  static constexpr std::array<std::string_view, 7> KEYS_OF_GROUP = {
      "id", "cell", "count", "bought_round", "purchased", "xp", "modules"};
  return std::find(KEYS_OF_GROUP.begin(), KEYS_OF_GROUP.end(), key) != KEYS_OF_GROUP.end();
}

}  // namespace

int level(int xp) {
  if (xp >= 3600) return 3;
  if (xp >= 1800) return 2;
  if (xp >= 600) return 1;
  return 0;
}

bool eligible(std::string_view id, upgrade_module module) {
  if (module == upgrade_module::missiles) return id == KESTREL || id == HAULER;
  const UnitSpec& row = roster::get_unit(id);
  if (row.empty() || row.stationary || row.suicide || row.category == unit_category::air) {
    return false;
  }
  switch (module) {
    case upgrade_module::armor: return true;
    case upgrade_module::training: return row.damage > 0;
    case upgrade_module::sentry:
    case upgrade_module::drone: return row.category == unit_category::vehicle;
    case upgrade_module::missiles: break;
  }
  return false;
}

bool eligible(std::string_view id, std::string_view key) {
  const auto module = module_from_key(key);
  return module && eligible(id, *module);
}

int price(std::string_view id, upgrade_module module) {
  if (!eligible(id, module)) return 0;
  switch (module) {
    case upgrade_module::armor:
      return roster::get_unit(id).category == unit_category::infantry ? 125 : 200;
    case upgrade_module::training: return 150;
    case upgrade_module::sentry: return 300;
    case upgrade_module::drone: return 400;
    case upgrade_module::missiles: return 500;
  }
  return 0;
}

int price(std::string_view id, std::string_view key) {
  const auto module = module_from_key(key);
  return module ? price(id, *module) : 0;
}

int member_cost(const ArmyGroup& group) {
  int cost = roster::price(group.id);
  for (upgrade_module module : UPGRADE_MODULES) {
    if (group.modules.contains(module)) cost += price(group.id, module);
  }
  return cost;
}

void ensure(ArmyGroup& group) {
  if (group.xp.empty()) group.xp.assign(static_cast<std::size_t>(std::max(group.count, 0)), 0);
}

void append_recruits(ArmyGroup& group, int quantity) {
  ensure(group);
  if (quantity > 0) group.xp.insert(group.xp.end(), static_cast<std::size_t>(quantity), 0);
}

bool compatible(const ArmyGroup& a, const ArmyGroup& b, int round_id) {
  if (a.modules.size() != b.modules.size()) return false;
  for (upgrade_module module : UPGRADE_MODULES) {
    if (!a.modules.contains(module)) continue;
    if (!b.modules.contains(module)) return false;
    if ((a.modules.round(module) == round_id) != (b.modules.round(module) == round_id)) {
      return false;
    }
  }
  return true;
}

std::optional<ArmyGroup> merge(const ArmyGroup& target, const ArmyGroup& source, int round_id) {
  if (target.id != source.id || !compatible(target, source, round_id)) return std::nullopt;
  if (target.count + source.count > roster::group_limit(target.id)) return std::nullopt;
  ArmyGroup a = target;
  ArmyGroup b = source;
  ensure(a);
  ensure(b);
  const auto retained = [](const ArmyGroup& g) {
    const int kept = g.count - std::clamp(g.purchased, 0, g.count);
    return static_cast<std::ptrdiff_t>(std::clamp(kept, 0, static_cast<int>(g.xp.size())));
  };
  const auto a_split = a.xp.begin() + retained(a);
  const auto b_split = b.xp.begin() + retained(b);
  std::vector<int> xp;
  xp.reserve(a.xp.size() + b.xp.size());
  xp.insert(xp.end(), a.xp.begin(), a_split);
  xp.insert(xp.end(), b.xp.begin(), b_split);
  xp.insert(xp.end(), a_split, a.xp.end());
  xp.insert(xp.end(), b_split, b.xp.end());
  a.xp = std::move(xp);
  a.purchased += b.purchased;
  a.count += b.count;
  a.bought_round = std::min(a.bought_round, b.bought_round);
  return a;
}

MemberSpec effective(std::string_view id, int xp, const ModuleRounds& modules) {
  MemberSpec member{roster::get_unit(id)};
  const int rank = level(xp);
  const bool armored = modules.contains(upgrade_module::armor);
  const bool trained = modules.contains(upgrade_module::training);
  member.hp = member.hp * (100 + 10 * rank + (armored ? 20 : 0)) / 100;
  member.damage = member.damage * (100 + 8 * rank + (trained ? 15 : 0)) / 100;
  if (armored) member.armor += 2;
  member.xp = xp;
  member.rank = rank;
  member.modules = modules;
  return member;
}

bool integer(const json& value, std::int64_t low, std::int64_t high) {
  return whole_number(value, low, high).has_value();
}

bool valid(const json& group, int round_id) {
  if (!group.is_object()) return false;
  static const json EMPTY_LIST = json::array();
  static const json EMPTY_MAP = json::object();
  const auto xp_it = group.find("xp");
  const auto modules_it = group.find("modules");
  const json& xp = xp_it != group.end() ? *xp_it : EMPTY_LIST;
  const json& modules = modules_it != group.end() ? *modules_it : EMPTY_MAP;

  if (!xp.is_array() || !modules.is_object()) return false;
  const auto count = _count_of(group);
  if (!count) return false;
  if (!xp.empty() && xp.size() != static_cast<std::size_t>(*count)) return false;
  if (modules.size() > static_cast<std::size_t>(MAX_MODULES)) return false;

  const std::string_view id = _id_of(group);
  const bool veteran = eligible(id, upgrade_module::armor);
  for (const json& entry : xp) {
    const auto value = whole_number(entry, 0, MAX_XP);
    if (!value || (*value > 0 && !veteran)) return false;
  }
  const auto bought_round = _bought_round_of(group);
  if (!bought_round) return false;
  for (const auto& [key, value] : modules.items()) {
    if (!eligible(id, key) || !integer(value, *bought_round, round_id)) return false;
  }
  return true;
}

std::optional<ArmyGroup> restore(const json& group, int round_id) {
  if (!group.is_object()) return std::nullopt;
  for (const auto& [key, value] : group.items()) {
    if (!_allowed_key(key)) return std::nullopt;
  }
  for (std::string_view key : {"id", "cell", "count", "bought_round"}) {
    if (!group.contains(key)) return std::nullopt;
  }
  const json& id = group.at("id");
  if (!id.is_string() || !roster::known(id.get_ref<const std::string&>())) return std::nullopt;

  ArmyGroup out;
  out.id = id.get<std::string>();
  const auto cell = _whole_int(group.at("cell"), -1, INT_MAX64);
  const auto count = _whole_int(group.at("count"), 1, roster::group_limit(out.id));
  const auto bought_round = _whole_int(group.at("bought_round"), 1, round_id);
  if (!cell || !count || !bought_round) return std::nullopt;
  out.cell = *cell;
  out.count = *count;
  out.bought_round = *bought_round;

  const bool bought_now = out.bought_round == round_id;
  const auto purchased_it = group.find("purchased");
  if (purchased_it == group.end()) {
    out.purchased = bought_now ? out.count : 0;
  } else {
    const auto purchased = bought_now ? _whole_int(*purchased_it, out.count, out.count)
                                      : _whole_int(*purchased_it, 0, out.count - 1);
    if (!purchased) return std::nullopt;
    out.purchased = *purchased;
  }

  if (!valid(group, round_id)) return std::nullopt;
  const auto xp_it = group.find("xp");
  const auto modules_it = group.find("modules");
  if (xp_it != group.end()) {
    for (const json& entry : *xp_it) out.xp.push_back(*_whole_int(entry, 0, MAX_XP));
  }
  if (modules_it != group.end()) {
    for (const auto& [key, value] : modules_it->items()) {
      out.modules.set(*module_from_key(key), *_whole_int(value, out.bought_round, round_id));
    }
  }
  if (xp_it != group.end() || modules_it != group.end()) ensure(out);
  return out;
}

json to_json(const ArmyGroup& group) {
  // Keys one by one: an initializer list copies every value once more, and
  // the largest room states print 192 groups.
  json out = json::object();
  out["bought_round"] = group.bought_round;
  out["cell"] = group.cell;
  out["count"] = group.count;
  out["id"] = group.id;
  out["purchased"] = group.purchased;
  if (group.has_veterancy()) {
    json& modules = out["modules"] = json::object();
    for (const auto& [module, round] : group.modules.entries()) modules[std::string(module_key(module))] = round;
    // `ensure`'s experience: a zero per member when the group has none yet.
    out["xp"] = group.xp.empty() ? std::vector<int>(static_cast<std::size_t>(std::max(group.count, 0)), 0) : group.xp;
  }
  return out;
}

}  // namespace brevanox::unit_progression
