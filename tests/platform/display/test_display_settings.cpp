// The display profile: reading and writing its section of the settings file,
// the frame limit, the motion gates and the order in which it is applied to
// a stage.
#include "platform/display/display_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/config_file.h"

namespace brevanox {
namespace {

class folder {
 public:
  folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevanox-display-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct ReadCase {
  const char* name;
  const char* text;  // nullptr: no file
  bool android;
  int quality;
  bool reduce_motion;
  bool compatibility;
};

TEST(DisplaySettings, ReadsTheDisplaySection) {
  const std::vector<ReadCase> cases = {
      {"no file, desktop", nullptr, false, 1, false, false},
      {"no file, android", nullptr, true, 1, false, true},
      {"quality 5 clamps to 2", "[display]\nquality=5\n", false, 2, false, false},
      {"quality -3 clamps to 0", "[display]\nquality=-3\n", false, 0, false, false},
      {"a real is truncated", "[display]\nquality=1.9\n", false, 1, false, false},
      {"a text counts as absent", "[display]\nquality=\"high\"\nreduce_motion=1\n", false, 1, false, false},
      {"all keys", "[display]\nquality=0\nreduce_motion=true\ncompatibility=true\n", false, 0, true, true},
      {"stored compatibility off on android", "[display]\ncompatibility=false\n", true, 1, false, false},
      {"absent keys take defaults", "[audio]\neffects=0.5\n", true, 1, false, true},
  };
  for (const auto& c : cases) {
    folder dir;
    const auto path = dir / "settings.cfg";
    if (c.text) write_text(path, c.text);
    display_settings settings(c.android);
    settings.read(path);
    EXPECT_EQ(settings.quality, c.quality) << c.name;
    EXPECT_EQ(settings.reduce_motion, c.reduce_motion) << c.name;
    EXPECT_EQ(settings.compatibility, c.compatibility) << c.name;
  }
}

TEST(DisplaySettings, AnUnreadableOrMalformedFileKeepsEveryField) {
  folder dir;
  const auto path = dir / "settings.cfg";
  write_text(path, "[display]\nquality=Vector2(1, 2)\n");
  display_settings settings;
  settings.quality = 2;
  settings.reduce_motion = true;
  settings.read(path);
  settings.read("");
  settings.read(dir / "missing.cfg");
  EXPECT_EQ(settings.quality, 2);
  EXPECT_TRUE(settings.reduce_motion);
  EXPECT_FALSE(settings.compatibility);
}

TEST(DisplaySettings, WritingKeepsEveryOtherSectionAndNeverOverwritesABrokenFile) {
  folder dir;
  const auto path = dir / "settings.cfg";
  write_text(path, "[audio]\neffects=0.25\nmusic=0.5\nenabled=false\n\n[display]\nquality=1\nfuture_key=7\n");
  display_settings settings;
  settings.quality = 2;
  settings.reduce_motion = true;
  ASSERT_TRUE(settings.write(path));
  config_file file;
  ASSERT_EQ(file.load(path), config_file::status::ok);
  EXPECT_EQ(file.get_real("audio", "effects"), 0.25);
  EXPECT_EQ(file.get_real("audio", "music"), 0.5);
  EXPECT_EQ(file.get_bool("audio", "enabled"), false);
  EXPECT_EQ(file.get_int("display", "future_key"), 7);
  EXPECT_EQ(file.get_int("display", "quality"), 2);
  EXPECT_EQ(file.get_bool("display", "reduce_motion"), true);
  EXPECT_EQ(file.get_bool("display", "compatibility"), false);
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.cfg.tmp"));

  display_settings back;
  back.read(path);
  EXPECT_EQ(back.quality, 2);
  EXPECT_TRUE(back.reduce_motion);

  const std::string broken = "[audio]\neffects=nan\n";
  write_text(path, broken);
  EXPECT_FALSE(settings.write(path));
  EXPECT_EQ(read_text(path), broken);
  EXPECT_FALSE(settings.write(""));
  EXPECT_EQ(settings.quality, 2) << "the values in memory stay as changed";
}

TEST(DisplaySettings, FrameLimitAndMotionGates) {
  struct loop {
    int limit = 0;
    void set_frame_limit(int fps) { limit = fps; }
  };
  struct Case {
    int quality;
    bool reduce;
    bool compat;
    int fps;
    bool full;
    bool decorative;
  };
  const std::vector<Case> cases = {
      {1, false, false, 60, true, true},  {0, false, false, 60, false, true}, {2, true, false, 60, false, false},
      {1, false, true, 30, false, false}, {2, false, true, 30, false, false},
  };
  for (const auto& c : cases) {
    display_settings s;
    s.quality = c.quality;
    s.reduce_motion = c.reduce;
    s.compatibility = c.compat;
    loop l;
    s.apply_frame_limit(l);
    EXPECT_EQ(l.limit, c.fps);
    EXPECT_EQ(s.full_motion(), c.full) << c.quality << c.reduce << c.compat;
    EXPECT_EQ(s.decorative_motion(), c.decorative) << c.quality << c.reduce << c.compat;
  }
}

class recording_target : public display_target {
 public:
  std::vector<std::string> calls;
  bool transparent = false;
  void set_msaa_samples(int samples) override { calls.push_back("msaa " + std::to_string(samples)); }
  void set_scale_3d(double scale) override { calls.push_back("scale " + std::to_string(scale).substr(0, 3)); }
  void set_lod_threshold(double threshold) override {
    calls.push_back("lod " + std::to_string(threshold).substr(0, 3));
  }
  void set_sun_shadows(bool on) override { calls.push_back(on ? "shadows on" : "shadows off"); }
  void set_reduced_motion(bool on) override { calls.push_back(on ? "reduced on" : "reduced off"); }
  void apply_terrain_quality(int value, bool safe) override {
    calls.push_back("terrain " + std::to_string(value) + (safe ? " safe" : ""));
  }
  bool viewport_transparent() const override { return transparent; }
  void put_environment(bool compatibility, bool clear_background) override {
    calls.push_back(std::string("environment") + (compatibility ? " compatibility" : "") +
                    (clear_background ? " clear" : ""));
  }
  void apply_field_lighting() override { calls.push_back("lighting"); }
};

TEST(DisplaySettings, ApplyRunsItsStepsInOrder) {
  struct Case {
    const char* name;
    int quality;
    bool reduce;
    bool compat;
    bool transparent;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"first run on a desktop", 1, false, false, false,
       {"msaa 2", "scale 1.0", "lod 1.0", "shadows on", "reduced off", "terrain 1", "environment", "lighting"}},
      {"compatibility", 1, false, true, false,
       {"msaa 0", "scale 0.7", "lod 3.0", "shadows off", "reduced on", "terrain 1 safe",
        "environment compatibility", "lighting"}},
      {"quality 0", 0, false, false, false,
       {"msaa 0", "scale 1.0", "lod 1.0", "shadows off", "reduced off", "terrain 0", "environment", "lighting"}},
      {"quality 2, reduced motion, transparent view", 2, true, false, true,
       {"msaa 4", "scale 1.0", "lod 1.0", "shadows on", "reduced on", "terrain 2", "environment clear",
        "lighting"}},
  };
  for (const auto& c : cases) {
    display_settings s;
    s.quality = c.quality;
    s.reduce_motion = c.reduce;
    s.compatibility = c.compat;
    recording_target target;
    target.transparent = c.transparent;
    s.apply(target);
    EXPECT_EQ(target.calls, c.calls) << c.name;
  }
}

}  // namespace
}  // namespace brevanox
