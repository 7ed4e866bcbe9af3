#pragma once
// What the game controller asks of online play, the cloud backup of the
// profile and the Epic account. Until those services exist, these answer
// "no room, not busy, nothing to do"; the services replace them.
#include <QString>

#include <nlohmann/json.hpp>

namespace brevanox {

class online_link {
 public:
  virtual ~online_link() = default;
  // Leaves any room.
  virtual void stop() {}
  // The online landing page.
  virtual void menu() {}
  virtual void command(const nlohmann::json& action) { (void)action; }
  virtual bool room() const { return false; }
  virtual bool pending() const { return false; }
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
};

class cloud_link {
 public:
  virtual ~cloud_link() = default;
  virtual bool busy() const { return false; }
  virtual bool native_busy() const { return false; }
  virtual void mark_dirty() {}
};

}  // namespace brevanox
