/*
 * Turns the completions a binding reports through callbacks into answers handed out by a polled
 * loop. start() files a pending entry and then makes the call; _heard() receives the completions
 * of each subscribed kind and only moves the matching entry's handler to the ready list; poll()
 * adds the time-outs and then runs what is ready. Without further polls no handler runs, not even
 * for a time-out.
 */
#include "services/service_request.h"

#include <algorithm>
#include <utility>

namespace brevanox {
namespace {
int next_instance() {
  static int instances = 0;
  return ++instances;
}
bool answers(const Completion& c, binding_kind kind, const std::string& client_data, const std::string& user) {
  return c.is_final && operation_complete(c.result) && c.kind == kind && c.client_data == client_data &&
         same_id(c.local_user_id, user);
}
}  // namespace

service_request::service_request(service_binding& binding, clock ms_clock)
    : _binding(binding), _clock(std::move(ms_clock)), _instance(next_instance()) {}

service_request::~service_request() {
  for (const auto& [kind, handle] : _subscriptions) _binding.unsubscribe(handle);
}

void service_request::_subscribe(binding_kind kind) {
  // One subscription per kind serves all its calls. Its callback captures this, which is why the
  // destructor unsubscribes each handle.
  if (_subscriptions.contains(kind)) return;
  _subscriptions.emplace(kind, _binding.subscribe(kind, [this](const Completion& c) { _heard(c); }));
}

void service_request::start(binding_kind kind, std::string_view local_user,
                            const std::function<void(const call_options&)>& call, answer on_answer, answer on_late) {
  _subscribe(kind);
  Pending pending;
  pending.kind = kind;
  pending.client_data = std::to_string(_instance) + ":" + std::to_string(++_serial);
  pending.local_user = canonical_id(local_user);
  pending.started = _clock();
  pending.on_answer = std::move(on_answer);
  pending.on_late = std::move(on_late);
  const call_options options{pending.client_data, pending.local_user};
  _pending.push_back(std::move(pending));
  call(options);
}

void service_request::_heard(const Completion& c) {
  const auto mine = [&](const Pending& p) { return answers(c, p.kind, p.client_data, p.local_user); };
  if (const auto found = std::find_if(_pending.begin(), _pending.end(), mine); found != _pending.end()) {
    _ready.push_back({std::move(found->on_answer), c});
    _pending.erase(found);
    return;
  }
  if (const auto late = std::find_if(_expired.begin(), _expired.end(), mine); late != _expired.end()) {
    _ready.push_back({std::move(late->on_late), c});
    _expired.erase(late);
  }
}

void service_request::poll() {
  const std::int64_t now = _clock();
  for (auto it = _pending.begin(); it != _pending.end();) {
    // An entry 29999 ms old stays pending; at 30000 ms it times out.
    if (now - it->started < REQUEST_TIMEOUT_MS) {
      ++it;
      continue;
    }
    Completion timed_out;
    timed_out.kind = it->kind;
    timed_out.client_data = it->client_data;
    timed_out.local_user_id = it->local_user;
    timed_out.result = binding_result::TimedOut;
    _ready.push_back({std::move(it->on_answer), std::move(timed_out)});
    // Only an entry with a late handler is kept on; when a 65th arrives, the oldest is dropped and
    // its late answer will match nothing.
    if (it->on_late) {
      _expired.push_back(std::move(*it));
      if (_expired.size() > MAX_EXPIRED) _expired.pop_front();
    }
    it = _pending.erase(it);
  }
  // Answers may start new calls; those are answered at a later poll.
  std::vector<Ready> ready = std::exchange(_ready, {});
  // The batch and this weak pointer are locals, so once a handler has destroyed this object the
  // loop leaves without touching a member; the rest of the batch is dropped.
  const std::weak_ptr<bool> alive = _alive;
  for (auto& r : ready) {
    if (alive.expired()) return;
    if (r.run) r.run(r.completion);
  }
}

}  // namespace brevanox
