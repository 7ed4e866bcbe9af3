#include "services/binding/binding_events.h"

#include <algorithm>
#include <utility>

namespace brevanox {

service_binding::subscription binding_events::subscribe(binding_kind kind, service_binding::callback on_completion) {
  auto subscriber = std::make_shared<Subscriber>();
  subscriber->handle = _next_handle++;
  subscriber->on_completion = std::move(on_completion);
  _subscribers[kind_index(kind)].push_back(subscriber);
  return subscriber->handle;
}

void binding_events::unsubscribe(service_binding::subscription handle) {
  for (auto& list : _subscribers) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s->handle == handle; });
    if (found == list.end()) continue;
    // A delivery in progress holds its own copy of the list; the flag stops it.
    (*found)->alive = false;
    list.erase(found);
    return;
  }
}

void binding_events::deliver(const Completion& completion) {
  const auto& list = _subscribers[kind_index(completion.kind)];
  if (list.empty()) return;
  if (list.size() == 1) {
    // The common case without a copy of the list; the callback may change it.
    const std::shared_ptr<Subscriber> only = list.front();
    only->on_completion(completion);
    return;
  }
  const std::vector<std::shared_ptr<Subscriber>> snapshot = list;
  for (const auto& subscriber : snapshot) {
    if (subscriber->alive) subscriber->on_completion(completion);
  }
}

void binding_events::schedule(Completion completion, int delay_ticks, std::int64_t order_key,
                              std::function<void()> effect) {
  Due due{_now + std::max(delay_ticks, 1), order_key, std::move(completion), std::move(effect)};
  const auto later = [](const Due& a, const Due& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order_key < b.order_key;
  };
  // Answers mostly come in the order they are due: then this appends.
  if (_due.empty() || !later(due, _due.back())) {
    _due.push_back(std::move(due));
  } else {
    _due.insert(std::upper_bound(_due.begin(), _due.end(), due, later), std::move(due));
  }
}

void binding_events::tick() {
  ++_now;
  // What callbacks schedule is due at a later tick, so it waits for that one.
  while (!_due.empty() && _due.front().tick <= _now) {
    Due due = std::move(_due.front());
    _due.pop_front();
    if (due.effect) due.effect();
    deliver(due.completion);
  }
}

}  // namespace brevanox
