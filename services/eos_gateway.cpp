/*
 * Opens, joins and ends one game room over a service_binding without blocking. Work is a chain of
 * callbacks and of steps that _frame repeats until they return true. open_room queues an attempt
 * that logs in, then creates a lobby, joins a listed row or an invitation, or searches by code;
 * these roads meet in _open_candidate, which checks the lobby and builds the transport. leave
 * raises _generation, and an attempt holding an older number gives up. _busy, _closing and
 * _unreleased keep a new room from starting over unfinished work.
 */
#include "services/eos_gateway.h"

#include <QElapsedTimer>
#include <QSysInfo>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "online/core/public_directory32.h"
#include "online/core/room_framing.h"
#include "platform/core/config_file.h"
#include "platform/core/package.h"
#include "platform/crypto/secure_random.h"
#include "rules/format/match_format.h"

// This file declares no Qt slots; the lobby and the row have fields of that name.
#undef slots

namespace brevanox {
namespace {

constexpr std::string_view PROTOCOL = room_framing::PROTOCOL;
constexpr std::size_t MIN_VALUE = 16;
constexpr std::size_t KEY_DIGITS = 64;
constexpr std::size_t MAX_INVITE_ID = 256;
constexpr std::size_t CODE_CHARS = 12;

// Reads the file anew on each call, so configured() and its like answer for the file as it is now.
// A path that does not resolve and a file that does not load both give nullopt.
std::optional<config_file> load_config() {
  const auto path = package::resolve(eos_gateway::CONFIG);
  if (!path) return std::nullopt;
  config_file file;
  if (file.load(*path) != config_file::status::ok) return std::nullopt;
  return file;
}

// A value as text, whatever its kind: integers count by their digits.
std::string text_of(const config_file& file, std::string_view section, std::string_view key) {
  const auto value = file.get(section, key);
  if (!value) return {};
  if (const auto* text = std::get_if<std::string>(&*value)) return *text;
  if (const auto* flag = std::get_if<bool>(&*value)) return *flag ? "true" : "false";
  if (const auto* whole = std::get_if<std::int64_t>(&*value)) return std::to_string(*whole);
  // The shortest text that reads back as the same double takes at most 24 characters, as in
  // -1.7976931348623157e+308, so to_chars cannot run out of room.
  char buffer[32];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(*value));
  return std::string(buffer, done.ptr);
}

bool switch_on(const config_file& file, std::string_view section) {
  return file.get_bool(section, "enabled").value_or(false);
}

// True for empty text as well, so its callers test the length too. The cast is needed because
// isxdigit is undefined for a negative char.
bool all_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// A missing key reads as empty text and fails the same length test as a short one: 15 characters
// fail, 16 pass.
bool configured_in(const config_file& file) {
  for (const auto key : {"product_id", "sandbox_id", "deployment_id", "client_id", "client_secret"}) {
    if (text_of(file, "eos", key).size() < MIN_VALUE) return false;
  }
  return true;
}

// Needs both the switch and a key of exactly 64 hex digits; with 63 digits, cloud storage counts
// as off.
bool cloud_in(const config_file& file) {
  const std::string key = text_of(file, "storage", "encryption_key");
  return switch_on(file, "storage") && key.size() == KEY_DIGITS && all_hex(key);
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// A missing attribute and one that is not text both read as "", so callers can compare with the
// wanted text directly.
std::string text_attribute(const lobby_view& lobby, std::string_view key) {
  const auto value = public_directory32::attribute(lobby, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Accepts letters of either case; _open_logged_in turns a typed code to upper case before the
// search, to match what _host_lobby stores.
bool code_form(std::string_view code) { return code.size() == CODE_CHARS && all_hex(code); }

// The room's handle on the gateway's transport: the gateway may close it on
// leave while the room still holds this.
class shared_transport final : public packet_transport {
 public:
  explicit shared_transport(std::shared_ptr<p2p_transport> inner) : _inner(std::move(inner)) {}
  int own_id() const override { return _inner->own_id(); }
  void set_target_peer(int peer) override { _inner->set_target_peer(peer); }
  int target_peer() const override { return _inner->target_peer(); }
  transport_error send(std::span<const std::uint8_t> bytes) override { return _inner->send(bytes); }
  std::size_t waiting_count() const override { return _inner->waiting_count(); }
  std::optional<TransportPacket> take_packet() override { return _inner->take_packet(); }
  void poll() override { _inner->poll(); }
  transport_status status() const override { return _inner->status(); }
  const std::vector<int>& departed() const override { return _inner->departed(); }
  std::vector<int> connected_peers() const override { return _inner->connected_peers(); }
  void set_reliable(bool reliable) override { _inner->set_reliable(reliable); }
  bool reliable() const override { return _inner->reliable(); }
  void disconnect(int peer) override { _inner->disconnect(peer); }
  void close() override { _inner->close(); }

 private:
  // Shared with the gateway's _transport: _drop_room lets go of its reference, and the object
  // lives on until the room's handle is gone too.
  std::shared_ptr<p2p_transport> _inner;
};

// Copies of the returned function share one timer, so the two clocks of a gateway that is given
// none count from the same start.
std::function<std::int64_t()> running_ms() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return [timer] { return timer->elapsed(); };
}

}  // namespace

// One open_room call on its way, held by shared_ptr because steps and completions of several
// frames pass it along.
struct eos_gateway::OpenAttempt {
  OpenRoomRequest request;
  std::function<void(std::unique_ptr<packet_transport>)> done;
  // The value of _generation when the call came in; a different value later means that leave ran
  // meanwhile.
  std::int64_t generation = 0;
  std::int64_t started = 0;
  PublicLobbyAttributes public_attributes;
};

// Members are initialized in the order of their declaration, so _clock must be declared before
// _search_clock, which copies it when no search clock is given.
eos_gateway::eos_gateway(service_binding& binding, frame_loop& loop, GatewayClocks clocks, QObject* parent)
    : QObject(parent),
      _binding(binding),
      _loop(loop),
      _clock(clocks.ms ? std::move(clocks.ms) : running_ms()),
      _search_clock(clocks.search ? std::move(clocks.search) : _clock),
      _requests(binding, [this] { return _now(); }) {
  _loop.add(this, frame_loop::SERVICES, [this](double) { _frame(); });
}

eos_gateway::~eos_gateway() {
  if (!_initialized) return;
  // The game is ending: no lobby is left or destroyed, the platform goes.
  if (const auto transport = std::exchange(_transport, nullptr)) _close_transport(transport);
  // The transport is closed before this point because it works through the binding that is
  // released here.
  _binding.release();
  _binding.shutdown();
  _initialized = false;
}

void eos_gateway::_frame() {
  // A callback run below may destroy the gateway. The weak copy tells whether that happened
  // without touching a member, and the function then returns at once.
  const std::weak_ptr<bool> alive = _alive;
  // Completions are delivered first, so the steps further down see their effect in the same frame.
  _binding.tick();
  if (alive.expired()) return;
  _requests.poll();
  if (alive.expired()) return;
  _accept_requests();
  // Steps added by a step run from the next frame on.
  std::vector<std::function<bool()>> steps = std::exchange(_steps, {});
  std::vector<std::function<bool()>> kept;
  for (auto& step : steps) {
    if (!step()) kept.push_back(std::move(step));
    if (alive.expired()) return;
  }
  // Older steps go in front of those added meanwhile, so waiting logins and opens keep their order
  // of arrival.
  kept.insert(kept.end(), std::make_move_iterator(_steps.begin()), std::make_move_iterator(_steps.end()));
  _steps = std::move(kept);
}

void eos_gateway::_each_frame(std::function<bool()> step) { _steps.push_back(std::move(step)); }

// ---- configuration and platform ----

bool eos_gateway::configured() const {
  const auto file = load_config();
  return file && configured_in(*file);
}

bool eos_gateway::epic_enabled() const {
  const auto file = load_config();
  return file && switch_on(*file, "eas");
}

bool eos_gateway::presence_enabled() const {
  const auto file = load_config();
  return file && switch_on(*file, "eas") && switch_on(*file, "presence");
}

bool eos_gateway::cloud_enabled() const {
  const auto file = load_config();
  return file && cloud_in(*file);
}

bool eos_gateway::initialize() {
  _error.clear();
  const auto file = load_config();
  if (!file || !configured_in(*file)) {
    _error = gateway_texts::NOT_CONFIGURED;
    return false;
  }
  if (!_binding.p2p_available()) {
    _error = gateway_texts::NO_P2P;
    return false;
  }
  // Tested after the configuration, so a file that has become unusable fails the call even while
  // the platform runs. Otherwise a running platform is not started again.
  if (_initialized) return true;
  PlatformOptions options;
  options.product_id = text_of(*file, "eos", "product_id");
  options.sandbox_id = text_of(*file, "eos", "sandbox_id");
  options.deployment_id = text_of(*file, "eos", "deployment_id");
  options.client_id = text_of(*file, "eos", "client_id");
  options.client_secret = text_of(*file, "eos", "client_secret");
  if (cloud_in(*file)) options.encryption_key = text_of(*file, "storage", "encryption_key");
  options.flags = platform_flag::DisableOverlay | platform_flag::DisableSocialOverlay;
  options.task_network_timeout_seconds = 15.0;
  const binding_result started = _binding.initialize(PRODUCT, VERSION);
  // An SDK already started by an earlier try counts.
  bool ok = started == binding_result::Success || started == binding_result::DuplicateNotAllowed;
  if (ok) ok = _binding.create(options) == binding_result::Success;
  if (ok) _binding.set_log_level(binding_log_level::Error);
  // Stays false when create fails after initialize worked, so the next call goes through both
  // again.
  _initialized = ok;
  if (!ok) {
    _error = gateway_texts::START_FAILED;
    return false;
  }
  return true;
}

// Compares the id the P2P runtime is bound to with the current one. An unbound runtime ("") fits
// any current id, "AB12" fits "ab12", and nothing fits while there is no current id.
bool eos_gateway::transport_identity_matches(std::string_view native_id, std::string_view current_id) {
  return !canonical_id(current_id).empty() && (canonical_id(native_id).empty() || same_id(native_id, current_id));
}

// ---- login ----

void eos_gateway::login(std::function<void(bool)> done) {
  // A step, so the answer always comes from a frame and logins run in turn.
  _each_frame([this, done = std::move(done)]() mutable {
    // Returning false keeps the step, so a second login waits for the first instead of failing.
    if (_login_busy) return false;
    _login_busy = true;
    _login_once([this, done = std::move(done)](bool ok) {
      _login_busy = false;
      done(ok);
    });
    return true;
  });
}

void eos_gateway::_login_once(std::function<void(bool)> done) {
  if (_account != nullptr && _account->busy()) {
    _error = gateway_texts::ACCOUNT_BUSY;
    return done(false);
  }
  // When the account asks for it, restore takes the place of the device login, and its failure is
  // final: there is no fall back to the guest road.
  if (_account != nullptr && _account->prefer_epic()) {
    _account->restore([this, done = std::move(done)](bool ok) {
      if (!ok) {
        _error = _account != nullptr ? _account->error() : std::string();
        return done(false);
      }
      // This road does not call initialize itself, so the platform may not be running; its
      // settings are skipped then.
      if (_initialized) _post_login();
      done(true);
    });
    return;
  }
  if (!initialize()) return done(false);
  _login_guest(std::move(done));
}

void eos_gateway::_login_guest(std::function<void(bool)> done) {
  // A user who is already current needs no requests.
  if (!_binding.current_product_user_id().empty()) return done(true);
  const std::string model = "Brevanox " + QSysInfo::productType().toStdString();
  _requests.start(
      binding_kind::CreateDeviceId, {}, [&](const call_options& o) { _binding.create_device_id(o, model); },
      [this, done = std::move(done)](const Completion& made) mutable {
        // DuplicateNotAllowed means that the device already has an id, which serves the login just
        // as well.
        if (made.result != binding_result::Success && made.result != binding_result::DuplicateNotAllowed) {
          _error = gateway_texts::DEVICE_ID_FAILED;
          return done(false);
        }
        const LoginCredentials credentials{external_credential::DeviceidAccessToken, "", "Commander"};
        _requests.start(
            binding_kind::Login, {}, [&](const call_options& o) { _binding.login(o, credentials); },
            [this, done = std::move(done)](const Completion& logged) {
              // Success alone is not enough: without a current user, the lobby calls that follow
              // would go out with an empty local user.
              const std::string user = _binding.current_product_user_id();
              if (logged.result != binding_result::Success || user.empty()) {
                _error = gateway_texts::LOGIN_FAILED;
                return done(false);
              }
              // The runtime keeps the first id it binds to for the whole run, so it is told only
              // now, when the login has settled who the user is.
              _binding.set_p2p_user(user);
              _post_login();
              done(true);
            });
      });
}

void eos_gateway::_post_login() {
  _binding.p2p_set_relay_control(relay_control::AllowRelays);
  _binding.set_lobby_presence(false);
}

// ---- opening a room ----

bool eos_gateway::_work_running() const { return _busy || _closing > 0 || _search_busy; }

// Only queues the attempt, so done is not called before this returns. It gets a transport, or
// nullptr after a failure or a cancellation.
void eos_gateway::open_room(OpenRoomRequest request, std::function<void(std::unique_ptr<packet_transport>)> done) {
  auto attempt = std::make_shared<OpenAttempt>();
  attempt->request = std::move(request);
  attempt->done = std::move(done);
  attempt->generation = _generation;
  attempt->started = _now();
  _each_frame([this, attempt] {
    // Looked at before anything else, so an attempt cancelled while waiting starts nothing; _error
    // is left as it is.
    if (_generation != attempt->generation) {
      attempt->done(nullptr);
      return true;
    }
    if (!_work_running()) {
      _open_start(attempt);
      return true;
    }
    // Reached only while older work still runs, so an attempt whose way is clear starts however
    // long it has waited.
    if (_now() - attempt->started > OPEN_WAIT_MS) {
      _error = gateway_texts::STILL_CLOSING;
      attempt->done(nullptr);
      return true;
    }
    return false;
  });
}

void eos_gateway::_open_failed(const std::shared_ptr<OpenAttempt>& attempt, std::string_view text) {
  _error = text;
  // Cleared before done, so the callback finds no open in progress.
  _busy = false;
  attempt->done(nullptr);
}

void eos_gateway::_open_start(const std::shared_ptr<OpenAttempt>& attempt) {
  // A lobby that could not be released blocks new rooms until leave has tried it again with
  // success.
  if (!_unreleased.empty()) {
    _error = gateway_texts::RELEASE_FAILED;
    attempt->done(nullptr);
    return;
  }
  // Set in the same step that found no work running, so a second attempt due in this frame has to
  // wait.
  _busy = true;
  _error.clear();
  // A room still open here would lose its lobby to the new one: it ends first.
  if (_lobby || _transport) _drop_room();
  const OpenRoomRequest& r = attempt->request;
  if (r.host && !r.public_flow.empty()) {
    const nlohmann::json settings = r.public_settings.value_or(nlohmann::json());
    attempt->public_attributes = public_directory32::encode(settings, r.public_flow, r.nickname, PROTOCOL);
    const auto parsed = RoomSettings::from_json(settings);
    // A public room must offer exactly as many places as its format counts: a capacity of 3 for a
    // format that counts 2 is refused before any lobby exists.
    if (attempt->public_attributes.empty() || !parsed || r.capacity != match_format::count(parsed->format)) {
      return _open_failed(attempt, gateway_texts::PUBLIC_INVALID);
    }
  }
  login([this, attempt](bool ok) {
    if (!ok) {
      // The login has left its own text in _error, which _open_failed would overwrite.
      _busy = false;
      attempt->done(nullptr);
      return;
    }
    _open_logged_in(attempt);
  });
}

void eos_gateway::_open_logged_in(const std::shared_ptr<OpenAttempt>& attempt) {
  // The current user may have changed while the P2P runtime stays bound to the former one; the
  // transport would then speak for another id than the one in the lobby.
  if (!transport_identity_matches(_binding.p2p_local_user_id(), _binding.current_product_user_id())) {
    return _open_failed(attempt, gateway_texts::IDENTITY_CHANGED);
  }
  if (_generation != attempt->generation) {
    _busy = false;
    attempt->done(nullptr);
    return;
  }
  auto next = [this, attempt](std::optional<LobbyHandle> candidate) { _open_candidate(attempt, std::move(candidate)); };
  const OpenRoomRequest& r = attempt->request;
  // The first source that is set wins: hosting, then a listed row, then an invitation, then a
  // typed code.
  if (r.host) return _host_lobby(attempt, next);
  if (r.selected) return _join_row(attempt, next);
  if (!r.invite_id.empty()) {
    const auto details = invite_details(r.invite_id);
    if (!details || details->slots <= 0) return _open_failed(attempt, gateway_texts::INVITE_GONE);
    return _join(*details, next);
  }
  std::string code;
  // White space is dropped wherever it stands: "ab12 cd34 ef56" becomes "AB12CD34EF56", which has
  // the 12 characters code_form wants.
  for (const char c : r.join_code) {
    if (std::isspace(static_cast<unsigned char>(c)) == 0) code.push_back(c);
  }
  code = upper(code);
  if (!code_form(code)) return _open_failed(attempt, gateway_texts::CODE_FORM);
  _join_code(attempt, code, 0, next);
}

void eos_gateway::_host_lobby(const std::shared_ptr<OpenAttempt>& attempt, candidate_done done) {
  // A byte gives two hex digits, so 12 / 2 = 6 bytes make a full code. Without random data no
  // lobby is created.
  const auto drawn = random_hex(CODE_CHARS / 2);
  if (!drawn) return done(std::nullopt);
  const std::string code = upper(*drawn);
  const bool listed = !attempt->request.public_flow.empty();
  CreateLobbyOptions options;
  options.bucket_id = std::string(BUCKET);
  options.max_members = attempt->request.capacity;
  options.presence_enabled = false;
  options.rtc_room = false;
  options.disable_host_migration = true;
  options.allow_join_by_id = false;
  options.allow_invites = true;
  // True only for a listed room, where a kicked player could otherwise find the row and join
  // again.
  options.rejoin_after_kick_requires_invite = listed;
  const std::string user = _binding.current_product_user_id();
  _requests.start(
      binding_kind::CreateLobby, user, [&](const call_options& o) { _binding.create_lobby(o, options); },
      [this, attempt, code, user, done = std::move(done)](const Completion& made) {
        if (made.result != binding_result::Success || made.payload.lobby_id.empty()) return done(std::nullopt);
        const LobbyHandle lobby{canonical_id(made.payload.lobby_id), user};
        // Handed on although the attempt is cancelled: _open_candidate sees the changed generation
        // and releases the lobby, so it is not left behind.
        if (_generation != attempt->generation) return done(lobby);
        LobbyAttributes attributes{{"code", code}, {"protocol", std::string(PROTOCOL)}};
        // A public attribute with the key "code" or "protocol" would replace the value set above.
        for (const auto& a : attempt->public_attributes) attributes.insert_or_assign(a.key, a.value);
        _requests.start(
            binding_kind::UpdateLobby, user,
            [&](const call_options& o) { _binding.update_lobby(o, lobby.id, attributes); },
            [this, lobby, done](const Completion& updated) {
              if (updated.result == binding_result::Success) return done(lobby);
              // Without its attributes nobody could find the lobby by code, so it is given up, and
              // done is answered after the release.
              _release_lobby(lobby, [done] { done(std::nullopt); });
            });
      },
      _release_late(user));
}

void eos_gateway::_join_row(const std::shared_ptr<OpenAttempt>& attempt, candidate_done done) {
  const auto row = public_directory32::decode(attempt->request.selected, PROTOCOL, BUCKET);
  const auto* details = dynamic_cast<const LobbyDetails*>(attempt->request.selected.get());
  // The concrete LobbyDetails is needed because join_lobby takes nothing else; a full or closed
  // row is turned away before the join.
  if (!row || row->state != "open" || row->slots <= 0 || details == nullptr) {
    return _open_failed(attempt, gateway_texts::ROW_CHANGED);
  }
  _join(*details, [this, row = *row, done = std::move(done)](std::optional<LobbyHandle> joined) {
    if (!joined) return done(std::nullopt);
    const auto now = _details(*joined);
    std::optional<DirectoryRow> again;
    if (now) again = public_directory32::decode(std::make_shared<LobbyDetails>(*now), PROTOCOL, BUCKET);
    // The row is a copy from an earlier search, so the lobby is read again as a member and must
    // still match what was chosen. Free slots are not compared, since the join itself takes one.
    if (again && again->id == row.id && same_id(again->owner, row.owner) && again->settings == row.settings &&
        again->flow == row.flow && again->state == "open") {
      return done(joined);
    }
    _release_lobby(*joined, [done] { done(std::nullopt); });
  });
}

void eos_gateway::_join(const LobbyDetails& details, candidate_done done) {
  const std::string user = _binding.current_product_user_id();
  _requests.start(
      binding_kind::JoinLobby, user, [&](const call_options& o) { _binding.join_lobby(o, details); },
      [user, id = details.id, done = std::move(done)](const Completion& joined) {
        if (joined.result != binding_result::Success) return done(std::nullopt);
        // A successful answer that names no lobby is taken to mean the one asked for.
        const std::string lobby = canonical_id(joined.payload.lobby_id.empty() ? id : joined.payload.lobby_id);
        done(LobbyHandle{lobby, user});
      },
      _release_late(user));
}

// searches counts the tries already made: were CODE_SEARCHES 3, the tries would run with 0, 1 and
// 2, and a miss on the third would end them.
void eos_gateway::_join_code(const std::shared_ptr<OpenAttempt>& attempt, std::string code, int searches,
                             candidate_done done) {
  LobbyAttributes filters{{"code", code}, {"protocol", std::string(PROTOCOL)}};
  _find_serialized(
      attempt->generation, std::move(filters),
      [this, attempt, code, searches, done = std::move(done)](search_outcome outcome,
                                                             std::vector<LobbyDetails> found) mutable {
        // No lobby has been joined yet, so there is nothing to release: the attempt ends here
        // without going through done.
        if (outcome == search_outcome::cancelled || _generation != attempt->generation) {
          _busy = false;
          attempt->done(nullptr);
          return;
        }
        // The same lobby found twice is still one lobby.
        std::vector<LobbyDetails> lobbies;
        for (auto& lobby : found) {
          const bool seen = std::any_of(lobbies.begin(), lobbies.end(),
                                        [&](const LobbyDetails& l) { return same_id(l.id, lobby.id); });
          if (!seen) lobbies.push_back(std::move(lobby));
        }
        // Two different lobbies under one code are no better than none, since nothing tells which
        // was meant. Both cases, like a failed search, lead to another try while tries are left.
        if (outcome == search_outcome::found && lobbies.size() == 1) return _join(lobbies.front(), std::move(done));
        if (searches + 1 >= CODE_SEARCHES) return done(std::nullopt);
        // The pause is counted from the answer, not from the request, and is kept by a step that
        // looks at the clock.
        const std::int64_t until = _now() + CODE_SEARCH_PAUSE_MS;
        _each_frame([this, attempt, code, searches, until, done = std::move(done)]() mutable {
          if (_generation != attempt->generation) {
            _busy = false;
            attempt->done(nullptr);
            return true;
          }
          if (_now() < until) return false;
          _join_code(attempt, code, searches + 1, std::move(done));
          return true;
        });
      });
}

void eos_gateway::_find_serialized(std::int64_t generation, LobbyAttributes filters,
                                   std::function<void(search_outcome, std::vector<LobbyDetails>)> done) {
  _each_frame([this, generation, filters = std::move(filters), done = std::move(done)]() mutable {
    if (_generation != generation) {
      done(search_outcome::cancelled, {});
      return true;
    }
    // One time stamp serves all searches made here: when two fall due in the same frame, the first
    // moves _last_search_ms and the second waits out the spacing.
    if (_search_clock() - _last_search_ms < SEARCH_SPACING_MS) return false;
    _last_search_ms = _search_clock();
    _requests.start(
        binding_kind::SearchLobbies, _binding.current_product_user_id(),
        [&](const call_options& o) { _binding.search_lobbies(o, filters, SEARCH_RESULTS); },
        [done = std::move(done)](const Completion& c) {
          if (c.result != binding_result::Success) return done(search_outcome::failed, {});
          done(search_outcome::found, c.payload.lobbies);
        });
    return true;
  });
}

void eos_gateway::_open_candidate(const std::shared_ptr<OpenAttempt>& attempt, std::optional<LobbyHandle> candidate) {
  if (_generation != attempt->generation) {
    _busy = false;
    if (candidate) _release_lobby(*candidate);
    attempt->done(nullptr);
    return;
  }
  if (!candidate) return _open_failed(attempt, gateway_texts::OPEN_FAILED);
  // Stored before the checks, so that leave has a lobby to release on the failing paths below.
  _lobby = candidate;
  const auto details = _details(*candidate);
  _code = details ? upper(text_attribute(*details, "code")) : std::string();
  if (!details || !_compatible(*details)) {
    _error = gateway_texts::INCOMPATIBLE;
    _busy = false;
    leave();
    attempt->done(nullptr);
    return;
  }
  _public_meta.reset();
  if (public_directory32::has_schema(*details)) {
    _public_meta = public_directory32::decode(std::make_shared<LobbyDetails>(*details), PROTOCOL, BUCKET);
  }
  const std::string state = text_attribute(*details, "qv_state");
  // A missing state reads as "", so a lobby without qv_state starts with admission closed.
  _admission_open = _desired_open = state == "open";
  _desired_players = 1;
  // Refusals belong to one room and must not follow a player into the next.
  _denied_puids.clear();

  auto transport = std::make_shared<p2p_transport>(_binding);
  // Requests have to wait for _accept_requests, which checks them against the lobby's members;
  // accepting automatically would skip that check.
  transport->set_auto_accept(false);
  // Both ends build the name from the lobby's code, so they meet on one socket: AB12CD34EF56 gives
  // QVAB12CD34EF56.
  const std::string socket = "QV" + _code;
  const transport_error made = attempt->request.host ? transport->create_server(socket)
                                                     : transport->create_client(socket, details->owner);
  // Kept even when the start failed, so that leave closes it.
  _transport = transport;
  if (made != transport_error::ok) {
    _error = gateway_texts::TRANSPORT_FAILED;
    _busy = false;
    leave();
    attempt->done(nullptr);
    return;
  }
  _busy = false;
  attempt->done(std::make_unique<shared_transport>(transport));
}

bool eos_gateway::_compatible(const lobby_view& lobby) const {
  if (lobby.bucket_id() != BUCKET) return false;
  if (text_attribute(lobby, "protocol") != PROTOCOL) return false;
  if (!code_form(text_attribute(lobby, "code"))) return false;
  // Without the public schema, bucket, protocol and code are enough; with it, the whole row must
  // decode as well.
  if (!public_directory32::has_schema(lobby)) return true;
  const auto* details = dynamic_cast<const LobbyDetails*>(&lobby);
  if (details == nullptr) return false;
  return public_directory32::decode(std::make_shared<LobbyDetails>(*details), PROTOCOL, BUCKET).has_value();
}

std::optional<LobbyDetails> eos_gateway::invite_details(std::string_view invite_id) const {
  // An id of 256 characters is still looked up, one of 257 is not. Free slots are not looked at
  // here; _open_logged_in does that before it joins.
  if (!_initialized || invite_id.empty() || invite_id.size() > MAX_INVITE_ID) return std::nullopt;
  auto details = _binding.copy_lobby_details_by_invite_id(invite_id);
  if (!details || !_compatible(*details)) return std::nullopt;
  return details;
}

// ---- the room's connections ----

void eos_gateway::_accept_requests() {
  if (!_transport || !_lobby) return;
  const auto details = _details(*_lobby);
  if (!details) return;
  const bool own = details->is_owner(_lobby->local_user);
  const std::vector<std::string> pending = _transport->pending_requests();
  for (const auto& remote : pending) {
    if (!details->has_member(remote) || _denied_puids.contains(canonical_id(remote))) continue;
    if (own || same_id(remote, details->owner)) _transport->accept(remote);
  }
}

bool eos_gateway::is_owner() const {
  const auto details = lobby();
  // lobby() has a value only while _lobby is set, so _lobby needs no test of its own here.
  return details && details->is_owner(_lobby->local_user);
}

std::string eos_gateway::owner_product_user_id() const {
  const auto details = lobby();
  return details ? canonical_id(details->owner) : std::string();
}

std::string eos_gateway::peer_puid(int peer) const {
  return _transport ? canonical_id(_transport->peer_user_id(peer)) : std::string();
}

int eos_gateway::member_peer_id(std::string_view product_user_id) const {
  return _transport ? _transport->peer_of(product_user_id) : 0;
}

std::vector<std::string> eos_gateway::native_member_ids() const {
  std::vector<std::string> ids;
  if (const auto details = lobby()) {
    for (const auto& member : details->members) ids.push_back(canonical_id(member));
  }
  return ids;
}

// Judged by the lobby as it is now, so a peer that has left it fails at the next call even if its
// connection is still up. A peer without an id fails too.
bool eos_gateway::member_authenticated(int peer, bool owner_only) const {
  const auto details = lobby();
  if (!details) return false;
  const std::string puid = peer_puid(peer);
  if (puid.empty() || _denied_puids.contains(puid) || !details->has_member(puid)) return false;
  return !owner_only || same_id(puid, details->owner);
}

std::optional<LobbyDetails> eos_gateway::lobby() const {
  return _lobby ? _details(*_lobby) : std::nullopt;
}

// Asks the binding each time instead of keeping a copy; nullopt means that the lobby is gone or
// the user no longer in it.
std::optional<LobbyDetails> eos_gateway::_details(const LobbyHandle& lobby) const {
  return _binding.lobby_details(lobby.local_user, lobby.id);
}

// ---- ending a room ----

void eos_gateway::leave() {
  // Raised first, so opens that are queued or waiting for an answer find themselves outdated.
  ++_generation;
  _drop_room();
}

// Leaves _generation alone, because _open_start calls it for an attempt that must go on.
void eos_gateway::_drop_room() {
  // A copy, since _release_lobby erases from _unreleased while the loop below runs. It is taken
  // before the current lobby's release, so a failure there is not tried twice in one go.
  const std::vector<LobbyHandle> unreleased = _unreleased;
  const auto transport = std::exchange(_transport, nullptr);
  const auto lobby = std::exchange(_lobby, std::nullopt);
  _code.clear();
  _public_meta.reset();
  _admission_open = false;
  if (transport) _close_transport(transport);
  if (lobby) _release_lobby(*lobby);
  for (const auto& old : unreleased) _release_lobby(old);
}

void eos_gateway::_close_transport(const std::shared_ptr<p2p_transport>& transport) {
  if (transport->status() != transport_status::disconnected) {
    for (const int peer : transport->connected_peers()) transport->disconnect(peer);
  }
  transport->close();
}

void eos_gateway::_release_lobby(const LobbyHandle& lobby, std::function<void()> then) {
  const auto done = [then = std::move(then)] {
    if (then) then();
  };
  // A release under way is not sent twice; the continuation then runs at once, without waiting for
  // the first.
  if (std::find(_releasing.begin(), _releasing.end(), lobby) != _releasing.end()) return done();
  // Taken off the list for the new try; it comes back if that fails.
  std::erase(_unreleased, lobby);
  const auto details = _details(lobby);
  if (!details) return done();  // gone already: released
  _releasing.push_back(lobby);
  ++_closing;
  // The owner ends the lobby for everybody, a member only takes itself out.
  const bool own = details->is_owner(lobby.local_user);
  _requests.start(
      own ? binding_kind::DestroyLobby : binding_kind::LeaveLobby, lobby.local_user,
      [&](const call_options& o) {
        if (own) {
          _binding.destroy_lobby(o, lobby.id);
        } else {
          _binding.leave_lobby(o, lobby.id);
        }
      },
      [this, lobby, done](const Completion& c) {
        // A failed call counts only while the lobby can still be read as a member; otherwise the
        // user is out of it anyway.
        if (c.result != binding_result::Success && _details(lobby)) _unreleased.push_back(lobby);
        std::erase(_releasing, lobby);
        // Lowered before done, so the continuation finds this release finished.
        --_closing;
        done();
      });
}

// Handed to the create and join requests for a success that comes too late to be used: the user is
// then in a lobby that no attempt holds, so it is released.
service_request::answer eos_gateway::_release_late(std::string local_user) {
  return [this, local_user = std::move(local_user)](const Completion& c) {
    if (c.result == binding_result::Success && !c.payload.lobby_id.empty()) {
      _release_lobby(LobbyHandle{canonical_id(c.payload.lobby_id), local_user});
    }
  };
}

bool eos_gateway::cleanup_complete() const {
  return !_transport && !_lobby && !_busy && !_login_busy && !_search_busy && _closing == 0 && _unreleased.empty();
}

void eos_gateway::wait_for_cleanup(std::function<void(bool)> done, std::int64_t timeout_ms) {
  const std::int64_t started = _now();
  _each_frame([this, started, timeout_ms, done = std::move(done)] {
    if (cleanup_complete()) {
      done(true);
      return true;
    }
    // With nothing closing, an unreleased lobby will not go away by waiting, so the answer is
    // false before the time is up. cleanup_complete is asked first, so work that ends just at the
    // limit still gives true.
    if ((_closing == 0 && !_unreleased.empty()) || _now() - started >= timeout_ms) {
      done(false);
      return true;
    }
    return false;
  });
}

}  // namespace brevanox
