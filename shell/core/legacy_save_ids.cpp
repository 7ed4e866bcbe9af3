#include "shell/core/legacy_save_ids.h"

#include <algorithm>

namespace brevanox::legacy_save_ids {

namespace {

template <std::size_t N>
std::string_view _lookup(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                         std::string_view key) {
  const auto it = std::find_if(table.begin(), table.end(), [key](const auto& row) { return row.first == key; });
  return it == table.end() ? key : it->second;
}

}  // namespace

std::string_view unit(std::string_view id) { return _lookup(UNITS, id); }

std::string_view faction(std::string_view name) { return _lookup(FACTIONS, name); }

}  // namespace brevanox::legacy_save_ids
