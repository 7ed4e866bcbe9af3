/*
 * Runs online play for the game: it opens or joins a room, mirrors the states it accepts into the
 * game's match session and picks the screen for each. connect_room stops what came before, makes a
 * room and opens it on the local network or through the services; the room's updated signal then
 * leads to apply, which checks a state and hands it to _route. Player actions go the other way
 * through command, one at a time. Callbacks tied to a room carry the room and the attempt number
 * they were made with, and _current drops those that stop() has overtaken.
 */
#include "online/online_ui.h"

#include "battle_view/arena.h"
#include "online/core/room_mirror.h"
#include "online/online_menu33.h"
#include "online/online_room.h"
#include "online/social_hud.h"
#include "platform/net/local_addresses.h"
#include "platform/qt/frame_loop.h"
#include "rules/battle/battle_sim.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "shell/controller/main.h"
#include "shell/menus/profile_screen.h"

#include <QQuickItem>

#include <algorithm>
#include <chrono>
#include <utility>

namespace brevanox {

namespace {

// substr cuts at the end of a short text, so a text shorter than head compares unequal instead of
// throwing.
bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

// The own army of a session, as JSON, for comparing across states.
nlohmann::json own_army(const match_session& session) {
  const MatchState& state = session.state();
  nlohmann::json out = nlohmann::json::array();
  // A seat outside the army list gives an empty array, which compares equal to another empty one.
  if (state.seat < 0 || state.seat >= static_cast<int>(state.armies.size())) return out;
  for (const ArmyGroup& group : state.armies[static_cast<std::size_t>(state.seat)])
    out.push_back({group.id, group.cell, group.count});
  return out;
}

}  // namespace

// services_ is never left null: without a given object the base class stands in and answers that
// the services are off, so the methods here call it unchecked.
online_ui::online_ui(main& game_, std::unique_ptr<online_services> services)
    : game(game_),
      local_addresses(&brevanox::local_addresses::list),
      services_(services ? std::move(services) : std::make_unique<online_services>()) {
  setObjectName(QStringLiteral("OnlinePlay"));
  // A steady clock, because it measures the time budget of a resolution slice and must not jump
  // when the system time is set.
  usec_clock = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
}

// The room is a child of the game, not of this object, so it has to be deleted here. That happens
// while services_ still exists, since the room may hold a gateway that came from it.
online_ui::~online_ui() {
  if (online_room* old = room_) {
    room_ = nullptr;
    old->close();
    delete old;
  }
}

std::string online_ui::room_tag() const { return room_ ? room_->room_tag() : std::string(); }

std::string online_ui::local_owner_id() const { return room_ ? room_->local_owner_id() : std::string(); }

QString online_ui::friends_title() const { return QStringLiteral("الأصدقاء والدعوات"); }

void online_ui::friend_back() { game.request_back(); }

void online_ui::show_account() {
  if (services_->available()) {
    services_->show_account();
  } else {
    profile_ui::explain_account(game);
  }
}

QQuickItem* online_ui::create_social_hud(QQuickItem* parent) {
  // Reads room_ at send time: the overlay outlives the rooms it sends through.
  return make_social_hud(parent, [this](std::string_view id) { return room_ != nullptr && room_->send_emote(id); });
}

// --- leaving and failing -------------------------------------------------------

void online_ui::stop() {
  // Overtakes every callback noted so far: one made with attempt 4 no longer passes _current once
  // this makes it 5. This also covers an open_room answer that arrives after the player has left.
  ++connection_attempt;
  fallback_pending = false;
  // The public room browser and quick match come with the services.
  if (online_room* old = room_) {
    // Cleared before the close, so that a signal sent during it finds no current room and is
    // ignored.
    room_ = nullptr;
    // A room still waiting for the service's open has no transport to
    // close: leaving the gateway abandons the open and its lobby.
    if (!old->peer()) services_->leave();
    old->close();
    // Not a plain delete: stop() can run inside one of the room's own signals, for example when a
    // host's battle step applies a state whose phase is "closed".
    old->deleteLater();
  } else {
    services_->leave();
  }
  pending_ = false;
  // The empty object is the mark for "no state held": apply then skips its staleness test and
  // treats the next state as a new match.
  last_state_ = nlohmann::json::object();
  battle_seen = 0;
  resolving_round = -1;
}

// menu() stops a second time, by then without a room, so the services are told to leave even after
// a local-network room.
void online_ui::connection_error(const QString& message) {
  stop();
  game.match_state.reset();
  game.mode = QStringLiteral("training");
  menu(message);
}

void online_ui::menu(const QString& message) {
  stop();
  online_menu33::landing(*this, message);
}

void online_ui::create_menu() { online_menu33::create_room(*this); }

QQuickItem* online_ui::choice(const QString& title, const QStringList& items, int index, double y,
                              std::function<void(int)> callback, const QString& id) {
  return online_menu33::choice(*this, title, items, index, y, std::move(callback), id);
}

void online_ui::waiting(const QString& title) { online_menu33::waiting(*this, title); }

// --- options -------------------------------------------------------------------

nlohmann::json online_ui::settings(bool duel) {
  // A battlefield that cannot be selected is replaced in the member itself, not just in the
  // result, so later rooms use the replacement too.
  const auto& selectable = battlefields::SELECTABLE_IDS;
  if (std::find(selectable.begin(), selectable.end(), battlefield) == selectable.end())
    battlefield = std::string(selectable.front());
  nlohmann::json out = nlohmann::json::object();
  // A duel overrides the format for this result and leaves chosen_format as the player set it.
  out["format"] = duel ? std::string("duel") : chosen_format;
  out["rules"] = rules;
  out["cash"] = starting_cash;
  out["seconds"] = round_seconds;
  out["map"] = battlefield;
  out["rewards"] = kill_rewards_enabled;
  out["walls"] = walls_enabled;
  return out;
}

QString online_ui::settings_summary(const nlohmann::json& options) {
  // A missing key or a value that is not a string reads as empty text, so incomplete options still
  // give a summary.
  const auto text = [&](const char* key) {
    const auto it = options.find(key);
    return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string map = text("map");
  // The raw id stays as the title when the map is not in IDS. TITLES is read at the same index as
  // IDS, so the two lists must keep the same order.
  QString title = QString::fromStdString(map);
  const auto& ids = battlefields::IDS;
  if (const auto at = std::find(ids.begin(), ids.end(), map); at != ids.end()) {
    const std::string_view found = battlefields::TITLES[static_cast<std::size_t>(at - ids.begin())];
    title = QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
  }
  // Any rules text other than "open", a missing one included, takes the second title.
  const QString rules_title = text("rules") == "open" ? QStringLiteral("ستاندرد") : QStringLiteral("كومبيتاتيف");
  const std::int64_t cash = room_number(options, "cash", 0, 50000, 0);
  const std::string_view length = round_duration::label(options.contains("seconds") ? options["seconds"] : nlohmann::json());
  return rules_title + QStringLiteral(" · ") + title + QStringLiteral("\n") + QString::number(cash) +
         QStringLiteral(" · ") + QString::fromUtf8(length.data(), static_cast<qsizetype>(length.size()));
}

// Keeps what another device could type in: entries without a dot (plain IPv6), loopback and
// link-local ones are left out. With one loopback and two network addresses A and B the result is
// "A / B"; with nothing left it is empty.
std::string online_ui::shown_addresses(const std::vector<std::string>& addresses) {
  std::string out;
  for (const std::string& address : addresses) {
    if (address.find('.') == std::string::npos || starts_with(address, "127.") || starts_with(address, "169.254."))
      continue;
    if (!out.empty()) out += " / ";
    out += address;
  }
  return out;
}

// --- opening a room ----------------------------------------------------------------

std::string online_ui::transport_for(const std::string& code) {
  // A dot or colon marks a network address. A code such as "AB12" has neither and goes to the
  // service, and so does an empty code, which an invitation or a selected row may accompany.
  return code.find_first_of(".:") != std::string::npos ? "lan" : "eos";
}

void online_ui::join(const QString& typed) {
  room_code = trimmed(typed);
  connection = transport_for(room_code);
  connect_room(false);
}

// Each refusal goes through menu(), which calls stop(), so a refused attempt also ends the room
// that was open. An attempt that passes the checks stops the old room first, because _make_room
// overwrites room_ without closing what it pointed to.
void online_ui::connect_room(bool host, const std::string& invite_id, bool host_public,
                             const std::optional<DirectoryRow>& selected) {
  if (game.profile_cloud && (game.profile_cloud->busy() || game.profile_cloud->native_busy())) {
    menu(CLOUD_BUSY);
    return;
  }
  if (services_->account_busy()) {
    menu(ACCOUNT_BUSY);
    return;
  }
  // A client needs one of three ways in: a typed code, an invitation or a row picked from the
  // directory.
  if (!host && room_code.empty() && invite_id.empty() && !selected) {
    menu(NEED_CODE);
    return;
  }
  stop();
  // Set before any state can arrive: apply ignores states in another mode.
  game.mode = QStringLiteral("online");
  online_room* made = _make_room();
  const QPointer<online_room> noted(made);
  // Read after stop() has raised the number; a value taken earlier would make this attempt look
  // overtaken.
  const std::int64_t attempt = connection_attempt;
  waiting(CONNECTING);
  // If showing the screen led to another stop(), made is already closed and due for deletion, so
  // it must not be opened.
  if (!_current(noted, attempt)) return;

  if (connection == "lan") {
    const transport_error error =
        host ? made->host_lan(rules, chosen_format, lan_port, kill_rewards_enabled, walls_enabled, starting_cash,
                              battlefield, round_seconds)
             : made->join_lan(room_code, lan_port);
    // The host shows where it can be reached, also when opening failed.
    if (host) room_code = shown_addresses(local_addresses ? local_addresses() : std::vector<std::string>{});
    if (error != transport_error::ok) {
      // connection_error also removes the room that failed to open and puts the game back into
      // training mode.
      connection_error(OPEN_FAILED.arg(static_cast<int>(error)));
      return;
    }
    return;
  }

  ensure_gateway();
  RoomOpenRequest request;
  request.host = host;
  request.code = room_code;
  request.seats = match_format::count(chosen_format);
  request.invite_id = invite_id;
  if (host_public) {
    request.settings = settings();
    request.admission = "request";
  }
  request.display_name = game.profile ? game.profile->display_name : std::string();
  request.selected = selected;
  // The answer may come inside this call or frames later, hence the noted room and attempt. An
  // overtaken answer still owns its transport, which is destroyed along with it.
  services_->open_room(request, [this, noted, attempt, host](std::optional<OpenedRoom> answer) {
    // Leaving, or another room, overtook this open: its answer changes nothing.
    if (!_current(noted, attempt)) return;
    if (!answer || !answer->transport) {
      connection_error(services_->error());
      return;
    }
    // The service's code replaces the typed one, so a host, who typed none, has a code to show.
    room_code = services_->code();
    // Taken again although _make_room set both: the profile may have changed while the open was
    // under way, and the room wants them before attach.
    if (game.profile) {
      room_->set_local_card(game.profile->public_card());
      room_->set_local_owner_id(game.profile->player_id);
    }
    room_->set_gateway(answer->gateway);
    room_->attach(std::move(answer->transport), host, rules, chosen_format, kill_rewards_enabled, walls_enabled,
                  starting_cash, battlefield, round_seconds);
  });
}

bool online_ui::_current(const QPointer<online_room>& noted, std::int64_t attempt) const {
  // The pointer clears itself when the room is deleted, stops matching room_ once the room is
  // dropped, and the number changes with each stop(). All three must hold before a callback may
  // touch the game.
  return noted && noted.data() == room_ && attempt == connection_attempt;
}

// Expects no current room, so call stop() first. The connections note the attempt number as it
// stands here, which ties them to this one room.
online_room* online_ui::_make_room() {
  auto* made = new online_room(game.maps, &game);
  if (game.profile) {
    made->set_local_card(game.profile->public_card());
    made->set_local_owner_id(game.profile->player_id);
  }
  made->setObjectName(QStringLiteral("NetworkRoom"));
  room_ = made;
  made->run_on(game.loop());
  const QPointer<online_room> noted(made);
  const std::int64_t attempt = connection_attempt;
  // The closures queued on the loop check self before they touch a member, in case this object is
  // gone by the frame's end.
  const QPointer<online_ui> self(this);
  // States and failures wait for the frame's end; the rest acts at once.
  connect(made, &online_room::updated, this, [this, self, noted, attempt](const nlohmann::json& state) {
    if (!_current(noted, attempt)) return;
    // Holds its own copy of the state, and _current is asked again at the frame's end because the
    // room may have been left in between.
    game.loop().call_end_of_frame(this, [this, self, noted, attempt, state] {
      if (self && _current(noted, attempt)) apply(state);
    });
  });
  connect(made, &online_room::failed, this, [this, self, noted, attempt](const QString& message) {
    if (!_current(noted, attempt)) return;
    game.loop().call_end_of_frame(this, [this, self, noted, attempt, message] {
      if (self && _current(noted, attempt)) connection_error(message);
    });
  });
  // Not deferred like the states: the host's screen has to catch up before the referee's battle
  // takes this step, and the frame's end would be too late.
  connect(made, &battle_room::before_battle_step, this,
          [this, noted, attempt](battle_sim* battle) { _before_host_battle_step(noted, attempt, battle); });
  connect(made, &online_room::emote_received, this, [this, noted, attempt](const nlohmann::json& event) {
    if (_current(noted, attempt)) game.receive_emote(event);
  });
  connect(made, &online_room::join_requests_changed, this, [this, noted, attempt] {
    // Redraws the list of requests where it is already on show and does not pull the host away
    // from another screen.
    if (_current(noted, attempt) && game.screen == QLatin1String("online_wait")) waiting(REQUESTS);
  });
  connect(made, &online_room::admission_status, this, [this, noted, attempt](const QString&) {
    if (_current(noted, attempt)) waiting(AWAITING_HOST);
  });
  return made;
}

// --- actions -----------------------------------------------------------------------

void online_ui::command(const nlohmann::json& action) {
  // Malformed actions are dropped here, before they can set pending_ and block the next one.
  if (!action.is_object()) return;
  const auto kind = action.find("kind");
  if (kind == action.end() || !kind->is_string()) return;
  // The room takes a list. No "args" gives [], an array passes as it is, and a single value is
  // wrapped: 7 becomes [7].
  nlohmann::json args = nlohmann::json::array();
  if (const auto given = action.find("args"); given != action.end())
    args = given->is_array() ? *given : nlohmann::json::array({*given});
  command(kind->get<std::string>(), args);
}

void online_ui::command(std::string_view action, const nlohmann::json& args) {
  // One action in flight: the next applied state clears the flag.
  if (pending_ || !room_) return;
  // Set before the call, so that a state applied while the room handles the action can clear it;
  // set afterwards, the flag would outlive its answer.
  pending_ = true;
  room_->command(action, args);
}

// --- the mirror ------------------------------------------------------------------------

void online_ui::apply(const nlohmann::json& view) {
  // The checks come first and the members change only after the last of them, so a refused state
  // leaves the session, the screen and pending_ as they were.
  if (game.mode != QLatin1String("online") || !room_ || !view.is_object()) return;
  const bool held = !last_state_.empty();
  const std::int64_t revision = room_number(view, "revision", 0, INT64_MAX, -1);
  const std::int64_t match_id = room_number(view, "match_id", 1, MAX_MATCH_ID, -1);
  const std::int64_t seat = room_number(view, "seat", 0, 3, -1);
  // With revision 12 of match 3 held, revision 11 is dropped, and so is anything from match 2.
  // Revision 12 again passes: the host may apply a state early, before a battle step, and meet it
  // again at the frame's end.
  if (held && (revision < room_number(last_state_, "revision", 0, INT64_MAX, -1) ||
               match_id < room_number(last_state_, "match_id", 1, MAX_MATCH_ID, -1)))
    return;
  // A state the session refuses is dropped like a stale one.
  auto session = std::make_unique<match_session>(game.maps);
  // Restored into a separate session, so a view that is refused halfway cannot damage the one on
  // display.
  if (seat < 0 || !session->restore_view(room_mirror::session_state(view), static_cast<int>(seat))) return;

  const bool new_match = !held || match_id != room_number(last_state_, "match_id", 1, MAX_MATCH_ID, -1);
  if (new_match) {
    // Without this reset, a new match's round 1 would count as already seen after a match that had
    // reached round 3.
    battle_seen = 0;
    resolving_round = -1;
    game.selected_unit = -1;
  }
  // True when the formation screen is entered anew rather than refreshed. It compares with the
  // previous state, so it must be worked out before last_state_ is replaced below.
  const bool afresh = new_match || seat != room_number(last_state_, "seat", 0, 3, -1) ||
                      last_state_.value("stage", std::string()) != "formation";
  // Read from the old session for the same reason: after the move the army would be compared with
  // itself.
  const nlohmann::json kept = (game.match_state && !afresh) ? own_army(*game.match_state) : nlohmann::json::array();
  pending_ = false;
  last_state_ = view;
  if (_quick_active()) _quick_human_joined();
  // Must precede _route, which reads the new session for the player count, the unplaced groups and
  // the armies.
  game.match_state = std::move(session);
  _route(view, afresh, kept);
}

void online_ui::_route(const nlohmann::json& view, bool afresh, const nlohmann::json& kept_army) {
  const std::string phase = view.value("phase", std::string());
  const std::string stage = view.value("stage", std::string());
  if (phase == "closed") {
    connection_error(ROOM_ENDED);
    return;
  }
  if (phase == "lobby") {
    if (_quick_active()) return;
    // Lobby states keep arriving while the player looks at these screens and must not close them.
    if (game.screen == QLatin1String("friends") || game.screen == QLatin1String("epic_friends") ||
        game.screen == QLatin1String("account"))
      return;
    waiting(LOBBY_TITLE.arg(room_number(view, "connected", 0, 4, 1)).arg(game.match_state->state().player_count));
    return;
  }
  if (phase == "prepare") {
    if (stage == "faction") {
      game.show_factions();
    } else if (stage == "draft") {
      game.show_draft();
    } else if (stage == "formation") {
      const std::vector<int> unplaced = game.match_state->unplaced();
      // On entry the first unplaced group is selected, or -1 when none is left. On a refresh the
      // selection survives as long as it still means the same group.
      if (afresh) {
        game.selected_unit = unplaced.empty() ? -1 : unplaced.front();
      } else {
        const MatchState& state = game.match_state->state();
        const auto size = static_cast<int>(state.armies[static_cast<std::size_t>(state.seat)].size());
        // The selection is an index into the army. Any change to an id, cell or count clears it,
        // and so does an index past the end: with 5 groups, 4 is kept and 5 is not.
        if (own_army(*game.match_state) != kept_army || game.selected_unit >= size) game.selected_unit = -1;
      }
      game.show_formation();
    } else if (stage == "waiting") {
      waiting(FORMATION_READY);
    }
    return;
  }
  if (phase == "battle") {
    _battle_start(view);
    return;
  }
  if (phase == "result") _result(view);
}

void online_ui::_battle_start(const nlohmann::json& view) {
  const auto round = static_cast<int>(room_number(view, "battle_round", 0, 1000, 0));
  // Opens each round's battle once. With round 2 seen, another state of round 2 changes nothing
  // and round 3 opens the board; a view without a round reads as 0 and opens none.
  if (round <= battle_seen) return;
  battle_seen = round;
  // The host's board gets the room, which gives access to the referee's battle; a client's gets
  // null.
  game.show_battle(room_->is_host() ? room_ : nullptr);
  // An online battle is neither paused nor sped up.
  if (QQuickItem* root = game.ui()) {
    for (const char* name : {"Pause", "Speed"})
      if (QObject* control = root->findChild<QObject*>(QString::fromLatin1(name))) control->setProperty("enabled", false);
  }
}

void online_ui::_before_host_battle_step(const QPointer<online_room>& noted, std::int64_t attempt,
                                         battle_sim* battle) {
  if (!_current(noted, attempt) || !room_->peer() || !room_->is_host()) return;
  // Holding the shared pointer also keeps the battle alive while apply runs, even if that ends the
  // room.
  const std::shared_ptr<battle_sim> authority = room_->authority_battle();
  if (!authority || authority.get() != battle) return;
  const nlohmann::json& own = room_->state();
  // States wait for the frame's end, so the referee can be about to step a battle the host has not
  // been shown. With battle_seen at 1 and the room's own state at round 2, the state is applied
  // now.
  const bool lags = room_number(last_state_, "match_id", 1, MAX_MATCH_ID, -1) !=
                        room_number(own, "match_id", 1, MAX_MATCH_ID, -1) ||
                    battle_seen < room_number(own, "battle_round", 0, 1000, 0);
  if (lags) apply(own);
}

void online_ui::_result(const nlohmann::json& view) {
  // The mirrored session already shows "complete" or "draft".
  const auto given = view.find("complete");
  // The type is tested first because get<bool> throws on any other type.
  const bool complete = given != view.end() && given->is_boolean() && given->get<bool>();
  game.record_completed_match();
  // The final screen is already up, so it is drawn again from the new session instead of resolving
  // the round twice.
  if (complete && game.screen == QLatin1String("match_result")) {
    game.show_match_result();
    return;
  }
  if (game.screen == QLatin1String("round_result")) return;
  auto* board = qobject_cast<brevanox::arena*>(game.board());
  if (!board) return;
  const auto round = static_cast<int>(room_number(view, "battle_round", 0, 1000, 0));
  // Result states can repeat while the fast-forward is still running; a second one for the same
  // round must not start another chain of calls.
  if (resolving_round == round) return;
  resolving_round = round;
  board->playing = false;
  const auto winner = static_cast<int>(room_number(view, "winner", -1, 3, -1));
  const QPointer<QObject> noted_board(board);
  // A board that runs its own simulation may be behind the host, so its battle is played to the
  // end first. A board without one, or already finished, shows the result at once.
  if (board->owns_simulation && board->sim && !board->sim->finished()) {
    board->sim->set_resolving();
    _fast_forward(noted_board, QPointer<online_room>(room_), connection_attempt,
                  room_number(view, "match_id", 1, MAX_MATCH_ID, -1), winner);
    return;
  }
  _finish_result(noted_board, winner);
}

void online_ui::_fast_forward(QPointer<QObject> board, QPointer<online_room> noted, std::int64_t attempt,
                              std::int64_t match_id, int winner) {
  auto* shown = qobject_cast<brevanox::arena*>(board.data());
  if (!shown || !shown->sim) return;
  ++resolution_calls;
  // Each call is bounded by a number of ticks and by elapsed time, so a long remainder is spread
  // over several frames instead of freezing one.
  shown->sim->advance_resolution(usec_clock, RESOLUTION_TICKS, RESOLUTION_USEC);
  if (shown->sim->finished()) {
    // The winner is the one from the host's state, not the outcome of the simulation shown here.
    _finish_result(board, winner);
    return;
  }
  const QPointer<online_ui> self(this);
  // The next call comes with the next frame; any of these abandons it.
  game.loop().start_timer(this, 0.0, [this, self, board, noted, attempt, match_id, winner] {
    // The match id is checked besides _current because a new match in the same room leaves the
    // attempt number unchanged.
    if (!self || !board || board.data() != game.board() || game.mode != QLatin1String("online") ||
        !_current(noted, attempt) || room_number(last_state_, "match_id", 1, MAX_MATCH_ID, -1) != match_id)
      return;
    _fast_forward(board, noted, attempt, match_id, winner);
  });
}

void online_ui::_finish_result(QPointer<QObject> board, int winner) {
  // The board may have been deleted by now; the result is reported all the same.
  if (auto* shown = qobject_cast<brevanox::arena*>(board.data())) shown->playing = false;
  game._on_battle_completed(winner, true);
}

}  // namespace brevanox
