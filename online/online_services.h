#pragma once
// What online play asks of the online services: the gateway behind rooms
// over the service, the account's busy flag and the landing's service
// entries. The default answers as a gateway without a configured project:
// nothing opens, and the text says that the local network remains.
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Qt's "slots" keyword macro would eat the directory row's field of that name.
#pragma push_macro("slots")
#undef slots
#include "online/core/public_directory32.h"
#pragma pop_macro("slots")
#include "platform/net/packet_transport.h"

namespace brevanox {

class room_gateway;

// The request to open one room over the service.
struct RoomOpenRequest {
  bool host = false;
  std::string code;
  int seats = 2;
  std::string invite_id;
  nlohmann::json settings = nlohmann::json::object();  // a RoomSettings for a public host
  std::string admission;                               // "request" for a public host
  std::string display_name;
  std::optional<DirectoryRow> selected;
};

// An opened room: its transport and the gateway that holds its lobby.
struct OpenedRoom {
  std::unique_ptr<packet_transport> transport;
  room_gateway* gateway = nullptr;
};

class online_services {
 public:
  static inline const QString SERVICES_OFF =
      QStringLiteral("ربط EOS يحتاج إعدادات مشروع Epic لهذه النسخة. الشبكة المحلية متاحة.");

  using opened = std::function<void(std::optional<OpenedRoom>)>;

  virtual ~online_services() = default;
  // Makes the services on first use.
  virtual void ensure() {}
  // Opens a room; `done` gets the room or nothing, then error() says why.
  // It may answer at once or on a later frame.
  virtual void open_room(const RoomOpenRequest& request, opened done) {
    (void)request;
    done(std::nullopt);
  }
  virtual QString error() const { return SERVICES_OFF; }
  // The code of the last opened room.
  virtual std::string code() const { return {}; }
  // Releases any lobby and abandons an open still under way.
  virtual void leave() {}
  virtual bool account_busy() const { return false; }
  // The landing's service entries; each answers with a message for the
  // landing while the services are off.
  virtual bool available() const { return false; }
  virtual void show_friends() {}
  virtual void show_public_rooms() {}
  virtual void quick_play() {}
  virtual void show_account() {}
};

}  // namespace brevanox
