#include "platform/core/package.h"

#include <gtest/gtest.h>

namespace brevanox {

TEST(Package, RefusesPathsThatLeaveTheRoot) {
  package::set_root("/tmp/brevanox-package-root");
  for (const char* bad : {"", "/etc/passwd", "../secret", "assets/../../x", "assets/.."}) {
    EXPECT_FALSE(package::resolve(bad)) << bad;
  }
  const auto ok = package::resolve("assets/fonts/NotoSansArabic.ttf");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, std::filesystem::path("/tmp/brevanox-package-root/assets/fonts/NotoSansArabic.ttf"));
}

TEST(Package, ReadsWholeFilesAndRefusesOversized) {
  package::set_root(BREVANOX_SOURCE_DIR);
  const auto text = package::read("CMakeLists.txt");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("project(brevanox"), std::string::npos);
  EXPECT_FALSE(package::read("CMakeLists.txt", 8));
  EXPECT_FALSE(package::read("no/such/file"));
}

}  // namespace brevanox
