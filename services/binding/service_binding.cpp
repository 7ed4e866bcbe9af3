/*
 * Turns result and kind codes into names and brings ids into one spelling for comparing. same_id,
 * and through it the ownership and membership tests of LobbyDetails, rests on canonical_id, so a
 * change there shifts all of these comparisons.
 */
#include "services/binding/service_binding.h"

#include <algorithm>
#include <array>

namespace brevanox {

namespace {

char _lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Indexed by the enum's value, so the order must follow binding_result: TimedOut is 7 and reads
// the eighth name.
constexpr std::array<std::string_view, 12> RESULT_NAMES = {
    "Success",      "DuplicateNotAllowed", "InvalidUser",   "InvalidParameters",
    "InvalidState", "InvalidAuth",         "UnexpectedError", "TimedOut",
    "LimitExceeded", "NotFound",           "PlayerDataStorage_FileCorrupted", "OperationWillRetry"};

constexpr std::array<std::string_view, BINDING_KINDS> KIND_NAMES = {
    "Initialize",  "CreatePlatform", "CreateDeviceId", "Login",        "CreateLobby",
    "UpdateLobby", "SearchLobbies",  "JoinLobby",      "LeaveLobby",   "DestroyLobby",
    "KickMember",  "QueryInvites",   "SendInvite",     "RejectInvite", "LobbyInviteReceived",
    "P2PConnectionRequest", "P2PConnectionEstablished", "P2PConnectionClosed"};

}  // namespace

std::string_view result_name(binding_result result) {
  const auto index = static_cast<std::size_t>(result);
  return index < RESULT_NAMES.size() ? RESULT_NAMES[index] : "?";
}

std::string_view kind_name(binding_kind kind) {
  const auto index = kind_index(kind);
  return index < KIND_NAMES.size() ? KIND_NAMES[index] : "?";
}

std::string canonical_id(std::string_view id) {
  // all_of is true for an empty range, so "" and "0000" both give "", while "00AB" gives "00ab".
  if (std::all_of(id.begin(), id.end(), [](char c) { return c == '0'; })) return {};
  std::string out(id);
  std::transform(out.begin(), out.end(), out.begin(), _lower);
  return out;
}

bool same_id(std::string_view a, std::string_view b) { return canonical_id(a) == canonical_id(b); }

std::optional<nlohmann::json> LobbyDetails::attribute(std::string_view key) const {
  const auto found = attributes.find(key);
  if (found == attributes.end()) return std::nullopt;
  return found->second;
}

bool LobbyDetails::has_member(std::string_view user) const {
  // same_id holds two empty ids equal, so without this test an empty user would match a blank
  // member entry.
  if (canonical_id(user).empty()) return false;
  return std::any_of(members.begin(), members.end(), [&](const std::string& m) { return same_id(m, user); });
}

}  // namespace brevanox
