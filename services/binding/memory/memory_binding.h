#pragma once
// One device of a memory_world. Its knobs, per operation, shape how the
// service answers this device: late, inside the call, out of order, after
// non-final answers, twice or never; with extra completions of foreign client
// data or a foreign user; failing the next calls with a code. A lobby call
// takes effect in the world when it is made; a login or an invitation query
// when its answer comes. Search knobs
// shape what this device's searches find.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/binding/binding_events.h"
#include "services/binding/memory/memory_world.h"
#include "services/binding/service_binding.h"

namespace brevanox {

struct OperationKnobs {
  int delay_ticks = 1;      // answered at this tick after the call (1: the next)
  bool inside_call = false;  // answered before the call returns
  bool out_of_order = false;  // answers due at one tick go out newest first
  int non_final_before = 0;  // OperationWillRetry answers before the final one
  bool twice = false;        // the final answer comes twice
  bool never = false;        // the request is lost: no effect, no answer
  bool answer_lost = false;  // the service does it, but its answer is lost
  int foreign_client_data = 0;  // extra answers of another caller, before the real one
  int foreign_user = 0;         // extra answers for another local user
  int fail_next = 0;            // the next calls fail with fail_with and change nothing
  binding_result fail_with = binding_result::UnexpectedError;
};

struct SearchKnobs {
  bool shuffled = false;
  bool duplicated = false;       // every lobby found twice
  bool keys_upper_case = false;  // attribute keys in capitals, as some services store them
};

// What the last platform creation was given, secrets left out.
struct PlatformRecord {
  bool created = false;
  std::string product_id;
  std::string sandbox_id;
  std::string deployment_id;
  std::string client_id;
  bool client_secret_given = false;
  bool encryption_key_given = false;
  unsigned flags = 0;
  double task_network_timeout_seconds = 0.0;
};

class memory_binding final : public service_binding {
 public:
  memory_binding(memory_world& world, std::string device);
  ~memory_binding() override;

  OperationKnobs& knobs(binding_kind kind) { return _knobs[kind_index(kind)]; }
  SearchKnobs& search_knobs() { return _search; }
  const PlatformRecord& platform() const { return _platform; }
  binding_log_level log_level() const { return _log_level; }
  relay_control relay() const { return _relay; }
  bool lobby_presence() const { return _lobby_presence; }
  bool released() const { return _released; }
  bool shut_down() const { return _shut_down; }
  const std::string& device() const { return _device; }
  const std::string& device_model() const { return _device_model; }

  void tick() override;
  subscription subscribe(binding_kind kind, callback on_completion) override {
    return _events.subscribe(kind, std::move(on_completion));
  }
  void unsubscribe(subscription handle) override { _events.unsubscribe(handle); }

  std::string current_product_user_id() const override { return _product_user_id; }
  std::string current_account_id() const override { return _account_id; }
  void set_current(std::string_view product_user_id, std::string_view account_id) override;
  void set_device_renewal(bool renew) override { _renewal = renew; }
  bool device_renewal() const override { return _renewal; }
  void set_p2p_user(std::string_view product_user_id) override { _p2p_handed = canonical_id(product_user_id); }
  std::string p2p_local_user_id() const override { return _p2p_bound; }

  binding_result initialize(std::string_view product, std::string_view version) override;
  binding_result create(const PlatformOptions& options) override;
  void set_log_level(binding_log_level level) override { _log_level = level; }
  void release() override;
  void shutdown() override { _shut_down = true; }
  bool p2p_available() const override { return true; }

  void create_device_id(const call_options& options, std::string_view model) override;
  void login(const call_options& options, const LoginCredentials& credentials) override;

  void create_lobby(const call_options& options, const CreateLobbyOptions& lobby) override;
  std::optional<LobbyDetails> lobby_details(std::string_view local_user_id, std::string_view lobby_id) const override;
  void update_lobby(const call_options& options, std::string_view lobby_id, const LobbyAttributes& attributes) override;
  void search_lobbies(const call_options& options, const LobbyAttributes& filters, int max_results) override;
  void join_lobby(const call_options& options, const LobbyDetails& details) override;
  void leave_lobby(const call_options& options, std::string_view lobby_id) override;
  void destroy_lobby(const call_options& options, std::string_view lobby_id) override;
  void kick_member(const call_options& options, std::string_view lobby_id, std::string_view target_user_id) override;
  void set_lobby_presence(bool enabled) override { _lobby_presence = enabled; }
  void query_invites(const call_options& options) override;
  std::size_t invite_count(std::string_view local_user_id) const override;
  std::string invite_id_by_index(std::string_view local_user_id, std::size_t index) const override;
  std::optional<LobbyDetails> copy_lobby_details_by_invite_id(std::string_view invite_id) const override;
  void send_invite(const call_options& options, std::string_view lobby_id, std::string_view target_user_id) override;
  void reject_invite(const call_options& options, std::string_view invite_id) override;
  bool can_invite(std::string_view local_user_id, std::string_view lobby_id) const override;

  binding_result p2p_set_relay_control(relay_control control) override;
  binding_result p2p_open_socket(std::string_view socket_name) override;
  binding_result p2p_connect(std::string_view remote_user_id, std::string_view socket_name) override;
  binding_result p2p_accept(std::string_view remote_user_id, std::string_view socket_name) override;
  binding_result p2p_send(std::string_view remote_user_id, std::string_view socket_name,
                          std::span<const std::uint8_t> bytes) override;
  std::optional<P2PPacket> p2p_receive() override;
  binding_result p2p_close(std::string_view remote_user_id, std::string_view socket_name) override;
  binding_result p2p_close_socket(std::string_view socket_name) override;

 private:
  friend class memory_world;
  struct InFlight {
    std::int64_t due = 0;
    P2PPacket packet;  // ids in the world's canonical spelling
  };

  // True when the call ends here: lost, or failed by the knob (then answered).
  bool _intercepted(binding_kind kind, const call_options& options);
  // A synchronous call failed by the knob.
  std::optional<binding_result> _failed_now(binding_kind kind);
  // Answers a call as the knobs say; effect runs when the final answer is delivered first.
  void _answer(binding_kind kind, const call_options& options, binding_result result, CompletionPayload payload = {},
               std::function<void()> effect = {});
  // The logged-in user a call may act for, else empty.
  std::string _acting_user(const call_options& options) const;
  // The P2P runtime's user, bound at its first use.
  std::string _p2p_user();
  LobbyDetails _out(LobbyDetails details) const;
  void _queue_notice(Completion notice, int extra_delay, std::function<void()> effect = {});

  memory_world& _world;
  std::string _device;
  std::string _device_model;
  std::array<OperationKnobs, BINDING_KINDS> _knobs{};
  SearchKnobs _search;
  binding_events _events;
  std::int64_t _serial = 0;
  std::uint64_t _shuffle_state = 0x2545f4914f6cdd1dull;

  bool _initialized = false;
  PlatformRecord _platform;
  binding_log_level _log_level = binding_log_level::Off;
  bool _released = false;
  bool _shut_down = false;
  relay_control _relay = relay_control::AllowRelays;
  bool _lobby_presence = true;

  std::string _product_user_id;
  std::string _account_id;
  bool _renewal = true;
  bool _logged_in = false;
  std::string _p2p_handed;
  std::string _p2p_bound;
  std::set<std::string, std::less<>> _sockets;
  std::vector<std::string> _queried_invites;
  std::deque<InFlight> _in_flight;
  std::deque<P2PPacket> _received;
};

}  // namespace brevanox
