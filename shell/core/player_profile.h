#pragma once
// The local player's profile: name, avatar or photo, experience and level,
// match counts, the emote mute and a random player id, kept in one small JSON
// file. Every change saves at once and is undone in memory when the save
// fails. A file that exists but cannot be read is never overwritten: it is
// moved aside to "<path>.unreadable" before the first save over it.
//
// The record checks here are shared: rooms, the public directory, the friends
// book, the account preference and the cloud backup all use them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/crypto/secure_random.h"

namespace brevanox {

// The content of a profile file and of its recovery file: exactly ten keys.
struct ProfileRecord {
  std::string display_name;
  std::string avatar_id;
  std::string photo;
  std::int64_t xp = 0;
  std::string player_id;
  bool muted_emotes = false;
  std::int64_t completed_matches = 0;
  std::int64_t wins = 0;
  std::vector<std::string> recent_matches;

  // The whole record, or nothing when one key is missing, extra or wrong.
  // Nothing is repaired.
  static std::optional<ProfileRecord> from_json(const nlohmann::json& value);
  nlohmann::json to_json() const;
  friend bool operator==(const ProfileRecord&, const ProfileRecord&) = default;
};

// A ProfileRecord's JSON without `player_id`: the nine other keys. The cloud
// backup uploads and restores it.
using ProfileSnapshot = nlohmann::json;

struct LevelProgress {
  int level = 1;
  std::int64_t current = 0;
  std::int64_t required = 0;
  double ratio = 0.0;
};

class PlayerProfile {
 public:
  static constexpr std::array<std::string_view, 6> AVATARS{"aegis_rifle",     "aegis_guardian", "forge_line",
                                                           "forge_bulwark",   "dune_skirmisher", "dune_ghost"};
  static constexpr int MAX_LEVEL = 100;
  static constexpr std::int64_t MAX_XP = 252450;
  static constexpr std::int64_t MAX_MATCHES = 1000000;
  static constexpr std::size_t MAX_FILE_BYTES = 65536;
  static constexpr std::size_t HISTORY_LIMIT = 128;
  static constexpr std::string_view GUEST_FILE = "player-profile-v1.json";
  static constexpr std::string_view DEFAULT_NAME = "قائد جديد";
  static constexpr std::size_t MAX_RAW_NAME = 256;

  // Fills the span with bytes from a cryptographically secure source; false
  // when the source failed. The default is the operating system's
  // (secure_random_fill).
  using random_source = std::function<bool(std::span<std::uint8_t>)>;

  // The file operations the profile uses; tests replace them to make saves or
  // reads fail.
  struct file_access {
    // True only when nothing exists at the path.
    std::function<bool(const std::filesystem::path&)> missing;
    // The whole file when it is at most max_bytes long.
    std::function<std::optional<std::string>(const std::filesystem::path&, std::size_t max_bytes)> read;
    // Whole and atomic, through "<target>.tmp".
    std::function<bool(const std::filesystem::path&, std::string_view)> write;
    // Renames over an existing target.
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> move;
  };
  static file_access disk();

  // `data_folder` is the per-user data folder: `path` starts at the guest
  // file inside it.
  explicit PlayerProfile(const std::filesystem::path& data_folder, random_source random = secure_random_fill,
                         file_access files = disk());

  // The profile file; empty keeps the profile in memory only.
  std::filesystem::path path;
  std::string display_name{DEFAULT_NAME};
  std::string avatar_id{AVATARS[0]};
  std::string photo;
  std::int64_t xp = 0;
  std::string player_id;
  bool muted_emotes = false;
  std::int64_t completed_matches = 0;
  std::int64_t wins = 0;

  const std::vector<std::string>& recent_matches() const { return _recent_matches; }
  const std::filesystem::path& identity_path() const { return _identity_path; }
  // The file at `path` exists but could not be read; it is moved aside
  // before the next save.
  bool keeps_unreadable_file() const { return !_unreadable.empty() && _unreadable == path; }

  // Reloads every value from `path`. A missing file gets the defaults written
  // at once; an unreadable one leaves the defaults in memory.
  void read();
  // Writes the current record; false (and nothing written) when it is not a
  // valid record or the write fails. True at once with an empty `path`.
  bool save();
  bool edit(std::string_view name, std::string_view avatar, std::string_view new_photo = {});
  bool set_muted(bool muted);
  nlohmann::json public_card() const;
  ProfileSnapshot export_snapshot() const;
  bool import_snapshot(const nlohmann::json& value);
  bool save_recovery_point();
  bool has_recovery_point() const;
  bool restore_recovery_point();
  int level() const;
  LevelProgress level_progress() const;
  bool record_match(std::string_view key, bool won, bool online);

  static std::filesystem::path unreadable_copy(const std::filesystem::path& file);
  static std::filesystem::path recovery_file(const std::filesystem::path& file);

  // Checks that need no instance.
  static bool valid_name(std::string_view text);
  static bool validate_card(const nlohmann::json& value);
  static bool valid_snapshot(const nlohmann::json& value);
  static bool _valid_id(std::string_view text);
  static bool _whole_number(const nlohmann::json& value, std::int64_t minimum, std::int64_t maximum);
  static bool valid_match_key(std::string_view key);
  static bool valid_avatar(std::string_view id);
  static LevelProgress progress_of(std::int64_t experience);

 private:
  ProfileRecord _record() const;
  void _take(const ProfileRecord& record);
  void _reset();
  std::string _draw_id();
  bool _save_or_undo(const ProfileRecord& before);
  std::optional<ProfileRecord> _load(const std::filesystem::path& file) const;

  std::vector<std::string> _recent_matches;
  std::filesystem::path _identity_path;
  random_source _random;
  file_access _files;
  // The file that read found but could not read; empty when there is none.
  std::filesystem::path _unreadable;
};

}  // namespace brevanox
