#include "rules/format/round_duration.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "platform/core/whole_number.h"

namespace brevanox::round_duration {
namespace {

std::optional<int> _preset_index(const nlohmann::json& value, number_rule rule) {
  const auto whole = whole_number(value, PRESETS.front(), PRESETS.back(), rule);
  if (!whole) return std::nullopt;
  const auto* it = std::find(PRESETS.begin(), PRESETS.end(), *whole);
  if (it == PRESETS.end()) return std::nullopt;
  return static_cast<int>(it - PRESETS.begin());
}

}  // namespace

bool valid(const nlohmann::json& value, number_rule rule) { return _preset_index(value, rule).has_value(); }

int normalize(const nlohmann::json& value, int fallback, number_rule rule) {
  const auto index = _preset_index(value, rule);
  return index ? PRESETS[static_cast<std::size_t>(*index)] : fallback;
}

std::string_view label(const nlohmann::json& value) {
  const int seconds = normalize(value, DEFAULT);
  const auto* it = std::find(PRESETS.begin(), PRESETS.end(), seconds);
  return LABELS[static_cast<std::size_t>(it - PRESETS.begin())];
}

}  // namespace brevanox::round_duration
