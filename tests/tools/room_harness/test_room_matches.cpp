// Whole matches between real harness processes on 127.0.0.1.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "support_process.h"

namespace brevanox::testing {
namespace {

using nlohmann::json;
using Emote = std::tuple<int, std::string, std::int64_t>;  // seat, id, match

Emote _emote(const json& event) {
  return {event["seat"].get<int>(), event["id"].get<std::string>(), event["match_id"].get<std::int64_t>()};
}

TEST(RoomProcesses, FourPlayersPlayAMatchAndARematchAlike) {
  hosted host = start_host("ffa4", fast({"--rematches", "1"}));
  ASSERT_GT(host.port, 0);
  std::vector<std::unique_ptr<child_process>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(start_client(host.port, fast({"--rematches", "1"})));
  const dump_on_failure dump{{{"host", host.process.get()}, {"client 1", clients[0].get()}, {"client 2", clients[1].get()},
                              {"client 3", clients[2].get()}}};

  ASSERT_EQ(host.process->wait_exit(seconds(150)), 0);
  for (auto& client : clients) ASSERT_EQ(client->wait_exit(seconds(20)), 0);

  const std::vector<json> matches = host.process->events("match");
  ASSERT_EQ(matches.size(), 2u);
  // Whole matches of honest seats never reach the host's one action a frame.
  EXPECT_EQ(host.process->events("done").at(0)["dropped_actions"], 0);
  const std::vector<json> starts = host.process->events("match_start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1]["match_id"].get<int>(), starts[0]["match_id"].get<int>() + 1);
  EXPECT_EQ(starts[1]["seed"].get<std::int64_t>(), (starts[0]["seed"].get<std::int64_t>() + 104729) % 2147483647);

  std::set<Emote> sent;
  for (const json& emote : host.process->events("emote_sent")) sent.insert(_emote(emote));
  for (const auto& client : clients) {
    expect_rounds_agree(*host.process, *client, "client");
    EXPECT_EQ(without_time(client->events("match")), without_time(matches));
    for (const json& emote : client->events("emote_sent")) sent.insert(_emote(emote));
  }
  ASSERT_FALSE(sent.empty());
  // Every accepted emote reaches every seat once, the sender's included.
  std::vector<child_process*> seats = {host.process.get()};
  for (auto& client : clients) seats.push_back(client.get());
  const std::vector<json> relayed = host.process->events("emote");
  for (child_process* seat : seats) {
    std::multiset<Emote> received;
    std::set<int> numbers;
    for (const json& emote : seat->events("emote")) {
      received.insert(_emote(emote));
      EXPECT_TRUE(numbers.insert(emote["number"].get<int>()).second) << "an emote event came twice";
    }
    EXPECT_EQ(seat->events("emote").size(), relayed.size());
    for (const auto& emote : sent) EXPECT_EQ(received.count(emote), 1u) << std::get<1>(emote);
  }
}

TEST(RoomProcesses, ADuelThroughALossySlowLinkEndsWithOneResult) {
  hosted host = start_host("duel", fast());
  ASSERT_GT(host.port, 0);
  relayed relay = start_relay(host.port, {"--loss", "20", "--latency", "80", "--seconds", "170"});
  ASSERT_GT(relay.port, 0);
  auto client = start_client(relay.port, fast());

  ASSERT_EQ(client->wait_exit(seconds(150)), 0);
  ASSERT_EQ(host.process->wait_exit(seconds(20)), 0);
  const std::vector<json> result = host.process->events("match");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(host.process->events("done").at(0)["dropped_actions"], 0);
  EXPECT_EQ(without_time(client->events("match")), without_time(result));
  expect_rounds_agree(*host.process, *client, "relayed client");
}

}  // namespace
}  // namespace brevanox::testing
