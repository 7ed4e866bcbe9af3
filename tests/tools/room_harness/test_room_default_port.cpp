// A room on the default port, joined without naming one, as a person
// would. The port is shared by every test that takes it: CTest runs them
// one at a time.
#include <gtest/gtest.h>

#include "support_process.h"

namespace brevanox::testing {
namespace {

TEST(RoomDefaultPort, ADuelOnTheDefaultPort) {
  std::vector<std::string> host_arguments = {"host", "--format", "duel"};
  for (std::string& arg : fast()) host_arguments.push_back(arg);
  child_process host(ROOM_HARNESS, host_arguments);
  const auto listening = host.wait_event("listening", seconds(10));
  ASSERT_TRUE(listening);
  EXPECT_EQ((*listening)["port"], 17777);
  std::vector<std::string> client_arguments = {"join", "127.0.0.1"};
  for (std::string& arg : fast()) client_arguments.push_back(arg);
  child_process client(ROOM_HARNESS, client_arguments);
  ASSERT_EQ(client.wait_exit(seconds(120)), 0);
  ASSERT_EQ(host.wait_exit(seconds(20)), 0);
  EXPECT_EQ(without_time(client.events("match")), without_time(host.events("match")));
}

}  // namespace
}  // namespace brevanox::testing
