// A client's intake of a room state over arbitrary bytes: decoded as the
// transport joins a message, then accepted with no state held and after an
// honest one while an action is awaited. Properties: no crash and no
// undefined behaviour; whatever is taken prints and decodes to a state that
// is taken again as it is, and its mirrored session passes the rules for
// its seat.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/core/room_authority.h"
#include "online/core/room_mirror.h"
#include "online/core/room_state_check.h"
#include "platform/core/compact_json.h"
#include "platform/core/strict_json.h"
#include "support_bytes.h"

namespace {

using nlohmann::json;
using namespace brevanox;

std::optional<json> _decode(std::string_view bytes) {
  auto value = strict_json::parse(bytes, 256000, 8);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

// Seat 0's state in the draft of an honest duel.
const json& _held(const std::shared_ptr<const MapData>& maps) {
  static const json held = [&] {
    room_authority room(maps, 11, "open", "duel");
    room.add_peer(1);
    room.add_peer(2);
    room.command(1, 1, 1, "faction", json::array({"Aegis"}));
    room.command(1, 2, 1, "buy", json::array({"aegis_rifle", 4}));
    RoomSnapshot view = room.snapshot(0);
    view.profiles = json::array();
    for (int s = 1; s <= 2; ++s) {
      view.profiles.push_back({{"name", "قائد " + std::to_string(s)}, {"avatar", "aegis_rifle"}, {"photo", ""},
                               {"level", 1}});
    }
    view.room_tag = "00112233445566778899aabbccddeeff";
    return room_state_check::normalised(view.to_json());
  }();
  return held;
}

[[noreturn]] void _fail(const char* what) {
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

void _check(const json& message, const json& held, bool awaiting, std::int64_t sequence, const MapData& maps,
            const std::shared_ptr<const MapData>& shared) {
  const auto taken = room_state_check::accept(message, held, awaiting, sequence, maps);
  if (!taken) return;
  const auto again = _decode(compact_dump(taken->state));
  if (!again) _fail("a taken state did not print and decode");
  const auto retaken = room_state_check::accept(*again, held, awaiting, sequence, maps);
  if (!retaken || retaken->state != taken->state || retaken->sequence != taken->sequence) {
    _fail("a taken state was not taken again as it was");
  }
  match_session mirror(shared);
  std::string why;
  if (!mirror.restore_view(room_mirror::session_state(taken->state), taken->state["seat"].get<int>(), &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    _fail("a taken state's session failed the rules for its seat");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::shared_ptr<const MapData>& maps = fuzzing::build_maps();
  const auto message = _decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!message) return 0;
  _check(*message, json::object(), false, 0, *maps, maps);
  _check(*message, _held(maps), true, 2, *maps, maps);
  return 0;
}
