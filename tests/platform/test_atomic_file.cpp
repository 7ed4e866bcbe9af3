#include "platform/core/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "support_temp_folder.h"

namespace brevanox {
namespace {

namespace fs = std::filesystem;
using testing_support::read_plain;
using testing_support::temp_folder;
using testing_support::write_plain;

// Every name in the folder but the ones listed.
std::vector<std::string> others(const fs::path& folder, std::initializer_list<std::string_view> expected) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) names.push_back(name);
  }
  return names;
}

TEST(AtomicFile, WritesAndReplacesWholeFilesLeavingNoTemporary) {
  temp_folder folder;
  const auto target = folder / "profile.json";
  const std::string binary("a\0b\xff\n", 5);
  ASSERT_TRUE(write_file_atomic(target, binary));
  EXPECT_EQ(read_plain(target), binary);
  // A leftover of an interrupted write does not block the write, and the
  // write that succeeds removes it.
  write_plain(folder / "profile.json.tmp", "stale leftover that is longer");
  ASSERT_TRUE(write_file_atomic(target, "new"));
  EXPECT_EQ(read_plain(target), "new");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "profile.json.tmp")));
  ASSERT_TRUE(write_file_atomic(target, ""));
  EXPECT_EQ(read_plain(target), "");
  EXPECT_EQ(others(folder.path(), {"profile.json"}), std::vector<std::string>{});
}

TEST(AtomicFile, TheLeftoverTemporaryGoesOnlyWithASuccessfulWriteOfItsOwnFile) {
  struct Case {
    const char* why;
    bool folder_at_target;  // the write fails
    const char* written;    // the file written, beside "save.json"
    bool leftover_stays;
  };
  for (const Case& c : {Case{"a failed write", true, "save.json", true},
                        Case{"another file's write", false, "other.json", true},
                        Case{"its own file's write", false, "save.json", false}}) {
    SCOPED_TRACE(c.why);
    temp_folder folder;
    write_plain(folder / "save.json.tmp", "half a save");
    if (c.folder_at_target) fs::create_directories(folder / c.written / "inside");
    EXPECT_EQ(write_file_atomic(folder / c.written, "whole"), !c.folder_at_target);
    EXPECT_EQ(fs::exists(folder / "save.json.tmp"), c.leftover_stays);
  }
  // A folder of that name is no leftover of ours.
  temp_folder folder;
  fs::create_directories(folder / "save.json.tmp" / "inside");
  ASSERT_TRUE(write_file_atomic(folder / "save.json", "whole"));
  EXPECT_TRUE(fs::exists(folder / "save.json.tmp" / "inside"));
}

TEST(AtomicFile, NamesItsTemporariesRecognisably) {
  EXPECT_TRUE(is_temporary_sibling("a.json", "a.json.tmp.0123456789abcdef"));
  EXPECT_FALSE(is_temporary_sibling("a.json", "a.json.tmp"));
  EXPECT_FALSE(is_temporary_sibling("a.json", "a.json.tmp.0123456789abcdeg"));
  EXPECT_FALSE(is_temporary_sibling("a.json", "b.json.tmp.0123456789abcdef"));
  EXPECT_FALSE(is_temporary_sibling("a.json", "a.json.tmp.0123456789abcde"));
}

TEST(AtomicFile, FailureLeavesTheOldTargetAndRemovesTheTemporary) {
  temp_folder folder;
  // The target is a folder with content: the rename fails.
  const auto blocked = folder / "blocked";
  fs::create_directory(blocked);
  write_plain(blocked / "inside", "kept");
  EXPECT_FALSE(write_file_atomic(blocked, "x"));
  EXPECT_EQ(read_plain(blocked / "inside"), "kept");
  EXPECT_EQ(others(folder.path(), {"blocked"}), std::vector<std::string>{});

  EXPECT_FALSE(write_file_atomic(folder / "no-such-folder" / "a.json", "x"));
  EXPECT_FALSE(write_file_atomic(folder.path() / "", "x"));
}

TEST(AtomicFile, NeverWritesThroughALinkAtAnOldTemporaryName) {
  temp_folder folder;
  const auto victim = folder / "victim";
  write_plain(victim, "untouched");
  const auto target = folder / "save.json";
  fs::create_symlink(victim, folder / "save.json.tmp");
  EXPECT_TRUE(write_file_atomic(target, "payload"));
  EXPECT_EQ(read_plain(target), "payload");
  EXPECT_EQ(read_plain(victim), "untouched");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "save.json.tmp")));  // the link went, not its target
}

// Two writers of one file each go through a temporary of their own, so every
// write lands whole.
TEST(AtomicFile, ConcurrentWritersNeverMixTheirBytes) {
  temp_folder folder;
  const auto target = folder / "settings.cfg";
  const std::string first(200000, 'a');
  const std::string second(150000, 'b');
  std::atomic<int> failures = 0;
  const auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 40; ++i) {
      if (!write_file_atomic(target, bytes)) ++failures;
    }
  };
  std::thread one(writer, first);
  std::thread two(writer, second);
  std::thread reader([&] {
    for (int i = 0; i < 200; ++i) {
      const auto now = read_file(target, 1 << 20);
      if (now) {
        EXPECT_TRUE(*now == first || *now == second) << now->size();
      }
    }
  });
  one.join();
  two.join();
  reader.join();
  EXPECT_EQ(failures, 0);
  const auto last = read_plain(target);
  EXPECT_TRUE(last == first || last == second);
  EXPECT_EQ(others(folder.path(), {"settings.cfg"}), std::vector<std::string>{});
}

// A child replaces a large file and is killed at a random moment: the target
// holds the old bytes or the new ones, whole, and a later write goes through.
TEST(AtomicFile, KilledWriterLeavesOldOrNewWhole) {
  temp_folder folder;
  const auto target = folder / "match.json";
  const std::string patterns[2] = {std::string(1 << 20, 'o'), std::string((1 << 20) + 4096, 'n')};
  ASSERT_TRUE(write_file_atomic(target, patterns[0]));
  // How long one write takes here, so the kills spread over all of it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(write_file_atomic(target, patterns[0]));
  const auto span = std::max<std::int64_t>(
      50, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  std::mt19937 draw(17);
  int old_seen = 0;
  int new_seen = 0;
  int trial = 0;
  const auto kill_after = [&](std::int64_t delay) {
    // Every trial starts from the old bytes, so what the kill leaves tells
    // whether it fell before or after the rename.
    const std::string& old_bytes = patterns[0];
    const std::string& new_bytes = patterns[1];
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) write_file_atomic(target, new_bytes);  // killed while at it
    }
    const timespec pause{delay / 1000000, (delay % 1000000) * 1000};
    ::nanosleep(&pause, nullptr);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const auto now = read_plain(target);
    ASSERT_TRUE(now == old_bytes || now == new_bytes) << "trial " << trial << ": " << now.size() << " bytes";
    (now == old_bytes ? old_seen : new_seen)++;
    // Whatever the kill left, the next write replaces the target whole; its
    // leftovers are only temporaries under names no later write picks.
    if (now != old_bytes) {
      ASSERT_TRUE(write_file_atomic(target, old_bytes));
    }
    for (const auto& name : others(folder.path(), {"match.json"})) {
      ASSERT_TRUE(is_temporary_sibling("match.json", name)) << name;
      fs::remove(folder / name);
    }
    ++trial;
  };
  for (int i = 0; i < 300; ++i) {
    ASSERT_NO_FATAL_FAILURE(kill_after(std::uniform_int_distribution<std::int64_t>(0, span * 3 / 2)(draw)));
  }
  // The machine's speed changes under load, so the span may be off either
  // way: kill sooner until one kill lands before the rename, later until one
  // lands after it.
  for (int tries = 0; old_seen == 0 && tries < 200; ++tries) ASSERT_NO_FATAL_FAILURE(kill_after(0));
  for (std::int64_t delay = span * 2; new_seen == 0 && delay < 60'000'000; delay *= 2) {
    ASSERT_NO_FATAL_FAILURE(kill_after(delay));
  }
  // The kills fell both before and after the rename.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// A write cut short by the file size limit fails, leaving the old file whole
// and no temporary behind.
TEST(AtomicFile, WriteCutShortByTheFileSizeLimitKeepsTheOldFile) {
  temp_folder folder;
  const auto target = folder / "profile.json";
  ASSERT_TRUE(write_file_atomic(target, "old bytes"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(write_file_atomic(target, std::string(100000, 'x')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short write reported success";
  EXPECT_EQ(read_plain(target), "old bytes");
  EXPECT_EQ(others(folder.path(), {"profile.json"}), std::vector<std::string>{});
}

TEST(AtomicFile, ReadFileRefusesWhatItCannotTakeWholeAndSaysWhy) {
  temp_folder folder;
  write_plain(folder / "ten", "0123456789");
  write_plain(folder / "empty", "");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::string why = "stale";
  EXPECT_EQ(read_file(folder / "ten", 10, &why), "0123456789");
  EXPECT_EQ(why, "");
  EXPECT_EQ(read_file(folder / "empty", 0), "");
  const struct {
    fs::path path;
    std::size_t max_bytes;
    const char* reason;
  } refused[] = {
      {folder / "ten", 9, "larger than 9 bytes"},
      {folder / "missing", 100, "missing"},
      {folder.path(), 100, "not a regular file"},
      {folder / "fifo", 100, "not a regular file"},  // returns at once: no writer is waited for
      {"/dev/zero", 100, "not a regular file"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(read_file(c.path, c.max_bytes, &why)) << c.path;
    EXPECT_EQ(why, c.reason) << c.path;
  }
}

}  // namespace
}  // namespace brevanox
