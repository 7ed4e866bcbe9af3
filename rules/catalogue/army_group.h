#pragma once
// ArmyGroup: one stack of identical units of a seat's army on one formation
// cell. Armies are lists of these in the session, the battle's input, the
// saved match and the room state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brevanox {

// The upgrade modules, in the order the workshop lists them.
enum class upgrade_module : std::uint8_t { armor, training, sentry, drone, missiles };

inline constexpr std::array<upgrade_module, 5> UPGRADE_MODULES = {
    upgrade_module::armor, upgrade_module::training, upgrade_module::sentry,
    upgrade_module::drone, upgrade_module::missiles};

// "armor", "training", "sentry", "drone" or "missiles".
constexpr std::string_view module_key(upgrade_module module) {
  switch (module) {
    case upgrade_module::armor: return "armor";
    case upgrade_module::training: return "training";
    case upgrade_module::sentry: return "sentry";
    case upgrade_module::drone: return "drone";
    case upgrade_module::missiles: return "missiles";
  }
  return {};
}

constexpr std::optional<upgrade_module> module_from_key(std::string_view key) {
  for (upgrade_module module : UPGRADE_MODULES) {
    if (module_key(module) == key) return module;
  }
  return std::nullopt;
}

// Installed upgrade modules of a group, each with the round it was bought.
// A fixed slot per module (0 = not installed; rounds start at 1), so copying
// it into every battle unit costs nothing and reading it needs no lookup.
class ModuleRounds {
 public:
  constexpr bool contains(upgrade_module module) const { return rounds_[_slot(module)] > 0; }
  // The round the module was bought; 0 when it is not installed.
  constexpr int round(upgrade_module module) const { return rounds_[_slot(module)]; }
  // Installs the module (or moves its round); a round below 1 removes it.
  constexpr void set(upgrade_module module, int round) {
    rounds_[_slot(module)] = round > 0 ? round : 0;
  }
  constexpr void erase(upgrade_module module) { rounds_[_slot(module)] = 0; }
  constexpr int size() const {
    int n = 0;
    for (int round : rounds_) n += round > 0 ? 1 : 0;
    return n;
  }
  constexpr bool empty() const { return size() == 0; }
  // The installed modules with their rounds, in workshop order.
  std::vector<std::pair<upgrade_module, int>> entries() const {
    std::vector<std::pair<upgrade_module, int>> out;
    for (upgrade_module module : UPGRADE_MODULES) {
      if (contains(module)) out.emplace_back(module, round(module));
    }
    return out;
  }

  friend constexpr bool operator==(const ModuleRounds&, const ModuleRounds&) = default;

 private:
  static constexpr std::size_t _slot(upgrade_module module) {
    return static_cast<std::size_t>(module);
  }
  std::array<int, 5> rounds_{};
};

struct ArmyGroup {
  std::string id;        // unit id of every member
  int cell = -1;         // formation cell; -1 while unplaced
  int count = 1;         // members, 1 to the unit's group limit
  int bought_round = 1;  // round of the first purchase; the earlier one after a merge
  int purchased = 0;     // members bought in the current round (the last ones of xp)
  // Experience per member, 0 to 3600, front row first. Empty stands for the
  // record without veterancy data: every member has 0. Once the group carries
  // veterancy data (`unit_progression::ensure`), it holds exactly `count`
  // entries and the group is stored with both `xp` and `modules`.
  std::vector<int> xp;
  ModuleRounds modules{};  // at most four; applies to every member, present and later

  // Whether the group is stored with its `xp` and `modules` keys.
  bool has_veterancy() const { return !xp.empty() || !modules.empty(); }
  // Experience of member m; 0 when the group carries none for it.
  int member_xp(int m) const {
    return m >= 0 && static_cast<std::size_t>(m) < xp.size() ? xp[static_cast<std::size_t>(m)] : 0;
  }

  friend bool operator==(const ArmyGroup&, const ArmyGroup&) = default;
};

// Experience of one group of a seat's army after (or during) a battle.
struct GroupExperience {
  std::string id;
  std::vector<int> xp;  // one value per member, at most 3600
  friend bool operator==(const GroupExperience&, const GroupExperience&) = default;
};

}  // namespace brevanox
