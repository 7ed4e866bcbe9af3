#include "rules/format/round_duration.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "platform/core/whole_number.h"

namespace brevanox::round_duration {
namespace {

std::optional<int> _preset_index(const nlohmann::json& value) {
  const auto whole = whole_number(value, PRESETS.front(), PRESETS.back());
  if (!whole) return std::nullopt;
  const auto* it = std::find(PRESETS.begin(), PRESETS.end(), *whole);
  if (it == PRESETS.end()) return std::nullopt;
  return static_cast<int>(it - PRESETS.begin());
}

}  // namespace

bool valid(const nlohmann::json& value) { return _preset_index(value).has_value(); }

int normalize(const nlohmann::json& value, int fallback) {
  const auto index = _preset_index(value);
  return index ? PRESETS[static_cast<std::size_t>(*index)] : fallback;
}

std::string_view label(const nlohmann::json& value) {
  const int seconds = normalize(value, DEFAULT);
  const auto* it = std::find(PRESETS.begin(), PRESETS.end(), seconds);
  return LABELS[static_cast<std::size_t>(it - PRESETS.begin())];
}

}  // namespace brevanox::round_duration
