#include "support_save_game.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/package.h"
#include "platform/core/strict_json.h"

namespace brevanox::testing_support {

save_folder::save_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brevanox-save-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
  root_ = pattern;
}

save_folder::~save_folder() {
  std::error_code error;
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(root_, error);
}

void put_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

std::filesystem::path fixture(std::string_view name) {
  return std::filesystem::path(BREVANOX_SOURCE_DIR) / "tests" / "shell" / "core" / "saves" / name;
}

nlohmann::json fixture_json(std::string_view name) {
  const auto parsed = strict_json::parse(file_bytes(fixture(name)), 1 << 20);
  if (!parsed) throw std::runtime_error("broken fixture " + std::string(name));
  return *parsed;
}

void use_source_package() { package::set_root(BREVANOX_SOURCE_DIR); }

match_session drafted_duel(std::int64_t seed) {
  match_session session(testing_support::packaged_maps(), seed, "ranked", "duel", true, true, 5000, "", 45);
  session.select_faction("Aegis");
  session.select_faction("Aegis");
  return session;
}

}  // namespace brevanox::testing_support
