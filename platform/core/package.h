#pragma once
// Read-only access to the packaged files ("assets/...", "config/..."),
// resolved against one root folder set at start-up.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brevanox::package {

// The folder that holds "assets/" and "config/". Defaults to "package" beside
// the running executable.
void set_root(const std::filesystem::path& root);
const std::filesystem::path& root();

// Full path of a package path such as "assets/battlefields/models.json".
// Refuses absolute paths and any ".." step: package paths never leave the root.
std::optional<std::filesystem::path> resolve(std::string_view package_path);

bool exists(std::string_view package_path);

// Whole file as bytes, or empty when missing, unreadable or above max_bytes.
std::optional<std::string> read(std::string_view package_path, std::size_t max_bytes = 16u << 20);

}  // namespace brevanox::package
