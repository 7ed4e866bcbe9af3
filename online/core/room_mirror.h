#pragma once
// The session a client rebuilds from an accepted room state: the viewer's
// own seat is real; the others show what the state reveals of them.
#include <nlohmann/json.hpp>

#include "rules/session/match_session.h"

namespace brevanox::room_mirror {

// The rules state of an accepted (normalised) room state, for
// match_session::restore_view with the state's seat. The phase is the seat's
// stage, except "ready" during the battle and, while the state shows a
// result, "complete" for a finished match or "draft" for the next round.
// Legacy fields are zero.
MatchState session_state(const nlohmann::json& snapshot);

}  // namespace brevanox::room_mirror
