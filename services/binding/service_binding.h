#pragma once
// The one interface through which the game reaches the online service. Every
// asynchronous call takes call_options and is answered from tick() by
// completions of its kind, delivered to every subscriber of that kind: a
// caller matches its own by client data and local user id, and must survive
// none, several, late, early (inside the call) and foreign completions. Every
// id handed out is canonical (canonical_id); ids handed in compare without
// case. Nothing here blocks, waits or starts a thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "online/core/lobby_view.h"

namespace brevanox {

// The service's result codes; OperationWillRetry is the one non-final answer.
enum class binding_result : int {
  Success,
  DuplicateNotAllowed,
  InvalidUser,
  InvalidParameters,
  InvalidState,
  InvalidAuth,
  UnexpectedError,
  TimedOut,
  LimitExceeded,
  NotFound,
  PlayerDataStorage_FileCorrupted,
  OperationWillRetry,
};

// Whether a completion with this result ends its operation.
constexpr bool operation_complete(binding_result result) { return result != binding_result::OperationWillRetry; }

std::string_view result_name(binding_result result);

// The lower-case spelling of an id; an empty or all-zero id is none ("").
std::string canonical_id(std::string_view id);
// Ids compared without case; none equals none.
bool same_id(std::string_view a, std::string_view b);

// What a completion or a notice answers. The operations come first; the
// synchronous platform calls are kinds too, so that the in-memory service can
// fail them like any other.
enum class binding_kind : int {
  Initialize,
  CreatePlatform,
  CreateDeviceId,
  Login,
  CreateLobby,
  UpdateLobby,
  SearchLobbies,
  JoinLobby,
  LeaveLobby,
  DestroyLobby,
  KickMember,
  QueryInvites,
  SendInvite,
  RejectInvite,
  // Notifications.
  LobbyInviteReceived,
  P2PConnectionRequest,
  P2PConnectionEstablished,
  P2PConnectionClosed,
};
inline constexpr std::size_t BINDING_KINDS = 18;

constexpr std::size_t kind_index(binding_kind kind) { return static_cast<std::size_t>(kind); }
static_assert(kind_index(binding_kind::P2PConnectionClosed) + 1 == BINDING_KINDS, "the last kind ends the list");
std::string_view kind_name(binding_kind kind);

struct call_options {
  std::string client_data;
  std::string local_user_id;
};

// Attributes by key: a text, a number or a truth value each.
using LobbyAttributes = std::map<std::string, nlohmann::json, std::less<>>;

// A copy of one lobby as the service last told it: a member's handle, a
// search result or an invitation's details.
struct LobbyDetails final : lobby_view {
  std::string id;
  std::string bucket;
  std::string owner;
  std::int64_t members_max = 0;
  std::int64_t slots = 0;
  std::vector<std::string> members;  // product user ids, the owner included
  LobbyAttributes attributes;

  std::optional<nlohmann::json> attribute(std::string_view key) const override;
  std::string bucket_id() const override { return bucket; }
  std::int64_t max_members() const override { return members_max; }
  std::int64_t available_slots() const override { return slots; }
  std::string lobby_id() const override { return id; }
  std::string owner_id() const override { return owner; }
  bool is_owner(std::string_view user) const { return !owner.empty() && same_id(owner, user); }
  bool has_member(std::string_view user) const;
};

enum class p2p_close_reason { None, ClosedByLocalUser, ClosedByPeer, ConnectionLost };

struct CompletionPayload {
  std::string lobby_id;               // the lobby operations; invitations received
  std::string user_id;                // Login: the new product user id; P2P: the remote; kicks; invitations: the sender
  std::string invite_id;              // invitations received
  std::vector<LobbyDetails> lobbies;  // SearchLobbies
  std::string socket_name;            // P2P notices
  p2p_close_reason close_reason = p2p_close_reason::None;
};

struct Completion {
  binding_kind kind = binding_kind::Initialize;
  std::string client_data;
  std::string local_user_id;
  binding_result result = binding_result::UnexpectedError;
  bool is_final = true;
  CompletionPayload payload;
};

enum class platform_flag : unsigned { DisableOverlay = 1u, DisableSocialOverlay = 2u };
constexpr unsigned operator|(platform_flag a, platform_flag b) {
  return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}

// Holds secrets: never printed, logged or kept by an implementation beyond
// handing it to the service.
struct PlatformOptions {
  std::string product_id;
  std::string sandbox_id;
  std::string deployment_id;
  std::string client_id;
  std::string client_secret;
  std::optional<std::string> encryption_key;
  unsigned flags = 0;
  double task_network_timeout_seconds = 15.0;
};

enum class binding_log_level { Off, Fatal, Error, Warning, Info, Verbose, VeryVerbose };
enum class relay_control { NoRelays, AllowRelays, ForceRelays };
enum class external_credential { DeviceidAccessToken };

struct LoginCredentials {
  external_credential type = external_credential::DeviceidAccessToken;
  std::string token;
  std::string display_name;
};

struct CreateLobbyOptions {
  std::string bucket_id;
  int max_members = 2;
  bool presence_enabled = false;
  bool rtc_room = false;
  bool disable_host_migration = true;
  bool allow_join_by_id = false;
  bool allow_invites = true;
  bool rejoin_after_kick_requires_invite = false;
};

struct P2PPacket {
  std::string remote_id;
  std::string socket_name;
  std::vector<std::uint8_t> bytes;
};

class service_binding {
 public:
  using callback = std::function<void(const Completion&)>;
  using subscription = std::uint64_t;

  // The largest packet a P2P socket carries.
  static constexpr std::size_t P2P_MAX_PACKET = 1170;

  virtual ~service_binding() = default;
  service_binding(const service_binding&) = delete;
  service_binding& operator=(const service_binding&) = delete;

  // Delivers what is due: completions, notices, arrived packets.
  virtual void tick() = 0;
  // A callback for every completion or notice of a kind. Both are safe during
  // delivery: an unsubscribed callback gets nothing more, a new one starts with
  // the next completion.
  virtual subscription subscribe(binding_kind kind, callback on_completion) = 0;
  virtual void unsubscribe(subscription handle) = 0;

  // Identity: one current product user id and one account id.
  virtual std::string current_product_user_id() const = 0;
  virtual std::string current_account_id() const = 0;
  virtual void set_current(std::string_view product_user_id, std::string_view account_id) = 0;
  virtual void set_device_renewal(bool renew) = 0;
  virtual bool device_renewal() const = 0;
  // The id the P2P runtime binds to when it is first used; it keeps that one
  // for the run. Empty while unbound.
  virtual void set_p2p_user(std::string_view product_user_id) = 0;
  virtual std::string p2p_local_user_id() const = 0;

  // Platform.
  virtual binding_result initialize(std::string_view product, std::string_view version) = 0;
  virtual binding_result create(const PlatformOptions& options) = 0;
  virtual void set_log_level(binding_log_level level) = 0;
  virtual void release() = 0;
  virtual void shutdown() = 0;
  virtual bool p2p_available() const = 0;

  // Connect, device road. A successful login makes its id the current one.
  virtual void create_device_id(const call_options& options, std::string_view model) = 0;
  virtual void login(const call_options& options, const LoginCredentials& credentials) = 0;

  // Lobby.
  virtual void create_lobby(const call_options& options, const CreateLobbyOptions& lobby) = 0;
  // A member's handle: nothing once the lobby is gone or the user no longer in it.
  virtual std::optional<LobbyDetails> lobby_details(std::string_view local_user_id,
                                                    std::string_view lobby_id) const = 0;
  bool lobby_valid(std::string_view local_user_id, std::string_view lobby_id) const {
    return lobby_details(local_user_id, lobby_id).has_value();
  }
  // Owner only; the attributes become searchable.
  virtual void update_lobby(const call_options& options, std::string_view lobby_id,
                            const LobbyAttributes& attributes) = 0;
  // Lobbies whose attributes equal every filter (keys without case).
  virtual void search_lobbies(const call_options& options, const LobbyAttributes& filters,
                              int max_results) = 0;
  virtual void join_lobby(const call_options& options, const LobbyDetails& details) = 0;
  virtual void leave_lobby(const call_options& options, std::string_view lobby_id) = 0;
  virtual void destroy_lobby(const call_options& options, std::string_view lobby_id) = 0;
  virtual void kick_member(const call_options& options, std::string_view lobby_id,
                           std::string_view target_user_id) = 0;
  // Whether lobbies are linked to the player's presence.
  virtual void set_lobby_presence(bool enabled) = 0;
  virtual void query_invites(const call_options& options) = 0;
  // The invitations of the last completed query, and those received since.
  virtual std::size_t invite_count(std::string_view local_user_id) const = 0;
  virtual std::string invite_id_by_index(std::string_view local_user_id, std::size_t index) const = 0;
  virtual std::optional<LobbyDetails> copy_lobby_details_by_invite_id(std::string_view invite_id) const = 0;
  virtual void send_invite(const call_options& options, std::string_view lobby_id,
                           std::string_view target_user_id) = 0;
  virtual void reject_invite(const call_options& options, std::string_view invite_id) = 0;
  virtual bool can_invite(std::string_view local_user_id, std::string_view lobby_id) const = 0;

  // P2P over named sockets, as the P2P runtime's local user: requests on a
  // socket are heard once it is opened; a connection carries reliable ordered
  // packets of 1 to P2P_MAX_PACKET bytes both ways once accepted; each end gets
  // a closed notice when it ends.
  virtual binding_result p2p_set_relay_control(relay_control control) = 0;
  virtual binding_result p2p_open_socket(std::string_view socket_name) = 0;
  virtual binding_result p2p_connect(std::string_view remote_user_id, std::string_view socket_name) = 0;
  virtual binding_result p2p_accept(std::string_view remote_user_id, std::string_view socket_name) = 0;
  virtual binding_result p2p_send(std::string_view remote_user_id, std::string_view socket_name,
                                  std::span<const std::uint8_t> bytes) = 0;
  virtual std::optional<P2PPacket> p2p_receive() = 0;
  virtual binding_result p2p_close(std::string_view remote_user_id, std::string_view socket_name) = 0;
  virtual binding_result p2p_close_socket(std::string_view socket_name) = 0;

 protected:
  service_binding() = default;
};

}  // namespace brevanox
