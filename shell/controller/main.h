#pragma once
// The game controller: one object for the whole run. It builds the UI root
// and its services in a fixed order, switches screens (`_clear`) without
// ever freeing a control whose handler may still run, keeps the navigation
// stack of parked menu pages, answers every way of going back through one
// back action, and fits the UI root into the window. Screens build with its
// toolkit and call back into it.
#include "battle_view/audio_backend.h"
#include "platform/qt/control_style.h"
#include "rules/catalogue/roster.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/session/match_session.h"
#include "shell/core/player_profile.h"
#include "shell/core/save_game.h"
#include "platform/display/display_settings.h"
#include "shell/controller/online_hooks.h"
#include "shell/ui/dialog_skin.h"
#include "shell/ui/holo_theme30.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QQuickWindow;

namespace brevanox {

class arena;
class screen_input_gate;
class battle_room;
class frame_loop;
class profile_badge;
class sound;
class ui_experience;
class ui_factory;
class ui_root;
class main;

// Module handles other modules reach through the controller.
namespace Format = match_format;
namespace Roster = roster;
namespace Save = save_game;
namespace Holo = holo_theme30;
namespace DialogSkin = dialog_skin;

// What the controller gets from outside: services that tests replace and the
// modules that are wired in later.
struct GameServices {
  // The sound engine; the game passes OpenAL, tests a fake.
  std::function<std::unique_ptr<audio_backend>()> audio;
  // Moves a legacy saved match to the current save path; the saved-match
  // module connects here. Default: nothing to migrate.
  std::function<void(const std::filesystem::path& legacy, const std::filesystem::path& save)> migrate_legacy;
  // Saves the current match; false when the save failed. Default: nothing to save.
  std::function<bool(main&)> save_progress;
  // Ends the program; default QCoreApplication::quit.
  std::function<void()> quit;
  std::unique_ptr<online_link> online;
  // Makes online play for the controller at start-up; it takes the place of
  // `online`. The composition root injects it, as the shell sits below it.
  std::function<std::unique_ptr<online_link>(main&)> make_online;
  std::unique_ptr<cloud_link> cloud;
  std::unique_ptr<cloud_screen_link> cloud_screen;
  // The round presentation of the round-end screens, when they exist.
  std::function<void(main&, int winner, int token)> finish_round_presentation;
  // The map data every match is played on and every saved match is checked against.
  std::shared_ptr<const MapData> maps;
  // Microseconds since the program started (monotonic); seeds new matches.
  std::function<std::int64_t()> clock;
  // Opens a web address in the system browser; default QDesktopServices.
  std::function<void(const QUrl&)> open_url;
  // Takes the place of the match flow's start of a new match (tests watch
  // which mode a page asked for). Default: the match flow itself.
  std::function<void(main&, const QString& mode)> new_match;
};

class main : public QObject {
  Q_OBJECT

 public:
  static inline const QColor INK{0x02, 0x0f, 0x18};
  static inline const QColor PANEL{0x06, 0x1d, 0x2b};
  static inline const QColor LINE{0x78, 0xaf, 0xca};
  static inline const QColor TEXT{0xf5, 0xf9, 0xfc};
  static inline const QColor MUTED{0x9f, 0xc5, 0xdc};
  static inline const QColor TEAL{0x00, 0xe4, 0xef};
  static inline const QColor GOLD{0x00, 0xe4, 0xef};
  static inline const QColor CORAL{0xe9, 0x92, 0x78};

  using Session = match_session;

  static inline const QStringList MENU_PAGES = {
      "audio",       "about",   "asset_credits", "shop_modes",   "team_setup",    "match_formats",
      "battlefields", "roster", "help",          "profile",      "cloud_profile", "online_setup",
      "online_create", "friends", "account",     "epic_friends"};
  static constexpr int NAVIGATION_LIMIT = 12;
  static constexpr const char* SAVE_FILE = "match-multiplayer-progress.json";
  static constexpr const char* LEGACY_SAVE_FILE = "match-economy-progress.json";
  static constexpr const char* PROFILE_FILE = "player-profile-v1.json";

  struct NavigationEntry {
    QString screen;
    QPointer<QQuickItem> holder;  // only for a parked menu page
    QString focus;
  };

  // A flat box: the fill and border of StyleBox plus its drop shadow.
  struct FlatStyle {
    StyleBox box;
    QColor shadow_color;
    double shadow_size = 0.0;
    QPointF shadow_offset;
  };

  main(QQuickWindow& window, QQmlEngine& engine, frame_loop& loop, GameServices services = {},
       QObject* parent = nullptr);
  ~main() override;
  main(const main&) = delete;
  main& operator=(const main&) = delete;

  // Entering the tree: builds everything in order and shows home.
  void start();

  // Fields.
  std::unique_ptr<Session> match_state;
  QPointer<QQuickItem> arena;
  QString mode = QStringLiteral("training");
  QString screen = QStringLiteral("home");
  QPointer<QQuickItem> battle_clock;
  QPointer<QQuickItem> pause_button;
  std::map<std::string, QImage> unit_textures;
  int selected_unit = -1;
  QString formation_hint;
  QString roster_faction = QStringLiteral("Aegis");
  int last_round_winner = -1;
  int round_played = 1;
  std::filesystem::path save_path;
  bool save_failed = false;
  std::filesystem::path settings_path;
  QPointer<QObject> shop;
  int reinforcement_page = 0;
  std::unique_ptr<online_link> online;
  std::unique_ptr<cloud_link> profile_cloud;
  std::unique_ptr<cloud_screen_link> profile_cloud_ui;
  // False while do-nothing links stand in for online play and the cloud
  // backup screen; the buttons to them then say why nothing opens.
  bool online_wired = false;
  bool cloud_screen_wired = false;
  std::shared_ptr<brevanox::display_settings> display_settings;
  bool layout_pending = false;
  bool kill_rewards_enabled = true;
  bool walls_enabled = true;
  bool building_walls = false;
  int starting_cash = 5000;
  int computer_round_seconds = round_duration::DEFAULT;
  QPointer<QQuickItem> battle_income;
  QPointer<QQuickItem> battle_income_panel;
  QString battlefield = QStringLiteral("supplied32_desert_village");
  bool quick_training = false;
  std::unique_ptr<PlayerProfile> profile;
  std::filesystem::path profile_path;
  std::string profile_identity;
  QPointer<QObject> profile_ui;
  std::vector<NavigationEntry> navigation_pages;
  QPointer<brevanox::ui_experience> ui_experience;
  int result_presentation_token = 0;
  brevanox::sound* sound = nullptr;

  // The local match flow: the wizard's choices and the map data.
  std::shared_ptr<const MapData> maps;
  QString opponent = QStringLiteral("training");
  QString wizard_rules = QStringLiteral("open");
  QString wizard_format = QStringLiteral("duel");

  // Builders of the menu pages, by id; a page's module registers its own.
  std::map<QString, std::function<void(main&)>> page_builders;

  // Handles.
  QQuickItem* ui() const;
  ui_root* root() const { return root_.get(); }
  ui_factory& controls() const { return *controls_; }
  frame_loop& loop() const { return loop_; }
  QQuickWindow& window() const { return window_; }
  QQuickItem* board() const { return arena.data(); }
  // The controller's size: the window's, in logical pixels.
  QSizeF size() const;
  bool mobile() const;

  // Screens.
  void _clear(const QString& new_screen);
  void show_home();
  void show_page(const QString& id);
  void show_audio() { show_page(QStringLiteral("audio")); }
  void show_profile();
  void show_about() { show_page(QStringLiteral("about")); }
  void show_help() { show_page(QStringLiteral("help")); }
  void show_asset_credits() { show_page(QStringLiteral("asset_credits")); }
  // Only "https://" and "http://" addresses reach the browser.
  void open_url(const QUrl& url);

  // Identity and profile.
  void profile_updated();
  void switch_profile_identity(const std::string& identity);
  // The profile file of a product user id, in the data folder.
  static std::string identity_file(const std::string& identity);
  // The emote overlay over the online match screens, and a relayed emote.
  void ensure_social_hud();
  void receive_emote(const nlohmann::json& event);
  // While true, the cloud backup leaves the profile alone.
  bool cloud_activity_busy() const;
  void _previous_menu();
  void request_back();
  void confirm_leave(const std::function<void()>& destination);
  bool identity_operation_busy() const;
  void explain_identity_wait();
  // A one-button notice `name` that says why something cannot be done here.
  void explain_unavailable(const QString& name, const QString& title, const QString& text);
  bool _save_progress();

  // The local match flow.
  std::optional<SavedMatch> saved_match() const;
  // The saved-match writer the game connects to GameServices::save_progress.
  static bool write_match(main& game);
  void request_new_match(const QString& opponent);
  void _confirm_saved_replacement(std::function<void()> proceed, std::function<void()> cancel = {});
  void show_shop_modes();
  void show_match_formats();
  void show_battlefields();
  void show_team_setup();
  void start_match(const QString& mode, const QString& rules = QStringLiteral("ranked"),
                   const QString& format = QStringLiteral("duel"));
  void start_demo();
  // The two armies the demonstration battle is fought with, Aegis then Forge.
  static const std::vector<std::vector<ArmyGroup>>& demo_armies();
  void show_factions();
  void choose_faction(const QString& faction);
  void show_draft();
  void show_formation();
  void show_battle(battle_room* host_room = nullptr);
  void show_match_result();
  void show_online();
  void resume_match();
  void show_resume_handoff();
  void show_handoff();
  void show_return_handoff();
  void play_pick();

  // Buying and the army guide.
  void choose_unit(const QString& id, int count = 1);
  void skip_choice();
  void finish_shopping();
  void show_roster();

  // Layout.
  void _resize();
  void _queue_layout();
  void _apply_layout();

  // Toolkit.
  QQuickItem* _label(const QString& text, const QRectF& rect, int font_size = 24, const QColor& color = TEXT,
                     Qt::Alignment align = Qt::AlignHCenter, QQuickItem* parent = nullptr);
  QQuickItem* _button(const QString& text, const QRectF& rect, std::function<void()> action, bool primary = false,
                      const QString& id = {});
  QQuickItem* _panel(const QRectF& rect, const QColor& color = PANEL, const QColor& border = LINE);
  QQuickItem* _texture(const std::string& unit_id, const QRectF& rect, QQuickItem* parent = nullptr);
  void _topbar(bool back = true);
  // Names a control that may not have been made.
  static QQuickItem* _named(QQuickItem* item, const QString& name) {
    if (item) item->setObjectName(name);
    return item;
  }
  void _brand(const QRectF& rect);
  void _retire_ui(const std::vector<QObject*>& nodes);
  static FlatStyle _style(const QColor& color, const QColor& border = LINE, double radius = 8);
  brevanox::profile_badge* profile_badge(const nlohmann::json& card, const QRectF& rect, const QColor& accent = GOLD);
  QString player_name(int side) const;
  void wall_toggle(const QRectF& rect, bool enabled, std::function<void(bool)> callback);
  void reward_toggle(const QRectF& rect, bool enabled, std::function<void(bool)> callback);
  void budget_picker(const QRectF& rect, int value, std::function<void(int)> callback);

  // The battle screen and the round end (battle_screen.cpp).
  QString battle_legend() const;
  void _toggle_pause();
  void _toggle_speed();
  void _on_battle_completed(int winner, bool authoritative = false);
  void _finish_round_presentation(int winner, int token, QPointer<QQuickItem> board);
  void show_round_report();
  void close_round_report();
  void _continue_round();
  void record_completed_match();
  // The profile key of the local match in progress.
  QString local_match_key() const;
  // Seconds the round result is held for deaths still shown: 0 for none.
  static double presentation_hold(double death_seconds, double speed);
  // Seconds the board's deaths still need; tests replace the stage's answer.
  std::function<double(const brevanox::arena&)> death_seconds;
  // Outcomes already presented this run, oldest first, and the level a
  // credited match reached, 0 while none waits for its notice.
  std::deque<QString> result_cues33;
  int pending_level33 = 0;
  int demos_started = 0;
  // The session refused the last battle's result: nothing was paid.
  bool round_refused = false;
  void _battle_frame();
  void _presentation_wait(int winner, int token, QPointer<QQuickItem> board);

  // The dialog named `name` under the UI root, if it exists.
  QObject* dialog_named(const QString& name) const;

  // The formation screen, its dialogs and the field header.
  void choose_cell(int cell);
  void select_deploy_unit(int index);
  void drop_deployment(int index, int cell);
  void change_reinforcement_page(int direction);
  void auto_place();
  void confirm_deployment();
  brevanox::arena* _make_arena(const QRectF& rect);
  // The board kept between the field screens (parked while another screen
  // shows), so that a rebuild makes no new 3D world; null until the first.
  QPointer<brevanox::arena> kept_board;
  // Drops taps made on a screen that a newer one has replaced but not yet drawn.
  std::unique_ptr<screen_input_gate> input_gate;
  std::array<int, 3> kept_look{};  // the display settings it was made with
  void _park_board();
  // True for the kept board, which screen changes leave in place.
  bool _kept(const QObject* child) const;
  void _add_camera_controls(bool formation);
  void _reproject_cells();
  // Where the formation's camera band starts on the board: below its panels.
  double _formation_band_top() const;
  void _refresh_formation();
  void _field_header(const QString& title);
  void _scoreboard(bool compact = false);
  void show_reinforcement(int index);
  void show_workshop(int index);
  void toggle_wall_building();
  void confirm_purchase_revision();
  void revise_purchases();
  // Milliseconds on the clock the board's gesture guard counts in; tests
  // replace it. Default: the wall clock the board reads.
  std::function<std::int64_t()> board_msec;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _register_flow_pages();
  // The cloud backup's wiring at start and its binding on an identity change.
  void _wire_profile_cloud();
  void _rebind_profile_cloud(const std::string& identity, bool always);
  social_hud_link* _social_hud();
  std::int64_t _clock() const { return services_.clock(); }
  void _update_navigation(const QString& new_screen);
  void _free_holder(QQuickItem* holder);
  void _reset_screen_handles();
  void _add_backdrop(const QString& new_screen);
  QObject* _open_dialog(const QString& name, QSizeF design_size, const QString& title, const QString& text,
                        const QString& accept, const QString& cancel, std::function<void()> on_accept,
                        std::function<void()> on_cancel);
  void _window_closing();
  void _application_state(Qt::ApplicationState state);
  void _fill_unit_textures();
  void _quit();
  bool _online() const { return mode == QLatin1String("online"); }
  bool _battle_playing() const;
  void _set_battle_playing(bool playing);
  // Formation helpers.
  void _formation_build();
  void _group_panel(int index, double y);
  void _wall_tap(int cell);
  bool _formation_still(const Session* opened_for) const;

  QQuickWindow& window_;
  QQmlEngine& engine_;
  frame_loop& loop_;
  GameServices services_;
  std::unique_ptr<ui_factory> controls_;
  std::unique_ptr<ui_root> root_;
};

}  // namespace brevanox
