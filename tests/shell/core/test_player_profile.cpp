// The profile's file and its changes: saves with undo, the missing and the
// unreadable file, match credit, edits, identity, recovery, and a save that
// is killed half-way.
#include "shell/core/player_profile.h"
#include "support_profile_pictures.h"

#include "platform/core/strict_json.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <thread>

namespace brevanox {
namespace {

using nlohmann::json;
using testing_support::read_plain;
using testing_support::temp_folder;
using testing_support::write_plain;
namespace fs = std::filesystem;

std::optional<ProfileRecord> _on_disk(const fs::path& file) {
  const auto value = strict_json::parse(read_plain(file), PlayerProfile::MAX_FILE_BYTES);
  return value ? ProfileRecord::from_json(*value) : std::nullopt;
}

// Every value a change may touch, for comparing before and after.
ProfileRecord _values(const PlayerProfile& p) {
  return {p.display_name, p.avatar_id, p.photo, p.xp, p.player_id, p.muted_emotes, p.completed_matches, p.wins,
          p.recent_matches()};
}

// Files at most `limit` bytes long can be written while it lives: a real
// failing write (EFBIG), which works even for root, where a read-only folder
// does not.
class file_size_limit {
 public:
  explicit file_size_limit(rlim_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    small.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;
  ~file_size_limit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

class PlayerProfileFile : public ::testing::Test {
 protected:
  temp_folder folder;
  fs::path file() const { return folder / std::string(PlayerProfile::GUEST_FILE); }
};

TEST_F(PlayerProfileFile, MissingFileIsWrittenAtOnceAndReadsBackEqual) {
  PlayerProfile profile(folder.path());
  profile.read();
  const auto written = _on_disk(file());
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, _values(profile));
  EXPECT_EQ(written->display_name, "قائد جديد");
  EXPECT_EQ(written->avatar_id, "aegis_rifle");

  ASSERT_TRUE(profile.edit("قائد الصحراء", "dune_ghost", profile_test::photo_string()));
  ASSERT_TRUE(profile.record_match("local:1", true, false));
  ASSERT_TRUE(profile.set_muted(true));
  PlayerProfile again(folder.path());
  again.read();
  EXPECT_EQ(_values(again), _values(profile));
  EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
}

TEST_F(PlayerProfileFile, EmptyPathLivesInMemory) {
  PlayerProfile profile(folder.path());
  profile.path.clear();
  profile.read();
  EXPECT_TRUE(profile.save());
  EXPECT_TRUE(profile.record_match("local:1", false, false));
  EXPECT_TRUE(profile.save_recovery_point());
  EXPECT_FALSE(profile.has_recovery_point());
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(PlayerProfileFile, FailedSaveRestoresEveryValueAndKeepsTheFile) {
  PlayerProfile profile(folder.path());
  profile.read();
  ASSERT_TRUE(profile.record_match("local:0", true, true));
  const std::string old_bytes = read_plain(file());
  const ProfileRecord before = _values(profile);
  {
    const file_size_limit limit(10);
    EXPECT_FALSE(profile.edit("اسم آخر", "forge_line"));
    EXPECT_FALSE(profile.set_muted(true));
    EXPECT_FALSE(profile.record_match("local:1", true, true));
    json snapshot = profile.export_snapshot();
    snapshot["xp"] = 5000;
    EXPECT_FALSE(profile.import_snapshot(snapshot));
  }
  EXPECT_EQ(_values(profile), before);
  EXPECT_EQ(read_plain(file()), old_bytes);
  EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
  // And the next change, with room again, goes through.
  EXPECT_TRUE(profile.record_match("local:1", true, true));
}

TEST_F(PlayerProfileFile, InvalidRecordIsNeverWritten) {
  PlayerProfile profile(folder.path());
  profile.read();
  const std::string old_bytes = read_plain(file());
  profile.display_name = "x";
  EXPECT_FALSE(profile.save());
  profile.display_name = "اسم";
  profile.wins = 1;  // more wins than matches
  EXPECT_FALSE(profile.save());
  EXPECT_EQ(read_plain(file()), old_bytes);
}

TEST_F(PlayerProfileFile, BadFilesStartFromDefaultsAndSurviveAsUnreadable) {
  const std::string valid = PlayerProfile(folder.path()).export_snapshot().dump();
  struct Case {
    const char* why;
    std::string bytes;
  };
  json good;
  {
    PlayerProfile seed(folder.path());
    seed.path = folder / "seed.json";
    seed.read();
    ASSERT_TRUE(seed.record_match("local:seed", true, false));
    good = *strict_json::parse(read_plain(seed.path), 65536);
  }
  auto changed = [&](const char* key, json value) {
    json v = good;
    v[key] = std::move(value);
    return v.dump();
  };
  std::string padded = good.dump();
  padded.insert(padded.size() - 1, std::string(65537 - padded.size(), ' '));
  for (const Case& c : std::vector<Case>{
           {"1 byte", "{"},
           {"65537 bytes", padded},
           {"not JSON", "{\"version\":"},
           {"version 2", changed("version", 2)},
           {"an eleventh key", changed("more", 1)},
           {"xp over the cap", changed("xp", 252451)},
           {"wins above matches", changed("wins", 9)},
           {"muted as a number", changed("muted_emotes", 0)},
           {"a key with a space", changed("recent_matches", {"local: x"})},
           {"a key twice", changed("recent_matches", {"k", "k"})},
           {"an invalid photo", changed("photo", "AAAA")},
           {"a lone surrogate", R"({"display_name":"\ud800ab"})"},
       }) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder.path() / "case");
    fs::create_directories(folder.path() / "case");
    PlayerProfile profile(folder.path() / "case");
    write_plain(profile.path, c.bytes);
    profile.read();
    EXPECT_EQ(profile.xp, 0);
    EXPECT_EQ(profile.display_name, "قائد جديد");
    EXPECT_TRUE(profile.keeps_unreadable_file());
    EXPECT_EQ(read_plain(profile.path), c.bytes) << "reading never touches the file";
    ASSERT_TRUE(profile.record_match("local:next", false, false)) << "play goes on";
    EXPECT_EQ(read_plain(PlayerProfile::unreadable_copy(profile.path)), c.bytes);
    EXPECT_TRUE(_on_disk(profile.path));
  }
}

// Names with spaces beyond U+0020 at their ends are valid: such a file is
// read whole, progress included, and never moved aside.
TEST_F(PlayerProfileFile, NamesEndingInWideSpacesKeepTheirProgress) {
  for (const char* name : {"ab\u00a0", "\u00a0قائد", "\u3000قائد\u3000"}) {
    SCOPED_TRACE(name);
    ProfileRecord stored{name, "forge_line", "", 5000, "0123456789abcdef0123456789abcdef", true, 4, 3, {"local:a"}};
    write_plain(file(), stored.to_json().dump());
    PlayerProfile profile(folder.path());
    profile.read();
    EXPECT_EQ(_values(profile), stored);
    EXPECT_FALSE(profile.keeps_unreadable_file());
    ASSERT_TRUE(profile.record_match("local:b", true, false));
    EXPECT_EQ(_on_disk(file())->xp, 5030);
    EXPECT_FALSE(fs::exists(PlayerProfile::unreadable_copy(file())));
  }
}

TEST_F(PlayerProfileFile, UnreadableFileStaysWhenItCannotBeMovedAside) {
  auto files = PlayerProfile::disk();
  bool read_fails = true;
  files.read = [&](const fs::path& f, std::size_t max) -> std::optional<std::string> {
    if (read_fails) return std::nullopt;  // a transient error, such as a permission
    return PlayerProfile::disk().read(f, max);
  };
  {
    PlayerProfile writer(folder.path());
    writer.read();
    ASSERT_TRUE(writer.record_match("local:kept", true, true));
  }
  const std::string stored = read_plain(file());
  PlayerProfile profile(folder.path(), secure_random_fill, files);
  profile.read();
  EXPECT_EQ(profile.xp, 0);
  // Something already sits at ".unreadable" that a file cannot replace.
  fs::create_directories(PlayerProfile::unreadable_copy(file()) / "inside");
  EXPECT_FALSE(profile.record_match("local:new", true, true));
  EXPECT_EQ(profile.xp, 0);
  EXPECT_TRUE(profile.recent_matches().empty());
  EXPECT_EQ(read_plain(file()), stored);
  EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
  // Once the file reads again, the stored progress is back.
  read_fails = false;
  profile.read();
  EXPECT_EQ(profile.xp, 100);
  EXPECT_FALSE(profile.keeps_unreadable_file());
}

TEST_F(PlayerProfileFile, IdentityBelongsToThePath) {
  std::deque<std::vector<std::uint8_t>> draws;
  draws.push_back(std::vector<std::uint8_t>(16, 0));  // all zeros: drawn again
  draws.push_back(std::vector<std::uint8_t>(16, 0xab));
  draws.push_back(std::vector<std::uint8_t>(16, 0x01));
  auto random = [&](std::span<std::uint8_t> out) {
    if (draws.empty()) return secure_random_fill(out);
    std::copy(draws.front().begin(), draws.front().end(), out.begin());
    draws.pop_front();
    return true;
  };
  PlayerProfile profile(folder.path(), random);
  EXPECT_EQ(profile.player_id, "abababababababababababababababab");
  profile.read();
  EXPECT_EQ(profile.player_id, "abababababababababababababababab") << "same path, same id";
  const fs::path epic = folder / "player-profile-epic-0011.json";
  profile.path = epic;
  profile.read();
  EXPECT_EQ(profile.player_id, "01010101010101010101010101010101") << "a new path draws a new id";
  EXPECT_EQ(profile.identity_path(), epic);
  EXPECT_EQ(_on_disk(epic)->player_id, profile.player_id);
  // Back to the guest file: its own id comes back from the file.
  profile.path = file();
  profile.read();
  EXPECT_EQ(profile.player_id, "abababababababababababababababab");
}

TEST_F(PlayerProfileFile, RecoveryPointKeepsTheOwnId) {
  PlayerProfile profile(folder.path());
  profile.read();
  ASSERT_TRUE(profile.record_match("local:1", true, false));
  EXPECT_FALSE(profile.has_recovery_point());
  ASSERT_TRUE(profile.save_recovery_point());
  EXPECT_TRUE(profile.has_recovery_point());
  const fs::path recovery = PlayerProfile::recovery_file(file());
  EXPECT_FALSE(fs::exists(recovery.string() + ".tmp"));

  json other = profile.export_snapshot();
  other["xp"] = 4000;
  other["display_name"] = "من السحابة";
  ASSERT_TRUE(profile.import_snapshot(other));
  const std::string id = profile.player_id;
  EXPECT_EQ(profile.level(), 12);
  ASSERT_TRUE(profile.restore_recovery_point());
  EXPECT_EQ(profile.xp, 30);
  EXPECT_EQ(profile.display_name, "قائد جديد");
  EXPECT_EQ(profile.player_id, id);
  EXPECT_TRUE(fs::exists(recovery));
  write_plain(recovery, "{}");
  EXPECT_FALSE(profile.has_recovery_point());
  EXPECT_FALSE(profile.restore_recovery_point());
}

TEST(PlayerProfileMatches, AwardsCapHistoryAndLimit) {
  PlayerProfile profile({});
  profile.path.clear();
  struct Case {
    bool won;
    bool online;
    std::int64_t award;
  };
  int n = 0;
  for (const Case c : {Case{false, false, 20}, Case{true, false, 30}, Case{false, true, 60}, Case{true, true, 100}}) {
    const auto xp = profile.xp;
    ASSERT_TRUE(profile.record_match("k" + std::to_string(n++), c.won, c.online));
    EXPECT_EQ(profile.xp - xp, c.award);
  }
  EXPECT_EQ(profile.completed_matches, 4);
  EXPECT_EQ(profile.wins, 2);
  EXPECT_FALSE(profile.record_match("k0", true, true)) << "the same key credits once";
  EXPECT_FALSE(profile.record_match("bad key", true, true));
  EXPECT_EQ(profile.completed_matches, 4);

  profile.xp = PlayerProfile::MAX_XP - 10;
  ASSERT_TRUE(profile.record_match("near-cap", true, true));
  EXPECT_EQ(profile.xp, PlayerProfile::MAX_XP);
  EXPECT_EQ(profile.completed_matches, 5);
  EXPECT_EQ(profile.level_progress().level, 100);

  for (int i = 0; i < 130; ++i) ASSERT_TRUE(profile.record_match("h" + std::to_string(i), false, false));
  EXPECT_EQ(profile.recent_matches().size(), PlayerProfile::HISTORY_LIMIT);
  EXPECT_EQ(profile.recent_matches().front(), "h2");
  EXPECT_TRUE(profile.record_match("h0", false, false)) << "dropped keys may be credited again";

  profile.completed_matches = PlayerProfile::MAX_MATCHES;
  EXPECT_FALSE(profile.record_match("one-more", true, true));
  EXPECT_EQ(profile.completed_matches, PlayerProfile::MAX_MATCHES);
}

TEST(PlayerProfileEdit, TrimsSpacesOnlyAndRefusesRawInput) {
  PlayerProfile profile({});
  profile.path.clear();
  EXPECT_TRUE(profile.edit("  قائد  ", "forge_bulwark"));
  EXPECT_EQ(profile.display_name, "قائد");
  EXPECT_EQ(profile.avatar_id, "forge_bulwark");
  struct Case {
    std::string name;
    std::string avatar;
    const char* why;
  };
  for (const Case& c : std::vector<Case>{
           {"\tقائد", "forge_line", "tab at the start"},
           {"قائد\t", "forge_line", "tab at the end"},
           {std::string(257, ' ') + "ab", "forge_line", "raw input over 256 characters"},
           {"   ", "forge_line", "blank"},
           {"قائد", "tank", "not an avatar"},
       }) {
    EXPECT_FALSE(profile.edit(c.name, c.avatar)) << c.why;
  }
  EXPECT_TRUE(profile.edit(std::string(100, ' ') + "ab" + std::string(100, ' '), "dune_ghost"))
      << "256 raw characters or fewer";
  // Only spaces up to U+0020 are trimmed; a no-break space at an end stays.
  EXPECT_TRUE(profile.edit(" \u00a0قائد\u3000 ", "dune_ghost"));
  EXPECT_EQ(profile.display_name, "\u00a0قائد\u3000");
  EXPECT_TRUE(profile.edit("قائد\u00a0الصحراء", "dune_ghost"));
  EXPECT_FALSE(profile.edit("قائد", "dune_ghost", "AAAA")) << "not a photo string";
  EXPECT_EQ(profile.display_name, "قائد\u00a0الصحراء");
  const std::string photo = profile_test::photo_string();
  ASSERT_TRUE(profile.edit("قائد", "dune_ghost", photo));
  EXPECT_EQ(profile.public_card(), (json{{"name", "قائد"}, {"avatar", "dune_ghost"}, {"photo", photo}, {"level", 1}}));
  EXPECT_TRUE(PlayerProfile::validate_card(profile.public_card()));
  ASSERT_TRUE(profile.edit("قائد", "dune_ghost"));
  EXPECT_EQ(profile.photo, "") << "an empty photo removes the picture";
}

// A child saves over and over; killed at an arbitrary moment, it leaves the
// old or the new file, whole.
TEST_F(PlayerProfileFile, KilledSaveLeavesAWholeFile) {
  for (int round = 0; round < 12; ++round) {
    fs::remove(file());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlayerProfile profile(folder.path());
      profile.read();
      for (int i = 0;; ++i) profile.edit(i % 2 ? "الأول" : "الثاني", "aegis_guardian");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!fs::exists(file())) continue;  // killed before the first write
    const auto record = _on_disk(file());
    ASSERT_TRUE(record) << "round " << round;
    EXPECT_TRUE(record->display_name == "الأول" || record->display_name == "الثاني" ||
                record->display_name == "قائد جديد");
  }
}

}  // namespace
}  // namespace brevanox
