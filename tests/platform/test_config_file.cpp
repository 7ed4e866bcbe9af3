#include "platform/core/config_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

#include "support_temp_folder.h"

namespace brevanox {
namespace {

using status = config_file::status;
using testing_support::read_plain;
using testing_support::temp_folder;
using testing_support::write_plain;

TEST(ConfigFile, ReadsTypedValuesAndWritesThemBackInOrder) {
  config_file file;
  ASSERT_EQ(file.parse("; written by an older build\r\n"
                       "top=1\n"
                       "[display]\n"
                       "quality = 2\n"
                       "reduce_motion=false  ; trailing comment\n"
                       "\n"
                       "[audio]\n"
                       "  effects=0.65\n"
                       "music=1\n"
                       "enabled=true\n"
                       "[custom.section]\n"
                       "name=\"\\u0642\\\"x\\\" \\\\ \\n\\t/\"\n"
                       "big=-9223372036854775808\n"
                       "exp=1E2\n"
                       "[display]\n"
                       "quality=0\n"
                       "compatibility=true\n"),
            status::ok);
  EXPECT_EQ(file.get_int("display", "quality"), 0);  // a repeated key takes the last value
  EXPECT_EQ(file.get_bool("display", "reduce_motion"), false);
  EXPECT_EQ(file.get_real("audio", "effects"), 0.65);
  EXPECT_EQ(file.get_real("audio", "music"), 1.0);  // integers serve as reals
  EXPECT_EQ(file.get_int("audio", "effects"), std::nullopt);
  EXPECT_EQ(file.get_bool("audio", "music"), std::nullopt);
  EXPECT_EQ(file.get_string("custom.section", "name"), "\xd9\x82\"x\" \\ \n\t/");
  EXPECT_EQ(file.get_int("custom.section", "big"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(file.get("custom.section", "exp"), ConfigValue(100.0));
  EXPECT_EQ(file.get_int("", "top"), 1);
  EXPECT_EQ(file.get("audio", "absent"), std::nullopt);
  EXPECT_EQ(file.get("absent", "music"), std::nullopt);
  EXPECT_EQ(file.sections(), (std::vector<std::string>{"", "display", "audio", "custom.section"}));
  EXPECT_EQ(file.keys("display"), (std::vector<std::string>{"quality", "reduce_motion", "compatibility"}));

  EXPECT_EQ(file.to_text(),
            "top=1\n"
            "\n[display]\nquality=0\nreduce_motion=false\ncompatibility=true\n"
            "\n[audio]\neffects=0.65\nmusic=1\nenabled=true\n"
            "\n[custom.section]\nname=\"\xd9\x82\\\"x\\\" \\\\ \\n\\t/\"\nbig=-9223372036854775808\nexp=100.0\n");
  config_file again;
  ASSERT_EQ(again.parse(file.to_text()), status::ok);
  EXPECT_EQ(again.to_text(), file.to_text());
}

TEST(ConfigFile, RealsAndTextsSurviveTheRoundTripWithTheirType) {
  const std::vector<ConfigValue> values = {
      0.65, 1.0, -0.0, 1e20, 1e-7, 0.1 + 0.2, 123456789.0, std::numeric_limits<double>::max(),
      std::int64_t{-42}, true, std::string("\x01\x7f\r\"\\;#=[x]"), std::string("")};
  config_file file;
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(file.set("s", "k" + std::to_string(i), values[i]));
  EXPECT_NE(file.to_text().find("k1=1.0\n"), std::string::npos);
  EXPECT_NE(file.to_text().find("k3=1e+20\n"), std::string::npos);
  config_file again;
  ASSERT_EQ(again.parse(file.to_text()), status::ok) << file.to_text();
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(again.get("s", "k" + std::to_string(i)), values[i]) << i;
  }
}

TEST(ConfigFile, RefusesMalformedTextWhole) {
  const char* cases[] = {
      "[audio]\nmusic",          "[audio]\nmusic=",         "[audio\nmusic=1",        "[]\n",
      "[a b]\n",                 "[audio]\n=1",             "[audio]\nmy key=1",      "[audio]\nmusic=0.5.1",
      "[audio]\nmusic=.5",       "[audio]\nmusic=5.",       "[audio]\nmusic=1e",      "[audio]\nmusic=inf",
      "[audio]\nmusic=nan",      "[audio]\nmusic=1e999",    "[audio]\nmusic=99999999999999999999",
      "[audio]\nmusic=+1",       "[audio]\nmusic=truex",    "[audio]\nmusic=True",    "[audio]\nv=Vector2(1, 2)",
      "[audio]\nname=\"open",    "[audio]\nname=\"a\"b",    "[audio]\nname=\"\\q\"",  "[audio]\nname=\"\\ud800\"",
      "[audio]\nname=\"\\u00\"", "[audio]\nname=\"a\nb\"",  "[audio]\nmusic=[1]",
  };
  for (const char* text : cases) {
    config_file file;
    ASSERT_TRUE(file.set("display", "quality", std::int64_t{1}));
    EXPECT_EQ(file.parse(text), status::malformed) << text;
    EXPECT_TRUE(file.sections().empty()) << text;
  }
  config_file file;
  EXPECT_EQ(file.parse(std::string_view("[audio]\nmusic=1\0", 16)), status::malformed);
}

TEST(ConfigFile, SetRefusesWhatCannotBeWrittenBack) {
  config_file file;
  EXPECT_FALSE(file.set("audio", "", 1.0));
  EXPECT_FALSE(file.set("audio", "my key", 1.0));
  EXPECT_FALSE(file.set("a]b", "music", 1.0));
  EXPECT_FALSE(file.set("audio", "music", std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(file.set("audio", "music", std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(file.set("audio", "name", std::string("a\0b", 3)));
  EXPECT_TRUE(file.sections().empty());
}

TEST(ConfigFile, LoadTellsMissingFromUnreadableFromMalformedWithTheReason) {
  temp_folder folder;
  ASSERT_EQ(::mkfifo((folder / "fifo.cfg").c_str(), 0600), 0);
  write_plain(folder / "big.cfg", std::string(config_file::MAX_BYTES + 1, ';'));
  write_plain(folder / "mib.cfg", "[audio]\n" + std::string(1 << 20, ';'));
  write_plain(folder / "limit.cfg", std::string(config_file::MAX_BYTES, ';'));
  write_plain(folder / "bad.cfg", "[audio]\nmusic=loud\n");
  const struct {
    const char* name;
    status expected;
    const char* reason;
  } cases[] = {
      {"settings.cfg", status::missing, "missing"},
      {"", status::unreadable, "not a regular file"},  // the folder itself
      {"fifo.cfg", status::unreadable, "not a regular file"},  // refused without waiting for a writer
      {"big.cfg", status::unreadable, "larger than 65536 bytes"},
      {"mib.cfg", status::unreadable, "larger than 65536 bytes"},
      {"limit.cfg", status::ok, ""},
      {"bad.cfg", status::malformed, "line 2: not a value"},
  };
  config_file file;
  for (const auto& c : cases) {
    ASSERT_EQ(file.set("audio", "music", 0.5), true);
    EXPECT_EQ(file.load(folder / c.name), c.expected) << c.name;
    EXPECT_EQ(file.error(), c.reason) << c.name;
    EXPECT_TRUE(file.sections().empty()) << c.name;
  }
  write_plain(folder / "good.cfg", "[audio]\nmusic=0.5\n");
  ASSERT_EQ(file.load(folder / "good.cfg"), status::ok);
  EXPECT_EQ(file.get_real("audio", "music"), 0.5);
}

TEST(ConfigFile, MalformedTextsSayWhichLineAndWhy) {
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"[audio\nmusic=1\n", "line 1: a section header without ']'"},
      {"\n\n[a b]\n", "line 3: not a section name"},
      {"[audio]\nmusic\n", "line 2: no '=' after the key"},
      {"[audio]\r\nmy key=1\r\n", "line 2: not a key name"},
      {"; note\nsize=Vector2(3, 4)\n", "line 2: not a value"},
      {"a=\"open\n\"\n", "line 1: not a value"},
      {std::string("a=1\n\0b=2\n", 9), "NUL byte at byte 4"},
  };
  for (const auto& c : cases) {
    config_file file;
    EXPECT_EQ(file.parse(c.text), status::malformed) << c.text;
    EXPECT_EQ(file.error(), c.reason) << c.text;
  }
}

// A file at the size cap holding as many distinct sections and keys as fit
// reads whole, with every name found again.
TEST(ConfigFile, ManyNamesReadBackThroughTheIndex) {
  std::string text;
  int sections = 0;
  while (text.size() + 64 < config_file::MAX_BYTES) {
    text += "[s" + std::to_string(sections) + "]\n";
    for (int k = 0; k < 20; ++k) text += "k" + std::to_string(k) + "=" + std::to_string(sections * 100 + k) + "\n";
    ++sections;
  }
  text += "[s0]\nk3=-1\n";  // a repeated section continues it, the last value wins
  config_file file;
  ASSERT_EQ(file.parse(text), status::ok) << file.error();
  ASSERT_EQ(file.sections().size(), static_cast<std::size_t>(sections));
  for (int s = 0; s < sections; s += 7) {
    EXPECT_EQ(file.keys("s" + std::to_string(s)).size(), 20u);
    EXPECT_EQ(file.get_int("s" + std::to_string(s), "k19"), s * 100 + 19);
  }
  EXPECT_EQ(file.get_int("s0", "k3"), -1);
  EXPECT_EQ(file.keys("s0")[3], "k3");
  EXPECT_FALSE(file.get("s1", "k20"));
}

TEST(ConfigFile, UpdatingOneSectionKeepsEveryOtherAndNeverOverwritesABadFile) {
  temp_folder folder;
  const auto path = folder / "settings.cfg";
  ASSERT_TRUE(update_config_section(path, "audio", {{"effects", 0.65}, {"music", 0.35}}));
  EXPECT_EQ(read_plain(path), "[audio]\neffects=0.65\nmusic=0.35\n");

  write_plain(path, "[display]\nquality=2\nfuture_key=\"x\"\n[audio]\nenabled=false\nmusic=0.1\n[later]\nk=1\n");
  ASSERT_TRUE(update_config_section(path, "audio", {{"effects", 0.4}, {"music", 0.0}}));
  EXPECT_EQ(read_plain(path),
            "[display]\nquality=2\nfuture_key=\"x\"\n\n[audio]\nenabled=false\nmusic=0.0\neffects=0.4\n"
            "\n[later]\nk=1\n");
  ASSERT_TRUE(update_config_section(path, "display", {{"quality", std::int64_t{0}}, {"reduce_motion", true}}));
  config_file file;
  ASSERT_EQ(file.load(path), status::ok);
  EXPECT_EQ(file.get_real("audio", "effects"), 0.4);
  EXPECT_EQ(file.get_int("display", "quality"), 0);
  EXPECT_EQ(file.get_bool("display", "reduce_motion"), true);

  // A file this build cannot read is left exactly as it is.
  const std::string foreign = "[display]\nquality=2\nsize=Vector2(3, 4)\n";
  write_plain(path, foreign);
  EXPECT_FALSE(update_config_section(path, "audio", {{"effects", 0.5}}));
  EXPECT_EQ(read_plain(path), foreign);
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.cfg.tmp"));
  // So is a path that cannot be read at all, and a refused key writes nothing.
  EXPECT_FALSE(update_config_section(folder.path(), "audio", {{"effects", 0.5}}));
  write_plain(path, "[audio]\nmusic=0.2\n");
  EXPECT_FALSE(update_config_section(path, "audio", {{"effects", 0.5}, {"bad key", 0.5}}));
  EXPECT_EQ(read_plain(path), "[audio]\nmusic=0.2\n");
}

}  // namespace
}  // namespace brevanox
