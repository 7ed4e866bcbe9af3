// Seeded random edits of the hand-written files, older versions relabelled
// included: whatever the reader accepts writes again, reads back as the same
// match and writes the same bytes a second time.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/core/compact_json.h"
#include "platform/core/seeded_random.h"
#include "platform/core/text_hash.h"
#include "shell/core/save_game.h"
#include "support_save_game.h"

namespace brevanox {
namespace {

using nlohmann::json;

int pick(seeded_random& rng, int lo, int hi) { return static_cast<int>(rng.range(lo, hi)); }

// A value near the one held, or of another kind.
json nearby(seeded_random& rng, const json& held) {
  const std::int64_t base = held.is_number() ? held.get<std::int64_t>() : 0;
  static constexpr std::array<int, 9> STEPS = {-200, -150, -1, 1, 150, 200, 500, 2500, 3000};
  switch (pick(rng, 0, 9)) {
    case 0: return json();
    case 1: return json(pick(rng, 0, 1) == 1);
    case 2: return json(std::to_string(base));
    case 3: return json(static_cast<double>(base));
    case 4: return json(static_cast<double>(base) + 0.5);
    case 5: return json::array();
    default: return json(base + STEPS[static_cast<std::size_t>(pick(rng, 0, 8))]);
  }
}

void edit(seeded_random& rng, json& record) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  const std::string key = keys[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(keys.size()) - 1))];
  json& value = record[key];
  switch (pick(rng, 0, 7)) {
    case 0: record["version"] = pick(rng, 1, 15); return;
    case 1: record.erase(key); return;
    case 2: {
      if (!value.is_array() || value.empty()) break;
      json& entry = value[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(value.size()) - 1))];
      if (key == "armies" && entry.is_array() && !entry.empty()) {
        json& group = entry[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(entry.size()) - 1))];
        static constexpr std::array<const char*, 6> FIELDS = {"cell", "count", "bought_round", "purchased", "xp",
                                                              "modules"};
        const char* field = FIELDS[static_cast<std::size_t>(pick(rng, 0, 5))];
        group[field] = nearby(rng, group.contains(field) ? group[field] : json(0));
      } else {
        entry = nearby(rng, entry);
      }
      return;
    }
    default: break;
  }
  value = nearby(rng, value);
}

class SaveGameMutations : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { testing_support::use_source_package(); }
};

TEST_P(SaveGameMutations, AcceptedEditsRoundTrip) {
  const json original = testing_support::fixture_json(std::string(GetParam()) + ".json");
  seeded_random rng(text_hash32(GetParam()));
  int accepted = 0;
  for (int trial = 0; trial < 600; ++trial) {
    json record = original;
    for (int edits = pick(rng, 1, 3); edits > 0; --edits) edit(rng, record);
    const std::string bytes = compact_dump(record);
    const auto saved = save_game::decode(bytes, testing_support::packaged_maps());
    if (!saved) continue;
    ++accepted;
    const auto written = save_game::encode(saved->session, saved->mode);
    ASSERT_TRUE(written) << bytes;
    const auto again = save_game::decode(*written, testing_support::packaged_maps());
    ASSERT_TRUE(again) << "accepted:\n" << bytes << "\nwritten:\n" << *written;
    ASSERT_EQ(*again, *saved) << bytes;
    ASSERT_EQ(save_game::encode(again->session, again->mode), written);
  }
  RecordProperty("accepted", accepted);
  EXPECT_GT(accepted, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, SaveGameMutations,
                         ::testing::Values("v02", "v03", "v04", "v05", "v06", "v07", "v08", "v09", "v10", "v11",
                                           "v12", "v13", "v14"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
}  // namespace brevanox
