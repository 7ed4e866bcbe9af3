#include "platform/core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace brevanox {
namespace {

// Owns one file descriptor.
class _fd {
 public:
  explicit _fd(int value) : _value(value) {}
  _fd(const _fd&) = delete;
  _fd& operator=(const _fd&) = delete;
  ~_fd() { close(); }
  int get() const { return _value; }
  bool valid() const { return _value >= 0; }
  bool close() {
    if (_value < 0) return true;
    const bool ok = ::close(_value) == 0;
    _value = -1;
    return ok;
  }

 private:
  int _value;
};

bool _write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Reads to the end; refuses more than max_bytes. Works for files whose size
// is not known in advance.
std::optional<std::string> _read_all(int fd, std::size_t max_bytes) {
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size > 0) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_bytes) return std::nullopt;
    bytes.reserve(static_cast<std::size_t>(size));
  }
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    if (count > max_bytes - bytes.size()) return std::nullopt;
    bytes.append(chunk, count);
  }
  return bytes;
}

bool _write_checked(const std::filesystem::path& temporary, std::string_view bytes) {
  _fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out.valid()) return false;
  if (!_write_all(out.get(), bytes) || ::fsync(out.get()) != 0 || !out.close()) return false;
  // Read back what reached the file: a short or damaged write never replaces
  // the target.
  _fd in(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.valid()) return false;
  const auto written = _read_all(in.get(), bytes.size());
  return written && *written == bytes;
}

// Makes the rename itself durable; the new file is already in place, so a
// failure here is not a failed write.
void _sync_folder(const std::filesystem::path& folder) {
  _fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

}  // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
  auto temporary = target;
  temporary += ".tmp";
  return temporary;
}

bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  if (!target.has_filename()) return false;
  const auto temporary = temporary_sibling(target);
  std::error_code ec;
  try {
    if (_write_checked(temporary, bytes)) {
      std::filesystem::rename(temporary, target, ec);
      if (!ec) {
        _sync_folder(target.parent_path());
        return true;
      }
    }
  } catch (...) {
  }
  // Remove only a leftover regular file or link, never a folder that happens
  // to carry the name.
  const auto status = std::filesystem::symlink_status(temporary, ec);
  if (!ec && (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))) {
    std::filesystem::remove(temporary, ec);
  }
  return false;
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  try {
    _fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return std::nullopt;
    return _read_all(in.get(), max_bytes);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace brevanox
