// The local match flow of the controller: home, the setup steps, the match
// session's creation, the faction choice, the hand-offs between seats and
// resuming a saved match at the step where it was left.
#include "shell/home/command_ui30.h"
#include "shell/controller/main.h"
#include "shell/home/team_setup41.h"
#include "shell/buying/roster_ui31.h"
#include "shell/buying/shop_ui.h"

#include "battle_view/sound.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/triangular_maps42.h"
#include "shell/ui/visual_style23.h"

#include <QQuickItem>

#include <algorithm>

namespace brevanox {

namespace {
bool is(const std::string& value, const char* text) { return value == text; }
}  // namespace

// These ids are the keys that the show_* one-liners below pass to show_page, so an id changed here
// has to change there too.
void main::_register_flow_pages() {
  page_builders[QStringLiteral("shop_modes")] = [](main& game) { command_ui30::mode(game); };
  page_builders[QStringLiteral("match_formats")] = [](main& game) { command_ui30::settings(game); };
  page_builders[QStringLiteral("battlefields")] = [](main& game) { command_ui30::maps(game); };
  page_builders[QStringLiteral("team_setup")] = [](main& game) { team_setup41::build(game); };
  page_builders[QStringLiteral("roster")] = [](main& game) { roster_ui31::build(game); };
}

std::optional<SavedMatch> main::saved_match() const {
  // Without a save path there is no saved match: a new match then starts without asking, and
  // resume_match falls back to home.
  if (save_path.empty()) return std::nullopt;
  return save_game::read(save_path, maps);
}

bool main::write_match(main& game) {
  // Only a local match is saved; demonstration and online matches never are.
  if (!game.match_state) return true;
  // Both early exits return true because false is kept for a write that failed; having nothing to
  // save is not a failure.
  if (game.mode != QLatin1String("training") && game.mode != QLatin1String("local")) return true;
  return save_game::write(*game.match_state, game.mode.toStdString(), game.save_path);
}

void main::play_pick() {
  if (sound) sound->play("pick");
}

void main::show_home() {
  // Online play stops first, while the match object still exists. Dropping the match does not save
  // it: the progress kept is what the earlier screens saved as they opened.
  if (online) online->stop();
  quick_training = false;
  match_state.reset();
  _clear(QStringLiteral("home"));
  if (sound) sound->set_music("Aegis", "menu");
  command_ui30::home(*this);
}

void main::request_new_match(const QString& chosen_opponent) {
  // A connected hook takes over the whole request, including the identity wait and the question
  // about the saved match.
  if (services_.new_match) {
    services_.new_match(*this, chosen_opponent);
    return;
  }
  if (identity_operation_busy()) {
    explain_identity_wait();
    return;
  }
  // The choice is captured by value because the answer may come long after this call has returned.
  // The wizard fields change only once the player agrees, so keeping the saved match leaves them
  // as they were.
  _confirm_saved_replacement([this, chosen_opponent] {
    opponent = chosen_opponent;
    // A new wizard starts on the first rules and format; the rest is kept.
    wizard_rules = QStringLiteral("open");
    wizard_format = QStringLiteral("duel");
    show_shop_modes();
  });
}

// Runs proceed at once when no saved match would be lost, otherwise after the player accepts. A
// completed match counts as nothing to lose. proceed is called without a check and must be set;
// cancel may be empty.
void main::_confirm_saved_replacement(std::function<void()> proceed, std::function<void()> cancel) {
  // A second request while the dialog is open is dropped: neither of its callbacks runs, and the
  // first request keeps its own.
  if (dialog_named(QStringLiteral("ReplaceSave"))) return;
  const auto saved = saved_match();
  if (!saved || is(saved->session.state().phase, "complete")) {
    proceed();
    return;
  }
  // Finds the dialog by name when called, since it does not exist yet when this lambda is made. It
  // is retired rather than deleted because the handler of its own button is still running.
  auto free_dialog = [this] {
    if (QObject* d = dialog_named(QStringLiteral("ReplaceSave"))) _retire_ui({d});
  };
  QObject* dialog = _open_dialog(
      QStringLiteral("ReplaceSave"), {590, 290}, QStringLiteral("بدء مباراة جديدة"),
      QStringLiteral("بدء مباراة جديدة سيستبدل المباراة المحفوظة الحالية.\n\nالمباراة الحالية · الجولة %1")
          .arg(saved->session.state().round_number),
      QStringLiteral("بدء مباراة جديدة"), QStringLiteral("الاحتفاظ بالمباراة"),
      [free_dialog, proceed] {
        free_dialog();
        proceed();
      },
      [free_dialog, cancel] {
        free_dialog();
        // Calling an empty std::function throws, and cancel is empty by default.
        if (cancel) cancel();
      });
  if (dialog) visual_style23::new_match_dialog(dialog);
}

void main::show_shop_modes() { show_page(QStringLiteral("shop_modes")); }
void main::show_match_formats() { show_page(QStringLiteral("match_formats")); }
void main::show_battlefields() { show_page(QStringLiteral("battlefields")); }
void main::show_team_setup() { show_page(QStringLiteral("team_setup")); }

void main::start_match(const QString& match_mode, const QString& rules, const QString& format) {
  if (identity_operation_busy()) {
    explain_identity_wait();
    return;
  }
  mode = match_mode;
  // Only a match against the computer uses the round length the player chose; the other modes
  // started here take the fixed offline one. mode must already be set.
  const int seconds = mode == QLatin1String("training") ? computer_round_seconds : round_duration::OFFLINE;
  const std::string format_id = format.toStdString();
  // Replaces any match in memory. The battlefield is resolved together with the format, so the map
  // used can depend on both and not just on the player's pick.
  match_state = std::make_unique<Session>(maps, Session::new_match_seed(_clock()), rules.toStdString(), format_id,
                                          kill_rewards_enabled, walls_enabled, starting_cash,
                                          triangular_maps42::resolve(battlefield.toStdString(), format_id), seconds);
  play_pick();
  // Four-seat matches pass through the team page before the factions; the others go straight to
  // the factions.
  if (format == QLatin1String("ffa4"))
    show_team_setup();
  else
    show_factions();
}

const std::vector<std::vector<ArmyGroup>>& main::demo_armies() {
  struct demo_cell {
    int cell;
    const char* aegis;
    const char* forge;
  };
  static constexpr demo_cell CELLS[] = {
      {1, "aegis_guardian", "forge_bulwark"}, {3, "aegis_scout", "forge_ember"},
      {6, "aegis_rifle", "forge_line"},       {8, "aegis_at", "forge_lancer"},
      {10, "aegis_kestrel", "forge_hauler"},  {14, "aegis_swift", "forge_sentinel"},
      {17, "aegis_medic", "forge_mortar"},
  };
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<std::vector<ArmyGroup>> armies = [] {
    std::vector<std::vector<ArmyGroup>> both(2);
    for (const demo_cell& c : CELLS) {
      // Both seats use the same cell number: the first entry puts aegis_guardian on cell 1 of army
      // 0 and forge_bulwark on cell 1 of army 1.
      for (int seat = 0; seat < 2; ++seat) {
        ArmyGroup group;
        group.id = seat == 0 ? c.aegis : c.forge;
        group.cell = c.cell;
        group.count = 1;
        group.bought_round = 1;
        group.purchased = 1;
        both[static_cast<std::size_t>(seat)].push_back(group);
      }
    }
    return both;
  }();
  return armies;
}

void main::start_demo() {
  mode = QStringLiteral("demo");
  ++demos_started;
  // The demonstration armies cost more than the usual opening money, and the
  // rules take no state whose armies were never paid for: the opening money
  // is what the dearer army costs (in whole steps of 500), at least the usual.
  std::vector<std::int64_t> costs;
  for (const std::vector<ArmyGroup>& army : demo_armies()) {
    // The reference points into the vector and is used only until the next army adds its own
    // entry. The index in costs is the seat.
    std::int64_t& cost = costs.emplace_back(0);
    for (const ArmyGroup& group : army) cost += std::int64_t{group.count} * unit_progression::member_cost(group);
  }
  const std::int64_t dearest = *std::max_element(costs.begin(), costs.end());
  // Rounds up in integers: 5201 gives 5700 / 500 = 11 steps, so 5500, while 5500 itself stays
  // 5500. A dearest army of 4000 still opens with 5000.
  const std::int64_t opening = std::max<std::int64_t>(5000, (dearest + 499) / 500 * 500);
  match_state = std::make_unique<Session>(maps, Session::DEMO_SEED, "ranked", "duel", true, true, opening);
  // The order has to match demo_armies, where index 0 is the Aegis army and index 1 the Forge
  // army.
  match_state->select_faction("Aegis");
  match_state->select_faction("Forge");
  // Straight to the battle, through the rules' one way of putting a state in place.
  MatchState ready = match_state->state();
  ready.armies = demo_armies();
  // Each seat pays for its army so that cash and units agree when the state is restored. From an
  // opening of 5500, armies costing 5500 and 5100 leave 0 and 400.
  for (std::size_t seat = 0; seat < costs.size() && seat < ready.cash.size(); ++seat) ready.cash[seat] -= costs[seat];
  ready.phase = "ready";
  match_state->restore(ready);
  show_battle();
}

void main::show_factions() {
  _clear(QStringLiteral("faction"));
  // Saved again for every seat that still has to choose, so a resumed match returns to the seat
  // whose turn it was.
  _save_progress();
  command_ui30::factions(*this);
}

void main::choose_faction(const QString& faction) {
  if (!match_state) return;
  if (_online()) {
    // Online, the choice is only sent as a command; the local session and the screen are not
    // changed here.
    if (online) online->command({{"kind", "faction"}, {"args", nlohmann::json::array({faction.toStdString()})}});
    return;
  }
  // A refused choice leaves the faction screen as it is, without a sound.
  if (!match_state->select_faction(faction.toStdString())) return;
  play_pick();
  if (mode == QLatin1String("training")) {
    // Computer seats take the factions in turn from the seed.
    while (is(match_state->state().phase, "faction")) {
      // The remainder of a negative number is negative in C++, so 3 is added and the remainder
      // taken again. Seed 7 at seat 1 gives index 1; seed -5 at seat 1 gives -2, then 1. FACTIONS
      // needs at least three entries.
      const std::int64_t at = ((match_state->state().match_seed + match_state->state().seat - 1) % 3 + 3) % 3;
      // Without this break a refused faction would leave the phase unchanged and the loop would
      // never end.
      if (!match_state->select_faction(roster::FACTIONS[static_cast<std::size_t>(at)])) break;
    }
  }
  // Another seat has still to choose, so the same screen is built again for it.
  if (is(match_state->state().phase, "faction")) {
    show_factions();
    return;
  }
  // On a shared device the last seat to choose is holding it, so it goes back to the first player
  // before any cards show.
  if (mode == QLatin1String("local")) {
    show_return_handoff();
    return;
  }
  show_draft();
}

void main::show_draft() {
  // The shop after a purchase updates its cards where they are; an open
  // dialog goes with a rebuild.
  bool dialog = false;
  for (const char* name : {"FieldWorkshop", "ReinforceDialog", "PurchaseRevisionConfirm"})
    dialog = dialog || dialog_named(QString::fromLatin1(name)) != nullptr;
  // refresh may return false, and then the full rebuild below runs.
  if (screen == QLatin1String("draft") && !dialog)
    if (auto* page = qobject_cast<shop_ui*>(shop.data()); page && page->refresh(*this)) {
      _save_progress();
      return;
    }
  // A rebuild of the showing page keeps what the player was looking at.
  std::optional<PageSnapshot> previous;
  if (screen == QLatin1String("draft"))
    if (auto* page = qobject_cast<buying_page*>(shop.data())) previous = page->snapshot();
  // The snapshot has to be taken before this call, because clearing the screen takes the old page
  // away.
  _clear(QStringLiteral("draft"));
  _save_progress();
  if (sound && match_state && match_state->state().seat < static_cast<int>(match_state->state().factions.size()))
    sound->set_music(match_state->state().factions[static_cast<std::size_t>(match_state->state().seat)], "planning");
  if (!match_state) {
    _topbar(true);
    return;
  }
  auto* page = new shop_ui(this);
  // Set before build, so code that runs during the build can already reach the page through the
  // controller.
  shop = page;
  page->build(*this);
  if (previous)
    if (auto* built = qobject_cast<buying_page*>(shop.data())) built->restore(*previous);
}

void main::show_formation() {
  // Built by the formation screen's own file.
  _formation_build();
}

// The battle screen and the match result: battle_screen.cpp.

void main::resume_match() {
  if (identity_operation_busy()) {
    explain_identity_wait();
    return;
  }
  auto saved = saved_match();
  if (!saved) {
    show_home();
    return;
  }
  // The mode and the setup fields are put back before any screen opens, since the screens and
  // later saves read them.
  mode = QString::fromStdString(saved->mode);
  match_state = std::make_unique<Session>(std::move(saved->session));
  battlefield = QString::fromStdString(match_state->state().battlefield);
  if (mode == QLatin1String("training")) computer_round_seconds = match_state->state().round_seconds;
  formation_hint = QStringLiteral("متابعة جيشك المحفوظ · اختر وحدة لتغيير مكانها.");
  // This refers into the session just created, so match_state must not be replaced before the
  // comparisons below are done.
  const std::string& phase = match_state->state().phase;
  // The first four phases open the same screen in every mode. What remains is one seat's own shop
  // or formation, which a local match must hide behind a hand-off.
  if (is(phase, "faction")) {
    show_factions();
  } else if (is(phase, "handoff")) {
    show_handoff();
  } else if (is(phase, "ready")) {
    show_battle();
  } else if (is(phase, "complete")) {
    show_match_result();
  } else if (mode == QLatin1String("local")) {
    // The next player takes the device before any army shows.
    show_resume_handoff();
  } else if (is(phase, "formation")) {
    show_formation();
  } else {
    show_draft();
  }
}

void main::show_resume_handoff() {
  _clear(QStringLiteral("resume_handoff"));
  _topbar(true);
  const int seat = match_state ? match_state->state().seat : 0;
  _label(QStringLiteral("متابعة اللاعب %1").arg(seat + 1), {40, 420, 640, 70}, 40, GOLD)
      ->setObjectName(QStringLiteral("ResumeSeat"));
  _label(QStringLiteral("مرّر الجهاز لصاحب الدور قبل إظهار الجيش والكروت."), {40, 500, 640, 90}, 26, MUTED);
  _button(QStringLiteral("أنا صاحب الدور · متابعة"), {110, 640, 500, 90},
          [this] {
            // The phase is read when the button is pressed; any phase other than formation opens
            // the shop.
            if (match_state && is(match_state->state().phase, "formation"))
              show_formation();
            else
              show_draft();
          },
          true, QStringLiteral("ResumeReady"));
}

void main::show_handoff() {
  _clear(QStringLiteral("handoff"));
  _save_progress();
  _topbar(true);
  const int seat = match_state ? match_state->state().seat : 0;
  // seat is the zero-based player who has just finished, so the next one has colour seat + 1 and
  // is shown as seat + 2: seat 0 leads to colour 1 and "02". The clamp keeps the index within 0 to
  // 3.
  const auto colour_at = static_cast<std::size_t>(std::clamp(seat + 1, 0, 3));
  _label(QStringLiteral("%1").arg(seat + 2, 2, 10, QLatin1Char('0')), {40, 260, 640, 150}, 110,
         QColor(QStringLiteral("#") + QString::fromLatin1(match_format::COLORS[colour_at].data(), 6)))
      ->setObjectName(QStringLiteral("HandoffSeat"));
  _label(QStringLiteral("مرّر الجهاز للاعب %1").arg(seat + 2), {40, 420, 640, 60}, 36, TEXT);
  _label(QStringLiteral("جيوش اللاعبين الآخرين مخفية.\nاختر تعزيزاتك ثم جهّز مواقع وحداتك."), {40, 490, 640, 100}, 26,
         MUTED);
  _button(QStringLiteral("أنا اللاعب %1 · جاهز").arg(seat + 2), {110, 620, 500, 90},
          [this] {
            if (!match_state) return;
            // The session must move on first, because show_draft takes the seat from it and saves
            // it.
            match_state->begin_second_draft();
            show_draft();
          },
          true, QStringLiteral("HandoffReady"));
  _label(QStringLiteral("القتال يبدأ بعد تأكيد تشكيلتك."), {40, 730, 640, 40}, 23, GOLD);
  _button(QStringLiteral("رجوع لتعديل مشترياتي"), {160, 790, 400, 70}, [this] { confirm_purchase_revision(); }, false,
          QStringLiteral("RevisePurchases"));
}

void main::show_return_handoff() {
  _clear(QStringLiteral("round_handoff"));
  _save_progress();
  _topbar(true);
  _label(QStringLiteral("01"), {40, 260, 640, 150}, 110, TEAL)->setObjectName(QStringLiteral("HandoffSeat"));
  _label(QStringLiteral("مرّر الجهاز للاعب الأول"), {40, 420, 640, 60}, 36, TEXT);
  _label(QStringLiteral("الكروت الجديدة مخفية حتى تكون جاهزًا.\nاختر تعزيزاتك وجهّز مواقع الجيش."), {40, 490, 640, 100},
         26, MUTED);
  // Nothing in the session changes here: choose_faction has already brought it past the faction
  // phase, so the button only opens the shop.
  _button(QStringLiteral("أنا اللاعب الأول · جاهز"), {110, 620, 500, 90}, [this] { show_draft(); }, true,
          QStringLiteral("RoundReady"));
  _label(QStringLiteral("كل لاعب يجهّز تشكيلته على انفراد."), {40, 730, 640, 40}, 23, MUTED);
}

}  // namespace brevanox
