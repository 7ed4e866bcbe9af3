#pragma once
// What the game asks of the device that Qt 6.4 does not say directly: the
// "mobile" and "android" feature flags, the display's safe area, whether the
// display server is headless, the video adapter's name and the per-user data
// folder. Every answer can be overridden, so tests never depend on the machine
// they run on and never touch the tester's home.
#include <QRect>
#include <QString>

#include <filesystem>
#include <optional>
#include <string_view>

class QQuickWindow;

namespace brevanox::platform_features {

struct Overrides {
  std::optional<bool> mobile;
  std::optional<bool> android;
  std::optional<QRect> safe_area;  // window pixels
  std::optional<bool> headless;
  std::optional<QString> video_adapter;
  std::optional<std::filesystem::path> data_folder;
};

// Replaces every override at once; a default Overrides clears them.
void set_overrides(const Overrides& overrides);
const Overrides& overrides();

// "mobile" and "android"; any other name is false. Both are false on the
// desktop builds this game ships.
bool has_feature(std::string_view name);

// The part of the window the player can see and touch, in window pixels. On
// the desktop that is the whole window (an empty rectangle when no window).
QRect safe_area(const QQuickWindow* window);

// The display server's name ("xcb", "wayland", "offscreen", ...).
QString display_server();
// True on the "offscreen" and "minimal" platforms, which show nothing.
bool headless_display();

// Remembers the GL renderer of the window's scene graph once it is up.
void watch_video_adapter(QQuickWindow& window);
// The video adapter's name (GL_RENDERER); "unknown" until a watched window's
// scene graph reported one, or when it has no GL context.
QString video_adapter();

// The per-user data folder (the application's data location), created on
// first use. Empty when it cannot be created.
std::filesystem::path data_folder();
// A file in the data folder; empty when there is no data folder.
std::filesystem::path data_file(std::string_view name);

// Where a picture is looked for first: the pictures folder when it exists,
// else the home folder, else empty (the dialog's own choice).
std::filesystem::path picture_start_folder(const std::filesystem::path& pictures, const std::filesystem::path& home);
// The same for this user's own pictures and home folders.
std::filesystem::path picture_start_folder();

}  // namespace brevanox::platform_features
