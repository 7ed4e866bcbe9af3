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
  _due.push_back({_now + std::max(delay_ticks, 1), order_key, std::move(completion), std::move(effect)});
}

void binding_events::tick() {
  ++_now;
  if (_due.empty()) return;
  // Taken out first: callbacks may schedule more, which wait for a later tick.
  const auto split = std::stable_partition(_due.begin(), _due.end(), [&](const Due& d) { return d.tick > _now; });
  if (split == _due.end()) return;
  std::vector<Due> ready(std::make_move_iterator(split), std::make_move_iterator(_due.end()));
  _due.erase(split, _due.end());
  std::stable_sort(ready.begin(), ready.end(), [](const Due& a, const Due& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order_key < b.order_key;
  });
  for (Due& due : ready) {
    if (due.effect) due.effect();
    deliver(due.completion);
  }
}

}  // namespace brevanox
