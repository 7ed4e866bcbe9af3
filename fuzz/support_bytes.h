#pragma once
// Shared by the fuzz targets that decode their bytes into structured calls.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/core/package.h"
#include "rules/maps/map_package.h"

namespace brevanox::fuzzing {

// Reads the fuzz bytes front to back; past the end every draw is 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : byte() % n; }
  // A whole number from low to high (a span of at most 65536).
  int between(int low, int high) {
    const int v = (byte() << 8) | byte();
    return low + v % (high - low + 1);
  }
  std::int64_t wide() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
    return static_cast<std::int64_t>(v);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The map data of the package beside the build's fuzz folder
// (build/<preset>/package), read on the first call.
inline const std::shared_ptr<const MapData>& build_maps() {
  static const std::shared_ptr<const MapData> maps = [] {
    package::set_root(std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "package");
    return map_package::load(package::read);
  }();
  return maps;
}

}  // namespace brevanox::fuzzing
