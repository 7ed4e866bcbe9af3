#pragma once
// What the game controller asks of online play, the cloud backup of the
// profile and the Epic account. Until those services exist, these answer
// "no room, not busy, nothing to do"; the services replace them.
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/whole_number.h"

class QQuickItem;

namespace brevanox {

class PlayerProfile;
class main;

// The emote overlay over the online match screens, made by online play.
class social_hud_link {
 public:
  virtual ~social_hud_link() = default;
  virtual void setup(main& game) = 0;
  virtual void arrange() = 0;
  // Shows a relayed emote (the room's seven-key "emote_event" record).
  virtual void receive(const nlohmann::json& event, int local_seat) = 0;
};

// Room match ids lie in 1 .. MAX_MATCH_ID.
inline constexpr std::int64_t MAX_MATCH_ID = 1000000;

// A whole number of a room state (its numbers may arrive as 2.0 for 2), or
// `fallback` when the key is missing, not a whole number or outside [lo, hi].
inline std::int64_t room_number(const nlohmann::json& state, std::string_view key, std::int64_t lo,
                                std::int64_t hi, std::int64_t fallback) {
  if (!state.is_object()) return fallback;
  const auto it = state.find(key);
  return it == state.end() ? fallback : whole_number(*it, lo, hi).value_or(fallback);
}

class online_link {
 public:
  virtual ~online_link() = default;
  // Leaves any room.
  virtual void stop() {}
  // The online landing page.
  virtual void menu() {}
  // One player action, {"kind": name, "args": [...]}; every caller sends
  // this one shape.
  virtual void command(const nlohmann::json& action) { (void)action; }
  virtual bool room() const { return false; }
  virtual bool pending() const { return false; }
  // The current room's tag and the profile id it was opened under; empty
  // without a room.
  virtual std::string room_tag() const { return {}; }
  virtual std::string local_owner_id() const { return {}; }
  // The latest room state; an empty object while there is none.
  virtual const nlohmann::json& last_state() const {
    static const nlohmann::json none = nlohmann::json::object();
    return none;
  }
  // The Epic account: whether one exists and whether it is busy.
  virtual bool has_account() const { return false; }
  virtual bool account_busy() const { return false; }
  virtual QString friends_title() const { return {}; }
  // Builds the waiting room again with its title.
  virtual void waiting(const QString& title) { (void)title; }
  // The room format used while no state is held.
  virtual std::string format() const { return "duel"; }
  // The Epic account's sign-in and the services' cloud storage switch.
  virtual bool signed_in() const { return false; }
  virtual bool cloud_enabled() const { return false; }
  // Makes the online services; the account's remembered sign-in after it.
  virtual void ensure_gateway() {}
  // Draws the account screen.
  virtual void show_account() {}
  virtual bool prefer_epic() const { return false; }
  virtual std::string last_product_id() const { return {}; }
  // A new emote overlay under `parent`, an item that is also a
  // social_hud_link; none without online play.
  virtual QQuickItem* create_social_hud(QQuickItem* parent) {
    (void)parent;
    return nullptr;
  }
};

class cloud_link {
 public:
  virtual ~cloud_link() = default;
  virtual bool busy() const { return false; }
  virtual bool native_busy() const { return false; }
  virtual void mark_dirty() {}
  // Prepares this installation's backup.
  virtual void initialize_device() {}
  // The checks the backup asks before it talks to the service: whether the
  // service can be used, and whether the player is in the middle of something.
  virtual void set_checks(std::function<bool()> service_enabled, std::function<bool()> activity_guard) {
    (void)service_enabled;
    (void)activity_guard;
  }
  // Points the backup at `profile` under a product user id ("" for none).
  virtual void bind(PlayerProfile& profile, const std::string& identity) {
    (void)profile;
    (void)identity;
  }
  // The product user id the backup is bound to.
  virtual std::string product_id() const { return {}; }
};

// The cloud backup screen, made with the backup.
class cloud_screen_link {
 public:
  virtual ~cloud_screen_link() = default;
  virtual void open() {}
};

}  // namespace brevanox
