#pragma once
// The player's display profile: a quality level, a wish for less decorative
// motion, and the light compatibility profile for weak devices. Stored in
// section "display" of the settings file, applied to the frame-rate limit and
// to every battle stage as it is set up.
#include <filesystem>
#include <string_view>

namespace brevanox {

// What `apply` changes on a battle stage. The stage implements it, so the
// profile needs no link to the battle view.
class display_target {
 public:
  virtual ~display_target() = default;
  virtual void set_msaa_samples(int samples) = 0;  // 0, 2 or 4
  virtual void set_scale_3d(double scale) = 0;
  virtual void set_lod_threshold(double threshold) = 0;
  virtual void set_sun_shadows(bool on) = 0;
  virtual void set_reduced_motion(bool on) = 0;
  virtual void apply_terrain_quality(int value, bool safe) = 0;
  virtual bool viewport_transparent() const = 0;
  // The realistic environment of the profile into the environment holder;
  // with `clear_background`, a copy whose background is the plain clear colour.
  virtual void put_environment(bool compatibility, bool clear_background) = 0;
  virtual void apply_field_lighting() = 0;
};

class display_settings {
 public:
  static constexpr std::string_view PATH = "settings.cfg";
  static constexpr std::string_view SECTION = "display";

  // `android`: the platform's "android" feature flag, which makes the
  // compatibility profile the default.
  explicit display_settings(bool android = false) : compatibility(android), android_(android) {}

  int quality = 1;
  bool reduce_motion = false;
  bool compatibility = false;

  // Keeps every field when the path is empty or the file is missing,
  // unreadable or malformed; otherwise a key that is absent, or of the wrong
  // type, takes its default.
  void read(const std::filesystem::path& path);
  // Sets the three keys of section "display", keeping every other section and
  // key; never overwrites a file it cannot read. False on an empty path or
  // any failure; the fields stay as they are either way.
  bool write(const std::filesystem::path& path) const;

  int frame_limit() const { return compatibility ? 30 : 60; }
  // The application's frame loop (anything with set_frame_limit(int)).
  template <class Loop>
  void apply_frame_limit(Loop& loop) const {
    loop.set_frame_limit(frame_limit());
  }

  void apply(display_target& stage) const;

  // Page motion, the result cinematic and the level-up notice.
  bool full_motion() const { return !reduce_motion && !compatibility && quality > 0; }
  // Emote bubbles and victory sparkles.
  bool decorative_motion() const { return !reduce_motion && !compatibility; }

 private:
  bool android_ = false;
};

}  // namespace brevanox
