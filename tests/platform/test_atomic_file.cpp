#include "platform/core/atomic_file.h"

#include <gtest/gtest.h>

#include "support_temp_folder.h"

namespace brevanox {
namespace {

namespace fs = std::filesystem;
using testing_support::read_plain;
using testing_support::temp_folder;
using testing_support::write_plain;

TEST(AtomicFile, WritesAndReplacesWholeFilesLeavingNoTemporary) {
  temp_folder folder;
  const auto target = folder / "profile.json";
  EXPECT_EQ(temporary_sibling(target), folder / "profile.json.tmp");

  const std::string binary("a\0b\xff\n", 5);
  ASSERT_TRUE(write_file_atomic(target, binary));
  EXPECT_EQ(read_plain(target), binary);
  // A stale temporary from an earlier crash is simply replaced.
  write_plain(folder / "profile.json.tmp", "stale leftover that is longer");
  ASSERT_TRUE(write_file_atomic(target, "new"));
  EXPECT_EQ(read_plain(target), "new");
  ASSERT_TRUE(write_file_atomic(target, ""));
  EXPECT_EQ(read_plain(target), "");
  EXPECT_FALSE(fs::exists(folder / "profile.json.tmp"));
}

TEST(AtomicFile, FailureLeavesTheOldTargetAndRemovesTheTemporary) {
  temp_folder folder;
  // The target is a folder with content: the rename fails.
  const auto blocked = folder / "blocked";
  fs::create_directory(blocked);
  write_plain(blocked / "inside", "kept");
  EXPECT_FALSE(write_file_atomic(blocked, "x"));
  EXPECT_EQ(read_plain(blocked / "inside"), "kept");
  EXPECT_FALSE(fs::exists(folder / "blocked.tmp"));

  // The temporary's name is taken by a folder: nothing is written or removed.
  const auto target = folder / "settings.cfg";
  write_plain(target, "old");
  fs::create_directory(folder / "settings.cfg.tmp");
  EXPECT_FALSE(write_file_atomic(target, "new"));
  EXPECT_EQ(read_plain(target), "old");
  EXPECT_TRUE(fs::is_directory(folder / "settings.cfg.tmp"));

  EXPECT_FALSE(write_file_atomic(folder / "no-such-folder" / "a.json", "x"));
  EXPECT_FALSE(write_file_atomic(folder.path() / "", "x"));
}

TEST(AtomicFile, NeverWritesThroughALinkAtTheTemporaryName) {
  temp_folder folder;
  const auto victim = folder / "victim";
  write_plain(victim, "untouched");
  const auto target = folder / "save.json";
  fs::create_symlink(victim, folder / "save.json.tmp");
  EXPECT_FALSE(write_file_atomic(target, "payload"));
  EXPECT_EQ(read_plain(victim), "untouched");
  EXPECT_FALSE(fs::exists(target));
  // The stray link was cleared, so the next write goes through.
  EXPECT_TRUE(write_file_atomic(target, "payload"));
  EXPECT_EQ(read_plain(target), "payload");
  EXPECT_EQ(read_plain(victim), "untouched");
}

TEST(AtomicFile, ReadFileRefusesWhatItCannotTakeWhole) {
  temp_folder folder;
  write_plain(folder / "ten", "0123456789");
  write_plain(folder / "empty", "");
  EXPECT_EQ(read_file(folder / "ten", 10), "0123456789");
  EXPECT_FALSE(read_file(folder / "ten", 9));
  EXPECT_EQ(read_file(folder / "empty", 0), "");
  EXPECT_FALSE(read_file(folder / "missing", 100));
  EXPECT_FALSE(read_file(folder.path(), 100));
}

}  // namespace
}  // namespace brevanox
