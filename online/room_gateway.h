#pragma once
// What a room over the online service asks of the services gateway: the
// lobby behind it, who its members are on the transport, and the public
// side (the listed state and the removal of refused players). The services
// binding implements it; a room on the local network has none.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Qt's "slots" keyword macro would eat the directory row's field of that name.
#pragma push_macro("slots")
#undef slots
#include "online/core/public_directory32.h"
#pragma pop_macro("slots")

namespace brevanox {

class room_gateway {
 public:
  virtual ~room_gateway() = default;

  // The public-room attributes of the lobby; nothing for a private room.
  virtual std::optional<DirectoryRow> public_meta() const = 0;

  // The gateway holds a lobby, this player owns it, and the owner's product
  // user id.
  virtual bool has_lobby() const = 0;
  virtual bool is_owner() const = 0;
  virtual std::string owner_product_user_id() const = 0;

  // The product user id behind a transport peer; empty when unknown.
  virtual std::string peer_puid(int peer) const = 0;
  // The transport peer of a lobby member; 0 when it has none.
  virtual int member_peer_id(std::string_view product_user_id) const = 0;
  // The product user ids of the lobby's current members, the owner included.
  virtual std::vector<std::string> native_member_ids() const = 0;

  // The host takes requests at all.
  virtual bool admission_open() const = 0;
  // The peer is a current member of the lobby that has not been refused
  // (owner_only: and it is the lobby's owner).
  virtual bool member_authenticated(int peer, bool owner_only) const = 0;
  // Lists the room as open or closed with its player count.
  virtual void set_public_state(bool open, int players) = 0;
  // Refuses the product user id for the rest of the lobby's life,
  // disconnects its peer and removes it from the lobby.
  virtual void remove_applicant(int peer, std::string_view product_user_id) = 0;
  // Releases the lobby and closes the room's transport.
  virtual void leave() = 0;

 protected:
  room_gateway() = default;
  room_gateway(const room_gateway&) = default;
  room_gateway& operator=(const room_gateway&) = default;
};

}  // namespace brevanox
