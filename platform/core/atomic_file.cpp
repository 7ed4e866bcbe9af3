#include "platform/core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>
#include <system_error>

namespace brevanox {
namespace {

constexpr std::string_view TEMPORARY_MARK = ".tmp.";
constexpr std::size_t SUFFIX_LENGTH = 16;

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

std::optional<std::string> _refuse(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return std::nullopt;
}

// Reads to the end; refuses anything but a regular file, and more than
// max_bytes. Works for files whose size is not known in advance.
std::optional<std::string> _read_all(int fd, std::size_t max_bytes, std::string* why) {
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return _refuse(why, "cannot be read");
  if (!S_ISREG(info.st_mode)) return _refuse(why, "not a regular file");
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  if (info.st_size > 0) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_bytes) return _refuse(why, too_large);
    bytes.reserve(static_cast<std::size_t>(size));
  }
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return _refuse(why, "cannot be read");
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    if (count > max_bytes - bytes.size()) return _refuse(why, too_large);
    bytes.append(chunk, count);
  }
  if (why != nullptr) why->clear();
  return bytes;
}

// Opens for reading without waiting on a FIFO's writer or a device; a regular
// file then reads as usual.
int _open_for_reading(const std::filesystem::path& path, int extra_flags) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra_flags);
}

// A new, exclusively created temporary beside target. The suffix is random so
// that writers in other processes pick different names; a clash is retried.
std::optional<std::filesystem::path> _create_temporary(const std::filesystem::path& target, int& fd) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::random_device entropy;
  std::mt19937_64 draw((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^
                       static_cast<std::uint64_t>(::getpid()));
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string suffix(SUFFIX_LENGTH, '0');
    std::uint64_t bits = draw();
    for (char& c : suffix) {
      c = HEX[bits & 0xF];
      bits >>= 4;
    }
    auto temporary = target;
    temporary += std::string(TEMPORARY_MARK) + suffix;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return temporary;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Writes, syncs and checks the temporary; false on any shortfall.
bool _fill_checked(const std::filesystem::path& temporary, _fd& out, std::string_view bytes) {
  if (!_write_all(out.get(), bytes) || ::fsync(out.get()) != 0 || !out.close()) return false;
  // Read back what reached the file: a short or damaged write never replaces
  // the target.
  _fd in(_open_for_reading(temporary, O_NOFOLLOW));
  if (!in.valid()) return false;
  const auto written = _read_all(in.get(), bytes.size(), nullptr);
  return written && *written == bytes;
}

// Makes the rename itself durable; the new file is already in place, so a
// failure here is not a failed write.
void _sync_folder(const std::filesystem::path& folder) {
  _fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

// An interrupted write of an earlier version left "<name>.tmp"; once a new
// file is in place nothing needs it. Only a file or a link goes (unlink never
// follows a link); a folder in its place stays.
void _remove_plain_leftover(const std::filesystem::path& target) {
  auto leftover = target;
  leftover += ".tmp";
  struct stat info {};
  if (::lstat(leftover.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
    ::unlink(leftover.c_str());
}

}  // namespace

bool is_temporary_sibling(std::string_view target_name, std::string_view name) {
  if (name.size() != target_name.size() + TEMPORARY_MARK.size() + SUFFIX_LENGTH) return false;
  if (!name.starts_with(target_name) || name.substr(target_name.size(), TEMPORARY_MARK.size()) != TEMPORARY_MARK) {
    return false;
  }
  const auto suffix = name.substr(target_name.size() + TEMPORARY_MARK.size());
  return suffix.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  if (!target.has_filename()) return false;
  std::optional<std::filesystem::path> temporary;
  try {
    int fd = -1;
    temporary = _create_temporary(target, fd);
    if (!temporary) return false;
    _fd out(fd);
    if (_fill_checked(*temporary, out, bytes)) {
      std::error_code ec;
      std::filesystem::rename(*temporary, target, ec);
      if (!ec) {
        _remove_plain_leftover(target);
        _sync_folder(target.parent_path());
        return true;
      }
    }
  } catch (...) {
  }
  // The temporary was created by this call, so it is ours to remove.
  if (temporary) ::unlink(temporary->c_str());
  return false;
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes, std::string* why) {
  try {
    _fd in(_open_for_reading(path, 0));
    if (!in.valid()) {
      const bool missing = errno == ENOENT;
      return _refuse(why, missing ? "missing" : "cannot be read");
    }
    return _read_all(in.get(), max_bytes, why);
  } catch (...) {
    return _refuse(why, "cannot be read");
  }
}

}  // namespace brevanox
