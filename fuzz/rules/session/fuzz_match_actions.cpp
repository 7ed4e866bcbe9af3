// Player actions from peers, as the room referee turns them into session
// calls: any sequence either applies or is refused without a trace, and the
// money stays conserved after every step; never a crash.
//
// Input: {"setup": [seed, rules, format, rewards, walls, cash, map, seconds],
//         "actions": [[name, argument, argument], ...]}; a setup that is not
// such a list gives the default session.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/strict_json.h"
#include "rules/session/match_session.h"
#include "support_bytes.h"

namespace {

using brevanox::match_session;
using nlohmann::json;

const json& at(const json& list, std::size_t i) {
  static const json NONE;
  return list.is_array() && i < list.size() ? list[i] : NONE;
}

std::string text(const json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

match_session make(const json& setup) {
  if (!setup.is_array() || setup.size() != 8) return match_session();
  const json& seed = setup[0];
  return match_session(brevanox::fuzzing::build_maps(), seed.is_number_integer() ? seed.get<std::int64_t>() : 1, text(setup[1]), text(setup[2]),
                       setup[3].is_boolean() && setup[3].get<bool>(), setup[4].is_boolean() && setup[4].get<bool>(),
                       setup[5], text(setup[6]), setup[7]);
}

// The outcome of one action: true applied, false refused; void calls count
// as applied.
bool apply(match_session& session, const json& action) {
  const std::string name = text(at(action, 0));
  const json& a = at(action, 1);
  const json& b = at(action, 2);
  if (name == "team") return session.set_team(a, b);
  if (name == "faction") return session.select_faction(text(a));
  if (name == "buy") return session.choose(text(a), b);
  if (name == "reinforce") return session.reinforce(a, b);
  if (name == "upgrade") return session.upgrade(a, text(b));
  if (name == "cancel_upgrade") return session.cancel_upgrade(a, text(b));
  if (name == "skip") return session.skip();
  if (name == "finish") return session.finish_buying();
  if (name == "place") return session.place_unit(a, b);
  if (name == "wall") return session.build_wall(a);
  if (name == "cancel_wall") return session.cancel_wall(a);
  if (name == "revise") return session.revise_purchases();
  if (name == "ready") return session.confirm_formation();
  if (name == "next") return session.next_round(a, at(b, 0), at(b, 1), at(b, 2));
  if (name == "auto") {
    session.auto_deploy();
  } else if (name == "auto_buy") {
    session.auto_buy();
  } else if (name == "handoff") {
    session.begin_second_draft();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = brevanox::strict_json::parse(std::string_view(reinterpret_cast<const char*>(data), size), 1 << 16);
  if (!value || !value->is_object()) return 0;
  match_session session = make(value->value("setup", json()));
  const json actions = value->value("actions", json::array());
  if (!actions.is_array()) return 0;
  for (const json& action : actions) {
    const match_session before = session;
    const bool applied = apply(session, action);
    if (!applied && (session != before || session.state_hash() != before.state_hash())) std::abort();
    if (!session.money_conserved()) std::abort();
  }
  return 0;
}
