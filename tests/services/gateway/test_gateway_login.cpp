// The gateway's configuration, platform start and device login.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/config_file.h"
#include "support_binding_calls.h"
#include "support_gateway.h"

namespace brevanox::testing_support {
namespace {

struct ConfigCase {
  const char* name;
  std::function<void(ConfigValues&)> change;  // null: no file at all
  bool configured, epic, presence, cloud;
};

TEST_F(gateway_test, ConfigurationSwitchesAndTheStartTheyAllow) {
  // Each row changes one thing in a good config. An id counts from 16 characters on, so
  // "client-01234567" (15) fails and one more digit passes; an integer counts by its digits. A
  // switch must be a real boolean: the text "true" and the number 1 both read as off. The key
  // needs exactly 64 hex digits, and a bad one turns off cloud alone while the gateway stays
  // configured.
  const std::vector<ConfigCase> cases = {
      {"no file", nullptr, false, false, false, false},
      {"whole", [](ConfigValues&) {}, true, true, true, true},
      {"15 characters", [](ConfigValues& c) { c["eos.client_id"] = "\"client-01234567\""; }, false, true, true, true},
      {"16 characters", [](ConfigValues& c) { c["eos.client_id"] = "\"client-012345678\""; }, true, true, true, true},
      {"a missing id", [](ConfigValues& c) { c.erase("eos.sandbox_id"); }, false, true, true, true},
      {"an id as an integer of 16 digits", [](ConfigValues& c) { c["eos.product_id"] = "1234567890123456"; }, true,
       true, true, true},
      {"presence without eas", [](ConfigValues& c) { c["eas.enabled"] = "false"; }, true, false, false, true},
      {"a switch that is a text", [](ConfigValues& c) { c["eas.enabled"] = "\"true\""; }, true, false, false, true},
      {"a switch that is a number", [](ConfigValues& c) { c["storage.enabled"] = "1"; }, true, true, true, false},
      {"a key of 63 digits", [](ConfigValues& c) { c["storage.encryption_key"] = "\"" + std::string(GOOD_KEY.substr(1)) + "\""; },
       true, true, true, false},
      {"a key of 65 digits", [](ConfigValues& c) { c["storage.encryption_key"] = "\"0" + std::string(GOOD_KEY) + "\""; },
       true, true, true, false},
      {"a key with a letter past f",
       [](ConfigValues& c) { c["storage.encryption_key"] = "\"g" + std::string(GOOD_KEY.substr(1)) + "\""; }, true,
       true, true, false},
      {"storage off", [](ConfigValues& c) { c["storage.enabled"] = "false"; }, true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.change) {
      // A fresh good config per row keeps one row's change from reaching the next.
      ConfigValues values = good_config();
      c.change(values);
      write_config(values);
    } else {
      // The row without a file needs the path to be really empty, whatever was written there
      // before; remove does not throw when nothing is there.
      std::filesystem::remove(config_path());
    }
    // A world and a binding per row, because the checks on created and on the given options would
    // otherwise see the previous row's platform.
    memory_world own_world;
    memory_binding binding(own_world, "device");
    // The switches are asked straight after construction, before initialize(), so they must not
    // depend on a started platform.
    eos_gateway gateway(binding, loop, clocks());
    EXPECT_EQ(gateway.configured(), c.configured);
    EXPECT_EQ(gateway.epic_enabled(), c.epic);
    EXPECT_EQ(gateway.presence_enabled(), c.presence);
    EXPECT_EQ(gateway.cloud_enabled(), c.cloud);
    EXPECT_EQ(gateway.initialize(), c.configured);
    EXPECT_EQ(gateway.initialized(), c.configured);
    // A refused start has to leave a text for the player, and a good one has to leave none.
    EXPECT_EQ(gateway.error(), c.configured ? "" : gateway_texts::NOT_CONFIGURED);
    EXPECT_EQ(binding.platform().created, c.configured);
    // The checks below read the options given at platform creation, which exist only for a
    // configured row.
    if (!c.configured) continue;
    // The key follows the cloud switch and not its own presence: in the "storage off" row a good
    // key is still in the file, yet none is handed over.
    EXPECT_EQ(binding.platform().encryption_key_given, c.cloud);
    EXPECT_TRUE(binding.platform().client_secret_given);
    EXPECT_EQ(binding.platform().flags, platform_flag::DisableOverlay | platform_flag::DisableSocialOverlay);
    EXPECT_DOUBLE_EQ(binding.platform().task_network_timeout_seconds, 15.0);
    EXPECT_EQ(binding.log_level(), binding_log_level::Error);
    // Started once: a second start makes no call (the next one would fail).
    binding.knobs(binding_kind::Initialize).fail_next = 1;
    binding.knobs(binding_kind::CreatePlatform).fail_next = 1;
    EXPECT_TRUE(gateway.initialize());
    EXPECT_EQ(gateway.error(), "");
  }
}

TEST_F(gateway_test, FilesThatDoNotLoadSwitchEverythingOff) {
  // The oversized text begins with the good settings and then adds MAX_BYTES filler characters, so
  // a loader that kept the part it could read would show up here as configured.
  const std::vector<std::pair<const char*, std::string>> files = {
      {"malformed", "[eos]\nproduct_id=Vector2(1, 2)\n"},
      {"oversized", config_text(good_config()) + "; " + std::string(config_file::MAX_BYTES, 'x') + "\n"},
      {"empty", ""},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    write_raw(text);
    // A device name per row gives a gateway built after write_raw(), so it sees this row's text.
    auto& d = device(std::string("device-") + name);
    EXPECT_FALSE(d.gateway->configured());
    EXPECT_FALSE(d.gateway->epic_enabled());
    EXPECT_FALSE(d.gateway->presence_enabled());
    EXPECT_FALSE(d.gateway->cloud_enabled());
    // The login has to stop at the missing configuration and report that, not a failure of the
    // login itself.
    EXPECT_FALSE(login(*d.gateway));
    EXPECT_EQ(d.gateway->error(), gateway_texts::NOT_CONFIGURED);
  }
}

TEST_F(gateway_test, PlatformStartFailuresAndTheRetry) {
  auto& d = device("device");
  // One armed failure hits the first start only. The second initialize() has to try again, which
  // shows that a failed start is not remembered, and success must also wipe the old error text.
  d.binding->knobs(binding_kind::CreatePlatform).fail_next = 1;
  EXPECT_FALSE(d.gateway->initialize());
  EXPECT_EQ(d.gateway->error(), gateway_texts::START_FAILED);
  EXPECT_FALSE(d.gateway->initialized());
  EXPECT_TRUE(d.gateway->initialize());
  EXPECT_EQ(d.gateway->error(), "");
}

TEST_F(gateway_test, GuestLoginSetsTheIdentityAndTheSwitches) {
  auto& d = device("device");
  EXPECT_TRUE(login(*d.gateway));
  // Read from the binding and not from the gateway, so the identity is checked where the service
  // calls take it from.
  const std::string id = d.binding->current_product_user_id();
  EXPECT_FALSE(id.empty());
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // model text is left open.
  EXPECT_EQ(d.binding->device_model().rfind("Brevanox ", 0), 0u) << d.binding->device_model();
  EXPECT_EQ(d.binding->relay(), relay_control::AllowRelays);
  EXPECT_FALSE(d.binding->lobby_presence());
  EXPECT_FALSE(d.gateway->login_busy());
  EXPECT_EQ(d.gateway->error(), "");
}

TEST_F(gateway_test, TwoLoginsAtOnceRunInTurn) {
  auto& d = device("device");
  // The delay keeps the first login in flight while the second one is asked for.
  d.binding->knobs(binding_kind::Login).delay_ticks = 5;
  std::vector<std::string> order;
  d.gateway->login([&](bool ok) { order.push_back(ok ? "first" : "first failed"); });
  d.gateway->login([&](bool ok) {
    // The first one's id is held by now: no second device login.
    order.push_back(ok ? "second" : "second failed");
  });
  // Attached after both requests and still expected to see the device id answer, since answers
  // arrive with later frames.
  completion_log log(*d.binding);
  ASSERT_TRUE(until([&] { return order.size() == 2; }));
  // The order matters as much as the success: callbacks run in the order of the requests.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(log.of(binding_kind::CreateDeviceId).size(), 1u);
  EXPECT_EQ(log.of(binding_kind::Login).size(), 1u);
}

TEST_F(gateway_test, ADeviceThatHasAnIdGoesOnToTheLogin) {
  {
    // Signs in once through a bare binding, so the world already knows "phone". The inner scope
    // ends this binding before the gateway's device of the same name is made.
    auto first = std::make_unique<memory_binding>(world, "phone");
    ASSERT_FALSE(sign_in(*first, [&] { first->tick(); }).empty());
  }
  auto& d = device("phone");
  completion_log log(*d.binding);
  EXPECT_TRUE(login(*d.gateway));
  ASSERT_EQ(log.of(binding_kind::CreateDeviceId).size(), 1u);
  // The service refuses a second device id with DuplicateNotAllowed, and the gateway has to take
  // that answer as "already there" and go on to the login.
  EXPECT_EQ(log.of(binding_kind::CreateDeviceId)[0].result, binding_result::DuplicateNotAllowed);
  EXPECT_FALSE(d.binding->current_product_user_id().empty());
}

TEST_F(gateway_test, LoginFailuresSayWhichStepFailed) {
  struct Case {
    binding_kind kind;
    std::string_view error;
  };
  for (const auto& c : {Case{binding_kind::CreateDeviceId, gateway_texts::DEVICE_ID_FAILED},
                        Case{binding_kind::Login, gateway_texts::LOGIN_FAILED}}) {
    SCOPED_TRACE(kind_name(c.kind));
    // A device per step, since an id left over from one case would change the path of the next.
    auto& d = device(std::string("device-") + std::string(kind_name(c.kind)));
    d.binding->knobs(c.kind).fail_next = 1;
    EXPECT_FALSE(login(*d.gateway));
    EXPECT_EQ(d.gateway->error(), c.error);
    // Even when the device id was made and only the login failed, no user id may be left, or the
    // next login would take the player as signed in.
    EXPECT_TRUE(d.binding->current_product_user_id().empty());
    EXPECT_FALSE(d.gateway->login_busy());
    // Nothing is retried by itself; the next login works.
    EXPECT_TRUE(login(*d.gateway));
  }
}

// The Epic account component, as far as the login asks.
class fake_account final : public gateway_account {
 public:
  bool busy() const override { return is_busy; }
  bool prefer_epic() const override { return prefers; }
  // Answers inside the call, before restore() returns, so the gateway has to cope with a callback
  // that runs at once. The count shows whether it was asked at all.
  void restore(std::function<void(bool)> done) override {
    ++restores;
    done(restores_ok);
  }
  std::string error() const override { return "account says no"; }
  // The test sets these between logins. The defaults describe a player who prefers the account but
  // whose restore fails.
  bool is_busy = false;
  bool prefers = true;
  bool restores_ok = false;
  int restores = 0;
};

// One gateway goes through four logins: account busy, restore refused, restore granted, and
// account no longer preferred. The log spans all four, so its device id count shows that only the
// last one took the guest road.
TEST_F(gateway_test, TheAccountDecidesTheLoginWhenThePlayerPrefersIt) {
  auto& d = device("device");
  fake_account account;
  d.gateway->set_account(&account);
  completion_log log(*d.binding);

  account.is_busy = true;
  EXPECT_FALSE(login(*d.gateway));
  EXPECT_EQ(d.gateway->error(), gateway_texts::ACCOUNT_BUSY);
  // A busy account is refused before restore() is called, so two account actions cannot overlap.
  EXPECT_EQ(account.restores, 0);

  account.is_busy = false;
  EXPECT_FALSE(login(*d.gateway));
  // The account's own text is passed on unchanged in place of a gateway text.
  EXPECT_EQ(d.gateway->error(), "account says no");
  EXPECT_EQ(account.restores, 1);
  // Never a guest login on this road.
  EXPECT_TRUE(log.of(binding_kind::CreateDeviceId).empty());
  EXPECT_TRUE(d.binding->current_product_user_id().empty());

  account.restores_ok = true;
  // The restore's answer alone decides here: the fake sets no user id, and the login still reports
  // success.
  EXPECT_TRUE(login(*d.gateway));
  EXPECT_TRUE(log.of(binding_kind::CreateDeviceId).empty());

  // With no id held after the fake restore, switching the preference off leads to a full guest
  // login.
  account.prefers = false;
  EXPECT_TRUE(login(*d.gateway));
  EXPECT_EQ(log.of(binding_kind::CreateDeviceId).size(), 1u);
}

TEST(GatewayIdentity, TransportIdentityMatches) {
  struct Case {
    std::string_view native, current;
    bool matches;
  };
  // An empty native id means nothing is bound yet, so any real current id matches. An empty
  // current id never matches, and letter case is ignored: "00AB" equals "00ab".
  for (const auto& c : {Case{"", "", false}, Case{"", "00ab", true}, Case{"00AB", "00ab", true},
                        Case{"00ab", "00cd", false}, Case{"00ab", "", false}}) {
    EXPECT_EQ(eos_gateway::transport_identity_matches(c.native, c.current), c.matches)
        << c.native << " / " << c.current;
  }
}

TEST_F(gateway_test, TheEndOfTheGameReleasesThePlatformAndClosesTheTransport) {
  auto& host = device("host");
  auto& client = device("client");
  auto hosted = open_now(*host.gateway, hosting());
  ASSERT_TRUE(hosted->transport);
  auto joined = open_now(*client.gateway, by_code(host.gateway->code()));
  ASSERT_TRUE(joined->transport);
  // Waits for a live connection, so that the gateway's end has something to close.
  ASSERT_TRUE(until([&] { return world.open_connections() == 1; }));
  const auto lobbies = world.lobbies().size();
  // Destroys only the gateway. The binding and the transport that the test still holds outlive it,
  // which is why both can be asked afterwards.
  host.gateway.reset();
  EXPECT_TRUE(host.binding->released());
  EXPECT_TRUE(host.binding->shut_down());
  EXPECT_EQ(hosted->transport->status(), transport_status::disconnected);
  // No lobby is left or destroyed at exit.
  EXPECT_EQ(world.lobbies().size(), lobbies);
}

}  // namespace
}  // namespace brevanox::testing_support
