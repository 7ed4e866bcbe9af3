#include "shell/core/player_profile.h"

#include "platform/core/atomic_file.h"
#include "platform/core/compact_json.h"
#include "platform/core/strict_json.h"
#include "platform/core/whole_number.h"
#include "platform/crypto/hex_text.h"
#include "shell/core/profile_photo.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <unordered_set>

namespace brevanox {
namespace {

using nlohmann::json;

constexpr std::size_t ID_BYTES = 16;

// Code points of valid UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF); nothing otherwise.
std::optional<std::u32string> _code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1Fu;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0Fu;
      least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07u;
      least = 0x10000;
    } else {
      return std::nullopt;
    }
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    out.push_back(code);
    i += length;
  }
  return out;
}

bool _refused(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == U'<' || c == U'>' || c == U'[' || c == U']') return true;
  if (c == 0xAD || c == 0x61C || c == 0xFEFF) return true;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)) return true;
  if (c >= 0xD800 && c <= 0xDFFF) return true;
  return (c & 0xFFFFu) >= 0xFFFE;
}

// What must not begin or end a name: the ASCII space and the controls below
// it. Other spaces (the no-break space among them) belong to names written
// elsewhere, and a record holding one is read whole.
bool _blank_at_end(char32_t c) { return c <= 0x20; }

bool _valid_photo_text(const json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return text.empty() || ProfilePhoto::valid(text);
}

std::filesystem::path _sibling(const std::filesystem::path& file, std::string_view suffix) {
  auto out = file;
  out += std::string(suffix);
  return out;
}

}  // namespace

// ---- the record ----

std::optional<ProfileRecord> ProfileRecord::from_json(const json& value) {
  if (!strict_json::has_exact_keys(value, {"version", "display_name", "avatar_id", "photo", "xp", "player_id",
                                           "muted_emotes", "completed_matches", "wins", "recent_matches"})) {
    return std::nullopt;
  }
  if (!whole_number(value["version"], 1, 1).has_value()) return std::nullopt;
  const json& name = value["display_name"];
  const json& avatar = value["avatar_id"];
  const json& id = value["player_id"];
  const json& muted = value["muted_emotes"];
  const json& recent = value["recent_matches"];
  if (!name.is_string() || !PlayerProfile::valid_name(name.get_ref<const std::string&>())) return std::nullopt;
  if (!avatar.is_string() || !PlayerProfile::valid_avatar(avatar.get_ref<const std::string&>())) return std::nullopt;
  if (!id.is_string() || !PlayerProfile::_valid_id(id.get_ref<const std::string&>())) return std::nullopt;
  if (!muted.is_boolean()) return std::nullopt;
  const auto xp = whole_number(value["xp"], 0, PlayerProfile::MAX_XP);
  const auto completed = whole_number(value["completed_matches"], 0, PlayerProfile::MAX_MATCHES);
  if (!xp || !completed) return std::nullopt;
  const auto wins = whole_number(value["wins"], 0, *completed);
  if (!wins) return std::nullopt;
  if (!recent.is_array() || recent.size() > PlayerProfile::HISTORY_LIMIT) return std::nullopt;
  ProfileRecord record;
  std::unordered_set<std::string> seen;
  for (const auto& key : recent) {
    if (!key.is_string() || !PlayerProfile::valid_match_key(key.get_ref<const std::string&>())) return std::nullopt;
    if (!seen.insert(key.get<std::string>()).second) return std::nullopt;
    record.recent_matches.push_back(key.get<std::string>());
  }
  // The photo is checked last: it is the one check that decodes.
  if (!_valid_photo_text(value["photo"])) return std::nullopt;
  record.display_name = name.get<std::string>();
  record.avatar_id = avatar.get<std::string>();
  record.photo = value["photo"].get<std::string>();
  record.xp = *xp;
  record.player_id = id.get<std::string>();
  record.muted_emotes = muted.get<bool>();
  record.completed_matches = *completed;
  record.wins = *wins;
  return record;
}

json ProfileRecord::to_json() const {
  return json{{"version", 1},
              {"display_name", display_name},
              {"avatar_id", avatar_id},
              {"photo", photo},
              {"xp", xp},
              {"player_id", player_id},
              {"muted_emotes", muted_emotes},
              {"completed_matches", completed_matches},
              {"wins", wins},
              {"recent_matches", recent_matches}};
}

// ---- checks ----

bool PlayerProfile::valid_name(std::string_view text) {
  const auto points = _code_points(text);
  if (!points || points->size() < 2 || points->size() > 24) return false;
  if (_blank_at_end(points->front()) || _blank_at_end(points->back())) return false;
  return std::none_of(points->begin(), points->end(), _refused);
}

bool PlayerProfile::valid_avatar(std::string_view id) {
  return std::find(AVATARS.begin(), AVATARS.end(), id) != AVATARS.end();
}

bool PlayerProfile::_valid_id(std::string_view text) {
  if (text.size() != 2 * ID_BYTES) return false;
  const bool hex = std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  return hex && text.find_first_not_of('0') != std::string_view::npos;
}

// Profiles and their cards count 1.0 as 1: stored profiles and the cloud's
// copies of them may carry whole numbers as floats.
bool PlayerProfile::_whole_number(const json& value, std::int64_t minimum, std::int64_t maximum) {
  return whole_number(value, minimum, maximum).has_value();
}

bool PlayerProfile::valid_match_key(std::string_view key) {
  if (key.empty() || key.size() > 128) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 33 && code <= 126;
  });
}

bool PlayerProfile::validate_card(const json& value) {
  if (!strict_json::has_exact_keys(value, {"name", "avatar", "photo", "level"})) return false;
  const json& name = value["name"];
  const json& avatar = value["avatar"];
  if (!name.is_string() || !valid_name(name.get_ref<const std::string&>())) return false;
  if (!avatar.is_string() || !valid_avatar(avatar.get_ref<const std::string&>())) return false;
  if (!whole_number(value["level"], 1, MAX_LEVEL).has_value()) return false;
  return _valid_photo_text(value["photo"]);
}

bool PlayerProfile::valid_snapshot(const json& value) {
  if (!value.is_object() || value.contains("player_id")) return false;
  json record = value;
  record["player_id"] = "00000000000000000000000000000001";
  return ProfileRecord::from_json(record).has_value();
}

LevelProgress PlayerProfile::progress_of(std::int64_t experience) {
  std::int64_t remaining = std::clamp<std::int64_t>(experience, 0, MAX_XP);
  int level = 1;
  std::int64_t required = 100;
  while (level < MAX_LEVEL && remaining >= required) {
    remaining -= required;
    ++level;
    required += 50;
  }
  if (level == MAX_LEVEL) return {MAX_LEVEL, 0, 0, 1.0};
  return {level, remaining, required, static_cast<double>(remaining) / static_cast<double>(required)};
}

// ---- files and randomness ----

PlayerProfile::file_access PlayerProfile::disk() {
  file_access files;
  files.missing = [](const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(file, ec);
    return status.type() == std::filesystem::file_type::not_found;
  };
  files.read = [](const std::filesystem::path& file, std::size_t max_bytes) { return read_file(file, max_bytes); };
  files.write = [](const std::filesystem::path& file, std::string_view bytes) {
    return write_file_atomic(file, bytes);
  };
  files.move = [](const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
  };
  return files;
}

std::filesystem::path PlayerProfile::unreadable_copy(const std::filesystem::path& file) {
  return _sibling(file, ".unreadable");
}

std::filesystem::path PlayerProfile::recovery_file(const std::filesystem::path& file) {
  return _sibling(file, ".recovery");
}

PlayerProfile::PlayerProfile(const std::filesystem::path& data_folder, random_source random, file_access files)
    : path(data_folder / GUEST_FILE), _identity_path(path), _random(std::move(random)), _files(std::move(files)) {
  player_id = _draw_id();
}

std::string PlayerProfile::_draw_id() {
  std::array<std::uint8_t, ID_BYTES> bytes{};
  // A source that keeps failing, or keeps giving zeros, is broken beyond
  // repair: no player id may be made up without it.
  for (int attempt = 0; attempt < 64; ++attempt) {
    bytes.fill(0);
    if (!_random(bytes)) continue;
    const std::string id = lower_hex(bytes);
    if (_valid_id(id)) return id;
  }
  std::abort();
}

// ---- values ----

ProfileRecord PlayerProfile::_record() const {
  return {display_name, avatar_id, photo, xp, player_id, muted_emotes, completed_matches, wins, _recent_matches};
}

void PlayerProfile::_take(const ProfileRecord& record) {
  display_name = record.display_name;
  avatar_id = record.avatar_id;
  photo = record.photo;
  xp = record.xp;
  player_id = record.player_id;
  muted_emotes = record.muted_emotes;
  completed_matches = record.completed_matches;
  wins = record.wins;
  _recent_matches = record.recent_matches;
}

void PlayerProfile::_reset() {
  display_name = DEFAULT_NAME;
  avatar_id = AVATARS[0];
  photo.clear();
  xp = 0;
  muted_emotes = false;
  completed_matches = 0;
  wins = 0;
  _recent_matches.clear();
}

std::optional<ProfileRecord> PlayerProfile::_load(const std::filesystem::path& file) const {
  const auto bytes = _files.read(file, MAX_FILE_BYTES);
  if (!bytes || bytes->size() < 2) return std::nullopt;
  const auto value = strict_json::parse(*bytes, MAX_FILE_BYTES);
  if (!value) return std::nullopt;
  return ProfileRecord::from_json(*value);
}

void PlayerProfile::read() {
  if (path != _identity_path) {
    player_id = _draw_id();
    _identity_path = path;
  }
  _reset();
  _unreadable.clear();
  if (path.empty()) return;
  if (_files.missing(path)) {
    save();
    return;
  }
  const auto record = _load(path);
  if (!record) {
    // Kept as it is; the first save moves it aside instead of over-writing it.
    _unreadable = path;
    return;
  }
  _take(*record);
}

bool PlayerProfile::save() {
  const json value = _record().to_json();
  if (!ProfileRecord::from_json(value)) return false;
  if (path.empty()) return true;
  const std::string text = compact_dump(value);
  if (text.empty() || text.size() > MAX_FILE_BYTES) return false;
  if (keeps_unreadable_file()) {
    if (!_files.move(path, unreadable_copy(path)) && !_files.missing(path)) return false;
    _unreadable.clear();
  }
  return _files.write(path, text);
}

bool PlayerProfile::_save_or_undo(const ProfileRecord& before) {
  if (save()) return true;
  _take(before);
  return false;
}

bool PlayerProfile::edit(std::string_view name, std::string_view avatar, std::string_view new_photo) {
  const auto points = _code_points(name);
  if (!points || points->size() > MAX_RAW_NAME || std::any_of(points->begin(), points->end(), _refused)) return false;
  const auto first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view trimmed = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (!valid_name(trimmed) || !valid_avatar(avatar)) return false;
  if (!new_photo.empty() && !ProfilePhoto::valid(new_photo)) return false;
  const ProfileRecord before = _record();
  display_name = std::string(trimmed);
  avatar_id = std::string(avatar);
  photo = std::string(new_photo);
  return _save_or_undo(before);
}

bool PlayerProfile::set_muted(bool muted) {
  const ProfileRecord before = _record();
  muted_emotes = muted;
  return _save_or_undo(before);
}

json PlayerProfile::public_card() const {
  return json{{"name", display_name}, {"avatar", avatar_id}, {"photo", photo}, {"level", level()}};
}

ProfileSnapshot PlayerProfile::export_snapshot() const {
  json value = _record().to_json();
  value.erase("player_id");
  return value;
}

bool PlayerProfile::import_snapshot(const json& value) {
  if (!valid_snapshot(value)) return false;
  json copy = value;
  copy["player_id"] = player_id;
  const auto record = ProfileRecord::from_json(copy);
  if (!record) return false;
  const ProfileRecord before = _record();
  _take(*record);
  return _save_or_undo(before);
}

bool PlayerProfile::save_recovery_point() {
  if (path.empty()) return true;
  const json value = _record().to_json();
  if (!ProfileRecord::from_json(value)) return false;
  const std::string text = compact_dump(value);
  if (text.empty() || text.size() > MAX_FILE_BYTES) return false;
  return _files.write(recovery_file(path), text);
}

bool PlayerProfile::has_recovery_point() const { return !path.empty() && _load(recovery_file(path)).has_value(); }

bool PlayerProfile::restore_recovery_point() {
  if (path.empty()) return false;
  const auto record = _load(recovery_file(path));
  if (!record) return false;
  json snapshot = record->to_json();
  snapshot.erase("player_id");
  return import_snapshot(snapshot);
}

int PlayerProfile::level() const { return progress_of(xp).level; }

LevelProgress PlayerProfile::level_progress() const { return progress_of(xp); }

bool PlayerProfile::record_match(std::string_view key, bool won, bool online) {
  if (!valid_match_key(key) || completed_matches >= MAX_MATCHES) return false;
  if (std::find(_recent_matches.begin(), _recent_matches.end(), key) != _recent_matches.end()) return false;
  const ProfileRecord before = _record();
  const std::int64_t award = online ? (won ? 100 : 60) : (won ? 30 : 20);
  xp = std::min(MAX_XP, xp + award);
  ++completed_matches;
  if (won) ++wins;
  _recent_matches.emplace_back(key);
  if (_recent_matches.size() > HISTORY_LIMIT) _recent_matches.erase(_recent_matches.begin());
  return _save_or_undo(before);
}

}  // namespace brevanox
