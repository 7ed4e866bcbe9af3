#pragma once
// What the gateway's login asks of the Epic account component: whether it is
// busy signing in or out, whether the player prefers it to a guest login, and
// a silent restore of its stored sign-in.
#include <functional>
#include <string>

namespace brevanox {

class gateway_account {
 public:
  virtual ~gateway_account() = default;
  virtual bool busy() const = 0;
  virtual bool prefer_epic() const = 0;
  // Answers once, from a frame: true when signed in (at once when already so).
  virtual void restore(std::function<void(bool)> done) = 0;
  // Why the last restore failed, for the player.
  virtual std::string error() const = 0;

 protected:
  gateway_account() = default;
  gateway_account(const gateway_account&) = default;
  gateway_account& operator=(const gateway_account&) = default;
};

}  // namespace brevanox
