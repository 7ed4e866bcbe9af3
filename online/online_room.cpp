#include "online/online_room.h"

#include "online/core/room_authority.h"
#include "online/room_gateway.h"
#include "platform/net/enet_transport.h"

namespace brevanox {

online_room::online_room(std::shared_ptr<const MapData> maps, QObject* parent)
    : battle_room(parent), _maps(std::move(maps)) {
  setObjectName(QStringLiteral("NetworkRoom"));
}

online_room::~online_room() { close(); }

void online_room::set_ms_clock(clock ms) { _ms_clock = std::move(ms); }
void online_room::set_usec_clock(clock usec) { _usec_clock = std::move(usec); }
void online_room::set_admission_clock(clock ms) { _admission_clock = std::move(ms); }

transport_error online_room::host_lan(std::string_view, std::string_view, std::uint16_t, bool, bool,
                                      const nlohmann::json&, std::string_view, const nlohmann::json&) {
  return transport_error::no_enet;
}
transport_error online_room::join_lan(std::string_view, std::uint16_t) { return transport_error::no_enet; }
void online_room::attach(std::unique_ptr<packet_transport>, bool, std::string_view, std::string_view, bool, bool,
                         const nlohmann::json&, std::string_view, const nlohmann::json&) {}
void online_room::close() { _peer.reset(); }
void online_room::command(std::string_view, const nlohmann::json&) {}
bool online_room::send_emote(std::string_view) { return false; }
bool online_room::approve_applicant(int, std::string_view) { return false; }
bool online_room::reject_applicant(int, std::string_view) { return false; }
void online_room::process(double) {}
std::shared_ptr<battle_sim> online_room::authority_battle() const { return nullptr; }
std::uint16_t online_room::port() const { return 0; }
std::optional<std::int64_t> online_room::last_seen(int) const { return std::nullopt; }

}  // namespace brevanox
