#pragma once
// A fresh folder under the system temp folder, removed with everything in it.
#include <filesystem>
#include <string>
#include <string_view>

namespace brevanox::testing_support {

class temp_folder {
 public:
  temp_folder();
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  ~temp_folder();

  const std::filesystem::path& path() const { return _path; }
  std::filesystem::path operator/(std::string_view name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

// Writes a file directly (no atomic step), for setting up a test.
void write_plain(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes, or "<missing>".
std::string read_plain(const std::filesystem::path& path);

}  // namespace brevanox::testing_support
