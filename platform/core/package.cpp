#include "platform/core/package.h"

#include "platform/core/atomic_file.h"

#include <system_error>

namespace brevanox::package {
namespace {

std::filesystem::path _default_root() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec) / "package";
  return exe.parent_path() / "package";
}

std::filesystem::path& _root() {
  static std::filesystem::path value = _default_root();
  return value;
}

}  // namespace

void set_root(const std::filesystem::path& root) { _root() = root; }

const std::filesystem::path& root() { return _root(); }

std::optional<std::filesystem::path> resolve(std::string_view package_path) {
  if (package_path.empty()) return std::nullopt;
  const std::filesystem::path relative{std::string(package_path)};
  if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
  for (const auto& step : relative) {
    if (step == "..") return std::nullopt;
  }
  return _root() / relative;
}

bool exists(std::string_view package_path) {
  const auto full = resolve(package_path);
  std::error_code ec;
  return full && std::filesystem::is_regular_file(*full, ec);
}

std::optional<std::string> read(std::string_view package_path, std::size_t max_bytes) {
  const auto full = resolve(package_path);
  if (!full) return std::nullopt;
  return read_file(*full, max_bytes);
}

}  // namespace brevanox::package
