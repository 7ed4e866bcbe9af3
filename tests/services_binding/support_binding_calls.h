#pragma once
// What a test needs to talk to any binding: a log of everything it delivers,
// which also checks that every id handed out is canonical, and a sign-in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/binding/service_binding.h"

namespace brevanox::testing_support {

inline bool canonical_text(const std::string& id) { return id == canonical_id(id); }

inline void expect_canonical(const LobbyDetails& details) {
  EXPECT_TRUE(canonical_text(details.id)) << details.id;
  EXPECT_TRUE(canonical_text(details.owner)) << details.owner;
  for (const auto& member : details.members) EXPECT_TRUE(canonical_text(member)) << member;
}

inline void expect_canonical(const Completion& c) {
  EXPECT_TRUE(canonical_text(c.local_user_id)) << kind_name(c.kind) << ": " << c.local_user_id;
  EXPECT_TRUE(canonical_text(c.payload.lobby_id)) << kind_name(c.kind) << ": " << c.payload.lobby_id;
  EXPECT_TRUE(canonical_text(c.payload.user_id)) << kind_name(c.kind) << ": " << c.payload.user_id;
  EXPECT_TRUE(canonical_text(c.payload.invite_id)) << kind_name(c.kind) << ": " << c.payload.invite_id;
  for (const auto& details : c.payload.lobbies) expect_canonical(details);
}

// Every completion and notice one binding delivers, in order.
class completion_log {
 public:
  explicit completion_log(service_binding& binding) : _binding(binding) {
    for (std::size_t kind = 0; kind < BINDING_KINDS; ++kind) {
      _handles.push_back(_binding.subscribe(static_cast<binding_kind>(kind), [this](const Completion& c) {
        expect_canonical(c);
        all.push_back(c);
      }));
    }
  }
  ~completion_log() {
    for (const auto handle : _handles) _binding.unsubscribe(handle);
  }
  completion_log(const completion_log&) = delete;
  completion_log& operator=(const completion_log&) = delete;

  std::vector<Completion> of(binding_kind kind) const {
    std::vector<Completion> out;
    for (const auto& c : all) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }
  std::vector<Completion> for_caller(std::string_view client_data) const {
    std::vector<Completion> out;
    for (const auto& c : all) {
      if (c.client_data == client_data) out.push_back(c);
    }
    return out;
  }
  // The final completion of one call, once there is one.
  const Completion* final_for(std::string_view client_data) const {
    for (const auto& c : all) {
      if (c.client_data == client_data && c.is_final) return &c;
    }
    return nullptr;
  }

  std::vector<Completion> all;

 private:
  service_binding& _binding;
  std::vector<service_binding::subscription> _handles;
};

// Ticks until done() holds, at most rounds times; whether it did.
inline bool tick_until(const std::function<void()>& tick, const std::function<bool()>& done, int rounds = 200) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    tick();
  }
  return done();
}

inline PlatformOptions test_platform() {
  PlatformOptions options;
  options.product_id = "product-0123456789";
  options.sandbox_id = "sandbox-0123456789";
  options.deployment_id = "deployment-0123456789";
  options.client_id = "client-0123456789";
  options.client_secret = "secret-0123456789";
  options.flags = platform_flag::DisableOverlay | platform_flag::DisableSocialOverlay;
  return options;
}

// Starts the platform, makes the device's id and logs in as a guest; the new
// product user id, empty on failure.
inline std::string sign_in(service_binding& binding, const std::function<void()>& tick) {
  if (binding.initialize("Brevanox", "0.7.0") != binding_result::Success) return {};
  if (binding.create(test_platform()) != binding_result::Success) return {};
  completion_log log(binding);
  binding.create_device_id({"device", ""}, "Brevanox Linux");
  if (!tick_until(tick, [&] { return log.final_for("device") != nullptr; })) return {};
  const auto made = log.final_for("device")->result;
  if (made != binding_result::Success && made != binding_result::DuplicateNotAllowed) return {};
  binding.login({"login", ""}, {external_credential::DeviceidAccessToken, "", "Commander"});
  if (!tick_until(tick, [&] { return log.final_for("login") != nullptr; })) return {};
  const Completion* login = log.final_for("login");
  if (login->result != binding_result::Success) return {};
  binding.set_p2p_user(login->payload.user_id);
  return login->payload.user_id;
}

}  // namespace brevanox::testing_support
