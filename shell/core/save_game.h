#pragma once
// The saved local match: one file holding a MatchSave, written whole after
// every step of a training or hot-seat match and read back, untrusted, to
// resume it. Files of every earlier version from 2 on are brought up to the
// current one on reading; anything damaged, altered or from a later version
// reads as "no saved match" and is left as it is.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "rules/maps/map_data.h"
#include "rules/session/match_session.h"

namespace brevanox {

// A usable saved match: the play mode and a new session of its own.
struct SavedMatch {
  std::string mode;  // "training" or "local"
  match_session session;
  friend bool operator==(const SavedMatch&, const SavedMatch&) = default;
};

namespace save_game {

inline constexpr int VERSION = 14;
inline constexpr int OLDEST_VERSION = 2;
inline constexpr std::size_t MAX_BYTES = 524288;
// The record nests five deep (record, armies, army, group, xp).
inline constexpr std::size_t MAX_DEPTH = 8;
inline constexpr std::string_view FILE_NAME = "match-multiplayer-progress.json";
inline constexpr std::string_view LEGACY_FILE_NAME = "match-economy-progress.json";

// Writes the session at the current version through a ".tmp" sibling renamed
// over `path`. False, touching no file, for an empty path, a mode other than
// "training" or "local", a round length that is no preset, or teams the
// format does not allow; false too when the file could not be written whole,
// with the previous file kept.
bool write(const match_session& session, std::string_view mode, const std::filesystem::path& path);

// The saved match at `path`, or nothing when the file is missing, unreadable,
// larger than MAX_BYTES, not strict JSON or fails any check, checked against
// the package's map data `maps` (a map whose data is broken is refused too).
// Never changes the file.
std::optional<SavedMatch> read(const std::filesystem::path& path, const std::shared_ptr<const MapData>& maps);

// Once, at start: when `destination` is missing and `legacy` holds a usable
// match, writes that match to `destination`. The legacy file stays. Returns
// whether a copy was written.
bool migrate_legacy(const std::filesystem::path& destination, const std::filesystem::path& legacy,
                    const std::shared_ptr<const MapData>& maps);

// The bytes `write` stores, or nothing when `write` would refuse the session.
std::optional<std::string> encode(const match_session& session, std::string_view mode);

// What `read` gives for these file contents.
std::optional<SavedMatch> decode(std::string_view bytes, const std::shared_ptr<const MapData>& maps);

}  // namespace save_game
}  // namespace brevanox
