/*
 * Runs gateways in tests without real time or a real service. The fixture writes a configuration
 * under a temporary package root, and device() adds a binding and gateway that share its world,
 * loop and clocks. Requests answer through callbacks, so login() and open_now() pump frame() by
 * way of until() until the answer comes or the frames run out. open() only starts a request and
 * leaves the pumping to the caller.
 */
#pragma once
// Gateways of devices on one in-memory service, one frame loop and one fake
// clock, with a configuration written into a package root of their own.
#include <gtest/gtest.h>

#include <QTemporaryDir>
// The lobby and the service's knobs have fields named like Qt's keyword macro.
#undef slots

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/package.h"
#include "platform/qt/frame_loop.h"
#include "services/binding/memory/memory_binding.h"
#include "services/binding/memory/memory_world.h"
#include "services/eos_gateway.h"
#undef slots

namespace brevanox::testing_support {

inline constexpr std::string_view GOOD_KEY = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

// The configuration as raw values by "section.key"; a missing entry is no key.
using ConfigValues = std::map<std::string, std::string>;

// Strings carry their own quotes because config_text() writes values as they are; a test can
// therefore also write a badly typed or unquoted one.
inline ConfigValues good_config() {
  return {{"eos.product_id", "\"product-0123456789\""},   {"eos.sandbox_id", "\"sandbox-0123456789\""},
          {"eos.deployment_id", "\"deploy-0123456789\""}, {"eos.client_id", "\"client-0123456789\""},
          {"eos.client_secret", "\"secret-0123456789\""}, {"eas.enabled", "true"},
          {"presence.enabled", "true"},                   {"storage.enabled", "true"},
          {"storage.encryption_key", "\"" + std::string(GOOD_KEY) + "\""}};
}

// The map is sorted by name, which keeps the keys of a section together, so each header is written
// once. The entry eas.enabled gives the line [eas] and then enabled=true.
inline std::string config_text(const ConfigValues& values) {
  std::string text;
  std::string section;
  for (const auto& [name, value] : values) {
    const auto dot = name.find('.');
    if (name.substr(0, dot) != section) {
      section = name.substr(0, dot);
      text += "[" + section + "]\n";
    }
    text += name.substr(dot + 1) + "=" + value + "\n";
  }
  return text;
}

// The gateway is built on a reference to the binding, so the binding is declared first: it is made
// before the gateway and destroyed after it.
struct gateway_device {
  gateway_device(memory_world& world, frame_loop& loop, const std::string& name, GatewayClocks clocks)
      : binding(std::make_unique<memory_binding>(world, name)),
        gateway(std::make_unique<eos_gateway>(*binding, loop, std::move(clocks))) {}
  std::unique_ptr<memory_binding> binding;
  std::unique_ptr<eos_gateway> gateway;
};

// A null transport alone could mean no answer yet or a refusal; answered tells the two apart.
struct OpenOutcome {
  bool answered = false;
  std::unique_ptr<packet_transport> transport;
};

class gateway_test : public ::testing::Test {
 public:
  gateway_test() {
    package::set_root(std::filesystem::path(root.path().toStdString()));
    // fopen() creates no directories, so this has to exist before the first write.
    std::filesystem::create_directories(package::root() / "config");
    write_config(good_config());
  }

  static std::filesystem::path config_path() { return package::root() / "config" / "eos.local.cfg"; }
  static void write_config(const ConfigValues& values) { write_raw(config_text(values)); }
  static void write_raw(const std::string& text) {
    std::FILE* file = std::fopen(config_path().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  GatewayClocks clocks() {
    // The lambdas read the fixture's fields at each call, so every device sees the time frame()
    // has reached.
    return {[this] { return now_ms; }, [this] { return search_ms; }};
  }
  gateway_device& device(const std::string& name) {
    // Devices are held by pointer, so a returned reference stays valid when the vector grows.
    devices.push_back(std::make_unique<gateway_device>(world, loop, name, clocks()));
    return *devices.back();
  }

  void frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      // The clocks move before the loop runs, so callbacks fired in this frame already see its
      // time.
      now_ms += FRAME_MS;
      search_ms += FRAME_MS;
      loop.advance(FRAME_MS / 1000.0);
      // The room would poll its transport once a frame.
      for (const auto& o : polled) {
        if (o->transport) o->transport->poll();
      }
    }
  }
  // The condition is tested before the first frame, so one that already holds costs no time. The
  // default 4000 frames of 16 ms allow 64 seconds of fake time.
  bool until(const std::function<bool()>& done, int frames = 4000) {
    for (int i = 0; i < frames && !done(); ++i) frame();
    return done();
  }
  bool login(eos_gateway& gateway) {
    std::optional<bool> result;
    gateway.login([&](bool ok) { result = ok; });
    EXPECT_TRUE(until([&] { return result.has_value(); }));
    // A login that was never answered counts as failed here, on top of the failed expectation.
    return result.value_or(false);
  }
  std::shared_ptr<OpenOutcome> open(eos_gateway& gateway, OpenRoomRequest request) {
    // The callback shares ownership of the outcome, so an answer that comes late still has
    // somewhere to go.
    auto outcome = std::make_shared<OpenOutcome>();
    gateway.open_room(std::move(request), [outcome](std::unique_ptr<packet_transport> transport) {
      EXPECT_FALSE(outcome->answered) << "open_room answered twice";
      outcome->answered = true;
      outcome->transport = std::move(transport);
    });
    return outcome;
  }
  std::shared_ptr<OpenOutcome> open_now(eos_gateway& gateway, OpenRoomRequest request) {
    auto outcome = open(gateway, std::move(request));
    EXPECT_TRUE(until([&] { return outcome->answered; }));
    // From here frame() polls the transport. Use open() instead when something else is to own and
    // poll it.
    polled.push_back(outcome);
    return outcome;
  }
  static OpenRoomRequest hosting(int capacity = 2) {
    OpenRoomRequest r;
    r.host = true;
    r.capacity = capacity;
    return r;
  }
  static OpenRoomRequest by_code(std::string code) {
    OpenRoomRequest r;
    r.join_code = std::move(code);
    return r;
  }

  static constexpr std::int64_t FRAME_MS = 16;
  QTemporaryDir root;
  memory_world world;
  frame_loop loop;
  std::int64_t now_ms = 1000;
  std::int64_t search_ms = 1000;
  std::vector<std::unique_ptr<gateway_device>> devices;
  // Transports the rooms would hold; they go before the devices.
  std::vector<std::shared_ptr<OpenOutcome>> polled;
};

}  // namespace brevanox::testing_support
