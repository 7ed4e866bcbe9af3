#include "services/binding/memory/memory_binding.h"

#include <algorithm>
#include <utility>

namespace brevanox {

namespace {

binding_result _flipped(binding_result result) {
  return result == binding_result::Success ? binding_result::UnexpectedError : binding_result::Success;
}

char _upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char _lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string _lower_key(std::string_view key) {
  std::string out(key);
  std::transform(out.begin(), out.end(), out.begin(), _lower_char);
  return out;
}

bool _valid_socket(std::string_view name) {
  return !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

bool _valid_attribute(const std::string& key, const nlohmann::json& value) {
  if (key.empty() || key.size() > 64) return false;
  if (value.is_string()) return value.get_ref<const std::string&>().size() <= 1000;
  return value.is_number() || value.is_boolean();
}

constexpr int MAX_SEARCH_RESULTS = 200;
constexpr int MAX_LOBBY_MEMBERS = 64;

}  // namespace

memory_binding::memory_binding(memory_world& world, std::string device) : _world(world), _device(std::move(device)) {
  _world._devices.insert_or_assign(_device, this);
}

memory_binding::~memory_binding() {
  // The device goes away: its connections are lost for the other ends.
  if (!_p2p_bound.empty()) {
    std::vector<memory_world::Connection> mine;
    std::erase_if(_world._connections, [&](const memory_world::Connection& c) {
      const bool ours = c.from == _p2p_bound || c.to == _p2p_bound;
      if (ours) mine.push_back(c);
      return ours;
    });
    for (const auto& connection : mine) {
      const bool asked = connection.from == _p2p_bound;
      if (!asked && !connection.heard && !connection.open) continue;
      _world._notice(asked ? connection.to : connection.from, binding_kind::P2PConnectionClosed, _p2p_bound,
                     connection.socket, p2p_close_reason::ConnectionLost);
    }
  }
  _world._devices.erase(_device);
}

void memory_binding::tick() {
  _events.tick();
  if (_in_flight.empty()) return;
  const std::int64_t now = _events.now();
  while (!_in_flight.empty() && _in_flight.front().due <= now) {
    P2PPacket packet = std::move(_in_flight.front().packet);
    _in_flight.pop_front();
    packet.remote_id = canonical_id(_world._spell(packet.remote_id));
    _received.push_back(std::move(packet));
  }
}

void memory_binding::set_current(std::string_view product_user_id, std::string_view account_id) {
  _product_user_id = canonical_id(product_user_id);
  _account_id = canonical_id(account_id);
}

bool memory_binding::_intercepted(binding_kind kind, const call_options& options) {
  OperationKnobs& k = knobs(kind);
  if (k.never) return true;
  if (k.fail_next > 0) {
    --k.fail_next;
    _answer(kind, options, k.fail_with);
    return true;
  }
  return false;
}

std::optional<binding_result> memory_binding::_failed_now(binding_kind kind) {
  OperationKnobs& k = knobs(kind);
  if (k.fail_next <= 0) return std::nullopt;
  --k.fail_next;
  return k.fail_with;
}

void memory_binding::_answer(binding_kind kind, const call_options& options, binding_result result,
                             CompletionPayload payload, std::function<void()> effect) {
  const OperationKnobs k = knobs(kind);
  if (k.answer_lost) {
    if (effect) effect();
    return;
  }
  Completion real;
  real.kind = kind;
  real.client_data = options.client_data;
  real.local_user_id = canonical_id(options.local_user_id);
  real.result = result;
  real.payload = std::move(payload);

  struct Out {
    Completion completion;
    std::function<void()> effect;
  };
  std::vector<Out> out;
  for (int i = 0; i < k.foreign_client_data; ++i) {
    Completion foreign{kind, "foreign:" + std::to_string(i), real.local_user_id, _flipped(result), true, {}};
    out.push_back({std::move(foreign), {}});
  }
  for (int i = 0; i < k.foreign_user; ++i) {
    Completion foreign{kind, real.client_data, _world.made_up_user(), _flipped(result), true, {}};
    out.push_back({std::move(foreign), {}});
  }
  for (int i = 0; i < k.non_final_before; ++i) {
    Completion retry{kind, real.client_data, real.local_user_id, binding_result::OperationWillRetry, false, {}};
    out.push_back({std::move(retry), {}});
  }
  if (k.twice) {
    out.push_back({real, std::move(effect)});
    out.push_back({std::move(real), {}});
  } else {
    out.push_back({std::move(real), std::move(effect)});
  }

  if (k.inside_call) {
    for (Out& o : out) {
      if (o.effect) o.effect();
      _events.deliver(o.completion);
    }
    return;
  }
  // One call's answers keep their order; out of order reverses the calls.
  const std::int64_t call = ++_serial;
  std::int64_t step = 0;
  for (Out& o : out) {
    const std::int64_t key = (k.out_of_order ? -call : call) * 64 + step++;
    _events.schedule(std::move(o.completion), k.delay_ticks, key, std::move(o.effect));
  }
}

void memory_binding::_queue_notice(Completion notice, int extra_delay, std::function<void()> effect) {
  notice.local_user_id = canonical_id(notice.local_user_id);
  notice.payload.user_id = canonical_id(notice.payload.user_id);
  notice.payload.lobby_id = canonical_id(notice.payload.lobby_id);
  notice.payload.invite_id = canonical_id(notice.payload.invite_id);
  _events.schedule(std::move(notice), 1 + extra_delay, ++_serial * 64, std::move(effect));
}

std::string memory_binding::_acting_user(const call_options& options) const {
  if (!_logged_in || !_platform.created || _released) return {};
  const std::string user = canonical_id(options.local_user_id);
  const auto own = _world._device_users.find(_device);
  if (user.empty() || own == _world._device_users.end() || own->second != user) return {};
  return user;
}

LobbyDetails memory_binding::_out(LobbyDetails details) const {
  details.id = canonical_id(details.id);
  details.owner = canonical_id(details.owner);
  for (auto& member : details.members) member = canonical_id(member);
  return details;
}

binding_result memory_binding::initialize(std::string_view product, std::string_view version) {
  if (const auto failed = _failed_now(binding_kind::Initialize)) return *failed;
  if (product.empty() || version.empty()) return binding_result::InvalidParameters;
  if (_initialized) return binding_result::DuplicateNotAllowed;
  _initialized = true;
  return binding_result::Success;
}

binding_result memory_binding::create(const PlatformOptions& options) {
  if (const auto failed = _failed_now(binding_kind::CreatePlatform)) return *failed;
  if (!_initialized || _platform.created) return binding_result::InvalidState;
  if (options.product_id.empty() || options.sandbox_id.empty() || options.deployment_id.empty() ||
      options.client_id.empty() || options.client_secret.empty()) {
    return binding_result::InvalidParameters;
  }
  // The secrets are checked and forgotten; only their presence is kept.
  _platform = {true,
               options.product_id,
               options.sandbox_id,
               options.deployment_id,
               options.client_id,
               !options.client_secret.empty(),
               options.encryption_key.has_value(),
               options.flags,
               options.task_network_timeout_seconds};
  _released = false;
  return binding_result::Success;
}

void memory_binding::release() {
  _released = true;
  _platform.created = false;
}

void memory_binding::create_device_id(const call_options& options, std::string_view model) {
  constexpr auto KIND = binding_kind::CreateDeviceId;
  if (_intercepted(KIND, options)) return;
  if (!_platform.created || _released) return _answer(KIND, options, binding_result::InvalidState);
  if (model.empty()) return _answer(KIND, options, binding_result::InvalidParameters);
  if (_world._device_users.contains(_device)) return _answer(KIND, options, binding_result::DuplicateNotAllowed);
  _device_model = std::string(model);
  _world._device_users.insert_or_assign(_device, _world._next_id());
  _answer(KIND, options, binding_result::Success);
}

void memory_binding::login(const call_options& options, const LoginCredentials& credentials) {
  constexpr auto KIND = binding_kind::Login;
  if (_intercepted(KIND, options)) return;
  if (!_platform.created || _released) return _answer(KIND, options, binding_result::InvalidState);
  if (credentials.type != external_credential::DeviceidAccessToken || credentials.display_name.empty() ||
      credentials.display_name.size() > 32) {
    return _answer(KIND, options, binding_result::InvalidParameters);
  }
  const auto own = _world._device_users.find(_device);
  if (own == _world._device_users.end()) return _answer(KIND, options, binding_result::NotFound);
  CompletionPayload payload;
  payload.user_id = canonical_id(_world._spell(own->second));
  const std::string user = payload.user_id;
  _answer(KIND, options, binding_result::Success, std::move(payload), [this, user] {
    _logged_in = true;
    _product_user_id = user;
  });
}

void memory_binding::create_lobby(const call_options& options, const CreateLobbyOptions& lobby) {
  constexpr auto KIND = binding_kind::CreateLobby;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  if (lobby.bucket_id.empty() || lobby.max_members < 1 || lobby.max_members > MAX_LOBBY_MEMBERS) {
    return _answer(KIND, options, binding_result::InvalidParameters);
  }
  memory_world::Lobby made;
  made.id = _world._next_id();
  made.bucket = lobby.bucket_id;
  made.owner = user;
  made.max_members = lobby.max_members;
  made.members.push_back(user);
  made.options = lobby;
  CompletionPayload payload;
  payload.lobby_id = canonical_id(_world._spell(made.id));
  _world._lobbies.push_back(std::move(made));
  _answer(KIND, options, binding_result::Success, std::move(payload));
}

std::optional<LobbyDetails> memory_binding::lobby_details(std::string_view local_user_id,
                                                          std::string_view lobby_id) const {
  if (!_logged_in || !same_id(local_user_id, _product_user_id)) return std::nullopt;
  const memory_world::Lobby* lobby = _world._find(lobby_id);
  const std::string user = canonical_id(local_user_id);
  if (lobby == nullptr || std::find(lobby->members.begin(), lobby->members.end(), user) == lobby->members.end()) {
    return std::nullopt;
  }
  return _out(_world._details(*lobby));
}

void memory_binding::update_lobby(const call_options& options, std::string_view lobby_id,
                                  const LobbyAttributes& attributes) {
  constexpr auto KIND = binding_kind::UpdateLobby;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  memory_world::Lobby* lobby = _world._find(lobby_id);
  CompletionPayload payload;
  payload.lobby_id = canonical_id(lobby_id);
  if (lobby == nullptr) return _answer(KIND, options, binding_result::NotFound, std::move(payload));
  if (lobby->owner != user) return _answer(KIND, options, binding_result::InvalidState, std::move(payload));
  for (const auto& [key, value] : attributes) {
    if (!_valid_attribute(key, value)) return _answer(KIND, options, binding_result::InvalidParameters, payload);
  }
  for (const auto& [key, value] : attributes) lobby->attributes.insert_or_assign(_lower_key(key), value);
  _answer(KIND, options, binding_result::Success, std::move(payload));
}

void memory_binding::search_lobbies(const call_options& options, const LobbyAttributes& filters, int max_results) {
  constexpr auto KIND = binding_kind::SearchLobbies;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  if (filters.empty() || max_results < 1 || max_results > MAX_SEARCH_RESULTS) {
    return _answer(KIND, options, binding_result::InvalidParameters);
  }
  CompletionPayload payload;
  for (const memory_world::Lobby& lobby : _world._lobbies) {
    if (static_cast<int>(payload.lobbies.size()) >= max_results) break;
    const bool matches = std::all_of(filters.begin(), filters.end(), [&](const auto& filter) {
      const auto found = lobby.attributes.find(_lower_key(filter.first));
      return found != lobby.attributes.end() && found->second == filter.second;
    });
    if (matches) payload.lobbies.push_back(_out(_world._details(lobby)));
  }
  auto& found = payload.lobbies;
  if (_search.duplicated) {
    const std::size_t count = found.size();
    for (std::size_t i = 0; i < count; ++i) found.push_back(found[i]);
  }
  if (_search.shuffled) {
    for (std::size_t i = found.size(); i > 1; --i) {
      _shuffle_state ^= _shuffle_state << 13;
      _shuffle_state ^= _shuffle_state >> 7;
      _shuffle_state ^= _shuffle_state << 17;
      std::swap(found[i - 1], found[_shuffle_state % i]);
    }
  }
  if (_search.keys_upper_case) {
    for (LobbyDetails& details : found) {
      LobbyAttributes upper;
      for (const auto& [key, value] : details.attributes) {
        std::string capitals = key;
        std::transform(capitals.begin(), capitals.end(), capitals.begin(), _upper_char);
        upper.insert_or_assign(std::move(capitals), value);
      }
      details.attributes = std::move(upper);
    }
  }
  _answer(KIND, options, binding_result::Success, std::move(payload));
}

void memory_binding::join_lobby(const call_options& options, const LobbyDetails& details) {
  constexpr auto KIND = binding_kind::JoinLobby;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  memory_world::Lobby* lobby = _world._find(details.id);
  CompletionPayload payload;
  payload.lobby_id = canonical_id(details.id);
  if (lobby == nullptr) return _answer(KIND, options, binding_result::NotFound, std::move(payload));
  if (std::find(lobby->members.begin(), lobby->members.end(), user) != lobby->members.end()) {
    return _answer(KIND, options, binding_result::DuplicateNotAllowed, std::move(payload));
  }
  if (_world._details(*lobby).slots <= 0) {
    return _answer(KIND, options, binding_result::LimitExceeded, std::move(payload));
  }
  const bool invited = std::any_of(_world._invites.begin(), _world._invites.end(), [&](const auto& invite) {
    return invite.to == user && invite.lobby_id == lobby->id;
  });
  if (lobby->kicked.contains(user) && lobby->options.rejoin_after_kick_requires_invite && !invited) {
    return _answer(KIND, options, binding_result::InvalidState, std::move(payload));
  }
  lobby->members.push_back(user);
  std::erase_if(_world._invites, [&](const auto& invite) { return invite.to == user && invite.lobby_id == lobby->id; });
  _answer(KIND, options, binding_result::Success, std::move(payload));
}

void memory_binding::leave_lobby(const call_options& options, std::string_view lobby_id) {
  constexpr auto KIND = binding_kind::LeaveLobby;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  memory_world::Lobby* lobby = _world._find(lobby_id);
  CompletionPayload payload;
  payload.lobby_id = canonical_id(lobby_id);
  if (lobby == nullptr || std::erase(lobby->members, user) == 0) {
    return _answer(KIND, options, binding_result::NotFound, std::move(payload));
  }
  if (lobby->owner == user) {
    // Without host migration the lobby ends with its owner.
    if (lobby->options.disable_host_migration || lobby->members.empty()) {
      _world._remove_lobby(lobby->id);
    } else {
      lobby->owner = lobby->members.front();
    }
  }
  _answer(KIND, options, binding_result::Success, std::move(payload));
}

void memory_binding::destroy_lobby(const call_options& options, std::string_view lobby_id) {
  constexpr auto KIND = binding_kind::DestroyLobby;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  const memory_world::Lobby* lobby = _world._find(lobby_id);
  CompletionPayload payload;
  payload.lobby_id = canonical_id(lobby_id);
  if (lobby == nullptr) return _answer(KIND, options, binding_result::NotFound, std::move(payload));
  if (lobby->owner != user) return _answer(KIND, options, binding_result::InvalidState, std::move(payload));
  _world._remove_lobby(lobby->id);
  _answer(KIND, options, binding_result::Success, std::move(payload));
}

void memory_binding::kick_member(const call_options& options, std::string_view lobby_id,
                                 std::string_view target_user_id) {
  constexpr auto KIND = binding_kind::KickMember;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  memory_world::Lobby* lobby = _world._find(lobby_id);
  const std::string target = canonical_id(target_user_id);
  CompletionPayload payload;
  payload.lobby_id = canonical_id(lobby_id);
  payload.user_id = target;
  if (lobby == nullptr) return _answer(KIND, options, binding_result::NotFound, std::move(payload));
  if (lobby->owner != user) return _answer(KIND, options, binding_result::InvalidState, std::move(payload));
  if (target.empty() || target == user) return _answer(KIND, options, binding_result::InvalidParameters, payload);
  if (std::erase(lobby->members, target) == 0) return _answer(KIND, options, binding_result::NotFound, payload);
  lobby->kicked.insert(target);
  _answer(KIND, options, binding_result::Success, std::move(payload));
}

void memory_binding::query_invites(const call_options& options) {
  constexpr auto KIND = binding_kind::QueryInvites;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  std::vector<std::string> found;
  for (const auto& invite : _world._invites) {
    if (invite.to == user) found.push_back(canonical_id(_world._spell(invite.id)));
  }
  _answer(KIND, options, binding_result::Success, {},
          [this, found = std::move(found)] { _queried_invites = found; });
}

std::size_t memory_binding::invite_count(std::string_view local_user_id) const {
  return _logged_in && same_id(local_user_id, _product_user_id) ? _queried_invites.size() : 0;
}

std::string memory_binding::invite_id_by_index(std::string_view local_user_id, std::size_t index) const {
  if (index >= invite_count(local_user_id)) return {};
  return _queried_invites[index];
}

std::optional<LobbyDetails> memory_binding::copy_lobby_details_by_invite_id(std::string_view invite_id) const {
  if (!_logged_in) return std::nullopt;
  const std::string id = canonical_id(invite_id);
  const auto found = std::find_if(_world._invites.begin(), _world._invites.end(), [&](const auto& invite) {
    return !id.empty() && invite.id == id && invite.to == _product_user_id;
  });
  if (found == _world._invites.end()) return std::nullopt;
  const memory_world::Lobby* lobby = _world._find(found->lobby_id);
  if (lobby == nullptr) return std::nullopt;
  return _out(_world._details(*lobby));
}

void memory_binding::send_invite(const call_options& options, std::string_view lobby_id,
                                 std::string_view target_user_id) {
  constexpr auto KIND = binding_kind::SendInvite;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  const memory_world::Lobby* lobby = _world._find(lobby_id);
  const std::string target = canonical_id(target_user_id);
  CompletionPayload payload;
  payload.lobby_id = canonical_id(lobby_id);
  payload.user_id = target;
  if (lobby == nullptr) return _answer(KIND, options, binding_result::NotFound, std::move(payload));
  if (!can_invite(options.local_user_id, lobby_id)) {
    return _answer(KIND, options, binding_result::InvalidState, std::move(payload));
  }
  if (target.empty() || target == user) return _answer(KIND, options, binding_result::InvalidUser, payload);
  memory_world::Invite invite{_world._next_id(), lobby->id, user, target};
  if (memory_binding* to = _world._binding_of(target)) {
    Completion notice;
    notice.kind = binding_kind::LobbyInviteReceived;
    notice.local_user_id = _world._spell(target);
    notice.result = binding_result::Success;
    notice.payload.lobby_id = _world._spell(lobby->id);
    notice.payload.user_id = _world._spell(user);
    notice.payload.invite_id = _world._spell(invite.id);
    // Received invitations join the list until the next query replaces it.
    const std::string received = canonical_id(invite.id);
    to->_queue_notice(std::move(notice), 0, [to, received] { to->_queried_invites.push_back(received); });
  }
  _world._invites.push_back(std::move(invite));
  _answer(KIND, options, binding_result::Success, std::move(payload));
}

void memory_binding::reject_invite(const call_options& options, std::string_view invite_id) {
  constexpr auto KIND = binding_kind::RejectInvite;
  if (_intercepted(KIND, options)) return;
  const std::string user = _acting_user(options);
  if (user.empty()) return _answer(KIND, options, binding_result::InvalidUser);
  const std::string id = canonical_id(invite_id);
  const auto erased = std::erase_if(_world._invites, [&](const auto& invite) {
    return !id.empty() && invite.id == id && invite.to == user;
  });
  if (erased == 0) return _answer(KIND, options, binding_result::NotFound);
  std::erase(_queried_invites, id);
  _answer(KIND, options, binding_result::Success);
}

bool memory_binding::can_invite(std::string_view local_user_id, std::string_view lobby_id) const {
  const auto details = lobby_details(local_user_id, lobby_id);
  const memory_world::Lobby* lobby = _world._find(lobby_id);
  return details.has_value() && lobby != nullptr && lobby->options.allow_invites;
}

std::string memory_binding::_p2p_user() {
  if (_p2p_bound.empty()) _p2p_bound = _p2p_handed;
  return _p2p_bound;
}

binding_result memory_binding::p2p_set_relay_control(relay_control control) {
  _relay = control;
  return binding_result::Success;
}

binding_result memory_binding::p2p_open_socket(std::string_view socket_name) {
  const std::string user = _p2p_user();
  if (user.empty()) return binding_result::InvalidUser;
  if (!_valid_socket(socket_name)) return binding_result::InvalidParameters;
  if (const auto refused = _world._refused_sockets.find(socket_name); refused != _world._refused_sockets.end()) {
    return refused->second;
  }
  _sockets.emplace(socket_name);
  _world._hear_requests(user, socket_name);
  return binding_result::Success;
}

binding_result memory_binding::p2p_connect(std::string_view remote_user_id, std::string_view socket_name) {
  const std::string user = _p2p_user();
  const std::string remote = canonical_id(remote_user_id);
  if (user.empty()) return binding_result::InvalidUser;
  if (remote.empty() || remote == user || !_valid_socket(socket_name)) return binding_result::InvalidParameters;
  if (const auto refused = _world._refused_sockets.find(socket_name); refused != _world._refused_sockets.end()) {
    return refused->second;
  }
  if (_world._connection(user, remote, socket_name) != nullptr) return binding_result::Success;
  _world._connections.push_back({user, remote, std::string(socket_name), false, false});
  _world._hear_requests(remote, socket_name);
  return binding_result::Success;
}

binding_result memory_binding::p2p_accept(std::string_view remote_user_id, std::string_view socket_name) {
  const std::string user = _p2p_user();
  const std::string remote = canonical_id(remote_user_id);
  if (user.empty()) return binding_result::InvalidUser;
  memory_world::Connection* connection = _world._connection(user, remote, socket_name);
  if (connection == nullptr || connection->to != user) return binding_result::NotFound;
  if (connection->open) return binding_result::Success;
  connection->open = true;
  _world._notice(user, binding_kind::P2PConnectionEstablished, remote, socket_name, p2p_close_reason::None, true);
  _world._notice(remote, binding_kind::P2PConnectionEstablished, user, socket_name);
  return binding_result::Success;
}

binding_result memory_binding::p2p_send(std::string_view remote_user_id, std::string_view socket_name,
                                        std::span<const std::uint8_t> bytes) {
  const std::string user = _p2p_user();
  const std::string remote = canonical_id(remote_user_id);
  if (user.empty()) return binding_result::InvalidUser;
  if (bytes.empty() || bytes.size() > P2P_MAX_PACKET) return binding_result::InvalidParameters;
  const memory_world::Connection* connection = _world._connection(user, remote, socket_name);
  if (connection == nullptr || !connection->open) return binding_result::NotFound;
  if (memory_binding* to = _world._binding_of(remote)) {
    to->_in_flight.push_back({to->_events.now() + 1 + _world._p2p_delay,
                              {user, std::string(socket_name), std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
  }
  return binding_result::Success;
}

std::optional<P2PPacket> memory_binding::p2p_receive() {
  if (_received.empty()) return std::nullopt;
  P2PPacket packet = std::move(_received.front());
  _received.pop_front();
  return packet;
}

binding_result memory_binding::p2p_close(std::string_view remote_user_id, std::string_view socket_name) {
  const std::string user = _p2p_user();
  const std::string remote = canonical_id(remote_user_id);
  if (user.empty()) return binding_result::InvalidUser;
  memory_world::Connection* found = _world._connection(user, remote, socket_name);
  if (found == nullptr) return binding_result::NotFound;
  const memory_world::Connection connection = *found;
  _world._connections.erase(_world._connections.begin() + (found - _world._connections.data()));
  const bool asked = connection.from == user;
  _world._close(connection, asked ? p2p_close_reason::ClosedByLocalUser : p2p_close_reason::ClosedByPeer,
                asked ? p2p_close_reason::ClosedByPeer : p2p_close_reason::ClosedByLocalUser);
  return binding_result::Success;
}

binding_result memory_binding::p2p_close_socket(std::string_view socket_name) {
  const std::string user = _p2p_user();
  if (user.empty()) return binding_result::InvalidUser;
  const auto socket = _sockets.find(socket_name);
  if (socket == _sockets.end()) return binding_result::NotFound;
  _sockets.erase(socket);
  std::vector<memory_world::Connection> mine;
  std::erase_if(_world._connections, [&](const memory_world::Connection& c) {
    const bool ours = c.socket == socket_name && (c.from == user || c.to == user);
    if (ours) mine.push_back(c);
    return ours;
  });
  for (const auto& connection : mine) {
    const bool asked = connection.from == user;
    _world._close(connection, asked ? p2p_close_reason::ClosedByLocalUser : p2p_close_reason::ClosedByPeer,
                  asked ? p2p_close_reason::ClosedByPeer : p2p_close_reason::ClosedByLocalUser);
  }
  return binding_result::Success;
}

}  // namespace brevanox
