// Profile files from outside: whatever record the checks accept must print
// and read back as the same record and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/compact_json.h"
#include "platform/core/strict_json.h"
#include "shell/core/player_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using brevanox::PlayerProfile;
  using brevanox::ProfileRecord;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  PlayerProfile::valid_name(bytes);
  PlayerProfile::valid_match_key(bytes);
  const auto value = brevanox::strict_json::parse(bytes, PlayerProfile::MAX_FILE_BYTES);
  if (!value) return 0;
  PlayerProfile::validate_card(*value);
  PlayerProfile::valid_snapshot(*value);
  const auto record = ProfileRecord::from_json(*value);
  if (!record) return 0;
  const std::string printed = brevanox::compact_dump(record->to_json());
  if (printed.size() > PlayerProfile::MAX_FILE_BYTES) std::abort();  // a valid record always fits
  const auto again = brevanox::strict_json::parse(printed, PlayerProfile::MAX_FILE_BYTES);
  if (!again) std::abort();
  const auto reread = ProfileRecord::from_json(*again);
  if (!reread || !(*reread == *record) || brevanox::compact_dump(reread->to_json()) != printed) std::abort();
  // Already compact input prints back byte for byte.
  if (brevanox::compact_dump(*value) == bytes && !value->at("version").is_number_float() &&
      !value->at("xp").is_number_float() && !value->at("wins").is_number_float() &&
      !value->at("completed_matches").is_number_float() && printed != bytes) {
    std::abort();
  }
  auto snapshot = record->to_json();
  snapshot.erase("player_id");
  if (!PlayerProfile::valid_snapshot(snapshot)) std::abort();
  return 0;
}
