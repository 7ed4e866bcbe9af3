// Online play in the game: the controller's tables, the routing of room
// states to screens with scripted players on in-process rooms, the client's
// fast-forward and the online screens, driven by objectName.
#include "support_online_ui.h"
#include "support_app.h"

#include "battle_view/arena.h"
#include "rules/battle/battle_sim.h"
#include "shell/controller/main.h"

#include <QPointingDevice>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace brevanox::online_ui_test {
namespace {

// The open-failure text with the transport error's number filled in, as both LAN rows below expect
// it.
const QString OPEN_FAILED_ADDRESS = online_ui::OPEN_FAILED.arg(static_cast<int>(transport_error::address_not_numeric));

void send_to(online_ui& online, const PlayerMove& move) { online.command(move.action, move.args); }

TEST(OnlineController, JoinTextsChooseTheTransport) {
  struct row {
    const char* typed;
    const char* connection;
    QString message;  // the landing's message afterwards
  };
  const QString service_error = QStringLiteral("تعذّر فتح الغرفة عبر الخدمة");
  for (const row& r : {row{"  ", "", online_ui::NEED_CODE}, row{"fe80::1", "lan", OPEN_FAILED_ADDRESS},
                       row{"127.0.0.1:17777", "lan", OPEN_FAILED_ADDRESS}, row{" 0123456789AB ", "eos", service_error}}) {
    SCOPED_TRACE(r.typed);
    online_game run;
    // The fake now refuses to open a room, which brings the code row to the service's own error
    // text.
    run.services->answer_nothing = true;
    run.online->join(QString::fromLatin1(r.typed));
    // An empty expectation means the connection is not checked, since a blank text never gets as
    // far as choosing one.
    if (*r.connection) {
      EXPECT_EQ(run.online->connection, r.connection);
    }
    EXPECT_EQ(run.game().screen, "online_setup");
    EXPECT_EQ(run.text("OnlineMessage"), r.message);
    EXPECT_FALSE(run.online->room());
    EXPECT_EQ(run.game().mode, "training");
  }
  EXPECT_EQ(online_ui::transport_for("192.168.1.5"), "lan");
  EXPECT_EQ(online_ui::transport_for("fe80::1"), "lan");
  EXPECT_EQ(online_ui::transport_for("0123456789AB"), "eos");
}

TEST(OnlineController, AHostsErrorShowsAsPlainText) {
  online_game run;
  run.game().mode = "online";
  run.online->connection_error(QStringLiteral("<b>x</b>"));
  QQuickItem* message = run.host->find("OnlineMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->property("text").toString(), QStringLiteral("<b>x</b>"));
  // Text format 0 is Qt's plain text. With automatic or rich text the tags would be interpreted
  // and x shown in bold, letting a remote host style the message.
  EXPECT_EQ(message->property("textFormat").toInt(), 0);
  EXPECT_EQ(run.game().mode, "training");
}

TEST(OnlineController, ServicesOffEndOnTheLandingWithTheirText) {
  // With the default services no fake is made, so `run.services` is null throughout this test.
  online_game run(true);
  run.game().show_online();
  ASSERT_EQ(run.game().screen, "online_setup");
  run.online->connect_room(true);
  EXPECT_EQ(run.text("OnlineMessage"), online_services::SERVICES_OFF);
  EXPECT_FALSE(run.online->room());
}

TEST(OnlineController, HostAddressesLeaveOutLoopbackAndLinkLocal) {
  // Of the five addresses the loopback one, the IPv4 link-local one (169.254.x.x) and the IPv6
  // link-local one (fe80::) drop out; the two left keep their order and are joined by a slash.
  EXPECT_EQ(online_ui::shown_addresses({"127.0.0.1", "10.0.0.2", "169.254.3.4", "fe80::1", "192.168.1.5"}),
            "10.0.0.2 / 192.168.1.5");
  struct row {
    std::vector<std::string> addresses;
    std::string code;
  };
  // The first row has nothing but addresses that are left out, so the room still opens but has no
  // code to show. The second has one usable address, which becomes the code.
  for (const row& r : {row{{"127.0.0.1", "169.254.9.9", "::1"}, ""}, row{{"10.1.2.3"}, "10.1.2.3"}}) {
    online_game run;
    run.online->connection = "lan";
    run.online->lan_port = 0;
    // The lambda holds a reference to the row, which outlives the game made inside the loop body.
    run.online->local_addresses = [&r] { return r.addresses; };
    run.online->connect_room(true);
    ASSERT_TRUE(run.online->room());
    EXPECT_EQ(run.online->room_code, r.code);
    ASSERT_TRUE(run.frames_until([&] { return !run.online->last_state().empty(); }, 50));
    EXPECT_EQ(run.game().screen, "online_wait");
    // The copy button must exist exactly when there is a code to copy.
    EXPECT_EQ(run.host->find("CopyRoom") != nullptr, !r.code.empty());
    EXPECT_EQ(run.text("WaitingTitle"), online_ui::LOBBY_TITLE.arg(1).arg(2));
  }
}

TEST(OnlineController, SettingsAndTheirSummary) {
  online_game run;
  run.online->chosen_format = "ffa4";
  run.online->battlefield = "not_a_field";
  // Passing true yields a duel whatever format was chosen, while the call without it further down
  // still gives ffa4. The unknown battlefield is replaced by the default, and the replacement is
  // also written back to the member.
  const json duel = run.online->settings(true);
  EXPECT_EQ(duel["format"], "duel");
  EXPECT_EQ(duel["map"], "supplied32_desert_arena");
  EXPECT_EQ(run.online->battlefield, "supplied32_desert_arena");
  std::vector<std::string> keys;
  for (auto it = duel.begin(); it != duel.end(); ++it) keys.push_back(it.key());
  // The exact count makes a setting that is added or dropped show up here.
  EXPECT_EQ(keys.size(), 7u);
  EXPECT_EQ(run.online->settings()["format"], "ffa4");
  // A map id that cannot be resolved must appear in the summary as it stands, in place of a
  // display name.
  json unknown = duel;
  unknown["map"] = "missing_field";
  unknown["rules"] = "open";
  EXPECT_TRUE(online_ui::settings_summary(unknown).startsWith(QStringLiteral("ستاندرد · missing_field\n5000 · ")));
}

TEST(OnlineController, OneActionInFlightAndStaleRoomsAreIgnored) {
  online_game run;
  run.online->connect_room(true);
  ASSERT_TRUE(run.online->room());
  EXPECT_EQ(run.online->room_code, "0123456789AB");
  // The room exists before its first state does, so the test waits for one before sending an
  // action.
  ASSERT_TRUE(run.frames_until([&] { return !run.online->last_state().empty(); }, 50));
  online_room* first = run.online->room_node();
  run.online->command(std::string_view("start"));
  EXPECT_TRUE(run.online->pending());
  const std::int64_t sent = first->sequence();
  run.online->command(std::string_view("start"));
  // No frame runs between the two commands, so the first is still unanswered and the second must
  // not use up a sequence number.
  EXPECT_EQ(first->sequence(), sent);

  // A failure of a room that another has replaced changes nothing.
  const QPointer<online_room> old(first);
  run.online->connect_room(true);
  // The signal is emitted on the replaced room, so that room must still be alive at this point.
  // The guarded pointer turns a premature deletion into a failed assertion instead of a crash.
  ASSERT_TRUE(old);
  emit old->failed(QStringLiteral("قديم"));
  run.host->frame();
  EXPECT_TRUE(run.online->room());
  EXPECT_EQ(run.game().screen, "online_wait");
}

TEST(OnlineController, AnOpenOvertakenByLeavingDoesNothing) {
  online_game run;
  // The fake keeps the callback instead of calling it, which leaves the open unfinished while the
  // player goes away.
  run.services->answer_now = false;
  run.online->connect_room(true);
  ASSERT_EQ(run.services->held.size(), 1u);
  const int leaves = run.services->leaves;
  run.online->menu();
  EXPECT_FALSE(run.online->room());
  // Compared as "more than before", because the exact number of leave calls does not matter here.
  EXPECT_GT(run.services->leaves, leaves);
  // This late answer carries a real transport, not a refusal. The callback must drop it: no room
  // may appear, and the landing must keep its usual hint instead of an error.
  run.services->answer_held();
  run.host->frame();
  EXPECT_EQ(run.game().screen, "online_setup");
  EXPECT_EQ(run.text("OnlineMessage"), QStringLiteral("الخريطة والميزانية والجدران ومدة الجولة يحددها صاحب الغرفة."));
  EXPECT_FALSE(run.online->room());

  // Answered in time, the same open attaches the room.
  run.online->connect_room(true);
  // Answering emptied the held list, so a count of one again means just the new request.
  ASSERT_EQ(run.services->held.size(), 1u);
  run.services->answer_held();
  ASSERT_TRUE(run.online->room());
  EXPECT_NE(run.online->room_node()->peer(), nullptr);
}

// The game hosts a duel; a scripted client plays the other seat. Every
// applied state is checked against the screen it opened.
TEST(OnlineRouting, HostPlaysADuelThroughTheScreens) {
  online_game run;
  run.online->rules = "open";
  run.online->round_seconds = 45;
  run.online->connect_room(true);
  ASSERT_TRUE(run.frames_until([&] { return !run.online->last_state().empty(); }, 50));
  EXPECT_EQ(run.text("WaitingTitle"), online_ui::LOBBY_TITLE.arg(1).arg(2));

  // A lobby state on the account page keeps the page.
  run.game()._clear(QStringLiteral("account"));
  // A copy of the last state with its revision raised by one passes as news from the room, which
  // lets the test apply a lobby state at a moment of its choosing.
  json again = run.online->last_state();
  again["revision"] = room_number(again, "revision", 0, INT64_MAX, 0) + 1;
  run.online->apply(again);
  EXPECT_EQ(run.game().screen, "account");
  run.online->waiting(QStringLiteral("x"));

  // The other seat is a bare room without any screens. It runs on the game's own loop, so the
  // frames below advance both ends.
  online_room client(run.maps);
  client.run_on(run.host->loop);
  client.attach(run.services->hub->join(), false);
  driver host_player(run.maps), client_player(run.maps);
  std::set<std::string> screens;
  std::vector<int> battle_rounds_opened;
  std::vector<int> formation_selection;
  int battles_opened = 0;
  QString last_screen;
  std::int64_t last_revision = -1;
  bool waiting_title_seen = false;
  bool host_followed = false;
  bool result_seen = false;
  // The predicate is also the body of the play loop: before each frame it looks at the screen,
  // then at a new state, then lets both players act. The limit is 60000 frames of 0.05 s, or 3000
  // s of game time.
  const bool finished = run.frames_until(
      [&] {
        main& game = run.game();
        const json& state = run.online->last_state();
        // Comparing with the last screen records a visit once, however many frames it lasts.
        if (game.screen != last_screen) {
          last_screen = game.screen;
          screens.insert(game.screen.toStdString());
          if (game.screen == "battle") {
            ++battles_opened;
            // The fallback of 0 can never match the numbering checked afterwards, which starts at
            // 1, so a state without a round number fails the test.
            battle_rounds_opened.push_back(static_cast<int>(room_number(state, "battle_round", 0, 100, 0)));
            for (const char* name : {"Pause", "Speed"})
              if (QQuickItem* control = run.host->find(QString::fromLatin1(name))) {
                EXPECT_FALSE(control->property("enabled").toBool()) << name;
              }
            auto* board = qobject_cast<brevanox::arena*>(game.board());
            // The host's board must show the room's own authoritative battle, not a copy: the same
            // simulation object, not owned by the board, and seen from its start, at tick 0 or 1.
            host_followed = board && !board->owns_simulation && board->sim &&
                            board->sim == run.online->room_node()->authority_battle() && board->sim->tick() <= 1;
          }
        }
        const std::int64_t revision = room_number(state, "revision", 0, INT64_MAX, -1);
        // The stage checks run once for each new revision, not for each frame. The formation list
        // thus gets one entry per state seen in that stage, its first on entry and its last just
        // before the stage ends.
        if (revision != last_revision) {
          last_revision = revision;
          const std::string stage = state.value("stage", std::string());
          if (state.value("phase", std::string()) == "prepare" && stage == "waiting") {
            waiting_title_seen |= game.screen == "online_wait" && run.text("WaitingTitle") == online_ui::FORMATION_READY;
          }
          if (state.value("phase", std::string()) == "prepare" && stage == "formation")
            formation_selection.push_back(game.selected_unit);
          result_seen |= state.value("phase", std::string()) == "result";
        }
        // The round result is left at once, so the scripted match goes on without a click.
        if (game.screen == "round_result") game._continue_round();
        // The host's moves go through the game's online commands, as a player's would, while the
        // client's go straight to its room. Each driver waits on its own side's unanswered action.
        host_player.play(state, true, run.online->pending(), [&](const PlayerMove& m) { send_to(*run.online, m); });
        client_player.play(client.state(), false, client.awaiting(),
                           [&](const PlayerMove& m) { client.command(m.action, m.args); });
        // Landing on the setup screen means the room was lost. Stopping there avoids running out
        // the whole limit, and the check of the final screen then reports it.
        return game.screen == "match_result" || screens.count("online_setup") > 0;
      },
      60000, 0.05);
  ASSERT_TRUE(finished);
  EXPECT_EQ(run.game().screen, "match_result");
  for (const char* screen : {"faction", "draft", "formation", "battle"}) EXPECT_TRUE(screens.count(screen)) << screen;
  EXPECT_TRUE(result_seen);
  EXPECT_TRUE(host_followed);
  EXPECT_TRUE(waiting_title_seen || screens.count("online_wait"));
  // One battle screen per battle round, in order.
  ASSERT_FALSE(battle_rounds_opened.empty());
  // Rounds must read 1, 2, 3 and so on. Opening the battle screen twice for one round would give
  // 1, 1 and fail.
  for (std::size_t i = 0; i < battle_rounds_opened.size(); ++i) EXPECT_EQ(battle_rounds_opened[i], static_cast<int>(i) + 1);
  // Entering formation picks the first unplaced group.
  ASSERT_FALSE(formation_selection.empty());
  EXPECT_EQ(formation_selection.front(), 0);
  // The automatic placement moves every group: the selection is cleared.
  EXPECT_EQ(formation_selection.back(), -1);
  EXPECT_TRUE(run.host->find("RematchStatus"));
  EXPECT_EQ(run.text("Rematch"), QStringLiteral("العب مرة ثانية مع نفس اللاعبين"));
  // One match must count once in the profile, however many states and rounds it took.
  EXPECT_EQ(run.game().profile->completed_matches, 1);

  // Stale and refused states change nothing on screen.
  const json held = run.online->last_state();
  // If the held state has revision 20, this one has 19 and is stale. The next has 21, new enough,
  // but names seat 7, which a duel does not have. Neither may replace the stored state.
  json older = held;
  older["revision"] = room_number(held, "revision", 0, INT64_MAX, 0) - 1;
  run.online->apply(older);
  json refused = held;
  refused["revision"] = room_number(held, "revision", 0, INT64_MAX, 0) + 1;
  refused["seat"] = 7;
  run.online->apply(refused);
  EXPECT_EQ(run.online->last_state(), held);
  EXPECT_EQ(run.game().screen, "match_result");

  // A closed room ends on the landing with its reason.
  json closed = held;
  // The refused state did not move the stored revision, so the same next number is still free to
  // use here.
  closed["revision"] = room_number(held, "revision", 0, INT64_MAX, 0) + 1;
  closed["phase"] = "closed";
  run.online->apply(closed);
  EXPECT_EQ(run.game().screen, "online_setup");
  EXPECT_EQ(run.text("OnlineMessage"), online_ui::ROOM_ENDED);
}


// The screens in a real window, driven by objectName.
struct shown_game {
  online_game run;
  // Googletest's fatal assertions return from the function and cannot be used in a constructor,
  // hence the non-fatal check.
  shown_game() { EXPECT_TRUE(run.host->show(QSize(540, 960))); }
  QQuickItem* find(const QString& name) const { return run.host->find(name); }
  void click(const QString& name) {
    QQuickItem* item = find(name);
    // A failure here leaves this helper but not the calling test, which carries on with its next
    // line.
    ASSERT_NE(item, nullptr) << name.toStdString();
    run.host->click(item);
    run.host->frame();
  }
};

TEST(OnlineScreens, TheCodeFieldKeepsItsTextAndStopsAtAHundred) {
  shown_game shown;
  shown.run.game().show_online();
  QQuickItem* field = shown.find("RoomCode");
  ASSERT_NE(field, nullptr);
  // Key events sent to the window go to the item with the focus, so the field needs it before
  // typing.
  field->forceActiveFocus();
  for (int i = 0; i < 120; ++i) QTest::keyClick(&shown.run.host->window, '7');
  shown.run.host->frame();
  // Of 120 typed characters the first 100 stay. The controller's copy of the code must have the
  // same length, as the landing is filled from it when shown again.
  EXPECT_EQ(field->property("text").toString().size(), 100);
  EXPECT_EQ(shown.run.online->room_code.size(), 100u);
  shown.click("CreateRoom");
  EXPECT_EQ(shown.run.game().screen, "online_create");
  for (const char* name : {"OnlineFormat", "Transport", "OnlineBattlefield", "OnlineRules", "KillRewards", "AllowWalls",
                           "StartingCash", "OnlineDuration", "PublicHost", "HostRoom", "CreateBack", "OnlineCreateScroll"})
    EXPECT_NE(shown.find(QString::fromLatin1(name)), nullptr) << name;
  shown.run.game().request_back();
  shown.run.host->frame();
  ASSERT_EQ(shown.run.game().screen, "online_setup");
  shown.run.game().show_online();
  // The field is looked up afresh, since the screens shown in between may have replaced the
  // earlier item.
  ASSERT_NE(shown.find("RoomCode"), nullptr);
  EXPECT_EQ(shown.find("RoomCode")->property("text").toString(), QString(100, QLatin1Char('7')));
  for (const char* name : {"Friends", "Account", "QuickPlay", "PublicRooms", "CreateRoom", "JoinRoom", "OnlineSetupScroll",
                           "OnlineContent"})
    EXPECT_NE(shown.find(QString::fromLatin1(name)), nullptr) << name;
  shown.run.host->frame();
  // The picture is for looking at; nothing here compares it.
  shown.run.host->window.grabWindow().save(QString::fromStdString((test::frames_dir() / "online_landing.png").string()));
}

TEST(OnlineScreens, ComputerSeatsStopTwoShortOfTheSeats) {
  struct row {
    const char* format;
    int buttons;  // computer-seat buttons at first
    int bots;     // computers the room takes
  };
  // A room leaves two seats for people, the host and one more: ffa4 takes 4 - 2 = 2 computers,
  // ffa3 takes 1, a duel none. Where computers are possible, each seat but the host's starts with
  // a button, which gives 3 and 2.
  for (const row& r : {row{"duel", 0, 0}, row{"ffa3", 2, 1}, row{"ffa4", 3, 2}}) {
    SCOPED_TRACE(r.format);
    shown_game shown;
    online_ui& online = *shown.run.online;
    online.chosen_format = r.format;
    online.connect_room(true);
    ASSERT_TRUE(shown.run.frames_until([&] { return !online.last_state().empty(); }, 50));
    int buttons = 0;
    for (int s = 0; s < 4; ++s) buttons += shown.find(QStringLiteral("BotSeat%1").arg(s)) ? 1 : 0;
    EXPECT_EQ(buttons, r.buttons);
    for (int added = 0; added < r.bots; ++added) {
      // Seat 0 is the host's, so computers fill the seats from 1 upwards.
      QQuickItem* next = shown.find(QStringLiteral("BotSeat%1").arg(added + 1));
      ASSERT_NE(next, nullptr);
      EXPECT_TRUE(next->property("enabled").toBool());
      // Read before the click, so that the answering state is sure to have a higher number.
      // Waiting for it also lets the screen catch up before the next button is looked up.
      const std::int64_t revision = room_number(online.last_state(), "revision", 0, INT64_MAX, -1);
      shown.run.host->click(next);
      ASSERT_TRUE(shown.run.frames_until(
          [&] { return room_number(online.last_state(), "revision", 0, INT64_MAX, -1) > revision; }, 50));
    }
    if (r.bots > 0) {
      // The seats left open can take no more computers.
      QQuickItem* open = shown.find(QStringLiteral("BotSeat%1").arg(r.bots + 1));
      // In ffa4 seats 1 and 2 now hold computers, so this is seat 3; in ffa3 it is seat 2. Its
      // button stays visible but disabled.
      ASSERT_NE(open, nullptr);
      EXPECT_EQ(open->property("text").toString(), QStringLiteral("إضافة كمبيوتر"));
      EXPECT_FALSE(open->property("enabled").toBool());
      EXPECT_EQ(shown.find(QStringLiteral("BotSeat1"))->property("text").toString(), QStringLiteral("إعادة المقعد للاعب"));
    }
    if (std::string(r.format) == "ffa4") {
      // Teams: the own seat and the host's computers; an open seat has none.
      EXPECT_TRUE(shown.find("RoomTeam0")->property("enabled").toBool());
      // Seat 1 holds a computer here, so the host may set its team. With another person in that
      // seat the list is closed, as the next test shows.
      EXPECT_TRUE(shown.find("RoomTeam1")->property("enabled").toBool());
      EXPECT_EQ(shown.find("RoomTeam3"), nullptr);
    }
  }
}

TEST(OnlineScreens, TeamListsOfOtherPlayersAreClosed) {
  shown_game shown;
  online_ui& online = *shown.run.online;
  online.chosen_format = "ffa4";
  online.connect_room(true);
  online_room client(shown.run.maps);
  client.run_on(shown.run.host->loop);
  client.attach(shown.run.services->hub->join(), false);
  // The second player's arrival reaches the host through room states, so the test waits until two
  // are counted as connected.
  ASSERT_TRUE(shown.run.frames_until([&] { return room_number(online.last_state(), "connected", 0, 4, 0) == 2; }, 200));
  ASSERT_NE(shown.find("RoomTeam1"), nullptr);
  EXPECT_TRUE(shown.find("RoomTeam0")->property("enabled").toBool());
  EXPECT_FALSE(shown.find("RoomTeam1")->property("enabled").toBool());
  EXPECT_EQ(shown.run.text("WaitingTitle"), online_ui::LOBBY_TITLE.arg(2).arg(4));
  shown.run.host->window.grabWindow().save(QString::fromStdString((test::frames_dir() / "online_waiting_ffa4.png").string()));
}

TEST(OnlineScreens, ATapOnTheCodeFieldFocusesItAndADragDoesNot) {
  shown_game shown;
  shown.run.game().show_online();
  QQuickItem* field = shown.find("RoomCode");
  ASSERT_NE(field, nullptr);
  QPointingDevice* touch = QTest::createTouchDevice();
  const QPoint at = test::ui_host::window_rect(field).center().toPoint();
  // Each touch sequence is a temporary that sends its event when the statement ends, so press,
  // move and release arrive as three separate events.
  QTest::touchEvent(&shown.run.host->window, touch).press(0, at);
  // 80 pixels upwards is well beyond Qt's usual drag distance, so this cannot pass for a tap.
  QTest::touchEvent(&shown.run.host->window, touch).move(0, at + QPoint(0, -80));
  QTest::touchEvent(&shown.run.host->window, touch).release(0, at + QPoint(0, -80));
  shown.run.host->frame();
  shown.run.host->frame();
  EXPECT_FALSE(field->hasActiveFocus());
  // Guards against a hollow pass: a field that took no input at all would also stay unfocused.
  EXPECT_TRUE(field->acceptTouchEvents() || field->acceptedMouseButtons() != Qt::NoButton);

  QQuickItem* moved = shown.find("RoomCode");
  // The drag may have scrolled the page, so the position is worked out again before the tap.
  const QPoint again = test::ui_host::window_rect(moved).center().toPoint();
  QTest::touchEvent(&shown.run.host->window, touch).press(0, again);
  QTest::touchEvent(&shown.run.host->window, touch).release(0, again);
  shown.run.host->frame();
  shown.run.host->frame();
  EXPECT_TRUE(moved->hasActiveFocus());
}

// The game joins a duel whose host room the test runs on frames of its own,
// twelve times the game's: the client's replay is far behind when the host's
// result arrives, and the fast-forward catches up.
struct client_run {
  // Declared first because the room and both drivers take its maps while they are constructed; it
  // is also destroyed last.
  online_game run;
  online_room host_room;
  driver host_player;
  driver client_player;
  int max_step = 0;
  int last_tick = -1;
  int calls_before = 0;
  int previous_calls = 0;

  client_run() : host_room(run.maps), host_player(run.maps), client_player(run.maps) {
    auto hub = memory_transport::host(3);
    // The fake can answer a client only if it knows a hub, so this must come before the connect
    // below.
    run.services->hub = hub.get();
    host_room.attach(std::move(hub), true, "open", "duel", true, true, 5000, "", 45);
    run.online->room_code = "0123456789AB";
    run.online->connect_room(false);
  }

  // Plays until `done`; counts the ticks the board advanced in each frame
  // while the fast-forward ran.
  bool play_until(const std::function<bool()>& done, int limit = 40000) {
    return run.frames_until(
        [&] {
          if (done()) return true;
          // 0.2 s here against the game's default frame of 1/60 s gives the factor of twelve.
          host_room.process(0.2);
          host_player.play(host_room.state(), true, host_room.awaiting(),
                           [&](const PlayerMove& m) { host_room.command(m.action, m.args); });
          client_player.play(run.online->last_state(), false, run.online->pending(),
                             [&](const PlayerMove& m) { send_to(*run.online, m); });
          auto* board = qobject_cast<brevanox::arena*>(run.game().board());
          // -1 stands for no board or no simulation, and keeps such frames out of the measurement
          // below.
          const int tick = board && board->sim ? board->sim->tick() : -1;
          // Frames of a call that follow a frame with one: the board's own
          // clock is stopped then, so every tick is the fast-forward's.
          const int calls = run.online->resolution_calls - calls_before;
          // If the tick goes from 100 to 130 across two successive frames with calls, the step is
          // 30. A tick lower than the last one belongs to a new battle and is skipped.
          if (calls > 0 && previous_calls > 0 && last_tick >= 0 && tick >= last_tick)
            max_step = std::max(max_step, tick - last_tick);
          previous_calls = calls;
          calls_before = run.online->resolution_calls;
          last_tick = tick;
          return false;
        },
        limit);
  }
};

TEST(OnlineFastForward, AReplayBehindTheHostCatchesUpAndShowsTheHostsWinner) {
  client_run client;
  ASSERT_TRUE(client.play_until([&] { return client.run.game().screen == "round_result"; }));
  // A step is measured between successive frames with calls, so a single call would leave nothing
  // to compare with the limit.
  EXPECT_GE(client.run.online->resolution_calls, 2);
  EXPECT_GT(client.max_step, 0);
  EXPECT_LE(client.max_step, online_ui::RESOLUTION_TICKS);
  // A missing winner reads as -2, outside the accepted range of -1 to 3, so it is not mistaken for
  // a real result.
  EXPECT_EQ(client.run.game().last_round_winner, room_number(client.host_room.state(), "winner", -1, 3, -2));
  EXPECT_EQ(client.run.online->last_state().value("phase", std::string()), "result");
}

TEST(OnlineFastForward, LeavingMidWayShowsNoRoundResult) {
  client_run client;
  ASSERT_TRUE(client.play_until([&] { return client.run.online->resolution_calls > 0; }));
  // The wait ends after the first call, which may already have finished the replay, so both
  // outcomes are accepted.
  if (client.run.game().screen == "battle") {
    client.run.online->menu();
    bool shown = false;
    client.run.frames_until([&] {
      shown |= client.run.game().screen == "round_result";
      // Never true, so all 30 frames run and a result screen that flashes up in between is noticed
      // too.
      return false;
    }, 30);
    EXPECT_FALSE(shown);
    EXPECT_EQ(client.run.game().screen, "online_setup");
  } else {
    // The first call caught up at once: nothing was left to abandon.
    EXPECT_EQ(client.run.game().screen, "round_result");
  }
}

}  // namespace
}  // namespace brevanox::online_ui_test
