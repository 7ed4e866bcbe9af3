#pragma once
// The round lengths a match may use, in seconds, with their Arabic labels.
// Values arrive from saves, rooms and peers as JSON, so the checks take a
// JSON value: a whole number counts (an integer, or a float without a
// fraction such as 180.0), a truth value or a text never does.
#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brevanox::round_duration {

inline constexpr std::array<int, 5> PRESETS = {45, 60, 120, 180, 300};
inline constexpr std::array<std::string_view, 5> LABELS = {
    "٤٥ ثانية", "دقيقة واحدة", "دقيقتان", "٣ دقائق", "٥ دقائق",
};
// Online rooms and training matches.
inline constexpr int DEFAULT = 120;
// Hot-seat play, the demonstration battle and old saves.
inline constexpr int OFFLINE = 45;

// True for a whole number (whole_number.h) that is a preset.
bool valid(const nlohmann::json& value);

// The whole value when valid (180.0 gives 180), else `fallback` unchanged.
int normalize(const nlohmann::json& value, int fallback = DEFAULT);

// The label of normalize(value); an invalid value shows the label of 120.
std::string_view label(const nlohmann::json& value);

}  // namespace brevanox::round_duration
