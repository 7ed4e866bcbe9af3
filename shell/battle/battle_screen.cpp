// The battle screen and the end of a round: the board with its clock, income
// line, legend and the pause and speed buttons; then the round result in
// place, the bounded wait for the last deaths, the round report, going on,
// and crediting a finished match to the profile once.
#include "shell/controller/main.h"

#include "battle_view/arena.h"
#include "battle_view/core/units/destruction_presentation.h"
#include "battle_view/sound.h"
#include "platform/core/compact_json.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "platform/core/whole_number.h"
#include "rules/catalogue/unit_progression.h"
#include "shell/formation/battle_scoreboard33.h"
#include "shell/battle/result_ui.h"
#include "rules/format/round_duration.h"
#include "shell/ui/holo_theme30.h"

#include <QCryptographicHash>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace brevanox {

namespace {

// The board ends at y 148 + 1050 = 1198, just above the pause and speed buttons at 1208; the
// income line (1120) and the legend (1170) lie over its lower edge.
constexpr QRectF BOARD_RECT(8, 148, 704, 1050);
// The most any number of a room's round report may be.
constexpr std::int64_t REPORT_LIMIT = 1000000000;

bool online_result_phase(const nlohmann::json& state) {
  const auto phase = state.find("phase");
  return phase != state.end() && phase->is_string() && phase->get<std::string>() == "result";
}

// Only a JSON boolean true counts: a missing key, the number 1 or the text "true" all give false.
bool json_true(const nlohmann::json& state, const char* key) {
  const auto it = state.find(key);
  return it != state.end() && it->is_boolean() && it->get<bool>();
}

// Seats outside 0 to 3 borrow the nearest colour, so seat 7 is drawn like seat 3 and the table is
// not read past its four used entries.
QColor seat_colour(int seat) {
  const auto at = static_cast<std::size_t>(std::clamp(seat, 0, 3));
  return QColor(QStringLiteral("#") + QString::fromLatin1(match_format::COLORS[at].data(), 6));
}

// The rows of the last battle: the room's report online, the board's battle otherwise.
std::vector<RoundStatsRow> rows_from(const nlohmann::json& report) {
  // Each array entry yields one row, even an entry that is not an object, because a row's index is
  // its seat number in the report. A field that is missing, or is refused by whole_number, keeps
  // the row's default.
  std::vector<RoundStatsRow> rows;
  if (!report.is_array()) return rows;
  for (const nlohmann::json& entry : report) {
    RoundStatsRow row;
    if (entry.is_object()) {
      auto read = [&entry](const char* key, std::int64_t& into) {
        const auto it = entry.find(key);
        if (it != entry.end()) into = whole_number(*it, 0, REPORT_LIMIT).value_or(into);
      };
      read("alive", row.alive);
      read("total", row.total);
      read("hp", row.hp);
      read("max_hp", row.max_hp);
      read("damage", row.damage);
      read("healing", row.healing);
      read("kills", row.kills);
    }
    rows.push_back(row);
  }
  return rows;
}

// Tab and the arrow keys stay on the control: every focus neighbour is itself.
class focus_keeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  // A navigation key press puts the focus back on the watched control and is consumed by returning
  // true, so it gets no further. Other keys and other events pass through the base class.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
        if (auto* item = qobject_cast<QQuickItem*>(watched)) item->forceActiveFocus(Qt::TabFocusReason);
        event->accept();
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }
};

}  // namespace

void result_ui::keep_focus(QQuickItem* control) {
  if (!control) return;
  // The filter is a child of the control it watches, so Qt deletes it together with the control.
  control->installEventFilter(new focus_keeper(control));
  control->setProperty("focusPolicy", static_cast<int>(Qt::StrongFocus));
  control->forceActiveFocus(Qt::OtherFocusReason);
}

QString main::battle_legend() const {
  if (mode == QLatin1String("local") || mode == QLatin1String("demo"))
    return QStringLiteral("اللاعب ١ بالأسفل  •  اللاعب ٢ بالأعلى");
  return QStringLiteral("جيشك بالأسفل  •  الخصم بالأعلى");
}

// Real seconds to wait for the last deaths. Deaths needing 1.0 s at speed 2 give 1.0 / 2 + 0.24 =
// 0.74 s, cut at RESULT_HOLD_LIMIT. Speeds below 1 count as 1, which also rules out a division by
// zero, and a zero, negative or NaN duration gives no wait.
double main::presentation_hold(double death_seconds, double speed) {
  if (!(death_seconds > 0.0)) return 0.0;
  return std::min(death_seconds / std::max(1.0, speed) + 0.24,
                  static_cast<double>(destruction_presentation::RESULT_HOLD_LIMIT));
}

// Builds the screen around a new board and starts the fight from the armies in the match state;
// without a match it leaves the present screen alone. The old screen is cleared before the first
// new control is made. A host_room supplies the battle the board shows and is followed afterwards;
// without one the board gets a null battle.
void main::show_battle(battle_room* host_room) {
  if (!match_state) return;
  _save_progress();
  _clear(QStringLiteral("battle"));
  const MatchState& state = match_state->state();
  // Kept for the title of the round report, which is built after next_round() has worked on the
  // state.
  round_played = state.round_number;
  round_refused = false;

  brevanox::arena* board = _make_arena(BOARD_RECT);
  _field_header(mode == QLatin1String("demo") ? QStringLiteral("معركة استعراضية") : QStringLiteral("القتال التلقائي"));

  _panel({170, 168, 380, 50});
  battle_clock = _label(QStringLiteral("القتال تلقائي"), {170, 168, 380, 50}, 20, GOLD);
  _named(battle_clock, QStringLiteral("BattleClock"));
  battle_income_panel = _named(_panel({110, 1120, 500, 44}), QStringLiteral("BattleIncomePanel"));
  battle_income = _named(_label(QString(), {110, 1120, 500, 44}, 19, TEAL), QStringLiteral("BattleIncome"));
  if (battle_income_panel) battle_income_panel->setVisible(false);
  if (battle_income) battle_income->setVisible(false);

  const QPointer<brevanox::arena> guard(board);
  connect(board, &brevanox::arena::completed, this, [this](int winner) { _on_battle_completed(winner); });
  connect(board, &brevanox::arena::battle_audio, this,
          [this, guard](const std::vector<PendingShot>& events, const std::vector<BattleUnit>& units, bool active) {
            brevanox::arena* shown = guard.data();
            brevanox::sound* audio = sound;
            if (shown == nullptr || audio == nullptr) return;
            audio->update_battle(events, units, active, shown->speed, true);
            // The local shared pointer keeps the stage alive while its keys are played. The keys
            // are taken from the stage even when the battle is not active, and are then dropped,
            // so they do not sound later.
            const std::shared_ptr<battle_stage> view = shown->stage;
            if (!view) return;
            for (const std::string& key : view->take_audio_events())
              if (active) audio->play(key);
          });

  if (sound && !state.factions.empty()) sound->set_music(state.factions.front(), "planning");

  // The side the stage treats as the viewer's: the room's seat online, seat 0 in training, and -1
  // in the other modes, where no single seat is the viewer. A room seat outside 0 to player_count
  // - 1 is not taken as it stands; the state's own seat is the fallback.
  int viewer = -1;
  if (_online() && online) {
    viewer = static_cast<int>(room_number(online->last_state(), "seat", 0, state.player_count - 1, state.seat));
  } else if (mode == QLatin1String("training")) {
    viewer = 0;
  }
  if (board->stage) board->stage->set_viewer_side(viewer);

  // Online, the room's round length replaces the one in the match state; a room that names none
  // gets the OFFLINE length.
  int seconds = state.round_seconds;
  if (_online() && online) {
    const nlohmann::json& room_state = online->last_state();
    const auto it = room_state.find("round_seconds");
    seconds = it != room_state.end() ? round_duration::normalize(*it, round_duration::OFFLINE)
                                     : round_duration::OFFLINE;
  }
  board->start_match(state.armies, state.format, state.battlefield,
                     host_room ? host_room->authority_battle() : nullptr, seconds, state.teams);
  if (host_room) board->follow_host(host_room);
  // Has to follow start_match(), since the sound takes its units from the board's running battle.
  if (sound && board->sim) sound->begin_battle(board->sim->units());

  QQuickItem* legend = _label(state.format == "duel" ? battle_legend()
                                                     : QString::fromUtf8(match_format::title(state.format).data(),
                                                                         static_cast<int>(match_format::title(state.format).size())),
                              {40, 1170, 640, 34}, 19, TEXT);
  if (legend) {
    legend->setObjectName(QStringLiteral("BattleLegend"));
    legend->setProperty("outline_size", 5);
    legend->setProperty("outline_color", QColor(0x01, 0x08, 0x0d));
  }
  pause_button = _button(QStringLiteral("إيقاف مؤقت"), {40, 1208, 300, 62}, [this] { _toggle_pause(); }, false,
                         QStringLiteral("Pause"));
  _button(QStringLiteral("سرعة ×1"), {380, 1208, 300, 62}, [this] { _toggle_speed(); }, false,
          QStringLiteral("Speed"));

  _add_camera_controls(false);

  // The clock and the income line run with the clock's control.
  loop_.add(battle_clock, frame_loop::CONTROLLER, [this](double) { _battle_frame(); });
  // Fills the clock and the income line at once, before the loop's first call.
  _battle_frame();
}

// Runs from the frame loop and after a pause toggle. Once the round's end has renamed the screen
// it returns at the first test, which leaves the closing text on the clock in place.
void main::_battle_frame() {
  if (screen != QLatin1String("battle") || !battle_clock) return;
  auto* board = qobject_cast<brevanox::arena*>(arena.data());
  if (!board || !board->sim) return;
  const battle_sim& battle = *board->sim;
  // Whole seconds left: tick count divided by ticks per second rounds down, so in a 60 second
  // round the clock shows 60 for the first full second. It stops at 0, and the text below pads it
  // to two digits, such as 07.
  const int left = std::max(0, battle.round_seconds() - battle.tick() / battle_sim::TICKS_PER_SECOND);
  const QString text = QStringLiteral("%1 ثانية  ·  %2")
                           .arg(left, 2, 10, QLatin1Char('0'))
                           .arg(board->playing ? QStringLiteral("القتال تلقائي") : QStringLiteral("متوقف مؤقتًا"));
  if (battle_clock->property("text").toString() != text) battle_clock->setProperty("text", text);

  if (!battle_income || !match_state) return;
  const MatchState& state = match_state->state();
  int seat = 0;
  if (_online() && online) {
    seat = static_cast<int>(room_number(online->last_state(), "seat", 0, state.player_count - 1, state.seat));
  }
  const auto at = static_cast<std::size_t>(std::max(0, seat));
  std::int64_t amount = 0;
  bool settled = false;
  // While the round is fought the income is read from the battle and is not yet part of the cash.
  // When the room has reached its result phase, the state's last_income is used and counts as
  // already paid.
  if (_online() && online && online_result_phase(online->last_state())) {
    amount = at < state.last_income.size() ? state.last_income[at] : 0;
    settled = true;
  } else {
    const std::vector<std::int64_t> earned = battle.income();
    amount = at < earned.size() ? earned[at] : 0;
  }
  const bool shown = amount > 0;
  battle_income->setVisible(shown);
  if (battle_income_panel) battle_income_panel->setVisible(shown);
  if (!shown) return;
  // With 100 in cash and 20 earned the line shows 120 during the battle. After settlement the cash
  // itself is taken as 120, and adding the 20 again would show 140.
  const std::int64_t cash = (at < state.cash.size() ? state.cash[at] : 0) + (settled ? 0 : amount);
  const QString line = QStringLiteral("الرصيد $%1 · دخل المبنى +$%2").arg(cash).arg(amount);
  if (battle_income->property("text").toString() != line) battle_income->setProperty("text", line);
}

void main::_toggle_pause() {
  // Online rounds can be neither paused nor sped up from here; the speed toggle has the same
  // guard.
  if (_online() || screen != QLatin1String("battle") || !arena) return;
  _set_battle_playing(!_battle_playing());
  _battle_frame();
}

void main::_toggle_speed() {
  if (_online() || screen != QLatin1String("battle")) return;
  auto* board = qobject_cast<brevanox::arena*>(arena.data());
  if (!board) return;
  // Two steps only: from 2 or more back to 1, from anything lower up to 2.
  board->speed = board->speed >= 2.0 ? 1.0 : 2.0;
  if (QQuickItem* button = ui()->findChild<QQuickItem*>(QStringLiteral("Speed"), Qt::FindDirectChildrenOnly))
    button->setProperty("text", QStringLiteral("سرعة ×%1").arg(static_cast<int>(board->speed)));
}

// Round end ---------------------------------------------------------------

void main::_on_battle_completed(int winner, bool authoritative) {
  // Online, a winner counts only when the caller marks it as authoritative; the board's own
  // completed signal passes just the winner.
  if (_online() && !authoritative) return;
  if (screen != QLatin1String("battle")) return;
  auto* board = qobject_cast<brevanox::arena*>(arena.data());
  // Renaming the screen also shuts the door on a second completion, which would fail the screen
  // test above and so cannot settle the same round twice.
  screen = QStringLiteral("round_result");
  // A new token makes any wait from an earlier round stale: both presentation steps compare the
  // token they were given with this one and give up when it differs.
  ++result_presentation_token;
  if (board) board->result_presentation = true;
  last_round_winner = winner;
  round_refused = false;
  if (!_online() && match_state) {
    // Offline the battle's kill rewards, experience and income are settled together with the
    // winner. With no board or battle to read them from, only the winner is passed on.
    const std::shared_ptr<battle_sim> battle = board ? board->sim : nullptr;
    const bool paid = battle ? match_state->next_round(winner, battle->kill_rewards(), battle->experience(),
                                                       battle->income())
                             : match_state->next_round(winner);
    // A refused result changes nothing, so nothing is saved or credited.
    round_refused = !paid;
  }
  if (!round_refused) {
    record_completed_match();
    _save_progress();
  }
  battle_scoreboard33::refresh(*this);
  std::vector<QObject*> controls;
  for (const char* name : {"Pause", "Speed", "BattleLegend", "BattleIncome", "BattleIncomePanel"})
    if (QObject* control = ui()->findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
      controls.push_back(control);
  _retire_ui(controls);
  pause_button.clear();
  battle_income.clear();
  battle_income_panel.clear();
  if (battle_clock) battle_clock->setProperty("text", QStringLiteral("انتهت الجولة"));
  const int token = result_presentation_token;
  // The board and the clock stay up for the last deaths. The guarded pointer lets the later steps
  // notice that the board has been destroyed in between.
  const QPointer<QQuickItem> held(board);
  loop_.call_end_of_frame(this, [this, winner, token, held] { _presentation_wait(winner, token, held); });
}

void main::_presentation_wait(int winner, int token, QPointer<QQuickItem> board) {
  // The player may have left, or another board may have taken this one's place, since the step was
  // queued; then there is nothing to wait for.
  if (token != result_presentation_token || screen != QLatin1String("round_result") || !board || board != arena)
    return;
  auto* shown = qobject_cast<brevanox::arena*>(board.data());
  if (!shown) return;
  double wait = 0.0;
  // When the death_seconds hook is set, its answer replaces the stage's own estimate. With neither
  // available the wait stays 0 and the result is shown without a timer.
  if (death_seconds)
    wait = death_seconds(*shown);
  else if (shown->stage && shown->sim)
    wait = shown->stage->pending_death_seconds(*shown->sim);
  const double hold = presentation_hold(wait, shown->speed);
  if (hold <= 0.0) {
    _finish_round_presentation(winner, token, board);
    return;
  }
  loop_.start_timer(this, hold, [this, winner, token, board] { _finish_round_presentation(winner, token, board); });
}

void main::_finish_round_presentation(int winner, int token, QPointer<QQuickItem> board) {
  if (token != result_presentation_token || screen != QLatin1String("round_result") || !board || board != arena)
    return;
  // Spending the token here means a second callback carrying the same one is turned away, so the
  // result panel is built once per round.
  ++result_presentation_token;
  if (auto* shown = qobject_cast<brevanox::arena*>(board.data())) shown->result_presentation = false;
  if (sound) sound->finish_battle_presentation();
  result_ui::build_round(*this, winner);
}

void main::show_round_report() {
  if (screen != QLatin1String("round_result") || !arena) return;
  // A report that is already open is left alone, so repeated presses do not stack copies.
  if (ui()->findChild<QObject*>(QStringLiteral("RoundReport"), Qt::FindDirectChildrenOnly)) return;
  auto* board = qobject_cast<brevanox::arena*>(arena.data());
  std::vector<RoundStatsRow> rows;
  if (_online() && online) {
    const nlohmann::json& room_state = online->last_state();
    if (const auto it = room_state.find("report"); it != room_state.end()) rows = rows_from(*it);
  } else if (board && board->sim) {
    rows = board->sim->report();
  }
  // The match decides how many cards there are, not the report: a seat without a row gets a card
  // of zeros. Only without a match does the number of rows decide.
  const int seats = match_state ? match_state->state().player_count : static_cast<int>(rows.size());
  const bool compact = seats > 2;

  QQuickItem* report = new result_ui::pointer_stop(ui());
  report->setObjectName(QStringLiteral("RoundReport"));
  report->setSize(QSizeF(720, std::max(1280.0, ui()->height())));
  QQuickItem* shade = controls().panel(report, {0, 0, 720, report->height()}, QStringLiteral("ReportShade"));
  if (shade) {
    shade->setProperty("color", QColor(0x01, 0x0c, 0x08));
    shade->setProperty("border_color", QColor(Qt::transparent));
    shade->setProperty("radius", 0);
    shade->setOpacity(0.88);
  }
  if (QQuickItem* frame = controls().panel(report, {24, 120, 672, 1060}, QStringLiteral("ReportPanel"))) {
    apply_box(frame, "panel_style", holo_theme30::frame(QStringLiteral("navy")));
    frame->setAcceptedMouseButtons(Qt::NoButton);
  }
  _label(QStringLiteral("تقرير الجولة %1").arg(round_played), {60, 150, 600, 56}, 34, GOLD, Qt::AlignHCenter, report);
  _label(QStringLiteral("نتائج الجيوش في المعركة الأخيرة"), {60, 210, 600, 36}, 21, MUTED, Qt::AlignHCenter, report);

  const double card_w = 306;
  // Both heights hold five lines: compact 50 + 5 × 46 = 280 within 300, otherwise 70 + 5 × 70 =
  // 420 within 430. A sixth line would fit neither card.
  const double card_h = compact ? 300 : 430;
  const double row_h = compact ? 46 : 70;
  const int caption_size = compact ? 16 : 19;
  const int value_size = compact ? 19 : 24;
  const MatchState* state = match_state ? &match_state->state() : nullptr;
  for (int s = 0; s < seats; ++s) {
    const RoundStatsRow row = s < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(s)] : RoundStatsRow{};
    // Two cards per row, with gaps of 16. In the compact layout seat 3 lands at x = 46 + 322 = 368
    // and y = 270 + 316 = 586.
    const double x = 46 + (s % 2) * (card_w + 16);
    const double y = 270 + (s / 2) * (card_h + 16);
    QQuickItem* card = controls().panel(report, {x, y, card_w, card_h}, QStringLiteral("ReportCard%1").arg(s));
    if (!card) continue;
    card->setProperty("color", PANEL);
    card->setProperty("border_color", seat_colour(s));
    card->setAcceptedMouseButtons(Qt::NoButton);
    QString faction;
    if (state && s < static_cast<int>(state->factions.size()))
      faction = QString::fromStdString(roster::faction_name(state->factions[static_cast<std::size_t>(s)]));
    _label(player_name(s) + QStringLiteral(" • ") + faction, {10, 10, card_w - 20, compact ? 36.0 : 50.0},
           compact ? 18 : 23, seat_colour(s), Qt::AlignHCenter, card)
        ->setObjectName(QStringLiteral("ReportHeading%1").arg(s));
    const std::int64_t reward =
        state && s < static_cast<int>(state->last_rewards.size()) ? state->last_rewards[static_cast<std::size_t>(s)] : 0;
    // A seat that fielded no health shows 0% instead of dividing by zero; otherwise the share is
    // rounded, so 1 of 3 gives 33%.
    const long long health = row.max_hp > 0 ? std::llround(100.0 * static_cast<double>(row.hp) /
                                                            static_cast<double>(row.max_hp))
                                            : 0;
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("وحدات باقية"), QStringLiteral("%1 / %2").arg(row.alive).arg(row.total)},
        {QStringLiteral("الصحة المتبقية"), QStringLiteral("%1%").arg(health)},
        {QStringLiteral("ضرر الضربات"), QString::number(row.damage)},
        {QStringLiteral("العلاج المُرسل"), QString::number(row.healing)},
        {QStringLiteral("تدمير / مكافأة الجولة التالية"), QStringLiteral("%1 / +$%2").arg(row.kills).arg(reward)},
    };
    double line_y = compact ? 50.0 : 70.0;
    int index = 0;
    for (const auto& [caption, value] : lines) {
      _label(caption, {card_w * 0.42, line_y, card_w * 0.56, row_h}, caption_size, MUTED, Qt::AlignRight, card);
      // The value's box ends short of the caption's, which starts at 0.42 of the card.
      QQuickItem* shown = _label(value, {10, line_y, card_w * 0.42 - 14, row_h}, value_size, TEXT, Qt::AlignLeft, card);
      // Large numbers shrink to their box on one line instead of running into the caption.
      if (shown) {
        shown->setProperty("wrapMode", 0);
        shown->setProperty("fontSizeMode", 1);  // Text.HorizontalFit
        shown->setProperty("minimumPixelSize", 12);
      }
      _named(shown, QStringLiteral("ReportValue%1_%2").arg(s).arg(index++));
      line_y += row_h;
    }
  }
  // Rounds the number of card rows up: three seats need two rows, so the note starts at 270 + 2 ×
  // 316 = 902, while two seats give 270 + 446 = 716. The close button hangs 124 below it.
  const double note_y = 270 + ((seats + 1) / 2) * (card_h + 16);
  _label(QStringLiteral("الضرر بعد الدرع، ويشمل الضرر الزائد.\nالعلاج المُرسل قد يتجاوز الصحة المفقودة.\nمباني الدخل والألغام "
                        "لا تدخل في حساب حسم الجولة"),
         {50, note_y, 620, 110}, 19, MUTED, Qt::AlignHCenter, report);
  QQuickItem* close = controls().button(report, {160, note_y + 124, 400, 80}, QStringLiteral("رجوع للنتيجة"),
                                        [this] { close_round_report(); }, QStringLiteral("CloseReport"));
  if (close) {
    close->setProperty("font_size", 26);
    close->setCursor(Qt::PointingHandCursor);
    holo_theme30::skin(close, QStringLiteral("cyan"));
    result_ui::keep_focus(close);
  }
  _queue_layout();
}

void main::close_round_report() {
  if (!ui()) return;
  if (QObject* report = ui()->findChild<QObject*>(QStringLiteral("RoundReport"), Qt::FindDirectChildrenOnly))
    _retire_ui({report});
}

void main::_continue_round() {
  // Online the room decides what comes next: a complete match opens its result, otherwise the
  // request for the next round is sent and this screen stays until something else changes it.
  if (_online() && online) {
    const nlohmann::json& room_state = online->last_state();
    if (json_true(room_state, "complete"))
      show_match_result();
    else
      online->command({{"kind", "next"}});
    return;
  }
  if (mode == QLatin1String("demo")) {
    start_match(QStringLiteral("training"));
    return;
  }
  if (!match_state) {
    show_home();
    return;
  }
  const std::string& phase = match_state->state().phase;
  if (phase == "complete") {
    show_match_result();
  } else if (phase == "ready") {
    // The battle was refused: it is fought again from the same armies.
    show_battle();
  } else if (mode == QLatin1String("local")) {
    show_return_handoff();
  } else {
    show_draft();
  }
}

void main::show_match_result() {
  record_completed_match();
  // Clears only on the way in; a repeated call while the screen is up goes straight to
  // build_match().
  if (screen != QLatin1String("match_result")) _clear(QStringLiteral("match_result"));
  result_ui::build_match(*this);
}

// Names an offline match by its content: "local:" plus the 64 hex digits of a SHA-256 over seed,
// format, rules, battlefield and armies. The same finished state gives the same key again, while a
// change to any of these parts gives a new one, so changing this layout also changes the keys of
// matches already credited.
QString main::local_match_key() const {
  if (!match_state) return {};
  const MatchState& state = match_state->state();
  nlohmann::json armies = nlohmann::json::array();
  for (const std::vector<ArmyGroup>& army : state.armies) {
    // An army without groups still adds an empty array, which keeps the other armies at their own
    // seat positions in the hash.
    nlohmann::json groups = nlohmann::json::array();
    for (const ArmyGroup& group : army) groups.push_back(unit_progression::to_json(group));
    armies.push_back(std::move(groups));
  }
  const nlohmann::json identity = nlohmann::json::array(
      {state.match_seed, state.format, state.rules, state.battlefield, std::move(armies)});
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(compact_dump(identity)), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("local:") + QString::fromLatin1(digest);
}

namespace {
// A room tag as every host draws it: 32 lower-case hexadecimal digits (the
// room's own check sits on a floor above this one).
bool room_tag_shape(const std::string& tag) {
  return tag.size() == 32 &&
         std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
}  // namespace

// Called both when a round ends and when the match result opens, so it must bear repetition: the
// key names the match, and a false from record_match() ends the call before anything else is
// touched. Unfinished matches and modes such as the demo are never credited.
void main::record_completed_match() {
  if (!match_state || !profile || match_state->state().phase != "complete") return;
  const bool is_online = mode == QLatin1String("online");
  if (mode != QLatin1String("training") && mode != QLatin1String("local") && !is_online) return;
  const MatchState& state = match_state->state();
  std::string key = local_match_key().toStdString();
  int judged = 0;
  bool ranked = false;
  if (is_online) {
    // Only a finished room match, under the identity that joined it.
    const nlohmann::json& room_state = online ? online->last_state() : nlohmann::json::object();
    const auto complete = room_state.find("complete");
    if (!online || !online->room() || room_state.value("phase", std::string()) != "result" ||
        complete == room_state.end() || !complete->is_boolean() || !complete->get<bool>())
      return;
    const std::string tag = online->room_tag();
    if (online->local_owner_id() != profile->player_id || !room_tag_shape(tag)) return;
    // The fallback -1 lies outside the accepted range from 1 to MAX_MATCH_ID, so it marks a
    // missing or unusable number. A valid 7 makes a key that ends in ":7", which keeps matches of
    // one room apart.
    const std::int64_t match_id = room_number(room_state, "match_id", 1, MAX_MATCH_ID, -1);
    if (match_id < 0) return;
    key = "online:" + tag + ":" + std::to_string(match_id);
    judged = static_cast<int>(room_number(room_state, "seat", 0, state.player_count - 1, state.seat));
    const auto eligible = room_state.find("competitive_eligible");
    ranked = eligible != room_state.end() && eligible->is_boolean() && eligible->get<bool>();
  }
  // The winner is compared as a team, not a seat: with teams 0, 1, 0, 1 seat 2 wins when team 0
  // does. Without a team entry the seat number stands for its own team. Offline, seat 0 is the one
  // judged.
  const int team = judged < static_cast<int>(state.teams.size()) ? state.teams[static_cast<std::size_t>(judged)] : judged;
  const int winner = match_state->match_winner();
  // A negative winner is recorded as a match not won.
  const bool won = winner >= 0 && winner == team;
  const int before = profile->level();
  if (!profile->record_match(key, won, ranked)) return;
  if (profile_cloud) profile_cloud->mark_dirty();
  const int after = profile->level();
  // Set only when this match raised the level; otherwise a value still waiting there is kept.
  if (after > before) pending_level33 = after;
}

}  // namespace brevanox
