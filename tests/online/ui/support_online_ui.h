#pragma once
// The game with online play on a fake services seam: rooms over it open on
// in-process transports, and scripted players play the other seats.
#include "online/online_room.h"
#include "online/online_services.h"
#include "online/online_ui.h"
#include "platform/net/memory_transport.h"
#include "support_game_host.h"
#include "tools/room_harness/scripted_player.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brevanox::online_ui_test {

using nlohmann::json;

// Opens rooms on an in-process network: a host gets the network's host end,
// a client a new end joined to `hub` (a host the test made).
class fake_services final : public online_services {
 public:
  memory_transport* hub = nullptr;  // the host end the last host room got, or the test's
  bool answer_now = true;
  bool answer_nothing = false;
  std::vector<RoomOpenRequest> requests;
  std::vector<opened> held;
  int leaves = 0;

  void open_room(const RoomOpenRequest& request, opened done) override;
  // Answers the held opens in order.
  void answer_held();
  QString error() const override { return QStringLiteral("تعذّر فتح الغرفة عبر الخدمة"); }
  std::string code() const override { return "0123456789AB"; }
  void leave() override { ++leaves; }

 private:
  std::optional<OpenedRoom> _open(const RoomOpenRequest& request);
};

// A scripted player on one room, moving only once the last move was answered.
struct driver {
  explicit driver(std::shared_ptr<const MapData> maps, int matches = 1) : player(std::move(maps), matches) {}
  scripted_player player;
  std::optional<PlayerMove> pending;
  std::int64_t seen_revision = -1;

  // Plays from `state`; `awaiting` says an action is unanswered.
  void play(const json& state, bool host, bool awaiting, const std::function<void(const PlayerMove&)>& send);
};

struct online_game {
  explicit online_game(bool default_services = false);
  std::shared_ptr<const MapData> maps;
  std::unique_ptr<test::game_host> host;
  online_ui* online = nullptr;
  fake_services* services = nullptr;

  main& game() const { return *host->game; }
  // Frames until `done` holds, at most `limit`; true when it held.
  bool frames_until(const std::function<bool()>& done, int limit = 3000, double dt = 1.0 / 60.0);
  QString text(const QString& name) const;
};

}  // namespace brevanox::online_ui_test
