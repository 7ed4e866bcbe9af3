#pragma once
// The one way from the game to the online service: the packaged
// configuration, the platform's start, the device login, and the rooms over
// service lobbies and P2P sockets. Every service call goes through one
// service_request; every wait is a step run once a frame from the frame
// loop (the binding ticks there too, at frame_loop::SERVICES), tied to the
// generation that leave raises, so a wait begun for an older room gives up.
// Answers reach their callers from frame callbacks, never inside the call.
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/room_gateway.h"
#include "platform/net/packet_transport.h"
#include "platform/qt/frame_loop.h"
// Qt's "slots" keyword macro would eat the lobby's field of that name.
#pragma push_macro("slots")
#undef slots
#include "services/binding/service_binding.h"
#include "services/gateway_account.h"
#include "services/p2p_transport.h"
#include "services/service_request.h"
#pragma pop_macro("slots")

namespace brevanox {

namespace gateway_texts {
inline constexpr std::string_view NOT_CONFIGURED =
    "ربط EOS يحتاج إعدادات مشروع Epic لهذه النسخة. الشبكة المحلية متاحة.";
inline constexpr std::string_view NO_P2P = "مكتبة اتصال EOS غير متاحة على هذه المنصة";
inline constexpr std::string_view START_FAILED = "تعذّر تهيئة EOS. تحقق من إعدادات المشروع";
inline constexpr std::string_view ACCOUNT_BUSY = "انتظر اكتمال تسجيل الحساب قبل فتح غرفة.";
inline constexpr std::string_view DEVICE_ID_FAILED = "تعذّر إعداد هوية الجهاز لخدمة EOS";
inline constexpr std::string_view LOGIN_FAILED = "تعذّر تسجيل اتصال EOS. تحقق من الإنترنت وصلاحيات المشروع";
inline constexpr std::string_view STILL_CLOSING = "الاتصال السابق ما زال يُغلق؛ جرّب بعد قليل.";
inline constexpr std::string_view RELEASE_FAILED = "لم تؤكد الخدمة إغلاق الغرفة السابقة. ارجع وحاول مجددًا.";
inline constexpr std::string_view PUBLIC_INVALID = "إعدادات الغرفة العامة غير صالحة";
inline constexpr std::string_view IDENTITY_CHANGED =
    "تغيّر حساب اللاعب. أغلق اللعبة وافتحها مرة واحدة لتجديد الاتصال بهذا الحساب. إعادة المباريات لا تحتاج إعادة "
    "تشغيل.";
inline constexpr std::string_view ROW_CHANGED = "الغرفة تغيّرت أو امتلأت. حدّث القائمة.";
inline constexpr std::string_view INVITE_GONE = "الدعوة منتهية أو الغرفة ممتلئة أو الإصدار مختلف.";
inline constexpr std::string_view CODE_FORM = "رمز EOS يتكوّن من 12 حرفًا ورقمًا";
inline constexpr std::string_view OPEN_FAILED = "تعذّر فتح الغرفة. تحقق من الرمز والسعة والاتصال";
inline constexpr std::string_view INCOMPATIBLE = "إصدار الغرفة غير متوافق. حدّث اللعبة على كل الأجهزة.";
inline constexpr std::string_view TRANSPORT_FAILED = "تعذّر فتح اتصال اللاعبين عبر EOS";
}  // namespace gateway_texts

struct GatewayClocks {
  // Milliseconds for time-outs and waits; the program's running time when empty.
  std::function<std::int64_t()> ms;
  // The lobby search rate limit's clock; the same as ms when empty.
  std::function<std::int64_t()> search;
};

// One room request; the way is chosen in this order: host, a selected public
// row, an invitation, the typed code.
struct OpenRoomRequest {
  bool host = false;
  std::string join_code;
  int capacity = 2;
  std::string invite_id;
  std::optional<nlohmann::json> public_settings;  // a RoomSettings, for a public host
  std::string public_flow;                         // "", "request" or "quick"
  std::string nickname;
  std::shared_ptr<const lobby_view> selected;  // a DirectoryRow's details
};

class eos_gateway final : public QObject, public room_gateway {
  Q_OBJECT

 public:
  static constexpr std::string_view CONFIG = "config/eos.local.cfg";
  static constexpr std::string_view BUCKET = "Brevanox10";
  static constexpr std::string_view PRODUCT = "Brevanox";
  static constexpr std::string_view VERSION = "0.7.0";
  static constexpr std::int64_t OPEN_WAIT_MS = 30000;
  static constexpr std::int64_t CLEANUP_WAIT_MS = 15000;
  static constexpr std::int64_t SEARCH_SPACING_MS = 3000;
  static constexpr std::int64_t CODE_SEARCH_PAUSE_MS = 1500;
  static constexpr int CODE_SEARCHES = 4;
  static constexpr int SEARCH_RESULTS = 25;

  // The binding and the loop must outlive the gateway.
  eos_gateway(service_binding& binding, frame_loop& loop, GatewayClocks clocks = {}, QObject* parent = nullptr);
  ~eos_gateway() override;
  eos_gateway(const eos_gateway&) = delete;
  eos_gateway& operator=(const eos_gateway&) = delete;

  // Configuration, read afresh by every call.
  bool configured() const;
  bool epic_enabled() const;
  bool presence_enabled() const;
  bool cloud_enabled() const;

  // Starts the platform once; false with error() set.
  bool initialize();
  // Makes sure a current product user id exists; answers from a frame.
  void login(std::function<void(bool)> done);
  static bool transport_identity_matches(std::string_view native_id, std::string_view current_id);

  // Opens a room: the transport (shared with the gateway, which closes it on
  // leave), or null with error() telling why (nothing after a leave).
  void open_room(OpenRoomRequest request, std::function<void(std::unique_ptr<packet_transport>)> done);
  void leave() override;
  bool cleanup_complete() const;
  void wait_for_cleanup(std::function<void(bool)> done, std::int64_t timeout_ms = CLEANUP_WAIT_MS);
  std::optional<LobbyDetails> invite_details(std::string_view invite_id) const;

  // room_gateway.
  std::optional<DirectoryRow> public_meta() const override { return _public_meta; }
  bool has_lobby() const override { return _lobby.has_value(); }
  bool is_owner() const override;
  std::string owner_product_user_id() const override;
  std::string peer_puid(int peer) const override;
  int member_peer_id(std::string_view product_user_id) const override;
  std::vector<std::string> native_member_ids() const override;
  bool admission_open() const override { return _admission_open; }
  bool member_authenticated(int peer, bool owner_only) const override;
  void set_public_state(bool, int) override {}
  void remove_applicant(int, std::string_view) override {}

  void set_account(gateway_account* account) { _account = account; }
  void set_search_clock(std::function<std::int64_t()> clock) { _search_clock = std::move(clock); }

  const std::string& error() const { return _error; }
  bool initialized() const { return _initialized; }
  bool login_busy() const { return _login_busy; }
  bool busy() const { return _busy; }
  int closing() const { return _closing; }
  std::int64_t generation() const { return _generation; }
  const std::string& code() const { return _code; }
  std::int64_t last_search_ms() const { return _last_search_ms; }
  p2p_transport* transport() const { return _transport.get(); }
  // The current lobby as the service now tells it.
  std::optional<LobbyDetails> lobby() const;
  std::size_t unreleased_lobbies() const { return _unreleased.size(); }

 private:
  struct LobbyHandle {
    std::string id;
    std::string local_user;
    friend bool operator==(const LobbyHandle&, const LobbyHandle&) = default;
  };
  struct OpenAttempt;
  using candidate_done = std::function<void(std::optional<LobbyHandle>)>;
  enum class search_outcome { found, failed, cancelled };

  void _frame();
  // Runs step once a frame until it answers true.
  void _each_frame(std::function<bool()> step);
  std::int64_t _now() const { return _clock(); }
  bool _work_running() const;

  void _login_once(std::function<void(bool)> done);
  void _login_guest(std::function<void(bool)> done);
  void _post_login();

  void _open_start(const std::shared_ptr<OpenAttempt>& attempt);
  void _open_logged_in(const std::shared_ptr<OpenAttempt>& attempt);
  void _host_lobby(const std::shared_ptr<OpenAttempt>& attempt, candidate_done done);
  void _join_row(const std::shared_ptr<OpenAttempt>& attempt, candidate_done done);
  void _join_code(const std::shared_ptr<OpenAttempt>& attempt, std::string code, int searches, candidate_done done);
  void _join(const LobbyDetails& details, candidate_done done);
  void _open_candidate(const std::shared_ptr<OpenAttempt>& attempt, std::optional<LobbyHandle> candidate);
  void _open_failed(const std::shared_ptr<OpenAttempt>& attempt, std::string_view text);
  void _find_serialized(std::int64_t generation, LobbyAttributes filters,
                        std::function<void(search_outcome, std::vector<LobbyDetails>)> done);
  bool _compatible(const lobby_view& lobby) const;
  void _accept_requests();

  // Closes the current room's transport and releases its lobbies, without
  // ending the waits of the generation.
  void _drop_room();
  void _release_lobby(const LobbyHandle& lobby, std::function<void()> then = {});
  void _close_transport(const std::shared_ptr<p2p_transport>& transport);
  std::optional<LobbyDetails> _details(const LobbyHandle& lobby) const;
  // Releases a lobby whose answer came after its call had timed out.
  service_request::answer _release_late(std::string local_user);

  service_binding& _binding;
  frame_loop& _loop;
  std::function<std::int64_t()> _clock;
  std::function<std::int64_t()> _search_clock;
  service_request _requests;
  std::vector<std::function<bool()>> _steps;
  // Lets a frame stop when a step's answer ends the gateway.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  gateway_account* _account = nullptr;

  std::string _error;
  bool _initialized = false;
  bool _login_busy = false;
  bool _busy = false;
  bool _search_busy = false;
  int _closing = 0;
  std::int64_t _generation = 0;
  std::int64_t _last_search_ms = -SEARCH_SPACING_MS;

  std::string _code;
  std::optional<LobbyHandle> _lobby;
  std::shared_ptr<p2p_transport> _transport;
  std::optional<DirectoryRow> _public_meta;
  bool _admission_open = false;
  bool _desired_open = false;
  int _desired_players = 1;
  std::set<std::string, std::less<>> _denied_puids;
  std::vector<LobbyHandle> _unreleased;
  std::vector<LobbyHandle> _releasing;
};

}  // namespace brevanox
