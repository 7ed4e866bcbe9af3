// The shipped game reads no environment variables: every setting comes from
// its own files. Tests hand their hooks in through the services instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(OutsideInputs, NoGameSourceReadsTheEnvironment) {
  const std::filesystem::path root = BREVANOX_SOURCE_DIR;
  const std::vector<std::string> reads = {"getenv(", "qEnvironmentVariable", "qgetenv(", "QProcessEnvironment",
                                          "environ["};
  int scanned = 0;
  for (const char* folder : {"shell", "platform", "battle_view", "rules", "online", "services"}) {
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".qml")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      ++scanned;
      for (const std::string& read : reads)
        EXPECT_EQ(text.str().find(read), std::string::npos) << entry.path() << " uses " << read;
    }
  }
  EXPECT_GT(scanned, 100);
}

}  // namespace
