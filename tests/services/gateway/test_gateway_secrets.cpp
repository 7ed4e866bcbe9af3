// The configuration's secrets never leave it: not in output, Qt's messages,
// error texts or any other file, whether the start works or fails.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <filesystem>
#include <cstdio>

#include "support_gateway.h"

namespace brevanox::testing_support {
namespace {

// A string found nowhere else in the test, so a match can only come from the configured client
// secret.
constexpr std::string_view SECRET = "canary-secret-5e1f0c";
constexpr std::string_view KEY = "c0ffee5ec2e7c0ffee5ec2e7c0ffee5ec2e7c0ffee5ec2e7c0ffee5ec2e7abcd";

// A Qt message handler is a plain function and can't capture, so it reaches the test's string
// through this pointer. While the pointer is null, messages are dropped.
std::string* qt_messages = nullptr;
void keep_message(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (qt_messages != nullptr) *qt_messages += text.toStdString() + "\n";
}

// The first 16 characters of the key count as a leak too, so output that shows the key cut short
// is caught.
bool holds_secret(std::string_view text) {
  return text.find(SECRET) != std::string_view::npos || text.find(KEY) != std::string_view::npos ||
         text.find(KEY.substr(0, 16)) != std::string_view::npos;
}

TEST_F(gateway_test, SecretsNeverLeaveTheConfiguration) {
  std::string messages;
  qt_messages = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(keep_message);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();

  ConfigValues values = good_config();
  // The added quotes become part of the written value, as with product_id below.
  values["eos.client_secret"] = "\"" + std::string(SECRET) + "\"";
  values["storage.encryption_key"] = "\"" + std::string(KEY) + "\"";
  write_config(values);
  std::vector<std::string> errors;

  // A start that works, a room hosted and left.
  auto& good = device("good");
  EXPECT_TRUE(good.gateway->cloud_enabled());
  EXPECT_TRUE(open_now(*good.gateway, hosting())->transport);
  good.gateway->leave();
  frame(5);
  EXPECT_TRUE(good.binding->platform().encryption_key_given);

  // Starts that fail at each step.
  for (const auto kind : {binding_kind::Initialize, binding_kind::CreatePlatform, binding_kind::CreateDeviceId,
                          binding_kind::Login}) {
    auto& bad = device("bad-" + std::string(kind_name(kind)));
    bad.binding->knobs(kind).fail_next = 1;
    EXPECT_FALSE(login(*bad.gateway));
    errors.push_back(bad.gateway->error());
  }
  // A configuration refused with the secret still in it.
  values["eos.product_id"] = "\"short\"";
  write_config(values);
  auto& refused = device("refused");
  EXPECT_FALSE(login(*refused.gateway));
  errors.push_back(refused.gateway->error());

  // Both captures end before the checks, so failure reports reach the real output. The old handler
  // returns before messages goes out of scope, or a later Qt message would write to a dead string.
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  qInstallMessageHandler(previous);
  qt_messages = nullptr;

  EXPECT_FALSE(holds_secret(out));
  EXPECT_FALSE(holds_secret(err));
  EXPECT_FALSE(holds_secret(messages));
  for (const auto& e : errors) {
    EXPECT_FALSE(e.empty());
    EXPECT_FALSE(holds_secret(e));
  }
  // The configuration file must hold the secrets, so it alone is skipped. Chunks are joined before
  // the search, so a secret lying across a 4096-byte boundary is still found, and append takes a
  // length, so zero bytes don't end the text.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(package::root())) {
    if (!entry.is_regular_file() || entry.path() == config_path()) continue;
    std::string text;
    if (std::FILE* file = std::fopen(entry.path().c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
      std::fclose(file);
    }
    EXPECT_FALSE(holds_secret(text)) << entry.path();
  }
}

}  // namespace
}  // namespace brevanox::testing_support
