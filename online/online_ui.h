#pragma once
// Online play inside the game: one object for the whole run, made with the
// game controller. It holds the room options the player chose, opens rooms
// over the local network (or, through the services seam, the online
// service) and closes them, is the one path by which a player action reaches
// the room, mirrors every room state into the controller's match session and
// opens the screen the state names, and turns every failure into the landing
// with a message.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/online_services.h"
#include "shell/controller/online_hooks.h"

class QQuickItem;

namespace brevanox {

class battle_sim;
class main;
class online_room;

class online_ui final : public QObject, public online_link {
  Q_OBJECT

 public:
  static constexpr std::uint16_t LAN_PORT = 17777;
  // The client's fast-forward of a battle behind the host's result: ticks and
  // microseconds of one call, one call a frame.
  static constexpr int RESOLUTION_TICKS = 64;
  static constexpr std::int64_t RESOLUTION_USEC = 4000;

  static inline const QString NEED_CODE = QStringLiteral("اكتب رمز الغرفة أولًا");
  static inline const QString CLOUD_BUSY = QStringLiteral("انتظر اكتمال حفظ الملف أو استرجاعه قبل فتح الغرفة.");
  static inline const QString ACCOUNT_BUSY = QStringLiteral("انتظر حتى تنتهي عملية الحساب قبل فتح غرفة جديدة.");
  static inline const QString OPEN_FAILED = QStringLiteral("تعذّر فتح الاتصال (%1). تأكد من الشبكة وأن الغرفة شغّالة.");
  static inline const QString ROOM_ENDED = QStringLiteral("انتهت الغرفة بعد خروج أحد اللاعبين");
  static inline const QString CONNECTING = QStringLiteral("جاري الاتصال…");
  static inline const QString REQUESTS = QStringLiteral("طلبات الانضمام");
  static inline const QString AWAITING_HOST = QStringLiteral("بانتظار موافقة صاحب الغرفة");
  static inline const QString LOBBY_TITLE = QStringLiteral("بانتظار اللاعبين · %1 / %2");
  static inline const QString FORMATION_READY = QStringLiteral("تشكيلتك جاهزة · بانتظار الباقيين");

  // The device's local addresses, in the platform's order.
  using address_source = std::function<std::vector<std::string>()>;

  explicit online_ui(main& game, std::unique_ptr<online_services> services = nullptr);
  ~online_ui() override;
  online_ui(const online_ui&) = delete;
  online_ui& operator=(const online_ui&) = delete;

  // --- what the game controller asks (online_link) --------------------------

  void stop() override;
  void menu() override { menu(QString()); }
  void command(const nlohmann::json& action) override;
  bool room() const override { return room_ != nullptr; }
  bool pending() const override { return pending_; }
  const nlohmann::json& last_state() const override { return last_state_; }
  std::string room_tag() const override;
  std::string local_owner_id() const override;
  bool account_busy() const override { return services_->account_busy(); }
  QString friends_title() const override;
  void waiting(const QString& title) override;
  std::string format() const override { return chosen_format; }
  void ensure_gateway() override { services_->ensure(); }
  // The account screen comes with the services; until then a notice.
  void show_account() override;
  // The emote overlay; it sends through the room while one exists.
  QQuickItem* create_social_hud(QQuickItem* parent) override;

  // --- connection ------------------------------------------------------------

  // The landing, after leaving any room; `message` shows in coral.
  void menu(const QString& message);
  void create_menu();
  // A titled option list of the online forms.
  QQuickItem* choice(const QString& title, const QStringList& items, int index, double y,
                     std::function<void(int)> callback, const QString& id);
  // Opens one room (the LAN path at once, the service's when it answers).
  void connect_room(bool host, const std::string& invite_id = {}, bool host_public = false,
                    const std::optional<DirectoryRow>& selected = std::nullopt);
  // The landing's join: the typed text without blanks; a text with "." or
  // ":" is a local-network address, any other an online room code.
  void join(const QString& typed);
  // "lan" for a text with "." or ":", else "eos".
  static std::string transport_for(const std::string& code);
  void command(std::string_view action, const nlohmann::json& args = nlohmann::json::array());
  void connection_error(const QString& message);
  nlohmann::json settings(bool duel = false);
  static QString settings_summary(const nlohmann::json& options);
  void friend_back();
  // The host's shown addresses: every one with a ".", except loopback and
  // link-local ones, joined by " / ".
  static std::string shown_addresses(const std::vector<std::string>& addresses);

  // --- the mirror --------------------------------------------------------------

  void apply(const nlohmann::json& view);

  // --- what other parts read and tests set -------------------------------------

  main& game;
  online_room* room_node() const { return room_; }
  online_services& services() const { return *services_; }

  std::string connection = "eos";
  std::string chosen_format = "duel";
  std::string rules = "ranked";
  bool kill_rewards_enabled = true;
  bool walls_enabled = true;
  int starting_cash = 5000;
  int round_seconds = 120;
  std::string battlefield = "supplied32_desert_village";
  std::string room_code;
  int battle_seen = 0;
  int resolving_round = -1;
  std::int64_t connection_attempt = 0;
  bool public_host = false;
  bool fallback_pending = false;
  // The port of local-network rooms; tests use a free one.
  std::uint16_t lan_port = LAN_PORT;
  address_source local_addresses;
  // Microseconds for the fast-forward's budget; the program's clock by default.
  std::function<std::int64_t()> usec_clock;
  // Calls of advance_resolution by the fast-forward, for tests.
  int resolution_calls = 0;

 private:
  online_room* _make_room();
  bool _current(const QPointer<online_room>& noted, std::int64_t attempt) const;
  void _before_host_battle_step(const QPointer<online_room>& noted, std::int64_t attempt, battle_sim* battle);
  void _route(const nlohmann::json& view, bool afresh, const nlohmann::json& kept_army);
  void _battle_start(const nlohmann::json& view);
  void _result(const nlohmann::json& view);
  void _fast_forward(QPointer<QObject> board, QPointer<online_room> noted, std::int64_t attempt,
                     std::int64_t match_id, int winner);
  void _finish_result(QPointer<QObject> board, int winner);
  // Quick match comes later; its steps do nothing yet.
  void _quick_human_joined() {}
  bool _quick_active() const { return false; }

  std::unique_ptr<online_services> services_;
  online_room* room_ = nullptr;
  nlohmann::json last_state_ = nlohmann::json::object();
  bool pending_ = false;
};

}  // namespace brevanox
