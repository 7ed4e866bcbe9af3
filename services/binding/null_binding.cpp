/*
 * Answers every login, lobby and invitation request here with a failure and does none of the work.
 * Each method passes its kind to _refuse, which queues a completion in _events, so callers get
 * their answer the same way as from a working service.
 */
#include "services/binding/null_binding.h"

namespace brevanox {

void null_binding::set_current(std::string_view product_user_id, std::string_view account_id) {
  _product_user_id = canonical_id(product_user_id);
  _account_id = canonical_id(account_id);
}

// The request methods return nothing, so this completion is how a caller learns of the failure.
// client_data goes back unchanged to let the caller match the answer to its call, and the serial
// rises with each refusal, so no two share a number.
void null_binding::_refuse(binding_kind kind, const call_options& options) {
  Completion answer;
  answer.kind = kind;
  answer.client_data = options.client_data;
  answer.local_user_id = canonical_id(options.local_user_id);
  answer.result = binding_result::UnexpectedError;
  _events.schedule(std::move(answer), 1, _serial++);
}

// The other arguments stay unnamed because the refusal does not depend on them. The kind must
// match the method, since subscriptions are made per kind.
void null_binding::create_device_id(const call_options& options, std::string_view) {
  _refuse(binding_kind::CreateDeviceId, options);
}
void null_binding::login(const call_options& options, const LoginCredentials&) { _refuse(binding_kind::Login, options); }
void null_binding::create_lobby(const call_options& options, const CreateLobbyOptions&) {
  _refuse(binding_kind::CreateLobby, options);
}
void null_binding::update_lobby(const call_options& options, std::string_view, const LobbyAttributes&) {
  _refuse(binding_kind::UpdateLobby, options);
}
void null_binding::search_lobbies(const call_options& options, const LobbyAttributes&, int) {
  _refuse(binding_kind::SearchLobbies, options);
}
void null_binding::join_lobby(const call_options& options, const LobbyDetails&) {
  _refuse(binding_kind::JoinLobby, options);
}
void null_binding::leave_lobby(const call_options& options, std::string_view) {
  _refuse(binding_kind::LeaveLobby, options);
}
void null_binding::destroy_lobby(const call_options& options, std::string_view) {
  _refuse(binding_kind::DestroyLobby, options);
}
void null_binding::kick_member(const call_options& options, std::string_view, std::string_view) {
  _refuse(binding_kind::KickMember, options);
}
void null_binding::query_invites(const call_options& options) { _refuse(binding_kind::QueryInvites, options); }
void null_binding::send_invite(const call_options& options, std::string_view, std::string_view) {
  _refuse(binding_kind::SendInvite, options);
}
void null_binding::reject_invite(const call_options& options, std::string_view) {
  _refuse(binding_kind::RejectInvite, options);
}

}  // namespace brevanox
