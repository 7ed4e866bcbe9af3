#pragma once
// The delivery side every binding shares: subscribers by kind, and
// completions waiting for a later tick. Subscribing and unsubscribing are safe
// from inside a callback; so is scheduling, and delivering at once (an answer
// inside the call).
#include <array>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "services/binding/service_binding.h"

namespace brevanox {

class binding_events {
 public:
  service_binding::subscription subscribe(binding_kind kind, service_binding::callback on_completion);
  void unsubscribe(service_binding::subscription handle);

  // Hands the completion to every subscriber of its kind now.
  void deliver(const Completion& completion);

  // Delivers at the delay-th tick from now (1: the next). Completions due at
  // the same tick go out by ascending order key; effect, when given, runs just
  // before the completion goes out.
  void schedule(Completion completion, int delay_ticks, std::int64_t order_key,
                std::function<void()> effect = {});

  // Counts one tick and delivers what is due.
  void tick();
  std::int64_t now() const { return _now; }
  bool idle() const { return _due.empty(); }

 private:
  struct Subscriber {
    service_binding::subscription handle = 0;
    service_binding::callback on_completion;
    bool alive = true;
  };
  struct Due {
    std::int64_t tick = 0;
    std::int64_t order_key = 0;
    Completion completion;
    std::function<void()> effect;
  };

  std::array<std::vector<std::shared_ptr<Subscriber>>, BINDING_KINDS> _subscribers;
  service_binding::subscription _next_handle = 1;
  std::deque<Due> _due;  // by tick, then order key
  std::int64_t _now = 0;
};

}  // namespace brevanox
