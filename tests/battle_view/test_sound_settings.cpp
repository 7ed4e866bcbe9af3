// The audio section of the settings file: reading with the legacy switch,
// refusing bad values, and writing without disturbing anything else.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/config_file.h"
#include "support_fake_audio.h"

namespace brevanox::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory under the system's temporary path, named after the test so
// that tests running side by side do not share a file. Only the directory is made in advance:
// settings.cfg does not exist until a test or the manager writes it, which the missing-file tests
// rely on.
struct SoundSettings : ::testing::Test {
    fs::path dir;
    fs::path file;
    sound_rig rig;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("brevanox_sound_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left; a path that does not exist is no
        // error here.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "settings.cfg";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps line endings as given, so read() can be compared byte for byte. The
    // temporary stream closes at the end of the statement, before the manager opens the file.
    void write(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
    std::string read() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SoundSettings, LoadTable) {
    struct Case {
        const char* text;
        double effects;
        double music;
    };
    // A volume the file leaves out becomes 0.65 or 0.35, not its present value, and enabled=false
    // turns those fallbacks into 0. A volume that is written wins over the switch, hence 0.4 and
    // 0.0 in the third case.
    const Case cases[] = {
        {"[audio]\neffects=0.2\nmusic=0.9\n", 0.2, 0.9},
        {"[audio]\nenabled=false\n", 0.0, 0.0},
        {"[audio]\nenabled=false\neffects=0.4\n", 0.4, 0.0},
        {"[audio]\nenabled=true\n", 0.65, 0.35},
        {"[display]\nquality=2\n", 0.65, 0.35},
        {"[audio]\neffects=1\nmusic=0\n", 1.0, 0.0},  // whole numbers are fine
        // Refused whole: the volumes stay where they were.
        {"[audio]\neffects=1.5\nmusic=0.2\n", 0.3, 0.3},
        {"[audio]\neffects=-0.1\n", 0.3, 0.3},
        {"[audio]\neffects=\"loud\"\n", 0.3, 0.3},
        {"[audio]\nenabled=1\n", 0.3, 0.3},
        {"[audio]\neffects=0.5\nmusic=Vector2(1, 2)\n", 0.3, 0.3},
    };
    for (const Case& c : cases) {
        // 0.3 differs from both fallbacks, so a refused file can be told from one that loaded with
        // defaults. It is set again for each case because the manager is shared.
        rig.manager->set_levels(0.3, 0.3);
        write(c.text);
        rig.manager->load_settings(file);
        EXPECT_DOUBLE_EQ(rig.manager->effects_volume(), c.effects) << c.text;
        EXPECT_DOUBLE_EQ(rig.manager->music_volume(), c.music) << c.text;
    }
}

TEST_F(SoundSettings, MissingFileOrEmptyPathKeepsTheVolumes) {
    rig.manager->set_levels(0.3, 0.2);
    rig.manager->load_settings(file);
    rig.manager->load_settings({});
    EXPECT_DOUBLE_EQ(rig.manager->effects_volume(), 0.3);
    EXPECT_DOUBLE_EQ(rig.manager->music_volume(), 0.2);
    rig.manager->save_settings({});
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SoundSettings, RoundTripKeepsOtherSectionsAndNeverWritesEnabled) {
    write("[display]\nquality=2\nreduce_motion=true\ncompatibility=false\n\n[audio]\neffects=0.1\nextra=\"kept\"\n");
    config_file before;
    ASSERT_EQ(before.load(file), config_file::status::ok);

    // Quarters are exact in binary, so the values read back below can be compared with plain
    // equality.
    rig.manager->set_levels(0.25, 0.75);
    rig.manager->save_settings(file);

    config_file after;
    ASSERT_EQ(after.load(file), config_file::status::ok);
    EXPECT_EQ(after.keys("display"), before.keys("display"));
    for (const std::string& key : before.keys("display")) {
        EXPECT_EQ(after.get("display", key), before.get("display", key)) << key;
    }
    EXPECT_EQ(after.get_real("audio", "effects"), 0.25);
    EXPECT_EQ(after.get_real("audio", "music"), 0.75);
    EXPECT_EQ(after.get_string("audio", "extra"), "kept");
    EXPECT_FALSE(after.get("audio", "enabled").has_value());

    // A second manager that never had these levels set shows that they come from the file.
    sound_rig other;
    other.manager->load_settings(file);
    EXPECT_DOUBLE_EQ(other.manager->effects_volume(), 0.25);
    EXPECT_DOUBLE_EQ(other.manager->music_volume(), 0.75);
}

TEST_F(SoundSettings, SaveCreatesAMissingFile) {
    rig.manager->set_levels(0.5, 0.125);
    rig.manager->save_settings(file);
    config_file saved;
    ASSERT_EQ(saved.load(file), config_file::status::ok);
    EXPECT_EQ(saved.sections(), std::vector<std::string>{"audio"});
    // The vectors are compared in order, so effects has to come before music.
    EXPECT_EQ(saved.keys("audio"), (std::vector<std::string>{"effects", "music"}));
}

// Saving must leave alone what it cannot read first, since writing a fresh file would lose the
// user's other sections.
TEST_F(SoundSettings, MalformedOrUnreadableFileIsNotReplaced) {
    const std::string broken = "[display]\nquality=Vector2(1, 2)\n";
    write(broken);
    rig.manager->save_settings(file);
    EXPECT_EQ(read(), broken);

    // A folder where the file should be cannot be read.
    fs::remove(file);
    // The directory takes the file's own path, so the save meets something that exists but cannot
    // be opened as settings.
    fs::create_directories(file);
    rig.manager->save_settings(file);
    EXPECT_TRUE(fs::is_directory(file));
}

}  // namespace
}  // namespace brevanox::testing
