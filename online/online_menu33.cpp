/*
 * Draws the online screens: the entry page, the form for a new room and the lobby of a joined
 * room. Each one clears the screen and rebuilds it from the values in online_ui, and the lobby
 * also reads the last received room state. Controls write choices straight back to online_ui or
 * send room commands. The first two screens place their controls in screen coordinates and then
 * call wrap_content, which moves the lower ones into a scroll pane, so whatever is added after
 * that call stays fixed. Callbacks outlive the function that made them, so they hold a pointer to
 * online_ui, which must outlive the controls.
 */
#include "online/online_menu33.h"

#include "online/core/room_authority.h"
#include "online/friends_ui.h"
#include "online/online_field_touch33.h"
#include "online/online_room.h"
#include "online/online_ui.h"
#include "platform/core/whole_number.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "shell/controller/main.h"
#include "shell/profile/profile_badge.h"
#include "shell/ui/dialog_skin.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>

#include <algorithm>

namespace brevanox::online_menu33 {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QStringList titles(const std::vector<std::string_view>& from) {
  QStringList out;
  for (std::string_view title : from) out << qtext(title);
  return out;
}

// A value that is not in the list gives 0, so an option list always receives a usable index,
// though 0 can also mean a real match on the first entry.
template <typename List, typename Value>
int index_of(const List& list, const Value& value) {
  const auto at = std::find(list.begin(), list.end(), value);
  return at == list.end() ? 0 : static_cast<int>(at - list.begin());
}

// Plain text only: a host's error or a player's name may hold markup.
QQuickItem* plain(QQuickItem* label) {
  // 0 is Qt::PlainText. A null label passes through, so the call can wrap a builder directly.
  if (label) label->setProperty("textFormat", 0);
  return label;
}

// The state arrives from the room, so a missing key or a value of another type becomes an empty
// string, where a direct get would throw. A null state works too, since find on a non-object
// returns end.
std::string text_at(const nlohmann::json& state, const char* key) {
  const auto it = state.find(key);
  return it != state.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Prepares a whole subtree for life in a scroll pane. Items that know the drag property keep their
// clicks and share drags, and other plain items stop taking the mouse. Text inputs and Qt Quick
// controls are left as they are, because without mouse buttons they could not be used; touches on
// text inputs are the job of online_field_touch33. The recursion goes into the children in every
// case.
void pass_gestures(QQuickItem* node) {
  if (!node) return;
  if (node->metaObject()->indexOfProperty("lets_drag_through") >= 0) {
    node->setProperty("lets_drag_through", true);
  } else if (!node->inherits("QQuickTextInput") && !node->inherits("QQuickControl")) {
    node->setAcceptedMouseButtons(Qt::NoButton);
  }
  for (QQuickItem* child : node->childItems()) pass_gestures(child);
}

// Moves the visible root children that start at or below `y` into a new scroll pane, and returns
// the pane or null. Call it once the scrolling controls exist: items above `y`, hidden ones and
// later additions stay on the root. If no pane can be made, the controls remain where they were.
QQuickItem* wrap_content(main& game, const QString& id, double y, double height, double content_height) {
  QQuickItem* root = game.ui();
  if (!root) return nullptr;
  // Collected before the pane is made, because the pane is itself a root child at `y` and would be
  // picked up too.
  std::vector<QQuickItem*> taken;
  for (QQuickItem* child : root->childItems())
    if (child->isVisible() && child->y() >= y) taken.push_back(child);
  QQuickItem* pane = game.controls().scroll_pane(root, {0, y, 720, height}, id);
  if (!pane) return nullptr;
  pane->setProperty("horizontal", false);
  pane->setProperty("dead_zone", DEAD_ZONE);
  pane->setProperty("follow_focus", true);
  pane->setProperty("contentWidth", CONTENT_WIDTH);
  pane->setProperty("contentHeight", content_height);
  // Falls back to the pane itself when it offers no content item.
  QQuickItem* content = new QQuickItem(ui_factory::content_of(pane) ? ui_factory::content_of(pane) : pane);
  content->setObjectName(QStringLiteral("OnlineContent"));
  content->setSize({CONTENT_WIDTH, content_height});
  content->setAcceptedMouseButtons(Qt::NoButton);
  if (QQuickItem* body = ui_factory::content_of(pane)) body->setSize({CONTENT_WIDTH, content_height});
  for (QQuickItem* item : taken) {
    // This changes the visual parent only; the QObject owner stays the same.
    item->setParentItem(content);
    // Screen coordinates become content coordinates: with `y` at 280, a button at 300 ends up at
    // 20 and looks unmoved until the pane scrolls.
    item->setY(item->y() - y);
    pass_gestures(item);
  }
  // The pane becomes its QObject parent and deletes it, so no pointer is kept.
  new online_field_touch33(*pane, game.window(), game.loop());
  return pane;
}

// Places an option list with its top at `y` and a caption 44 units higher. The caption counts when
// choosing the threshold for wrap_content: a list at 330 has its caption at 286, which still lies
// below a threshold of 280 and scrolls along with it.
QQuickItem* choice(online_ui& online, const QString& title, const QStringList& items, int index, double y,
                   std::function<void(int)> callback, const QString& id) {
  main& game = online.game;
  game._label(title, {40, y - 44, 640, 40}, 22, main::MUTED, Qt::AlignRight);
  QQuickItem* list = game.controls().option_list(game.ui(), {40, y, 640, 62}, items, index, std::move(callback), id);
  if (list) dialog_skin::choice(list);
  return list;
}

// Builds the entry page, with `message` at the bottom in place of the standing hint when it is not
// empty. Service buttons test availability at the moment of the click, so the page need not be
// rebuilt when the services come or go. While they are off, a click redraws the menu with that
// notice as its message.
void landing(online_ui& online, const QString& message) {
  main& game = online.game;
  game._clear(QStringLiteral("online_setup"));
  game._topbar(true);
  game._label(QStringLiteral("العب مع أصحابك"), {40, 100, 640, 60}, 34);
  online_ui* self = &online;
  const QString services_off = online_services::SERVICES_OFF;
  // The service entries: while the services are off they say so here.
  auto service = [self, services_off](void (online_services::*open)()) {
    return [self, services_off, open] {
      if (self->services().available()) {
        (self->services().*open)();
      } else {
        self->menu(services_off);
      }
    };
  };
  game._button(online.friends_title(), {40, 170, 310, 70}, service(&online_services::show_friends), false,
               QStringLiteral("Friends"));
  main* controller = &game;
  game._button(QStringLiteral("ملف القائد"), {370, 170, 310, 70}, [controller] { controller->show_profile(); }, false,
               QStringLiteral("Account"));
  game._button(QStringLiteral("مواجهة سريعة · 1 ضد 1"), {60, 300, 600, 90}, service(&online_services::quick_play), true,
               QStringLiteral("QuickPlay"));
  game._button(QStringLiteral("تصفّح الغرف العامة"), {60, 410, 600, 76}, service(&online_services::show_public_rooms),
               false, QStringLiteral("PublicRooms"));
  game._button(QStringLiteral("إنشاء غرفة"), {60, 506, 600, 76}, [self] { self->create_menu(); }, false,
               QStringLiteral("CreateRoom"));
  game._label(QStringLiteral("رقم الغرفة أو عنوان الشبكة المحلية"), {60, 606, 600, 44}, 22, main::MUTED, Qt::AlignRight);
  QQuickItem* code = friends_ui::field(game, game.ui(), QString::fromStdString(online.room_code), {60, 656, 600, 70},
                                       [self](const QString& text) { self->room_code = text.trimmed().toStdString(); },
                                       QStringLiteral("RoomCode"));
  if (code) {
    code->setProperty("maximumLength", CODE_LIMIT);
    code->setProperty("placeholderText", QStringLiteral("رمز EOS أو عنوان IP"));
  }
  // The button can outlive the field, so it holds a guarded pointer and falls back to the last
  // stored code when the field is gone.
  const QPointer<QQuickItem> field(code);
  game._button(QStringLiteral("دخول غرفة"), {60, 746, 600, 80}, [self, field] {
    self->join(field ? field->property("text").toString() : QString::fromStdString(self->room_code));
  }, true, QStringLiteral("JoinRoom"));
  // The message can carry text from a host, so markup in it must not be rendered.
  plain(main::_named(
      game._label(message.isEmpty() ? QStringLiteral("الخريطة والميزانية والجدران ومدة الجولة يحددها صاحب الغرفة.")
                                    : message,
                  {60, 846, 600, 110}, 21, message.isEmpty() ? main::MUTED : main::CORAL),
      QStringLiteral("OnlineMessage")));
  // The title at 100 and the two buttons at 170 lie above 280 and stay fixed; everything from the
  // quick match button at 300 down moves into the pane.
  wrap_content(game, QStringLiteral("OnlineSetupScroll"), 280, 900, 820);
  game._queue_layout();
}

// Builds the form for a new room. Each control writes its choice to online_ui at once, so the
// final button only has to connect with what is stored there.
void create_room(online_ui& online) {
  main& game = online.game;
  game._clear(QStringLiteral("online_create"));
  game._topbar(true);
  game._label(QStringLiteral("إنشاء غرفة"), {40, 100, 640, 60}, 34);
  game._label(QStringLiteral("اختر إعدادات الغرفة قبل دعوة أصحابك"), {40, 170, 640, 50}, 22, main::MUTED);
  const auto& formats = match_format::SELECTABLE;
  // Both fallbacks come before the lists are built. Otherwise index_of would show entry 0 while
  // the room was still created with the stored value that is no longer on offer.
  if (std::find(formats.begin(), formats.end(), online.chosen_format) == formats.end()) online.chosen_format = "ffa4";
  const auto& maps = battlefields::SELECTABLE_IDS;
  if (std::find(maps.begin(), maps.end(), online.battlefield) == maps.end()) online.battlefield = std::string(maps.front());
  online_ui* self = &online;
  choice(online, QStringLiteral("شكل المواجهة"), titles(match_format::selectable_titles()),
         index_of(formats, online.chosen_format), 330,
         [self](int i) {
           // The range is tested while the index is still signed; cast to size_t, -1 would turn
           // into a huge index.
           if (i >= 0 && i < static_cast<int>(match_format::SELECTABLE.size()))
             self->chosen_format = std::string(match_format::SELECTABLE[static_cast<std::size_t>(i)]);
         },
         QStringLiteral("OnlineFormat"));
  choice(online, QStringLiteral("طريقة الاتصال"), {QStringLiteral("الإنترنت • EOS"), QStringLiteral("نفس الشبكة • LAN")},
         online.connection == "eos" ? 0 : 1, 440, [self](int i) { self->connection = i == 0 ? "eos" : "lan"; },
         QStringLiteral("Transport"));
  choice(online, QStringLiteral("ساحة المعركة"), titles(battlefields::selectable_titles()),
         index_of(maps, online.battlefield), 550,
         [self](int i) {
           if (i >= 0 && i < static_cast<int>(battlefields::SELECTABLE_IDS.size()))
             self->battlefield = std::string(battlefields::SELECTABLE_IDS[static_cast<std::size_t>(i)]);
         },
         QStringLiteral("OnlineBattlefield"));
  choice(online, QStringLiteral("نوع اللعب"), {QStringLiteral("ستاندرد • شراء مفتوح"), QStringLiteral("كومبيتاتيف • 4 كروت")},
         online.rules == "open" ? 0 : 1, 660, [self](int i) { self->rules = i == 0 ? "open" : "ranked"; },
         QStringLiteral("OnlineRules"));
  game.reward_toggle({40, 740, 640, 56}, online.kill_rewards_enabled, [self](bool on) { self->kill_rewards_enabled = on; });
  game.wall_toggle({40, 806, 640, 56}, online.walls_enabled, [self](bool on) { self->walls_enabled = on; });
  game.budget_picker({40, 872, 640, 60}, online.starting_cash, [self](int cash) { self->starting_cash = cash; });
  QStringList lengths;
  for (std::string_view label : round_duration::LABELS) lengths << qtext(label);
  choice(online, QStringLiteral("مدة الجولة"), lengths, index_of(round_duration::PRESETS, online.round_seconds), 990,
         [self](int i) {
           if (i >= 0 && i < static_cast<int>(round_duration::PRESETS.size()))
             self->round_seconds = round_duration::PRESETS[static_cast<std::size_t>(i)];
         },
         QStringLiteral("OnlineDuration"));
  game.controls().toggle(game.ui(), {40, 1070, 640, 56}, QStringLiteral("غرفة عامة · موافقة المضيف على الانضمام"),
                         online.public_host, [self](bool on) { self->public_host = on; }, QStringLiteral("PublicHost"));
  game._button(QStringLiteral("إنشاء الغرفة بهذه الإعدادات"), {60, 1150, 600, 90}, [self] {
    // A room is announced as public only over EOS. With the toggle on and "lan" chosen this passes
    // false, while the toggle's own value stays stored for a later switch back.
    self->connect_room(true, {}, self->public_host && self->connection == "eos");
  }, true, QStringLiteral("HostRoom"));
  // The pane spans 280 to 1140 and its content is 1080 high, so it scrolls by up to 220. The back
  // button is added afterwards at 1160 and therefore stays in view.
  wrap_content(game, QStringLiteral("OnlineCreateScroll"), 280, 860, 1080);
  main* controller = &game;
  game._button(QStringLiteral("رجوع"), {210, 1160, 300, 70}, [controller] { controller->request_back(); }, false,
               QStringLiteral("CreateBack"));
  game._queue_layout();
}

// Builds the lobby, or the waiting page of a join request that is still pending. Once a room state
// has arrived it decides the format, phase and seats; until then the local choices stand in. The
// controls offered depend on whether this player is the host, on the phase and on the kind of each
// seat.
void waiting(online_ui& online, const QString& title) {
  main& game = online.game;
  online_room* room = online.room_node();
  const bool requesting = room && room->request_pending();
  game._clear(requesting ? QStringLiteral("online_request") : QStringLiteral("online_wait"));
  game._topbar(true);
  const nlohmann::json& state = online.last_state();
  const bool held = !state.empty();
  const std::string format = held ? text_at(state, "format") : online.format();
  const std::string phase = held ? text_at(state, "phase") : std::string("lobby");
  // At least two cards are drawn, whatever count returns for a format that is missing from the
  // state.
  const int seats = std::max(2, match_format::count(format));
  const bool lobby = phase == "lobby";
  const bool host = room && room->is_host();
  const int own = static_cast<int>(room_number(state, "seat", 0, 3, 0));
  const bool four = format == "ffa4";
  plain(main::_named(game._label(title, {40, 100, 640, 60}, 30), QStringLiteral("WaitingTitle")));
  game._label(QStringLiteral("غرفتك · جاهزية اللاعبين"), {40, 160, 640, 44}, 22, main::MUTED);

  std::vector<std::string> kinds(static_cast<std::size_t>(seats), "open");
  const auto types = state.find("seat_types");
  const std::int64_t connected = room_number(state, "connected", 0, 4, 1);
  for (int s = 0; s < seats; ++s) {
    // With a state, an entry that is missing or not a string leaves its seat open: a list of
    // "human" and 5 gives one human and one open seat. Without a state, the first connected seats
    // count as human.
    if (types != state.end() && types->is_array() && s < static_cast<int>(types->size()) && (*types)[static_cast<std::size_t>(s)].is_string())
      kinds[static_cast<std::size_t>(s)] = (*types)[static_cast<std::size_t>(s)].get<std::string>();
    else if (!held)
      kinds[static_cast<std::size_t>(s)] = s < connected ? "human" : "open";
  }
  const int bots = static_cast<int>(std::count(kinds.begin(), kinds.end(), "ai"));
  // Counts computer seats as well as human ones; the limit on adding more computers below relies
  // on that.
  const int occupied = static_cast<int>(std::count_if(kinds.begin(), kinds.end(), [](const std::string& k) { return k != "open"; }));
  const int applicants = room ? static_cast<int>(room->applicants().size()) : 0;
  const double card_height = four ? 300 : 210;
  online_ui* self = &online;
  for (int s = 0; s < seats; ++s) {
    // Even seats go in the right column and odd ones in the left, two to a row. In "ffa4", seat 3
    // gets x 40 and y 220 + 1 × (300 + 20) = 540; with the lower cards of other formats it gets y
    // 220 + 230 = 450.
    const QRectF card(s % 2 == 0 ? 370 : 40, 220 + (s / 2) * (card_height + 20), 310, card_height);
    const std::string& kind = kinds[static_cast<std::size_t>(s)];
    nlohmann::json profile_card;
    // Only an object is accepted as a profile. Before any state arrives, seat 0 shows the local
    // player's own card.
    if (const auto profiles = state.find("profiles"); profiles != state.end() && profiles->is_array() &&
                                                     s < static_cast<int>(profiles->size()) && (*profiles)[static_cast<std::size_t>(s)].is_object())
      profile_card = (*profiles)[static_cast<std::size_t>(s)];
    else if (!held && s == 0 && game.profile)
      profile_card = game.profile->public_card();
    // A taken seat whose profile has not arrived is still null here, so it gets the waiting panel
    // like an open one.
    if (kind != "open" && profile_card.is_object()) {
      const std::string_view colour = match_format::COLORS[static_cast<std::size_t>(s)];
      const bool short_card = four || (kind == "ai" && host && lobby);
      const QRectF badge_rect(card.x(), card.y(), card.width(), short_card ? 90 : 120);
      if (brevanox::profile_badge* badge =
              game.profile_badge(profile_card, badge_rect, QColor(QStringLiteral("#") + qtext(colour)))) {
        // The badge is for display only here: it takes neither clicks nor tab focus.
        if (QQuickItem* button = badge->button()) {
          button->setObjectName(QStringLiteral("RoomPlayer%1").arg(s));
          button->setAcceptedMouseButtons(Qt::NoButton);
          button->setActiveFocusOnTab(false);
        }
      }
    } else {
      // Short enough for the computer-seat button under it.
      const double open_height = four ? 90 : 120;
      game._panel({card.x(), card.y(), card.width(), open_height});
      game._label(QStringLiteral("بانتظار قائد…"), {card.x(), card.y(), card.width(), open_height}, 22, main::MUTED);
    }
    // Only the host, in the lobby, may change a seat, and never one held by a human. Rooms of two
    // seats get no such button.
    if (host && lobby && kind != "human" && seats > 2) {
      const bool open = kind == "open";
      const QPointer<online_room> noted(room);
      // Starts 10 units below the waiting panel: at 100 under a height of 90, or at 130 under 120.
      QQuickItem* button = game._button(open ? QStringLiteral("إضافة كمبيوتر") : QStringLiteral("إعادة المقعد للاعب"),
                                        {card.x(), card.y() + (four ? 100 : 130), card.width(), 60},
                                        [self, noted, s, open] {
                                          // The room can be closed or replaced between drawing and
                                          // clicking. The guarded pointer covers the first case
                                          // and the comparison with the current room the second,
                                          // so an old button cannot command a new room.
                                          if (noted && noted.data() == self->room_node())
                                            self->command("bot", nlohmann::json::array({s, open}));
                                        },
                                        false, QStringLiteral("BotSeat%1").arg(s));
      // Two seats are kept from computers, and applicants count as if already seated. With four
      // seats, one human, one computer and two applicants, 2 + 2 reaches 4 and adding is disabled.
      // Handing a computer's seat back stays possible.
      if (button && open && (bots >= seats - 2 || occupied + applicants >= seats)) button->setProperty("enabled", false);
    }
    if (four && kind != "open") {
      QStringList teams;
      for (int t = 1; t <= 4; ++t) teams << QStringLiteral("الفريق %1").arg(t);
      int team = 0;
      // Teams are stored as 0 to 3 and shown as 1 to 4. A value that is no whole number in that
      // range selects the first team.
      if (const auto list = state.find("teams"); list != state.end() && list->is_array() && s < static_cast<int>(list->size()))
        team = static_cast<int>(whole_number((*list)[static_cast<std::size_t>(s)], 0, 3).value_or(0));
      const QPointer<online_room> noted(room);
      QQuickItem* list = game.controls().option_list(
          game.ui(), {card.x(), card.y() + 230, card.width(), 60}, teams, team,
          [self, noted, s](int picked) {
            if (noted && noted.data() == self->room_node())
              self->command("team", nlohmann::json::array({s, picked}));
          },
          QStringLiteral("RoomTeam%1").arg(s));
      if (list) {
        dialog_skin::choice(list);
        // Players choose only their own team, and the host also chooses for computer seats. The
        // others see the list disabled, and after the lobby phase everyone does.
        const bool allowed = lobby && (s == own || (host && kind == "ai"));
        list->setProperty("enabled", allowed);
      }
    }
  }
  const double below = 220 + 2 * 230 + (four ? 90 : 0);
  // The room's value wins over the local choice. The contains test is required, because operator[]
  // on a const json must not be given a missing key.
  const std::string_view length = round_duration::label(held && state.contains("round_seconds") ? state["round_seconds"]
                                                                                              : nlohmann::json(online.round_seconds));
  main::_named(game._label(QStringLiteral("مدة الجولة · ") + qtext(length), {40, below, 640, 44}, 22, main::GOLD),
               QStringLiteral("RoomDuration"));
  if (QQuickItem* code = plain(game._label(QString::fromStdString(online.room_code), {40, below + 50, 640, 50}, 24, main::TEAL)))
    code->setObjectName(QStringLiteral("RoomCodeText"));
  if (!online.room_code.empty()) {
    // Copied into the action, so the button copies the code shown on screen even if the stored one
    // changes later.
    const QString text = QString::fromStdString(online.room_code);
    game._button(QStringLiteral("نسخ رمز الغرفة"), {210, below + 104, 300, 60}, [text] {
      if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    }, false, QStringLiteral("CopyRoom"));
  }
  // The start button needs the room's authority and its consent. Otherwise an EOS lobby shows the
  // friends button in the same place.
  const room_authority* referee = room ? room->authority() : nullptr;
  if (host && lobby && referee && referee->can_start()) {
    const QPointer<online_room> noted(room);
    game._button(QStringLiteral("ابدأ تجهيز الجيوش"), {60, below + 176, 600, 84}, [self, noted] {
      if (noted && noted.data() == self->room_node()) self->command(std::string_view("start"));
    }, true, QStringLiteral("StartRoom"));
  } else if (online.connection == "eos" && lobby) {
    game._button(online.friends_title(), {60, below + 176, 600, 84}, [self] {
      if (self->services().available()) self->services().show_friends();
    }, false, QStringLiteral("Friends"));
  }
  double hint_y = below + 276;
  if (host && applicants > 0) {
    QQuickItem* list = game.controls().scroll_pane(game.ui(), {40, hint_y, 640, 150}, QStringLiteral("JoinRequests"));
    QQuickItem* body = list ? (ui_factory::content_of(list) ? ui_factory::content_of(list) : list) : nullptr;
    if (body) {
      // Each applicant takes a row of 70, so three need 210 and scroll within the 150 high list.
      body->setSize({640, 70.0 * applicants});
      const QPointer<online_room> noted(room);
      // Remembered so that a click made after another connection attempt has begun is ignored,
      // even if the room object is the same.
      const std::int64_t attempt = online.connection_attempt;
      for (int i = 0; i < applicants; ++i) {
        const RoomApplicant& applicant = room->applicants()[static_cast<std::size_t>(i)];
        const std::string name = applicant.profile.is_object() ? applicant.profile.value("name", std::string()) : std::string();
        friends_ui::label(game, body, QString::fromStdString(name), {260, 70.0 * i, 380, 60});
        // Copied by value: the applicants can change after drawing, and a kept index or reference
        // could then point at somebody else.
        const int peer = applicant.peer;
        const std::string request = applicant.request_id;
        auto still = [self, noted, attempt] {
          return noted && noted.data() == self->room_node() && attempt == self->connection_attempt;
        };
        friends_ui::button(game, body, QStringLiteral("قبول"), {130, 70.0 * i, 120, 60}, [still, noted, peer, request] {
          if (still()) noted->approve_applicant(peer, request);
        }, QStringLiteral("ApproveRequest%1").arg(i));
        friends_ui::button(game, body, QStringLiteral("رفض"), {0, 70.0 * i, 120, 60}, [still, noted, peer, request] {
          if (still()) noted->reject_applicant(peer, request);
        }, QStringLiteral("RejectRequest%1").arg(i));
      }
    }
    // Makes space for the list of 150 and a gap of 10.
    hint_y += 160;
  }
  QString hint = QStringLiteral("كل لاعب يجهّز جيشه من جهازه.\nالمعركة تبدأ لما الكل يؤكد التشكيلة.");
  // The first match wins: a pending request hides every other hint, and computer seats take
  // precedence over the team advice of "ffa4".
  if (requesting) {
    hint = QStringLiteral("بانتظار رد صاحب الغرفة. يمكنك الرجوع لإلغاء الطلب.");
  } else if (bots > 0) {
    hint = QStringLiteral("مقاعد AI يديرها صاحب الغرفة.\nمباريات الكمبيوتر لا تمنح فوزًا تنافسيًا.");
  } else if (four && lobby) {
    hint = QStringLiteral("اختر فريقك من بطاقتك. فريقان على الأقل.\nصاحب الغرفة يبدأ بعد اكتمال اختيار الفرق.");
  }
  main::_named(game._label(hint, {40, hint_y, 640, 80}, 20, main::MUTED), QStringLiteral("RoomHint"));
  main* controller = &game;
  game._button(QStringLiteral("رجوع"), {210, 1180, 300, 70}, [controller] { controller->request_back(); }, false,
               QStringLiteral("LeaveRoom"));
  // Offered only while the room is preparing and its stage is "waiting"; in any other state the
  // purchases cannot be reopened from here.
  if (phase == "prepare" && text_at(state, "stage") == "waiting") {
    game._button(QStringLiteral("تعديل مشتريات الجولة"), {160, 1100, 400, 70},
                 [controller] { controller->confirm_purchase_revision(); }, false, QStringLiteral("RevisePurchases"));
  }
  game._queue_layout();
}

}  // namespace brevanox::online_menu33
