#pragma once
// The one path of every service call the gateway makes. Each call gets its
// own client data ("instance:serial") and is answered exactly once, from
// poll(): with its final completion, matched by kind, client data and local
// user id, or with TimedOut once REQUEST_TIMEOUT_MS have passed. Answers that
// arrive inside the call, twice, for another caller or another user are
// ignored; a final answer that comes after the time-out goes to the call's
// late handler only (a lobby made or joined then is released at once).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/binding/service_binding.h"

namespace brevanox {

class service_request {
 public:
  // Above the platform's own task time-out of 15 s.
  static constexpr std::int64_t REQUEST_TIMEOUT_MS = 30000;
  using clock = std::function<std::int64_t()>;
  using answer = std::function<void(const Completion&)>;

  // The binding must outlive the request path.
  service_request(service_binding& binding, clock ms_clock);
  ~service_request();
  service_request(const service_request&) = delete;
  service_request& operator=(const service_request&) = delete;

  // Makes one call of kind for local_user: call receives the options to pass
  // on. on_answer runs once, from a later poll().
  void start(binding_kind kind, std::string_view local_user, const std::function<void(const call_options&)>& call,
             answer on_answer, answer on_late = {});
  // Hands out the answers that have come and the time-outs that are due.
  void poll();
  std::size_t in_flight() const { return _pending.size(); }

 private:
  struct Pending {
    binding_kind kind = binding_kind::Initialize;
    std::string client_data;
    std::string local_user;
    std::int64_t started = 0;
    answer on_answer;
    answer on_late;
  };
  struct Ready {
    answer run;
    Completion completion;
  };
  void _heard(const Completion& completion);
  void _subscribe(binding_kind kind);

  // A late answer is still expected for this long after a time-out.
  static constexpr std::size_t MAX_EXPIRED = 64;

  service_binding& _binding;
  clock _clock;
  int _instance;
  std::int64_t _serial = 0;
  std::map<binding_kind, service_binding::subscription> _subscriptions;
  std::vector<Pending> _pending;
  std::deque<Pending> _expired;  // timed out, still waiting for a late answer
  std::vector<Ready> _ready;
  // Lets poll stop when an answer ends the owner and this with it.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace brevanox
