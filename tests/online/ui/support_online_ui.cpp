/*
 * Builds a game whose online play runs in-process and drives it frame by frame. Room requests are
 * recorded, then answered at once or held until the test releases them; a host's answer leaves its
 * end in `hub`, which later joins need. The driver turns room states into moves, one at a time.
 */
#include "support_online_ui.h"

#include "platform/core/package.h"
#include "rules/maps/map_package.h"

#include <QQuickItem>

namespace brevanox::online_ui_test {

std::optional<OpenedRoom> fake_services::_open(const RoomOpenRequest& request) {
  if (answer_nothing) return std::nullopt;
  OpenedRoom made;
  if (request.host) {
    auto end = memory_transport::host(3);
    // Taken before the move below: the room will own the transport, and `hub` merely points at it.
    hub = end.get();
    made.transport = std::move(end);
  } else {
    if (!hub) return std::nullopt;
    made.transport = hub->join();
  }
  return made;
}

void fake_services::open_room(const RoomOpenRequest& request, opened done) {
  requests.push_back(request);
  if (!answer_now) {
    held.push_back(std::move(done));
    return;
  }
  done(_open(request));
}

void fake_services::answer_held() {
  std::vector<opened> waiting = std::move(held);
  held.clear();
  // Held opens pair with the newest requests: with 3 requests and 2 held, they use indices 1 and
  // 2. The held ones must therefore be the last requested.
  for (std::size_t i = 0; i < waiting.size(); ++i) waiting[i](_open(requests[requests.size() - waiting.size() + i]));
}

void driver::play(const json& state, bool host, bool awaiting, const std::function<void(const PlayerMove&)>& send) {
  if (state.empty()) return;
  const std::int64_t revision = room_number(state, "revision", 0, INT64_MAX, -1);
  if (revision != seen_revision) {
    seen_revision = revision;
    // A move counts as answered once a new revision comes with no action awaiting; until then no
    // other is chosen.
    if (pending && !awaiting) {
      player.answered(*pending, state);
      pending.reset();
    }
  }
  if (pending || awaiting) return;
  std::optional<PlayerMove> move = player.next(state, host);
  if (!move) return;
  pending = move;
  send(*move);
}

online_game::online_game(bool default_services) : maps(map_package::load(package::read)) {
  host = std::make_unique<test::game_host>([this, default_services](GameServices& made) {
    made.maps = maps;
    made.make_online = [this, default_services](main& game) -> std::unique_ptr<online_link> {
      std::unique_ptr<fake_services> seam = default_services ? nullptr : std::make_unique<fake_services>();
      // The ui owns the seam; this pointer stays null with the default services.
      services = seam.get();
      auto ui = std::make_unique<online_ui>(game, std::move(seam));
      online = ui.get();
      return ui;
    };
  });
}

bool online_game::frames_until(const std::function<bool()>& done, int limit, double dt) {
  for (int i = 0; i < limit; ++i) {
    if (done()) return true;
    host->frame(dt);
  }
  // `done` is asked once more after the last frame, so it can run `limit` + 1 times.
  return done();
}

QString online_game::text(const QString& name) const {
  QQuickItem* item = host->find(name);
  return item ? item->property("text").toString() : QString();
}

}  // namespace brevanox::online_ui_test
