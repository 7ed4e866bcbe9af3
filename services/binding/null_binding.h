/*
 * Gives the game a service_binding whose service calls fail, do nothing or come back empty, so
 * code written for the online service runs unchanged without one. Synchronous calls return
 * UnexpectedError at once, and queries report nothing, zero or false. Subscribing, unsubscribing
 * and tick go straight to one binding_events object, so a caller hears its refusals only while
 * something keeps calling tick.
 */
#pragma once
// The binding of a build without an online service: it keeps the identity,
// has no P2P, and answers every call, from the next tick, with
// UnexpectedError, so callers end their waits.
#include "services/binding/binding_events.h"
#include "services/binding/service_binding.h"

namespace brevanox {

class null_binding final : public service_binding {
 public:
  null_binding() = default;

  void tick() override { _events.tick(); }
  subscription subscribe(binding_kind kind, callback on_completion) override {
    return _events.subscribe(kind, std::move(on_completion));
  }
  void unsubscribe(subscription handle) override { _events.unsubscribe(handle); }

  std::string current_product_user_id() const override { return _product_user_id; }
  std::string current_account_id() const override { return _account_id; }
  void set_current(std::string_view product_user_id, std::string_view account_id) override;
  void set_device_renewal(bool renew) override { _renewal = renew; }
  bool device_renewal() const override { return _renewal; }
  void set_p2p_user(std::string_view) override {}
  // Empty means unbound, which eos_gateway::transport_identity_matches accepts beside any current
  // id that is not empty.
  std::string p2p_local_user_id() const override { return {}; }

  binding_result initialize(std::string_view, std::string_view) override { return binding_result::UnexpectedError; }
  // The options are unnamed and not read, so the secrets in them are kept nowhere here.
  binding_result create(const PlatformOptions&) override { return binding_result::UnexpectedError; }
  void set_log_level(binding_log_level) override {}
  void release() override {}
  void shutdown() override {}
  // eos_gateway::initialize asks this before it starts the platform; false makes it stop with
  // NO_P2P before it reaches initialize or create.
  bool p2p_available() const override { return false; }

  // Returns void like the other asynchronous calls, so a refusal can reach the caller only as a
  // completion, and the caller needs a subscription to that kind.
  void create_device_id(const call_options& options, std::string_view) override;
  void login(const call_options& options, const LoginCredentials&) override;
  void create_lobby(const call_options& options, const CreateLobbyOptions&) override;
  // With no details for any lobby, lobby_valid is false for every id.
  std::optional<LobbyDetails> lobby_details(std::string_view, std::string_view) const override { return {}; }
  void update_lobby(const call_options& options, std::string_view, const LobbyAttributes&) override;
  void search_lobbies(const call_options& options, const LobbyAttributes&, int) override;
  void join_lobby(const call_options& options, const LobbyDetails&) override;
  void leave_lobby(const call_options& options, std::string_view) override;
  void destroy_lobby(const call_options& options, std::string_view) override;
  void kick_member(const call_options& options, std::string_view, std::string_view) override;
  void set_lobby_presence(bool) override {}
  void query_invites(const call_options& options) override;
  // A count of 0 keeps a loop over invite_id_by_index from running; an index asked for anyway
  // gives an empty id.
  std::size_t invite_count(std::string_view) const override { return 0; }
  std::string invite_id_by_index(std::string_view, std::size_t) const override { return {}; }
  std::optional<LobbyDetails> copy_lobby_details_by_invite_id(std::string_view) const override { return {}; }
  void send_invite(const call_options& options, std::string_view, std::string_view) override;
  void reject_invite(const call_options& options, std::string_view) override;
  bool can_invite(std::string_view, std::string_view) const override { return false; }

  binding_result p2p_set_relay_control(relay_control) override { return binding_result::UnexpectedError; }
  binding_result p2p_open_socket(std::string_view) override { return binding_result::UnexpectedError; }
  binding_result p2p_connect(std::string_view, std::string_view) override { return binding_result::UnexpectedError; }
  binding_result p2p_accept(std::string_view, std::string_view) override { return binding_result::UnexpectedError; }
  binding_result p2p_send(std::string_view, std::string_view, std::span<const std::uint8_t>) override {
    return binding_result::UnexpectedError;
  }
  std::optional<P2PPacket> p2p_receive() override { return {}; }
  binding_result p2p_close(std::string_view, std::string_view) override { return binding_result::UnexpectedError; }
  binding_result p2p_close_socket(std::string_view) override { return binding_result::UnexpectedError; }

 private:
  // Needs the kind and the caller's options because a completion is matched by kind, client data
  // and local user id; another call's kind would answer the wrong subscribers.
  void _refuse(binding_kind kind, const call_options& options);

  binding_events _events;
  std::int64_t _serial = 0;
  std::string _product_user_id;
  std::string _account_id;
  // Renewal counts as on until set_device_renewal says otherwise.
  bool _renewal = true;
};

}  // namespace brevanox
