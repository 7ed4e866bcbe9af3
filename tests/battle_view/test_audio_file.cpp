#include "battle_view/audio_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace brevanox {
namespace {

namespace fs = std::filesystem;

// Nothing but a regular file is decoded; a FIFO under a sound's name is
// refused at once instead of waiting for a writer that never comes.
TEST(AudioFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  std::string pattern = (fs::temp_directory_path() / "brevanox-audio-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  ASSERT_EQ(::mkfifo((folder / "music.ogg").c_str(), 0600), 0);
  fs::create_directory(folder / "hit.wav");
  for (const auto& path : {folder / "music.ogg", folder / "hit.wav", folder / "missing.wav", fs::path("/dev/zero")}) {
    EXPECT_FALSE(decode_audio_file(path)) << path;
    looping_decoder stream;
    EXPECT_FALSE(stream.open(path)) << path;
    EXPECT_FALSE(stream.is_open());
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace brevanox
